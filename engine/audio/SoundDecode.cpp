/*
 * Turns DefineSound bodies and stream blocks into 16-bit interleaved Pcm. DecodeSamples chooses by
 * format: raw and ADPCM go through the common decoders, MP3 through mpg123 in feed mode, and the
 * formats CodecDecoder handles through it. Mp3Decoder holds one mpg123 handle across Feed calls so
 * a stream's blocks decode as one run, while DecodeSamples builds a fresh decoder per call.
 * DecodeDefineSound strips the header and the MP3 seek field, decodes, then trims to the declared
 * sample count.
 */
#include "engine/audio/SoundDecode.h"

#include "common/AdpcmDecoder.h"
#include "engine/audio/CodecDecoder.h"

#include <mpg123.h>

#include <cstring>
#include <mutex>

namespace audio {

namespace {

// The reason is written only when the caller passed somewhere to put it.
void Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool CanDecode(uint8_t format)
{
    return format == swffile::kSoundRawNative || format == swffile::kSoundRawLittleEndian ||
           format == swffile::kSoundAdpcm || format == swffile::kSoundMp3 || CodecDecoder::Handles(format);
}

Mp3Decoder::Mp3Decoder()
{
    static std::once_flag once;
    // mpg123_init runs once per process, however many decoders are built on however many threads.
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    // On failure FHandle stays null; Ok() is then false and Feed fails with a reason.
    if (!h)
        return;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Signed 16-bit at whatever rate and channel count the frames carry.
    mpg123_format_none(h);
    // With every output format cleared just above, each rate the library lists is enabled in mono
    // and stereo as signed 16-bit, so output is always 16-bit whatever the source.
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // Feed mode: Feed pushes the bytes in rather than the library reading a file.
    if (mpg123_open_feed(h) != MPG123_OK) {
        mpg123_delete(h);
        return;
    }
    FHandle = h;
}

Mp3Decoder::~Mp3Decoder()
{
    if (FHandle)
        mpg123_delete(static_cast<mpg123_handle*>(FHandle));
}

bool Mp3Decoder::Feed(const uint8_t* data, size_t size, Pcm& out, std::string* error)
{
    auto* h = static_cast<mpg123_handle*>(FHandle);
    if (!h) {
        Fail(error, "the MP3 decoder could not be set up");
        return false;
    }
    // 16384 bytes hold 8192 samples per decode call.
    unsigned char buffer[16384];
    const unsigned char* in = data;
    size_t inSize = size;
    // mpg123 stops at the first damage it cannot resync past; a bounded loop keeps a hostile
    // stream from spinning.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        size_t done = 0;
        int ret = mpg123_decode(h, in, inSize, buffer, sizeof buffer, &done);
        in = nullptr;
        // Input is handed over only on the first pass; later passes drain what is already
        // buffered.
        inSize = 0;
        // A format change sets out's rate and channels; bytes decoded before any format was known
        // are not kept.
        if (ret == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h, &rate, &channels, &encoding);
            out.rate = int(rate);
            out.channels = channels;
            FFormatKnown = true;
        }
        if (done > 0 && FFormatKnown) {
            // done counts bytes, two per sample, so 4608 bytes append 2304 samples.
            const size_t n = done / 2;
            const size_t at = out.samples.size();
            out.samples.resize(at + n);
            std::memcpy(out.samples.data() + at, buffer, n * 2);
        }
        // All input is used and output drained; the next Feed continues the same run.
        if (ret == MPG123_NEED_MORE)
            return true;
        // An error fails with mpg123's message, and the end of the stream succeeds; either way,
        // what was appended stays in out.
        if (ret == MPG123_ERR || ret == MPG123_DONE) {
            if (ret == MPG123_ERR)
                Fail(error, std::string("MP3: ") + mpg123_strerror(h));
            return ret != MPG123_ERR;
        }
    }
    // Running out of passes still counts as success.
    return true;
}

bool DecodeSamples(const swffile::TSoundFormat& format, const uint8_t* data, size_t size,
                   size_t maxFrames, Pcm& out, std::string* error)
{
    switch (format.Format) {
    case swffile::kSoundRawNative:
    case swffile::kSoundRawLittleEndian:
    case swffile::kSoundAdpcm: {
        // Rate and channels come from the format byte and are set on every call.
        out.rate = format.Rate;
        out.channels = format.Channels();
        const size_t before = out.samples.size();
        if (format.Format == swffile::kSoundAdpcm)
            swffile::DecodeAdpcm(data, size, format.Channels(), maxFrames, out.samples);
        else
            swffile::DecodeRawSamples(format, data, size, out.samples);
        // Empty input succeeds with nothing added; non-empty input that yields no samples fails.
        if (out.samples.size() == before && size > 0) {
            Fail(error, "no samples in the sound data");
            return false;
        }
        return true;
    }
    case swffile::kSoundMp3: {
        // A fresh decoder per call, so nothing carries over from earlier data.
        Mp3Decoder decoder;
        Pcm pcm;
        std::string why;
        const bool ok = decoder.Feed(data, size, pcm, &why);
        // Only an empty result fails, with mpg123's reason when there was one.
        if (pcm.samples.empty()) {
            Fail(error, why.empty() ? "no MP3 frames in the sound data" : why);
            return false;
        }
        // The first decoded run sets rate and channels; later runs append under them.
        if (out.samples.empty()) {
            out.rate = pcm.rate;
            out.channels = pcm.channels;
        }
        out.samples.insert(out.samples.end(), pcm.samples.begin(), pcm.samples.end());
        (void)ok; // what decoded before damage is kept
        return true;
    }
    default:
        if (CodecDecoder::Handles(format.Format)) {
            // A fresh CodecDecoder per call, so no decoder state carries over from an earlier
            // call.
            CodecDecoder decoder(format);
            return decoder.Feed(data, size, out, error);
        }
        Fail(error, "sound format " + std::to_string(format.Format) + " is not decoded");
        return false;
    }
}

bool DecodeDefineSound(const uint8_t* body, size_t size, Pcm& out, std::string* error)
{
    // The header is one format byte, then a 32-bit little-endian sample count.
    if (size < 5) {
        Fail(error, "DefineSound is shorter than its header");
        return false;
    }
    const auto format = swffile::TSoundFormat::FromByte(body[0]);
    const uint32_t sampleCount = Le32(body + 1);
    const uint8_t* data = body + 5;
    size_t dataSize = size - 5;
    if (format.Format == swffile::kSoundMp3) {
        if (dataSize < 2) {
            Fail(error, "MP3 sound without data");
            return false;
        }
        data += 2; // seek samples: the encoder's delay, dropped below
        dataSize -= 2;
    }
    // After decoding, the result is trimmed to the sample count: 1000 declared with 1152 decoded
    // frames keeps 1000. A count of 0, or fewer decoded frames than declared, keeps all.
    if (!DecodeSamples(format, data, dataSize, sampleCount, out, error))
        return false;
    // The sample count is what the author meant to be heard; MP3 frames round it up.
    if (sampleCount > 0 && out.Frames() > sampleCount)
        out.samples.resize(size_t(sampleCount) * size_t(out.channels));
    return true;
}

} // namespace audio
