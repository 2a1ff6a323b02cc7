/*
 * Keeps one process-wide output level in atomics, scales outgoing stereo samples by it, and offers
 * it as the single destination of TOutputMixer. SetOutputLevel clamps each side to 0..MaxLevel.
 * ApplyOutputLevel reads the atomics on every call, so a change reaches the next buffer an output
 * hands over.
 */
#include "platform/audio/OutputMixer.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> gLeft{TAudioMixer::MaxLevel}, gRight{TAudioMixer::MaxLevel};
std::atomic<bool> gMute{false};

} // namespace

TOutputLevel OutputLevel()
{
    return {gLeft.load(), gRight.load(), gMute.load()};
}

void SetOutputLevel(const TOutputLevel& level)
{
    gLeft = std::clamp(level.Left, 0, TAudioMixer::MaxLevel);
    gRight = std::clamp(level.Right, 0, TAudioMixer::MaxLevel);
    gMute = level.Mute;
}

void ApplyOutputLevel(int16_t* frames, size_t count)
{
    // Mute forces both gains to zero. When both sides are at full level, the samples pass through
    // untouched.
    const int left = gMute ? 0 : gLeft.load(), right = gMute ? 0 : gRight.load();
    if (left == TAudioMixer::MaxLevel && right == TAudioMixer::MaxLevel)
        return;
    for (size_t i = 0; i < count; ++i) {
        // Multiplying before dividing keeps precision: at half of MaxLevel, a sample of 1000
        // becomes 500.
        frames[2 * i] = int16_t(frames[2 * i] * left / TAudioMixer::MaxLevel);
        frames[2 * i + 1] = int16_t(frames[2 * i + 1] * right / TAudioMixer::MaxLevel);
    }
}

bool SoundServerReachable()
{
    // The probe stream is opened and freed at once. Its result is cached for the process, so a
    // server started later is not noticed.
    static const bool reachable = [] {
        pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
        int err = 0;
        pa_simple* s = pa_simple_new(nullptr, "Moviscope", PA_STREAM_PLAYBACK, nullptr, "Probe", &spec,
                                     nullptr, nullptr, &err);
        if (s)
            pa_simple_free(s);
        return s != nullptr;
    }();
    return reachable;
}

bool TOutputMixer::GetVolume(int destination, TMixerLine& line)
{
    if (destination != 0 || !SoundServerReachable())
        return false;
    const TOutputLevel level = OutputLevel();
    line.Volume = std::max(level.Left, level.Right);
    line.Mute = level.Mute ? 1 : 0;
    line.VolumeDisabled = false;
    line.MuteDisabled = false;
    return true;
}

bool TOutputMixer::SetVolume(int destination, int left, int right, bool mute)
{
    if (destination != 0 || !SoundServerReachable())
        return false;
    SetOutputLevel({left, right, mute});
    return true;
}
