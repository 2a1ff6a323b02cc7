/*
 * Mixes event and stream voices into interleaved 16-bit stereo. ParseSoundInfo turns a sound-info
 * record into a SoundInfo, and StartEvent and StartStream add voices tagged with a caller's key
 * pointer. Mix resamples each voice linearly to FRate, applies its envelope and the voice and
 * movie level matrices, sums into FAcc, and drops finished voices, keeping their ids for
 * VoiceCompleted. Every public method takes FMutex, so calls can interleave with Mix.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double kInfoRate = 44100.0; // in and out points and envelopes count at this rate

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The envelope's two levels at a point of the sound (44.1 kHz samples), linear between points.
void EnvelopeAt(const std::vector<EnvelopePoint>& env, double pos44, float& left, float& right)
{
    if (env.empty()) {
        left = right = 1.f;
        return;
    }
    // Before the first point the first point's levels hold, and past the last point the last
    // point's levels hold. Level 32768 is unity gain.
    if (pos44 <= env.front().position) {
        left = env.front().left / 32768.f;
        right = env.front().right / 32768.f;
        return;
    }
    for (size_t i = 1; i < env.size(); ++i) {
        if (pos44 < env[i].position) {
            const auto& a = env[i - 1];
            const auto& b = env[i];
            // With a at 0 and level 32768, b at 44100 and level 0, pos44 22050 gives t 0.5 and a
            // gain of 0.5.
            const double t = (pos44 - a.position) / double(b.position - a.position);
            left = float((a.left + (b.left - a.left) * t) / 32768.0);
            right = float((a.right + (b.right - a.right) * t) / 32768.0);
            return;
        }
    }
    left = env.back().left / 32768.f;
    right = env.back().right / 32768.f;
}

} // namespace

// Optional fields follow the flags byte in a fixed order: in point (0x01), out point (0x02), loop
// count (0x04), then envelope (0x08). A field whose bit is clear leaves info as it was, and
// envelope points are appended. On short data it returns false, with used set to the bytes
// consumed so far and info partly filled.
bool ParseSoundInfo(const uint8_t* data, size_t size, SoundInfo& info, size_t* used)
{
    size_t at = 0;
    auto done = [&](bool ok) {
        if (used)
            *used = at;
        return ok;
    };
    if (size < 1)
        return done(false);
    const uint8_t flags = data[at++];
    info.syncStop = flags & 0x20;
    info.noMultiple = flags & 0x10;
    if (flags & 0x01) {
        // at never exceeds size, so size - at cannot wrap.
        if (size - at < 4)
            return done(false);
        info.inPoint = Le32(data + at);
        at += 4;
    }
    if (flags & 0x02) {
        if (size - at < 4)
            return done(false);
        info.outPoint = Le32(data + at);
        at += 4;
    }
    if (flags & 0x04) {
        if (size - at < 2)
            return done(false);
        info.loops = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
    }
    if (flags & 0x08) {
        if (size - at < 1)
            return done(false);
        // A count byte, then 8 bytes for each point: 32-bit position, then left and right levels.
        const unsigned n = data[at++];
        for (unsigned i = 0; i < n; ++i) {
            if (size - at < 8)
                return done(false);
            EnvelopePoint p;
            p.position = Le32(data + at);
            p.left = uint16_t(data[at + 4] | data[at + 5] << 8);
            p.right = uint16_t(data[at + 6] | data[at + 7] << 8);
            at += 8;
            info.envelope.push_back(p);
        }
    }
    return done(true);
}

int Mixer::StartEvent(const void* key, std::shared_ptr<const Pcm> pcm, const SoundInfo& info)
{
    std::lock_guard lock(FMutex);
    // A sync-stop record removes this key's event voices (streams stay), starts nothing and
    // returns 0.
    if (info.syncStop) {
        std::erase_if(FVoices, [&](const Voice& v) { return !v.stream && v.key == key; });
        return 0;
    }
    if (!pcm || pcm->Frames() == 0 || pcm->rate <= 0)
        return 0;
    if (info.noMultiple)
        for (const Voice& v : FVoices)
            if (!v.stream && v.key == key)
                return 0;
    Voice v;
    v.id = FNextId++;
    v.key = key;
    v.pcm = std::move(pcm);
    // In and out points count at 44.1 kHz. For a 22050 Hz sound, an in point of 44100 becomes
    // frame 22050, rounded to nearest and capped at the sound's length.
    const double toSource = v.pcm->rate / kInfoRate;
    const double frames = double(v.pcm->Frames());
    v.start = info.inPoint ? std::min(frames, std::floor(*info.inPoint * toSource + 0.5)) : 0;
    v.end = info.outPoint ? std::min(frames, std::floor(*info.outPoint * toSource + 0.5)) : frames;
    if (v.end <= v.start)
        return 0;
    v.position = v.start;
    // A loop count of 0 plays the sound once.
    v.loopsLeft = std::max<int>(1, info.loops);
    v.envelope = info.envelope;
    FVoices.push_back(std::move(v));
    return FVoices.back().id;
}

void Mixer::StopKey(const void* key)
{
    std::lock_guard lock(FMutex);
    std::erase_if(FVoices, [&](const Voice& v) { return v.key == key; });
}

int Mixer::StartStream(const void* key, std::shared_ptr<const Pcm> pcm, size_t fromFrame)
{
    std::lock_guard lock(FMutex);
    // An existing stream voice for this key is reused, keeping its id, loops and levels. A null
    // pcm gives it an end of 0, and the next Mix drops it.
    for (Voice& v : FVoices)
        if (v.stream && v.key == key) {
            v.pcm = std::move(pcm);
            v.end = double(v.pcm ? v.pcm->Frames() : 0);
            v.position = std::min(double(fromFrame), v.end);
            return v.id;
        }
    if (!pcm || pcm->rate <= 0 || fromFrame >= pcm->Frames())
        return 0;
    Voice v;
    v.id = FNextId++;
    v.key = key;
    v.stream = true;
    v.pcm = std::move(pcm);
    v.start = 0;
    v.end = double(v.pcm->Frames());
    v.position = double(fromFrame);
    FVoices.push_back(std::move(v));
    return FVoices.back().id;
}

void Mixer::StopVoice(int id)
{
    std::lock_guard lock(FMutex);
    std::erase_if(FVoices, [&](const Voice& v) { return v.id == id; });
}

void Mixer::StopAll()
{
    std::lock_guard lock(FMutex);
    FVoices.clear();
}

bool Mixer::VoicePlaying(int id) const
{
    std::lock_guard lock(FMutex);
    return std::any_of(FVoices.begin(), FVoices.end(), [&](const Voice& v) { return v.id == id; });
}

// Only the last 256 completed ids are remembered.
bool Mixer::VoiceCompleted(int id) const
{
    std::lock_guard lock(FMutex);
    return std::find(FCompleted.begin(), FCompleted.end(), id) != FCompleted.end();
}

bool Mixer::KeyPlaying(const void* key) const
{
    std::lock_guard lock(FMutex);
    return std::any_of(FVoices.begin(), FVoices.end(), [&](const Voice& v) { return v.key == key; });
}

size_t Mixer::VoiceCount() const
{
    std::lock_guard lock(FMutex);
    return FVoices.size();
}

std::optional<double> Mixer::VoicePosition(int id) const
{
    std::lock_guard lock(FMutex);
    for (const Voice& v : FVoices)
        if (v.id == id)
            return v.position;
    return std::nullopt;
}

// Pan -1 leaves the left side at full volume and silences the right; pan 0.5 at volume 1 gives
// left 0.5 and right 1. There is no cross-feed.
void Mixer::SetVoiceTransform(int id, double volume, double pan)
{
    volume = std::clamp(volume, 0.0, 1.0);
    pan = std::clamp(pan, -1.0, 1.0);
    SetVoiceLevels(id, volume * std::min(1.0, 1.0 - pan), 0, 0, volume * std::min(1.0, 1.0 + pan));
}

// The first letter names the output side and the second the input side: lr feeds right input into
// left output. Each level is clamped to [0, 1].
void Mixer::SetVoiceLevels(int id, double ll, double lr, double rl, double rr)
{
    std::lock_guard lock(FMutex);
    for (Voice& v : FVoices)
        if (v.id == id) {
            v.ll = float(std::clamp(ll, 0.0, 1.0));
            v.lr = float(std::clamp(lr, 0.0, 1.0));
            v.rl = float(std::clamp(rl, 0.0, 1.0));
            v.rr = float(std::clamp(rr, 0.0, 1.0));
        }
}

void Mixer::SetMovieLevels(double ll, double lr, double rl, double rr)
{
    std::lock_guard lock(FMutex);
    const double in[4] = {ll, lr, rl, rr};
    for (int i = 0; i < 4; ++i)
        FMovie[i] = float(std::clamp(in[i], 0.0, 1.0));
}

void Mixer::SetVolume(double volume)
{
    std::lock_guard lock(FMutex);
    FVolume = std::clamp(volume, 0.0, 1.0);
}

double Mixer::Volume() const
{
    std::lock_guard lock(FMutex);
    return FVolume;
}

uint64_t Mixer::FramesMixed() const
{
    std::lock_guard lock(FMutex);
    return FMixed;
}

// Adds one voice into acc (stereo floats); false once it has played out.
bool Mixer::MixVoice(Voice& v, float* acc, size_t frames) const
{
    if (!v.pcm || v.end < 1 || v.pcm->rate <= 0)
        return false;
    const Pcm& pcm = *v.pcm;
    const int ch = pcm.channels;
    const int16_t* s = pcm.samples.data();
    // Source frames advanced per output frame: 22050 Hz into 44100 Hz output gives 0.5.
    const double step = double(pcm.rate) / FRate;
    const double toInfo = kInfoRate / pcm.rate;
    // The voice's levels, then the movie's over them.
    const float ll = FMovie[0] * v.ll + FMovie[1] * v.rl, lr = FMovie[0] * v.lr + FMovie[1] * v.rr;
    const float rl = FMovie[2] * v.ll + FMovie[3] * v.rl, rr = FMovie[2] * v.lr + FMovie[3] * v.rr;
    // With the identity matrix the multiply is skipped.
    const bool plain = ll == 1 && lr == 0 && rl == 0 && rr == 1;
    // b is capped at the final frame so interpolation never reads past the data; v.end is at least
    // 1 here.
    const size_t last = size_t(v.end) - 1;
    for (size_t i = 0; i < frames; ++i) {
        // Each wrap uses up one loop and carries the overshoot into the restart: with start 0 and
        // end 100, position 100.5 becomes 0.5.
        if (v.position >= v.end) {
            if (--v.loopsLeft <= 0)
                return false;
            v.position = v.start + (v.position - v.end);
        }
        const size_t a = size_t(v.position);
        const float t = float(v.position - double(a));
        const size_t b = std::min(a + 1, last);
        float l, r;
        if (ch == 2) {
            l = s[2 * a] + (s[2 * b] - s[2 * a]) * t;
            r = s[2 * a + 1] + (s[2 * b + 1] - s[2 * a + 1]) * t;
        } else {
            l = r = s[a] + (s[b] - s[a]) * t;
        }
        if (!v.envelope.empty()) {
            float el, er;
            // The envelope is looked up in 44.1 kHz units: position * 44100 / rate.
            EnvelopeAt(v.envelope, v.position * toInfo, el, er);
            l *= el;
            r *= er;
        }
        if (plain) {
            acc[2 * i] += l;
            acc[2 * i + 1] += r;
        } else {
            acc[2 * i] += l * ll + r * lr;
            acc[2 * i + 1] += l * rl + r * rr;
        }
        v.position += step;
    }
    // Played out with its last loop: gone now, not at the next mix.
    return !(v.position >= v.end && v.loopsLeft <= 1);
}

void Mixer::Mix(int16_t* out, size_t frames)
{
    std::lock_guard lock(FMutex);
    // Two floats per output frame, zeroed on every call.
    FAcc.assign(frames * 2, 0.f);
    std::erase_if(FVoices, [&](Voice& v) {
        if (MixVoice(v, FAcc.data(), frames))
            return false;
        // Once 256 ids are kept, new ids overwrite the slots in turn, starting with the oldest.
        constexpr size_t kKept = 256;
        if (FCompleted.size() < kKept)
            FCompleted.push_back(v.id);
        else
            FCompleted[FCompletedNext++ % kKept] = v.id;
        return true;
    });
    // The master volume is applied after summing, then each sample is rounded and clamped to 16
    // bits. out must hold frames * 2 samples.
    const float gain = float(FVolume);
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = int16_t(std::clamp(std::lround(FAcc[i] * gain), -32768L, 32767L));
    // Counts every frame produced, silent ones included.
    FMixed += frames;
}

} // namespace audio
