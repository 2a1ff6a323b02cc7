#include "platform/mixer/AudioMixer.h"

#include "platform/audio/OutputMixer.h"
#include "platform/mixer/AlsaMixer.h"

namespace {

TAudioMixerFactory& Factory()
{
    static TAudioMixerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TAudioMixer> CreateAudioMixer()
{
    if (const TAudioMixerFactory& f = Factory())
        return f();
    auto alsa = std::make_unique<TAlsaMixer>();
    // No mixer device (a desktop whose sound goes through its sound server only): the volume
    // commands act on our own sound output instead.
    if (alsa->MixerCount() == 0)
        return std::make_unique<TOutputMixer>();
    return alsa;
}

TAudioMixerFactory SetAudioMixerFactory(TAudioMixerFactory factory)
{
    TAudioMixerFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}
