// The mixer: every playing sound of a movie into one stereo stream at the output's rate.
// Voices are started from the player's thread and mixed from the output's thread.
#pragma once

#include "engine/audio/SoundDecode.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace audio {

struct EnvelopePoint {
    uint32_t position = 0; // in 44.1 kHz samples from the start of the sound
    uint16_t left = 32768; // 0..32768
    uint16_t right = 32768;
};

// The SOUNDINFO record of StartSound, StartSound2 and button sounds.
struct SoundInfo {
    bool syncStop = false;
    bool noMultiple = false;
    std::optional<uint32_t> inPoint;  // 44.1 kHz samples
    std::optional<uint32_t> outPoint;
    uint16_t loops = 1;
    std::vector<EnvelopePoint> envelope;
};

// Reads a SOUNDINFO from data; false when it is cut short (info is then what was read).
bool ParseSoundInfo(const uint8_t* data, size_t size, SoundInfo& info, size_t* used = nullptr);

class Mixer {
public:
    explicit Mixer(int outputRate = 44100) : FRate(outputRate) {}
    int OutputRate() const { return FRate; }

    // An event sound. `key` names the sound (its character) for sync stop and no-multiple.
    // Returns a voice id (0 when nothing started).
    int StartEvent(const void* key, std::shared_ptr<const Pcm> pcm, const SoundInfo& info);
    void StopKey(const void* key);
    // A stream from a source frame on; a stream already playing under key moves there.
    int StartStream(const void* key, std::shared_ptr<const Pcm> pcm, size_t fromFrame);
    void StopVoice(int id);
    void StopAll();
    bool VoicePlaying(int id) const;
    // Whether a voice played out to its end (of the last voices that did; a stop is no end).
    bool VoiceCompleted(int id) const;
    bool KeyPlaying(const void* key) const;
    size_t VoiceCount() const;
    // Where a voice is in its source, in source frames; nullopt when it has ended.
    std::optional<double> VoicePosition(int id) const;
    // Per voice: volume 0..1 and pan -1 (left) .. 1 (right).
    void SetVoiceTransform(int id, double volume, double pan);
    // Per voice, each input channel into each output channel, 0..1 (ll: left to left, lr: right
    // to left, rl: left to right, rr: right to right). A mono sound feeds both of its inputs.
    void SetVoiceLevels(int id, double ll, double lr, double rl, double rr);
    // The same over every voice, for a movie's own overall levels.
    void SetMovieLevels(double ll, double lr, double rl, double rr);
    // The master level 0..1 over everything.
    void SetVolume(double volume);
    double Volume() const;

    // Fills frames stereo frames (interleaved) and moves every voice on.
    void Mix(int16_t* out, size_t frames);
    // Source frames mixed in total since construction, in output frames.
    uint64_t FramesMixed() const;

private:
    struct Voice {
        int id = 0;
        const void* key = nullptr;
        bool stream = false;
        std::shared_ptr<const Pcm> pcm;
        double position = 0;  // source frames
        double start = 0, end = 0;
        int loopsLeft = 1;
        std::vector<EnvelopePoint> envelope;
        float ll = 1, lr = 0, rl = 0, rr = 1;
    };
    bool MixVoice(Voice& v, float* acc, size_t frames) const;

    const int FRate;
    mutable std::mutex FMutex;
    std::vector<Voice> FVoices;
    std::vector<float> FAcc;
    std::vector<int> FCompleted; // ring of the last voices that played out
    size_t FCompletedNext = 0;
    int FNextId = 1;
    double FVolume = 1;
    float FMovie[4] = {1, 0, 0, 1}; // ll, lr, rl, rr
    uint64_t FMixed = 0;
};

} // namespace audio
