/*
 * Decodes a movie's sounds into a shared SoundBank before playback, then turns the sound tags and
 * Sound object requests met during playback into mixer calls. DecodeMovieSounds fills the bank
 * from four sources: DefineSound characters, one decoded track per timeline with stream blocks,
 * DefineButtonSound entries from every timeline, and exported names from the root timeline only.
 * MovieSound only reads the bank after that. Event sounds are started under their Pcm's address as
 * key, so tags, buttons and StopSound all reach the same voices of one sound. MovieSound keeps
 * per-timeline stream voice ids and last block frames, plus the rates of voices started through
 * Start for PositionMs.
 */
#include "engine/audio/MovieSound.h"

#include "engine/audio/CodecDecoder.h"

#include "engine/swf/TagNames.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace audio {

namespace {

constexpr int kTagStartSound = 15, kTagSoundStreamHead = 18, kTagSoundStreamBlock = 19,
              kTagSoundStreamHead2 = 45, kTagStartSound2 = 89, kTagDefineSound = 14, kTagDefineButtonSound = 17,
              kTagExportAssets = 56, kTagSymbolClass = 76;

// Reads two bytes little-endian, so bytes 0x34 0x12 give 0x1234; callers check that both bytes lie
// inside the data.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A NUL-terminated string at data[at]; false when it runs past the end.
bool ReadString(const std::vector<uint8_t>& data, size_t& at, std::string& out)
{
    // Clamping at to the size makes a start past the end search an empty range, which finds no NUL
    // and fails without reading beyond the data.
    const auto end = std::find(data.begin() + long(std::min(at, data.size())), data.end(), uint8_t(0));
    if (end == data.end())
        return false;
    out.assign(data.begin() + long(at), end);
    // at moves to the byte after the NUL.
    at = size_t(end - data.begin()) + 1;
    return true;
}

// ExportAssets and SymbolClass: the names a movie gives its sounds.
void ReadNames(const swf::UnknownTag& t, std::map<std::string, uint16_t>& names)
{
    // Both tags hold a 16-bit count, then per entry a 16-bit id and a NUL-terminated name. Reading
    // stops at the count, when fewer than two bytes remain, or at a name with no NUL.
    if ((t.code != kTagExportAssets && t.code != kTagSymbolClass) || t.data.size() < 2)
        return;
    size_t at = 2;
    for (unsigned n = Le16(t.data.data()); n > 0 && at + 2 <= t.data.size(); --n) {
        const uint16_t id = Le16(t.data.data() + at);
        at += 2;
        std::string name;
        if (!ReadString(t.data, at, name))
            return;
        // emplace leaves an existing entry alone, so across both tags and all frames the first id
        // met under a name is the one kept.
        names.emplace(name, id);
    }
}

// DefineButtonSound: the button, then four sound ids, each but 0 followed by its sound info.
void ReadButtonSounds(const swf::UnknownTag& t, SoundBank& bank)
{
    // The first two bytes name the button; the sound ids follow from byte 2.
    if (t.code != kTagDefineButtonSound || t.data.size() < 2)
        return;
    std::array<ButtonSound, 4> sounds;
    // The tag's order: over to up, up to over, over to down, down to over.
    size_t at = 2;
    for (ButtonSound& s : sounds) {
        // Data that ends early leaves the remaining slots at sound 0.
        if (at + 2 > t.data.size())
            break;
        s.sound = Le16(t.data.data() + at);
        at += 2;
        if (s.sound == 0)
            continue;
        size_t used = 0;
        if (!ParseSoundInfo(t.data.data() + at, t.data.size() - at, s.info, &used)) {
            s.sound = 0; // a cut-off info plays nothing
            break;
        }
        at += used;
    }
    // A later DefineButtonSound for the same button replaces its whole set of four.
    bank.buttons[Le16(t.data.data())] = sounds;
}

// A stream's blocks are read in frame order, decoded as one run.
void BuildStream(const swf::Timeline& timeline, SoundBank& bank)
{
    // Only the first stream head of the timeline sets the format; blocks met before it are
    // skipped, because the block branch needs a format.
    std::optional<swffile::TSoundFormat> format;
    uint16_t samplesPerBlock = 0;
    auto pcm = std::make_shared<Pcm>();
    StreamTrack track;
    // -1 marks frames that carry no block.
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
                // An undecodable format records one problem and stores no track for this timeline,
                // whatever blocks follow.
                if (!CanDecode(format->Format)) {
                    bank.problems.push_back("stream sound format " + std::to_string(format->Format) +
                                            " is not decoded");
                    return;
                }
                // MP3 and the CodecDecoder formats keep one decoder across all blocks; raw and
                // ADPCM blocks are each decoded on their own by DecodeSamples, with
                // samplesPerBlock as the ADPCM limit.
                if (format->Format == swffile::kSoundMp3)
                    mp3 = std::make_unique<Mp3Decoder>();
                else if (CodecDecoder::Handles(format->Format))
                    codec = std::make_unique<CodecDecoder>(*format);
            } else if (t->code == kTagSoundStreamBlock && format) {
                std::string why;
                if (mp3) {
                    // An MP3 block starts with a 16-bit sample count and a signed 16-bit seek,
                    // followed by the MP3 data.
                    if (t->data.size() < 4) {
                        bank.problems.push_back("stream block too short in frame " + std::to_string(f + 1));
                        continue;
                    }
                    const uint16_t count = Le16(t->data.data());
                    const int16_t seek = int16_t(Le16(t->data.data() + 2));
                    // Only the first block's seek counts, and a negative one is taken as 0.
                    if (mp3Skip < 0)
                        mp3Skip = std::max<int16_t>(0, seek);
                    // The frame's start follows the blocks' declared counts, not how many frames
                    // the decoder has put out so far. For example, counts of 1152 and 1152 place
                    // the first two block frames at 0 and 1152.
                    track.frameStart[f] = mp3Position;
                    mp3Position += count;
                    if (!mp3->Feed(t->data.data() + 4, t->data.size() - 4, *pcm, &why))
                        bank.problems.push_back(why);
                } else if (codec) {
                    // Here the start is the decoded frame count before this block: 0 for the first
                    // block, 1470 after a 1470-frame block.
                    track.frameStart[f] = int64_t(pcm->Frames());
                    if (!codec->Feed(t->data.data(), t->data.size(), *pcm, &why))
                        bank.problems.push_back(why + " (frame " + std::to_string(f + 1) + ")");
                } else {
                    track.frameStart[f] = int64_t(pcm->Frames());
                    if (!DecodeSamples(*format, t->data.data(), t->data.size(), samplesPerBlock, *pcm, &why))
                        bank.problems.push_back(why + " (frame " + std::to_string(f + 1) + ")");
                }
                // A block counts as met even when it failed to decode, so whatever did decode is
                // still kept as a track.
                any = true;
            }
        }
    }
    // No track is stored when no block was met or nothing decoded.
    if (!any || pcm->samples.empty())
        return;
    if (mp3Skip > 0) {
        // The seek is in frames, so it is multiplied by the channel count; a seek of 576 in stereo
        // drops 1152 samples. min keeps the erase inside the decoded samples.
        const size_t drop = std::min(pcm->samples.size(), size_t(mp3Skip) * size_t(pcm->channels));
        pcm->samples.erase(pcm->samples.begin(), pcm->samples.begin() + drop);
    }
    track.pcm = std::move(pcm);
    // Tracks are keyed by timeline address, the same pointer OnTag receives.
    bank.streams[&timeline] = std::move(track);
}

} // namespace

// Scans frames in order, skipping those without a block, and stops at the first block starting
// after position, so it returns the last frame whose block starts at or before it. Starts {0, -1,
// 1470, 2940} with position 2000 give 2, and a negative position gives -1. This relies on starts
// rising with the frame.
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
        // Only DefineSound characters held as OtherCharacter are decoded. A failed decode adds a
        // problem and leaves the id out of sounds.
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
    // The root's stream is built first, then each sprite's as its timeline is gathered.
    BuildStream(movie.timeline, *bank);
    std::vector<const swf::Timeline*> timelines{&movie.timeline};
    for (const auto& [id, character] : movie.dictionary)
        if (character->kind == swf::Character::Kind::Sprite) {
            timelines.push_back(&static_cast<const swf::SpriteCharacter&>(*character).timeline);
            BuildStream(*timelines.back(), *bank);
        }
    // Button sounds are read from the tags of every timeline, but exported names only from the
    // root timeline's tags.
    for (const swf::Timeline* timeline : timelines)
        for (const swf::Frame& frame : timeline->frames)
            for (const swf::ControlTag& tag : frame.tags)
                if (const auto* t = std::get_if<swf::UnknownTag>(&tag)) {
                    ReadButtonSounds(*t, *bank);
                    if (timeline == &movie.timeline)
                        ReadNames(*t, bank->names);
                }
    return bank;
}

void MovieSound::OnTag(const swf::UnknownTag& tag, const swf::Timeline* timeline, int frame)
{
    if (tag.code == kTagStartSound || tag.code == kTagStartSound2) {
        // StartSound names its sound by id, StartSound2 by the name the movie exported it under.
        size_t at = 2;
        uint16_t id = 0;
        // StartSound needs at least one byte of sound info after its 16-bit id.
        if (tag.code == kTagStartSound) {
            if (tag.data.size() < 3)
                return;
            id = Le16(tag.data.data());
        } else {
            // StartSound2's info begins right after the name's NUL, where ReadString leaves at.
            at = 0;
            std::string name;
            if (!ReadString(tag.data, at, name))
                return;
            auto named = FBank->names.find(name);
            if (named == FBank->names.end())
                return;
            id = named->second;
        }
        SoundInfo info;
        if (!ParseSoundInfo(tag.data.data() + at, tag.data.size() - at, info))
            return; // a cut-off info could stop a sound it never meant to
        // A name or id whose sound failed to decode, or that is no DefineSound, starts nothing.
        auto it = FBank->sounds.find(id);
        if (it == FBank->sounds.end())
            return;
        // The Pcm's address is the key, the same one OnButton and StopSound use, so sync stop and
        // no-multiple see every voice of this sound.
        FMixer.StartEvent(it->second.get(), it->second, info);
    } else if (tag.code == kTagSoundStreamBlock) {
        auto it = FBank->streams.find(timeline);
        // frame is 1-based, so it must lie in 1..frame count; timelines without a track ignore
        // their blocks.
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
        // Only a step to the very next frame, with the voice still playing, leaves the voice
        // alone. With last 5, frame 6 does nothing, while frame 2 or a stopped voice calls
        // StartStream at that frame's block, where the mixer moves any stream already under this
        // timeline's key.
        if (voice != FStreamVoices.end() && frame == last + 1 && FMixer.VoicePlaying(voice->second))
            return;
        FStreamVoices[timeline] = FMixer.StartStream(timeline, track.pcm, size_t(at));
    }
}

// Slots 0..3 index the four sounds. An unknown button, a slot out of range, sound 0 or an
// undecoded sound starts nothing.
void MovieSound::OnButton(uint16_t button, int slot)
{
    auto it = FBank->buttons.find(button);
    if (it == FBank->buttons.end() || slot < 0 || slot > 3)
        return;
    const ButtonSound& s = it->second[size_t(slot)];
    auto sound = FBank->sounds.find(s.sound);
    if (s.sound == 0 || sound == FBank->sounds.end())
        return;
    FMixer.StartEvent(sound->second.get(), sound->second, s.info);
}

// Returns 0 both when the timeline never started a stream and when its voice has ended.
int MovieSound::StreamVoice(const swf::Timeline* timeline) const
{
    auto it = FStreamVoices.find(timeline);
    return it != FStreamVoices.end() && FMixer.VoicePlaying(it->second) ? it->second : 0;
}

} // namespace audio

namespace audio {

// 0 means not found: a name that is not exported, or one whose id has no decoded sound.
uint16_t MovieSound::FindSound(const std::string& exportName)
{
    auto it = FBank->names.find(exportName);
    return it != FBank->names.end() && FBank->sounds.count(it->second) ? it->second : 0;
}

int MovieSound::Start(uint16_t sound, double offsetSeconds, int loops)
{
    auto it = FBank->sounds.find(sound);
    if (it == FBank->sounds.end())
        return 0;
    // inPoint is in 44.1 kHz samples whatever the sound's rate, so 1.5 s gives 66150; the 4e9 cap
    // keeps the cast within uint32_t. Zero, negative, NaN or infinite offsets set no in point.
    SoundInfo info;
    // The offset is where every loop starts; past the end nothing plays.
    if (offsetSeconds > 0 && std::isfinite(offsetSeconds))
        info.inPoint = uint32_t(std::min(offsetSeconds * 44100.0, 4e9));
    // Loop counts below 1 become 1, and counts above 65535 become 65535.
    info.loops = uint16_t(std::clamp(loops, 1, 65535));
    const int voice = FMixer.StartEvent(it->second.get(), it->second, info);
    if (voice) {
        // Entries of voices no longer playing are dropped before the new one is added, so the map
        // holds only live voices.
        std::erase_if(FVoiceRates, [&](const auto& v) { return !FMixer.VoicePlaying(v.first); });
        FVoiceRates[voice] = it->second->rate;
    }
    return voice;
}

void MovieSound::StopSound(uint16_t sound)
{
    // Stops every voice under this sound's key, including ones started by tags or buttons.
    auto it = FBank->sounds.find(sound);
    if (it != FBank->sounds.end())
        FMixer.StopKey(it->second.get());
}

double MovieSound::PositionMs(int voice)
{
    const auto position = FMixer.VoicePosition(voice);
    auto rate = FVoiceRates.find(voice);
    // Gives -1 for ended voices and for voices not started through Start, such as tag or button
    // sounds.
    if (!position || rate == FVoiceRates.end() || rate->second <= 0)
        return -1;
    // Source frames over the sound's rate, in whole milliseconds: 33075 frames at 22050 Hz give
    // 1500.
    return std::floor(*position * 1000.0 / rate->second);
}

double MovieSound::DurationMs(uint16_t sound)
{
    auto it = FBank->sounds.find(sound);
    if (it == FBank->sounds.end() || it->second->rate <= 0)
        return 0;
    // 11025 frames at 11025 Hz give 1000; an unknown sound or a non-positive rate gives 0.
    return std::floor(double(it->second->Frames()) * 1000.0 / it->second->rate);
}

} // namespace audio
