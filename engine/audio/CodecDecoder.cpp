#include "engine/audio/CodecDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr uint8_t kNellymoser16k = 4, kNellymoser8k = 5, kNellymoser = 6, kALaw = 7, kMuLaw = 8, kSpeex = 11;

bool IsNellymoser(uint8_t f)
{
    return f == kNellymoser16k || f == kNellymoser8k || f == kNellymoser;
}
// Nellymoser codes 256 samples in each 64-byte block; several blocks go in one packet.
constexpr size_t kNellyBlock = 64, kNellyPacket = kNellyBlock * 16;
// A hostile block cannot make a decoder spin: frames per packet are bounded.
constexpr int kMaxFramesPerPacket = 4096;

int16_t ToS16(float v)
{
    return int16_t(std::clamp(std::lrint(double(v) * 32768.0), -32768L, 32767L));
}

void Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
}

// Mono out: the first channel of whatever layout and sample kind the decoder chose.
void Append(const AVFrame& fr, Pcm& out, std::string& problem)
{
    const int channels = std::max(1, fr.ch_layout.nb_channels);
    const int n = std::max(0, fr.nb_samples);
    for (int i = 0; i < n; ++i) {
        switch (fr.format) {
        case AV_SAMPLE_FMT_FLT:
            out.samples.push_back(ToS16(reinterpret_cast<const float*>(fr.data[0])[i * channels]));
            break;
        case AV_SAMPLE_FMT_FLTP:
            out.samples.push_back(ToS16(reinterpret_cast<const float*>(fr.data[0])[i]));
            break;
        case AV_SAMPLE_FMT_S16:
            out.samples.push_back(reinterpret_cast<const int16_t*>(fr.data[0])[i * channels]);
            break;
        case AV_SAMPLE_FMT_S16P:
            out.samples.push_back(reinterpret_cast<const int16_t*>(fr.data[0])[i]);
            break;
        default:
            problem = "the sound decoder gives samples of an unexpected kind";
            return;
        }
    }
}

} // namespace

struct CodecDecoder::State {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    uint8_t format = 0;
    int rate = 0;
    std::string problem;
    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

bool CodecDecoder::Handles(uint8_t format)
{
    return IsNellymoser(format) || format == kALaw || format == kMuLaw || format == kSpeex;
}

int CodecDecoder::RateOf(const swffile::TSoundFormat& format)
{
    switch (format.Format) {
    case kNellymoser16k:
    case kSpeex:
        return 16000;
    case kNellymoser8k:
        return 8000;
    default:
        return format.Rate;
    }
}

CodecDecoder::CodecDecoder(const swffile::TSoundFormat& format) : F(std::make_unique<State>())
{
    F->format = format.Format;
    F->rate = RateOf(format);
    if (!Handles(format.Format)) {
        F->problem = "sound format " + std::to_string(format.Format) + " is not decoded";
        return;
    }
    // libspeex's wrapper reads every frame of a block; the native decoder only its first.
    const AVCodec* codec = format.Format == kSpeex ? avcodec_find_decoder_by_name("libspeex") : nullptr;
    const AVCodecID id = format.Format == kSpeex  ? AV_CODEC_ID_SPEEX
                         : format.Format == kALaw ? AV_CODEC_ID_PCM_ALAW
                         : format.Format == kMuLaw ? AV_CODEC_ID_PCM_MULAW
                                                   : AV_CODEC_ID_NELLYMOSER;
    if (!codec)
        codec = avcodec_find_decoder(id);
    if (!codec) {
        F->problem = std::string("no ") + avcodec_get_name(id) + " decoder in this libavcodec";
        return;
    }
    F->context = avcodec_alloc_context3(codec);
    F->packet = av_packet_alloc();
    F->frame = av_frame_alloc();
    if (!F->context || !F->packet || !F->frame) {
        F->problem = "out of memory for the sound decoder";
        return;
    }
    F->context->sample_rate = F->rate;
    av_channel_layout_default(&F->context->ch_layout, 1);
    if (avcodec_open2(F->context, codec, nullptr) < 0) {
        avcodec_free_context(&F->context);
        F->problem = "the sound decoder could not be opened";
    }
}

CodecDecoder::~CodecDecoder() = default;

bool CodecDecoder::Ok() const
{
    return F->context != nullptr;
}

bool CodecDecoder::Feed(const uint8_t* data, size_t size, Pcm& out, std::string* error)
{
    if (!F->context) {
        Fail(error, F->problem);
        return false;
    }
    out.rate = F->rate;
    out.channels = 1;
    const size_t before = out.samples.size();
    // Nellymoser blocks stand alone, so long data goes in in pieces; a Speex block's frames are
    // one packet, as its bits run on from frame to frame.
    const size_t piece = F->format == kSpeex ? size : kNellyPacket;
    std::string problem;
    auto receive = [&] {
        for (int guard = 0; guard < kMaxFramesPerPacket; ++guard) {
            if (avcodec_receive_frame(F->context, F->frame) < 0)
                return;
            Append(*F->frame, out, problem);
            av_frame_unref(F->frame);
        }
    };
    for (size_t at = 0; at < size; at += piece) {
        size_t n = std::min(piece, size - at);
        if (IsNellymoser(F->format))
            n -= n % kNellyBlock; // a cut-off block is dropped
        if (n == 0)
            break;
        if (av_new_packet(F->packet, int(n)) < 0) {
            problem = "out of memory for a sound packet";
            break;
        }
        std::copy(data + at, data + at + n, F->packet->data);
        const int sent = avcodec_send_packet(F->context, F->packet);
        av_packet_unref(F->packet);
        if (sent < 0) {
            problem = "damaged sound data";
            continue;
        }
        receive();
    }
    if (F->format == kSpeex && size > 0) {
        // libspeex gives one frame a call: draining takes the rest of the block's frames out.
        // Flushing then resets only its bit reader, so the next block goes on from this one.
        if (avcodec_send_packet(F->context, nullptr) >= 0)
            receive();
        avcodec_flush_buffers(F->context);
    }
    if (out.samples.size() == before) {
        Fail(error, problem.empty() ? "no samples in the sound data" : problem);
        return false;
    }
    if (!problem.empty())
        Fail(error, problem);
    return true;
}

} // namespace audio
