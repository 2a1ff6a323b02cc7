#include "platform/audio/PulseOutput.h"

#include "platform/audio/OutputMixer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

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
    std::lock_guard lock(FMutex);
    return FError;
}

bool TPulseOutput::Start(Source source)
{
    Stop();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = uint32_t(FRate);
    spec.channels = 2;
    // A short queue keeps what is heard close to what was mixed: about 60 ms.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(FRate * 4 * 60 / 1000);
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
    FQuit = false;
    FRunning = true;
    FThread = std::thread([this, s, source = std::move(source)] { Run(s, source); });
    return true;
}

void TPulseOutput::Run(void* stream, Source source)
{
    auto* s = static_cast<pa_simple*>(stream);
    std::vector<int16_t> chunk(kChunkFrames * 2);
    int err = 0;
    while (!FQuit) {
        source(chunk.data(), kChunkFrames);
        ApplyOutputLevel(chunk.data(), kChunkFrames);
        if (pa_simple_write(s, chunk.data(), chunk.size() * sizeof(int16_t), &err) < 0) {
            std::lock_guard lock(FMutex);
            FError = pa_strerror(err);
            break;
        }
        const pa_usec_t latency = pa_simple_get_latency(s, &err);
        if (latency != pa_usec_t(-1))
            FLatency = int64_t(latency * uint64_t(FRate) / 1000000);
    }
    pa_simple_flush(s, &err); // a stop is heard at once
    pa_simple_free(s);
    FRunning = false;
}

void TPulseOutput::Stop()
{
    FQuit = true;
    if (FThread.joinable())
        FThread.join();
    FRunning = false;
    FLatency = 0;
}
