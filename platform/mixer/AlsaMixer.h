// TAlsaMixer: TAudioMixer over ALSA's simple mixer. The device is one mixer with one
// destination, its master element; the device's other playback elements are the source
// lines. A machine without a sound device gives a mixer with no devices, never an error.
#pragma once

#include "platform/mixer/AudioMixer.h"

#include <string>

struct _snd_mixer;
struct _snd_mixer_elem;

class TAlsaMixer : public TAudioMixer {
public:
    explicit TAlsaMixer(const std::string& device = "default", const std::string& master = "Master");
    ~TAlsaMixer() override;
    TAlsaMixer(const TAlsaMixer&) = delete;
    TAlsaMixer& operator=(const TAlsaMixer&) = delete;

    int MixerCount() const override;
    int DestinationCount() const override;
    int ConnectionCount(int destination) const override;
    bool GetVolume(int destination, TMixerLine& line) override;
    bool SetVolume(int destination, int left, int right, bool mute) override;

private:
    _snd_mixer_elem* Master() const;

    _snd_mixer* FHandle = nullptr;
    std::string FMaster;
};

// The element's raw range mapped onto 0..65536 and back, rounding to the nearest step, so
// that a level read back from a raw value gives that raw value again.
int  MixerLevelFromRaw(long raw, long minimum, long maximum);
long MixerRawFromLevel(int level, long minimum, long maximum);
