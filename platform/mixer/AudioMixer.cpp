#include "platform/mixer/AudioMixer.h"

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
    return std::make_unique<TAlsaMixer>();
}

TAudioMixerFactory SetAudioMixerFactory(TAudioMixerFactory factory)
{
    TAudioMixerFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}
