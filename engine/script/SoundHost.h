// What the Sound object asks of the player's sound. The host (the player control, a test) hands
// the machine one when the movie has sounds; without one, Sound objects play nothing.
#pragma once

#include <cstdint>
#include <string>

namespace swf::script {

class SoundHost {
public:
    virtual ~SoundHost() = default;
    // The DefineSound exported under a name, 0 when there is none.
    virtual uint16_t FindSound(const std::string& exportName) = 0;
    // Starts a sound `offsetSeconds` in, played `loops` times; a voice id, 0 when nothing started.
    virtual int Start(uint16_t sound, double offsetSeconds, int loops) = 0;
    virtual void Stop(int voice) = 0;
    virtual void StopSound(uint16_t sound) = 0; // every voice of that sound
    virtual void StopAll() = 0;
    virtual bool Playing(int voice) = 0;
    // Whether it played to its end (not stopped).
    virtual bool Completed(int voice) = 0;
    // Milliseconds into the sound (within its loop), -1 once the voice has ended.
    virtual double PositionMs(int voice) = 0;
    virtual double DurationMs(uint16_t sound) = 0;
    // Levels 0..1 of each input channel into each output channel.
    virtual void SetVoiceLevels(int voice, double ll, double lr, double rl, double rr) = 0;
    // The same over every sound of the movie (a Sound object made for no clip).
    virtual void SetMovieLevels(double ll, double lr, double rl, double rr) = 0;
};

} // namespace swf::script
