/*
 * Chooses the output the programs get and implements the test output. CreateAudioOutput uses a
 * replaceable factory kept in a function-local static, and falls back to a TPulseOutput when that
 * factory is empty. TFakeAudioOutput runs Start, Stop and Pull under one mutex, so once Stop
 * returns, Pull never calls the old source again.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/OutputMixer.h"
#include "platform/audio/PulseOutput.h"

#include <cstring>

namespace {

TAudioOutputFactory& Factory()
{
    static TAudioOutputFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TAudioOutput> CreateAudioOutput()
{
    if (const TAudioOutputFactory& f = Factory())
        return f();
    return std::make_unique<TPulseOutput>();
}

TAudioOutputFactory SetAudioOutputFactory(TAudioOutputFactory factory)
{
    TAudioOutputFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

bool TFakeAudioOutput::Start(Source source)
{
    std::lock_guard lock(FMutex);
    FSource = std::move(source);
    ++FStarts;
    return true;
}

void TFakeAudioOutput::Stop()
{
    std::lock_guard lock(FMutex);
    FSource = nullptr;
}

bool TFakeAudioOutput::Running() const
{
    std::lock_guard lock(FMutex);
    return bool(FSource);
}

void TFakeAudioOutput::Pull(int16_t* out, size_t frames)
{
    std::lock_guard lock(FMutex);
    if (FSource) {
        FSource(out, frames);
        ApplyOutputLevel(out, frames);
    }
    else
        std::memset(out, 0, frames * 2 * sizeof(int16_t));
    FPulled += int64_t(frames);
}
