// The sound server's output through libpulse-simple: a writer thread mixes 10 ms at a time and
// blocks in the server's queue, so the queue's fill paces the mixer.
#pragma once

#include "platform/audio/AudioOutput.h"

#include <thread>

class TPulseOutput : public TAudioOutput {
public:
    explicit TPulseOutput(int rate = 44100) : FRate(rate) {}
    ~TPulseOutput() override;
    int Rate() const override { return FRate; }
    bool Start(Source source) override;
    void Stop() override;
    bool Running() const override { return FRunning; }
    int64_t LatencyFrames() const override { return FLatency; }
    std::string Error() const override;

private:
    void Run(void* stream, Source source);

    const int FRate;
    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FQuit{false};
    std::atomic<int64_t> FLatency{0};
    mutable std::mutex FMutex;
    std::string FError;
};
