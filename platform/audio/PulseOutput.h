// The sound server's output through libpulse-simple: a writer thread mixes 10 ms at a time and
// blocks in the server's queue, so the queue's fill paces the mixer.
#pragma once

#include "platform/audio/AudioOutput.h"

#include <condition_variable>
#include <thread>

class TPulseOutput : public TAudioOutput {
public:
    explicit TPulseOutput(int rate = 44100) : FRate(rate) {}
    ~TPulseOutput() override;
    int Rate() const override { return FRate; }
    bool Start(Source source) override;
    // Bounded: a writer stuck in a stalled server is left to finish by itself, no longer calling
    // the source, after StopWaitMs.
    void Stop() override;
    bool Running() const override;
    int64_t LatencyFrames() const override;
    std::string Error() const override;
    static constexpr int StopWaitMs = 500;

private:
    // What the writer thread shares with the output; it may outlive the output after a stall.
    struct Shared {
        std::atomic<bool> quit{false};
        std::atomic<bool> running{false};
        std::atomic<int64_t> latency{0};
        std::mutex mutex; // error, done; and held while the source is called
        std::condition_variable finished;
        bool done = false;
        std::string error;
        std::mutex sourceMutex;
    };
    static void Run(std::shared_ptr<Shared> shared, void* stream, Source source, int rate);

    const int FRate;
    std::thread FThread;
    std::shared_ptr<Shared> FShared;
    mutable std::mutex FMutex;
    std::string FError; // from a Start that failed
};
