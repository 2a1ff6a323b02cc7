#include "platform/audio/PulseOutput.h"

#include "platform/audio/OutputMixer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <vector>

namespace {

constexpr size_t kChunkFrames = 441; // 10 ms at 44.1 kHz

} // namespace

TPulseOutput::~TPulseOutput()
{
    Stop();
}

std::string TPulseOutput::Error() const
{
    if (FShared) {
        std::lock_guard lock(FShared->mutex);
        if (!FShared->error.empty())
            return FShared->error;
    }
    std::lock_guard lock(FMutex);
    return FError;
}

bool TPulseOutput::Running() const
{
    return FShared && FShared->running;
}

int64_t TPulseOutput::LatencyFrames() const
{
    return FShared ? FShared->latency.load() : 0;
}

bool TPulseOutput::Start(Source source)
{
    Stop();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = uint32_t(FRate);
    spec.channels = 2;
    // A short queue keeps what is heard close to what was mixed (the picture allows for it, and a
    // stop flushes it); 120 ms rides out a writer the scheduler holds back on a busy machine. The
    // writer fills it at once, so waiting for a full queue before playing costs nothing.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(FRate * 4 * 120 / 1000);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(kChunkFrames * 4);
    attr.fragsize = uint32_t(-1);
    int err = 0;
    pa_simple* s = pa_simple_new(nullptr, "Moviscope", PA_STREAM_PLAYBACK, nullptr, "Movie sound", &spec,
                                 nullptr, &attr, &err);
    if (!s) {
        std::lock_guard lock(FMutex);
        FError = pa_strerror(err);
        return false;
    }
    FShared = std::make_shared<Shared>();
    FShared->running = true;
    FThread = std::thread(Run, FShared, s, std::move(source), FRate);
    return true;
}

void TPulseOutput::Run(std::shared_ptr<Shared> shared, void* stream, Source source, int rate)
{
    auto* s = static_cast<pa_simple*>(stream);
    std::vector<int16_t> chunk(kChunkFrames * 2);
    int err = 0;
    while (!shared->quit) {
        {
            std::lock_guard lock(shared->sourceMutex);
            if (shared->quit)
                break;
            source(chunk.data(), kChunkFrames);
        }
        ApplyOutputLevel(chunk.data(), kChunkFrames);
        if (pa_simple_write(s, chunk.data(), chunk.size() * sizeof(int16_t), &err) < 0) {
            std::lock_guard lock(shared->mutex);
            shared->error = pa_strerror(err);
            break;
        }
        const pa_usec_t latency = pa_simple_get_latency(s, &err);
        if (latency != pa_usec_t(-1))
            shared->latency = int64_t(latency * uint64_t(rate) / 1000000);
    }
    source = nullptr; // nothing of the caller's is kept past a stop
    shared->running = false;
    pa_simple_flush(s, &err); // a stop is heard at once
    pa_simple_free(s);
    std::lock_guard lock(shared->mutex);
    shared->done = true;
    shared->finished.notify_all();
}

void TPulseOutput::Stop()
{
    if (!FShared)
        return;
    FShared->quit = true;
    // Once this lock is had, the source is not being called and will not be again.
    { std::lock_guard sourceLock(FShared->sourceMutex); }
    bool done;
    {
        std::unique_lock lock(FShared->mutex);
        done = FShared->finished.wait_for(lock, std::chrono::milliseconds(StopWaitMs), [&] { return FShared->done; });
    }
    if (FThread.joinable()) {
        if (done)
            FThread.join();
        else
            FThread.detach(); // stuck in a stalled server: it ends when the server lets it go
    }
    FShared->running = false;
    FShared->latency = 0;
}
