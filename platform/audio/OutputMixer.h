// The sound output's own level, shared by every movie a program plays, and a TAudioMixer over
// it for the preview's Volume menu where the system has no mixer device of its own.
#pragma once

#include "platform/mixer/AudioMixer.h"

#include <cstddef>
#include <cstdint>

// Levels 0..65536 per channel, and mute.
struct TOutputLevel {
    int Left = TAudioMixer::MaxLevel;
    int Right = TAudioMixer::MaxLevel;
    bool Mute = false;
};
TOutputLevel OutputLevel();
void SetOutputLevel(const TOutputLevel& level);
// Scales stereo frames by the level; outputs call it on what they hand to the device.
void ApplyOutputLevel(int16_t* frames, size_t count);

// Whether the desktop's sound server takes a stream (asked once per process).
bool SoundServerReachable();

class TOutputMixer : public TAudioMixer {
public:
    int MixerCount() const override { return SoundServerReachable() ? 1 : 0; }
    int DestinationCount() const override { return 1; }
    int ConnectionCount(int destination) const override { return destination == 0 ? 1 : 0; }
    bool GetVolume(int destination, TMixerLine& line) override;
    bool SetVolume(int destination, int left, int right, bool mute) override;
};
