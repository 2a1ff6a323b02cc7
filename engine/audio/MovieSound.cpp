#include "engine/audio/MovieSound.h"

#include "engine/audio/CodecDecoder.h"

#include "engine/swf/TagNames.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace audio {

namespace {

constexpr int kTagStartSound = 15, kTagSoundStreamHead = 18, kTagSoundStreamBlock = 19,
              kTagSoundStreamHead2 = 45, kTagStartSound2 = 89, kTagDefineSound = 14;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A stream's blocks are read in frame order, decoded as one run.
void BuildStream(const swf::Timeline& timeline, SoundBank& bank)
{
    std::optional<swffile::TSoundFormat> format;
    uint16_t samplesPerBlock = 0;
    auto pcm = std::make_shared<Pcm>();
    StreamTrack track;
    track.frameStart.assign(timeline.frames.size(), -1);
    std::unique_ptr<Mp3Decoder> mp3;
    std::unique_ptr<CodecDecoder> codec; // Speex carries its state from block to block
    int64_t mp3Position = 0; // by the blocks' own sample counts
    int64_t mp3Skip = -1;    // the first block's seek samples
    bool any = false;
    for (size_t f = 0; f < timeline.frames.size(); ++f) {
        for (const swf::ControlTag& tag : timeline.frames[f].tags) {
            const auto* t = std::get_if<swf::UnknownTag>(&tag);
            if (!t)
                continue;
            if ((t->code == kTagSoundStreamHead || t->code == kTagSoundStreamHead2) && !format) {
                if (t->data.size() < 4)
                    continue;
                format = swffile::TSoundFormat::FromByte(t->data[1]);
                samplesPerBlock = Le16(t->data.data() + 2);
                if (!CanDecode(format->Format)) {
                    bank.problems.push_back("stream sound format " + std::to_string(format->Format) +
                                            " is not decoded");
                    return;
                }
                if (format->Format == swffile::kSoundMp3)
                    mp3 = std::make_unique<Mp3Decoder>();
                else if (CodecDecoder::Handles(format->Format))
                    codec = std::make_unique<CodecDecoder>(*format);
            } else if (t->code == kTagSoundStreamBlock && format) {
                std::string why;
                if (mp3) {
                    if (t->data.size() < 4) {
                        bank.problems.push_back("stream block too short in frame " + std::to_string(f + 1));
                        continue;
                    }
                    const uint16_t count = Le16(t->data.data());
                    const int16_t seek = int16_t(Le16(t->data.data() + 2));
                    if (mp3Skip < 0)
                        mp3Skip = std::max<int16_t>(0, seek);
                    track.frameStart[f] = mp3Position;
                    mp3Position += count;
                    if (!mp3->Feed(t->data.data() + 4, t->data.size() - 4, *pcm, &why))
                        bank.problems.push_back(why);
                } else if (codec) {
                    track.frameStart[f] = int64_t(pcm->Frames());
                    if (!codec->Feed(t->data.data(), t->data.size(), *pcm, &why))
                        bank.problems.push_back(why + " (frame " + std::to_string(f + 1) + ")");
                } else {
                    track.frameStart[f] = int64_t(pcm->Frames());
                    if (!DecodeSamples(*format, t->data.data(), t->data.size(), samplesPerBlock, *pcm, &why))
                        bank.problems.push_back(why + " (frame " + std::to_string(f + 1) + ")");
                }
                any = true;
            }
        }
    }
    if (!any || pcm->samples.empty())
        return;
    if (mp3Skip > 0) {
        const size_t drop = std::min(pcm->samples.size(), size_t(mp3Skip) * size_t(pcm->channels));
        pcm->samples.erase(pcm->samples.begin(), pcm->samples.begin() + drop);
    }
    track.pcm = std::move(pcm);
    bank.streams[&timeline] = std::move(track);
}

} // namespace

int StreamTrack::FrameAt(double position) const
{
    int found = -1;
    for (size_t f = 0; f < frameStart.size(); ++f)
        if (frameStart[f] >= 0) {
            if (double(frameStart[f]) > position)
                break;
            found = int(f);
        }
    return found;
}

std::shared_ptr<const SoundBank> DecodeMovieSounds(const swf::MovieDefinition& movie)
{
    auto bank = std::make_shared<SoundBank>();
    for (const auto& [id, character] : movie.dictionary) {
        if (character->tagCode != kTagDefineSound)
            continue;
        const auto* other = dynamic_cast<const swf::OtherCharacter*>(character.get());
        if (!other)
            continue;
        auto pcm = std::make_shared<Pcm>();
        std::string why;
        if (DecodeDefineSound(other->body.data(), other->body.size(), *pcm, &why))
            bank->sounds[id] = std::move(pcm);
        else
            bank->problems.push_back("sound " + std::to_string(id) + ": " + why);
    }
    BuildStream(movie.timeline, *bank);
    for (const auto& [id, character] : movie.dictionary)
        if (character->kind == swf::Character::Kind::Sprite)
            BuildStream(static_cast<const swf::SpriteCharacter&>(*character).timeline, *bank);
    return bank;
}

void MovieSound::OnTag(const swf::UnknownTag& tag, const swf::Timeline* timeline, int frame)
{
    if (tag.code == kTagStartSound) {
        if (tag.data.size() < 3)
            return;
        const uint16_t id = Le16(tag.data.data());
        SoundInfo info;
        ParseSoundInfo(tag.data.data() + 2, tag.data.size() - 2, info);
        auto it = FBank->sounds.find(id);
        if (it == FBank->sounds.end())
            return;
        FMixer.StartEvent(it->second.get(), it->second, info);
    } else if (tag.code == kTagSoundStreamBlock) {
        auto it = FBank->streams.find(timeline);
        if (it == FBank->streams.end() || frame < 1 || size_t(frame) > it->second.frameStart.size())
            return;
        const StreamTrack& track = it->second;
        const int64_t at = track.frameStart[size_t(frame) - 1];
        if (at < 0)
            return;
        // Played on frame by frame, the sound keeps its own pace (the picture follows it); a jump
        // (a goto, a loop, a restart after a pause) moves it to the frame's block.
        const int last = std::exchange(FLastBlockFrame[timeline], frame);
        auto voice = FStreamVoices.find(timeline);
        if (voice != FStreamVoices.end() && frame == last + 1 && FMixer.VoicePlaying(voice->second))
            return;
        FStreamVoices[timeline] = FMixer.StartStream(timeline, track.pcm, size_t(at));
    }
    // StartSound2 names a class, which only ActionScript 3 movies define: left silent.
}

int MovieSound::StreamVoice(const swf::Timeline* timeline) const
{
    auto it = FStreamVoices.find(timeline);
    return it != FStreamVoices.end() && FMixer.VoicePlaying(it->second) ? it->second : 0;
}

} // namespace audio
