// TAudioOutput: one stereo 16-bit stream to the desktop's sound server, fed from a mixer on the
// output's own thread. The real backend is TPulseOutput (libpulse-simple, which PipeWire also
// serves); tests hand the programs a TFakeAudioOutput through the factory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TAudioOutput {
public:
    // Fills `frames` stereo frames, interleaved. Called from the output's thread.
    using Source = std::function<void(int16_t* out, size_t frames)>;

    virtual ~TAudioOutput() = default;
    virtual int Rate() const = 0;
    // Starts pulling; false (with Error()) when the server cannot be reached.
    virtual bool Start(Source source) = 0;
    // Stops pulling and drops what is queued; the source is not called after it returns.
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // Frames handed over but not heard yet: what the picture must wait for.
    virtual int64_t LatencyFrames() const = 0;
    virtual std::string Error() const = 0;
};

// The output the programs use: the factory's, or the sound server's. Null when there is none.
std::unique_ptr<TAudioOutput> CreateAudioOutput();

// Replaces the factory (an empty function restores the sound server); returns the previous one.
using TAudioOutputFactory = std::function<std::unique_ptr<TAudioOutput>()>;
TAudioOutputFactory SetAudioOutputFactory(TAudioOutputFactory factory);

// An output a test drives by hand: Pull mixes as a sound card would.
class TFakeAudioOutput : public TAudioOutput {
public:
    explicit TFakeAudioOutput(int rate = 44100) : FRate(rate) {}
    int Rate() const override { return FRate; }
    bool Start(Source source) override;
    void Stop() override;
    bool Running() const override;
    int64_t LatencyFrames() const override { return 0; }
    std::string Error() const override { return {}; }
    // Mixes frames into out (stereo) as the device would; silence when stopped. Frames pulled
    // so far are counted.
    void Pull(int16_t* out, size_t frames);
    int64_t FramesPulled() const { return FPulled; }
    int StartCount() const { return FStarts; }

private:
    int FRate;
    mutable std::mutex FMutex;
    Source FSource;
    int64_t FPulled = 0;
    int FStarts = 0;
};
