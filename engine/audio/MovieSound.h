// A movie's sounds, decoded ahead of playback, and what the player's sound tags do with them.
#pragma once

#include "engine/audio/Mixer.h"
#include "engine/script/SoundHost.h"
#include "engine/swf/Movie.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// One timeline's stream sound: all its blocks decoded, and where each frame's block starts.
struct StreamTrack {
    std::shared_ptr<const Pcm> pcm;
    std::vector<int64_t> frameStart; // per frame (0-based): first source frame of its block, -1: none
    // The frame whose block holds a source position; -1 before the first block.
    int FrameAt(double position) const;
};

// A sound DefineButtonSound gives one of a button's state changes.
struct ButtonSound {
    uint16_t sound = 0; // 0: none
    SoundInfo info;
};

// Every sound of a movie, decoded. Built on a worker thread; read-only afterwards.
struct SoundBank {
    std::map<uint16_t, std::shared_ptr<const Pcm>> sounds;          // DefineSound by id
    std::map<std::string, uint16_t> names;                           // exported names (StartSound2, attachSound)
    std::map<uint16_t, std::array<ButtonSound, 4>> buttons;          // by button id, in the player's slots
    std::map<const swf::Timeline*, StreamTrack> streams;             // root and sprites
    std::vector<std::string> problems;                              // what could not be decoded
};

std::shared_ptr<const SoundBank> DecodeMovieSounds(const swf::MovieDefinition& movie);

// Acts on the sound tags the player meets, and on what the movie's Sound objects ask, into a mixer.
class MovieSound : public swf::script::SoundHost {
public:
    MovieSound(std::shared_ptr<const SoundBank> bank, Mixer& mixer) : FBank(std::move(bank)), FMixer(mixer) {}
    // StartSound, StartSound2 and SoundStreamBlock of `timeline`'s frame (1-based).
    void OnTag(const swf::UnknownTag& tag, const swf::Timeline* timeline, int frame);
    // DefineButtonSound's sound for a button's state change (slots as the player's button sink).
    void OnButton(uint16_t button, int slot);
    // The root's stream voice, if one plays (for keeping the picture in step).
    int StreamVoice(const swf::Timeline* timeline) const;
    const SoundBank& Bank() const { return *FBank; }

    // The Sound object's requests.
    uint16_t FindSound(const std::string& exportName) override;
    int Start(uint16_t sound, double offsetSeconds, int loops) override;
    void Stop(int voice) override { FMixer.StopVoice(voice); }
    void StopSound(uint16_t sound) override;
    void StopAll() override { FMixer.StopAll(); }
    bool Playing(int voice) override { return FMixer.VoicePlaying(voice); }
    bool Completed(int voice) override { return FMixer.VoiceCompleted(voice); }
    double PositionMs(int voice) override;
    double DurationMs(uint16_t sound) override;
    void SetVoiceLevels(int voice, double ll, double lr, double rl, double rr) override
    {
        FMixer.SetVoiceLevels(voice, ll, lr, rl, rr);
    }
    void SetMovieLevels(double ll, double lr, double rl, double rr) override { FMixer.SetMovieLevels(ll, lr, rl, rr); }

private:
    std::shared_ptr<const SoundBank> FBank;
    Mixer& FMixer;
    std::map<const swf::Timeline*, int> FStreamVoices;
    std::map<const swf::Timeline*, int> FLastBlockFrame;
    std::map<int, int> FVoiceRates; // the Sound object's voices: their sound's rate
};

} // namespace audio
