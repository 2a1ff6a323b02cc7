// TAudioMixer: the system's master volume and mute, as the preview's Volume menu uses them.
// Destination 0 is the master output line. Levels run from 0 (silent) to 65536 (full).
// The real backend is TAlsaMixer; tests hand the window a fake through the factory.
#pragma once

#include <functional>
#include <memory>

// The master controls of one destination, as read.
struct TMixerLine {
    int Volume = -1;               // 0..65536; -1 when the line has no volume control
    int Mute = -1;                 // -1 when the line has no mute control, else 0 or 1
    bool VolumeDisabled = true;    // a missing control counts as disabled
    bool MuteDisabled = true;
};

class TAudioMixer {
public:
    static constexpr int MaxLevel = 65536;

    virtual ~TAudioMixer() = default;

    virtual int MixerCount() const = 0;                       // mixer devices found
    virtual int DestinationCount() const = 0;                 // output lines of the device
    virtual int ConnectionCount(int destination) const = 0;   // source lines feeding one
    // False when the controls cannot be read; line is then left as it was.
    virtual bool GetVolume(int destination, TMixerLine& line) = 0;
    // Both channels' levels (0..65536) and the mute switch; false when nothing could be set.
    virtual bool SetVolume(int destination, int left, int right, bool mute) = 0;
};

// The mixer the programs use: the factory's, or the ALSA default device's.
std::unique_ptr<TAudioMixer> CreateAudioMixer();

// Replaces the factory (an empty function restores ALSA); returns the previous one.
using TAudioMixerFactory = std::function<std::unique_ptr<TAudioMixer>()>;
TAudioMixerFactory SetAudioMixerFactory(TAudioMixerFactory factory);
