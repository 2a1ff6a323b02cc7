/*
 * Decodes the pictures of embedded video streams on demand with libavcodec and turns them into
 * premultiplied ARGB32 images. VideoFrameImage picks the frame number for a ratio and gets the
 * stream's StreamDecoder, made once and held in the character's cache. Picture finds the nearest
 * key frame, feeds coded pictures forward to the one asked for, and converts only that last one.
 * Each decoder remembers where it stopped, so a later frame can carry on without restarting, and
 * it keeps a few recent pictures for repeated requests. A mutex per decoder serialises callers
 * from different threads.
 */
#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libavutil/video_enc_params.h>
#include <libswscale/swscale.h>
}

#include <deque>
#include <memory>
#include <mutex>

namespace swf {

namespace {

// Pictures larger than this are not shown: a hostile header could ask for gigabytes.
constexpr int64_t MaxPicturePixels = 4096 * 4096;
// Decoded pictures kept per stream, so several placements and the sample passes of one picture
// do not decode again.
constexpr size_t KeptPictures = 4;

// Big-endian bits over a byte range; reads past the end give zeros and set `over`.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    // Reads n bits most significant first: over the byte 0xA5, Read(4) gives 0xA and the next
    // Read(4) gives 0x5.
    uint32_t Read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = FPos >> 3;
            int bit = 0;
            // Bits past the data read as 0 instead of failing, so callers can read a whole header
            // and then check over once.
            if (byte < FSize)
                bit = (FData[byte] >> (7 - (FPos & 7))) & 1;
            else
                over = true;
            v = (v << 1) | uint32_t(bit);
            ++FPos;
        }
        return v;
    }
    bool over = false;

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// The first four bytes hold a 4-bit block size and a 12-bit picture size for each axis. Each block
// then has a 16-bit big-endian size and that many bytes. A zero-size block, or a block list that
// runs out, means it is not a key frame.
bool ScreenVideoKeyFrame(const std::vector<uint8_t>& data)
{
    // Every block present: nothing is kept from the picture before.
    Bits bits(data.data(), data.size());
    const int blockWidth = int(bits.Read(4) + 1) * 16;
    const int width = int(bits.Read(12));
    const int blockHeight = int(bits.Read(4) + 1) * 16;
    const int height = int(bits.Read(12));
    if (bits.over || width == 0 || height == 0)
        return false;
    // For example, block fields of 0 with a 100×50 picture give 16-pixel blocks, 7 across and 4
    // down, so 28 block sizes must be found.
    const int blocks = ((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
    // Block records start after the four header bytes; pos steps over each two-byte size and the
    // data it counts.
    size_t pos = 4;
    for (int i = 0; i < blocks; ++i) {
        if (pos + 2 > data.size())
            return false;
        const size_t size = (size_t(data[pos]) << 8) | data[pos + 1];
        if (size == 0)
            return false;
        pos += 2 + size;
    }
    return true;
}

// Codes other than the five listed give AV_CODEC_ID_NONE, for which no decoder is found, so the
// stream never becomes ready.
AVCodecID CodecOf(uint8_t codec)
{
    switch (codec) {
    case VideoStreamCharacter::H263: return AV_CODEC_ID_FLV1;
    case VideoStreamCharacter::ScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoStreamCharacter::Vp6: return AV_CODEC_ID_VP6F;
    case VideoStreamCharacter::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoStreamCharacter::ScreenVideo2: return AV_CODEC_ID_FLASHSV2;
    default: return AV_CODEC_ID_NONE;
    }
}

// Deleters that let unique_ptr release libav objects through their matching free functions.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// One stream's decoder and the pictures it made last.
class StreamDecoder {
public:
    // A missing decoder, or an allocation or open that fails, leaves FReady false, so Picture
    // gives null images for this stream from then on.
    explicit StreamDecoder(const VideoStreamCharacter& video) : FVideo(video)
    {
        // The log level is set once per process, when the first decoder is made.
        static std::once_flag quiet;
        // Damaged pictures are expected in old movies; the decoder's complaints are no news.
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        const AVCodec* codec = avcodec_find_decoder(CodecOf(video.codec));
        if (!codec)
            return;
        FContext.reset(avcodec_alloc_context3(codec));
        FFrame.reset(av_frame_alloc());
        FPacket.reset(av_packet_alloc());
        if (!FContext || !FFrame || !FPacket)
            return;
        FContext->thread_count = 1; // a picture out for every picture in, at once
        // The floating-point inverse transform gives the pictures of the reference decoder.
        FContext->idct_algo = FF_IDCT_FAAN;
        // Asks the decoder to attach per-block quantizers to its frames; ConvertYuv reads them for
        // deblocking.
        FContext->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
        if (avcodec_open2(FContext.get(), codec, nullptr) < 0) {
            FContext.reset();
            return;
        }
        FReady = true;
    }

    // Suppose key frames are at 0 and 10. Asking for 14 after 12 was fed carries on with 13 and
    // 14. Asking for 14 after 8 flushes the decoder and feeds 10 through 14.
    QImage Picture(uint16_t number)
    {
        std::lock_guard lock(FMutex);
        for (const auto& [n, image] : FKept)
            if (n == number)
                return image;
        if (!FReady)
            return {};
        const auto& frames = FVideo.frames;
        auto target = frames.find(number);
        if (target == frames.end())
            return {};
        // The nearest key frame at or before the one asked for (the first frame when none is).
        auto key = target;
        while (key != frames.begin() && !IsVideoKeyFrame(FVideo.codec, key->second))
            --key;
        auto from = key;
        // Carrying on is allowed only when the last fed frame lies between the key frame and the
        // target, so no key frame is skipped and no frame is fed twice. Asking again for the last
        // fed frame, or an earlier one, restarts from the key frame.
        if (FPosition && *FPosition >= key->first && *FPosition < number) {
            from = frames.upper_bound(*FPosition); // carry on from the picture shown last
        } else {
            // Flushing drops the decoder's reference pictures. Clearing FPicture stops a picture
            // from another position from showing if the target fails to decode.
            avcodec_flush_buffers(FContext.get());
            FPicture = QImage();
        }
        for (auto it = from;; ++it) {
            // Only the target is converted; the frames before it are decoded just to build the
            // decoder's references.
            Feed(it->first, it->second, it == target);
            FPosition = it->first;
            if (it == target)
                break;
        }
        // The newest picture goes to the front and the oldest is dropped beyond KeptPictures. A
        // failed decode is kept too, as whatever FPicture then holds.
        FKept.emplace_front(number, FPicture);
        if (FKept.size() > KeptPictures)
            FKept.pop_back();
        return FPicture;
    }

private:
    // Decodes one coded picture; the last one is converted for showing. A damaged picture
    // leaves the one before it on show.
    void Feed(uint16_t number, const std::vector<uint8_t>& data, bool show)
    {
        // Skips empty pictures and sizes that would not fit in an int once libav's padding is
        // added.
        if (data.empty() || data.size() > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
            return;
        av_packet_unref(FPacket.get());
        // av_new_packet allocates the size plus zeroed padding, which the decoder may read past
        // the data.
        if (av_new_packet(FPacket.get(), int(data.size())) < 0)
            return;
        std::copy(data.begin(), data.end(), FPacket->data);
        // The frame number serves as the packet timestamp. The key flag comes from the same test
        // Picture uses to pick its starting frame.
        FPacket->pts = number;
        if (IsVideoKeyFrame(FVideo.codec, data))
            FPacket->flags |= AV_PKT_FLAG_KEY;
        if (avcodec_send_packet(FContext.get(), FPacket.get()) < 0) {
            // A decoder that refuses input is drained so the next picture goes in clean.
            while (avcodec_receive_frame(FContext.get(), FFrame.get()) >= 0)
                av_frame_unref(FFrame.get());
            return;
        }
        // With one thread, each packet's picture comes out at once. Frames of packets other than
        // the target are released without converting.
        while (avcodec_receive_frame(FContext.get(), FFrame.get()) >= 0) {
            if (show) {
                QImage image = Convert(*FFrame, data);
                if (!image.isNull())
                    FPicture = std::move(image);
            }
            av_frame_unref(FFrame.get());
        }
    }

    // Rejects empty or oversized pictures before allocating anything, then crops to the stream's
    // declared size when that is smaller. Planar 4:2:0 goes to the built-in converter and
    // everything else to libswscale. For example, a 320×240 stream coded at 320×256 shows 320×240,
    // while a declared size of 0 keeps the coded size.
    QImage Convert(const AVFrame& frame, const std::vector<uint8_t>& data)
    {
        int width = frame.width, height = frame.height;
        if (width <= 0 || height <= 0 || int64_t(width) * height > MaxPicturePixels)
            return {};
        // Coded pictures come in whole macroblocks; the stream's size cuts off the rest.
        if (FVideo.width > 0 && FVideo.width < width)
            width = FVideo.width;
        if (FVideo.height > 0 && FVideo.height < height)
            height = FVideo.height;
        const auto format = AVPixelFormat(frame.format);
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVA420P)
            return ConvertYuv(frame, width, height, data);
        return ConvertOther(frame, width, height);
    }

    // Only H.263 streams are deblocked. Setting 1 turns it off, 2 and above force it on, and 0
    // follows the picture header's bit. The header's quantizer is returned for macroblocks without
    // their own.
    bool Deblocks(const std::vector<uint8_t>& data, int& quantizer) const
    {
        if (FVideo.codec != VideoStreamCharacter::H263 || FVideo.deblocking == 1)
            return false;
        const auto header = ReadH263PictureHeader(data.data(), data.size());
        if (!header)
            return false;
        quantizer = header->quantizer;
        return FVideo.deblocking >= 2 || header->deblocking;
    }

    QImage ConvertYuv(const AVFrame& frame, int width, int height, const std::vector<uint8_t>& data)
    {
        // Chroma planes are half size rounded up, so a picture 5 pixels wide has 3 chroma columns.
        const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        // The planes, copied when the deblocking filter changes them (the decoder keeps its own
        // unfiltered for the pictures that follow).
        const uint8_t* planes[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
        ptrdiff_t strides[4] = {frame.linesize[0], frame.linesize[1], frame.linesize[2], frame.linesize[3]};
        std::vector<uint8_t> filtered[3];
        int quantizer = 0;
        if (Deblocks(data, quantizer)) {
            // Each macroblock's own quantizer when the decoder tells it, else the picture's.
            std::vector<int> mbQuantizer;
            // The macroblock grid comes from the coded size, not the cropped one, because block
            // positions refer to the coded picture.
            const int mbColumns = (frame.width + 15) / 16, mbRows = (frame.height + 15) / 16;
            if (const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_VIDEO_ENC_PARAMS)) {
                const auto* params = reinterpret_cast<const AVVideoEncParams*>(side->data);
                // MPEG-2's quantiser scale counts in half steps of the H.263 quantizer
                const int scale = params->type == AV_VIDEO_ENC_PARAMS_MPEG2 ? 2 : 1;
                // Blocks the decoder does not report keep the picture's quantizer; reported blocks
                // outside the grid are ignored.
                mbQuantizer.assign(size_t(mbColumns) * mbRows, quantizer);
                for (unsigned i = 0; i < params->nb_blocks; ++i) {
                    const AVVideoBlockParams* block = av_video_enc_params_block(const_cast<AVVideoEncParams*>(params), i);
                    const int mx = block->src_x / 16, my = block->src_y / 16;
                    if (mx >= 0 && my >= 0 && mx < mbColumns && my < mbRows)
                        mbQuantizer[size_t(my) * mbColumns + mx] = (params->qp + block->delta_qp) / scale;
                }
            }
            // Falls back to the picture's quantizer when no side data came, or for a macroblock
            // outside the grid.
            auto quantizerAt = [&](int mx, int my) {
                if (mbQuantizer.empty() || mx >= mbColumns || my >= mbRows)
                    return quantizer;
                return mbQuantizer[size_t(my) * mbColumns + mx];
            };
            const int sizes[3][2] = {{width, height}, {chromaWidth, chromaHeight}, {chromaWidth, chromaHeight}};
            for (int p = 0; p < 3; ++p) {
                const int w = sizes[p][0], h = sizes[p][1];
                filtered[p].resize(size_t(w) * h);
                // Copies only the visible width of each row into a tight buffer, leaving the
                // decoder's planes unfiltered. The copy then stands in for the plane, with a
                // stride equal to its width.
                for (int y = 0; y < h; ++y)
                    std::copy_n(planes[p] + y * strides[p], w, filtered[p].data() + size_t(y) * w);
                // Macroblocks span 16 luma or 8 chroma pixels, so the same pixel area in each
                // plane indexes the same quantizer.
                DeblockPlane(filtered[p].data(), w, w, h, p == 0 ? 16 : 8, quantizerAt);
                planes[p] = filtered[p].data();
                strides[p] = w;
            }
        }
        // Alpha is used only for the format that carries it, and only when the decoder filled that
        // plane.
        const bool alpha = frame.format == AV_PIX_FMT_YUVA420P && planes[3];
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        for (int y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const uint8_t* ys = planes[0] + y * strides[0];
            // Each chroma sample covers two rows and two columns, found by halving the
            // coordinates.
            const uint8_t* us = planes[1] + (y / 2) * strides[1];
            const uint8_t* vs = planes[2] + (y / 2) * strides[2];
            const uint8_t* as = alpha ? planes[3] + y * strides[3] : nullptr;
            for (int x = 0; x < width; ++x) {
                uint32_t c = YuvToArgb(ys[x], us[x / 2], vs[x / 2]);
                if (as) {
                    // The colour planes hold colour already multiplied by alpha.
                    const uint32_t a = as[x];
                    // Clamping each channel to alpha keeps the result valid premultiplied ARGB,
                    // where colour never exceeds alpha.
                    const uint32_t r = std::min((c >> 16) & 0xFF, a), g = std::min((c >> 8) & 0xFF, a),
                                   b = std::min(c & 0xFF, a);
                    c = (a << 24) | (r << 16) | (g << 8) | b;
                }
                out[x] = c;
            }
        }
        return image;
    }

    // Screen video's RGB and anything else a decoder gives, through the scaler.
    QImage ConvertOther(const AVFrame& frame, int width, int height)
    {
        // sws_getCachedContext reuses the previous scaler when size and format match. Only the
        // format changes, at the coded size, with point sampling.
        FScaler.reset(sws_getCachedContext(FScaler.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                           frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                           nullptr));
        if (!FScaler)
            return {};
        // Converts the full coded picture; cropping comes afterwards.
        QImage full(frame.width, frame.height, QImage::Format_ARGB32);
        if (full.isNull())
            return {};
        uint8_t* dst[4] = {full.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(full.bytesPerLine()), 0, 0, 0};
        if (sws_scale(FScaler.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride) <= 0)
            return {};
        // When the source format has no alpha channel, every pixel's alpha byte is set to opaque.
        const bool hasAlpha = av_pix_fmt_desc_get(AVPixelFormat(frame.format)) &&
                              (av_pix_fmt_desc_get(AVPixelFormat(frame.format))->flags & AV_PIX_FMT_FLAG_ALPHA);
        if (!hasAlpha)
            for (int y = 0; y < full.height(); ++y) {
                auto* row = reinterpret_cast<uint32_t*>(full.scanLine(y));
                for (int x = 0; x < full.width(); ++x)
                    row[x] |= 0xFF000000u;
            }
        // Copies the top-left width by height, then converts to premultiplied to match the YUV
        // path.
        return full.copy(0, 0, width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    const VideoStreamCharacter& FVideo;
    std::mutex FMutex;
    bool FReady = false;
    std::unique_ptr<AVCodecContext, CodecContextFree> FContext;
    std::unique_ptr<AVFrame, FrameFree> FFrame;
    std::unique_ptr<AVPacket, PacketFree> FPacket;
    std::unique_ptr<SwsContext, SwsFree> FScaler;
    std::optional<uint16_t> FPosition; // the last frame fed to the decoder
    QImage FPicture;                   // the picture after it
    // Recent pictures by frame number, newest first, at most KeptPictures of them.
    std::deque<std::pair<uint16_t, QImage>> FKept;
};

// One decoder per stream, created on first use under the cache's mutex and shared by every caller;
// the cast restores its type from the cache.
std::shared_ptr<StreamDecoder> DecoderOf(const VideoStreamCharacter& video)
{
    std::lock_guard lock(video.cache.mutex);
    if (!video.cache.value)
        video.cache.value = std::make_shared<StreamDecoder>(video);
    return std::static_pointer_cast<StreamDecoder>(video.cache.value);
}

} // namespace

// Reads a 17-bit start code that must be 1, a 5-bit version of 0 or 1, an 8-bit temporal reference
// and a 3-bit size code, then the type, the deblocking bit and the quantizer. Size codes 0 and 1
// carry an explicit 8- or 16-bit width and height, codes 2 to 6 pick from the table (3 gives
// 176×144), and 7 is refused.
std::optional<H263PictureHeader> ReadH263PictureHeader(const uint8_t* data, size_t size)
{
    Bits bits(data, size);
    if (bits.Read(17) != 1)
        return std::nullopt;
    const uint32_t version = bits.Read(5);
    if (version > 1)
        return std::nullopt;
    bits.Read(8); // temporal reference
    H263PictureHeader h;
    static constexpr int Sizes[8][2] = {{0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}, {0, 0}};
    const uint32_t size_code = bits.Read(3);
    if (size_code == 0) {
        h.width = int(bits.Read(8));
        h.height = int(bits.Read(8));
    } else if (size_code == 1) {
        h.width = int(bits.Read(16));
        h.height = int(bits.Read(16));
    } else if (size_code == 7) {
        return std::nullopt;
    } else {
        h.width = Sizes[size_code][0];
        h.height = Sizes[size_code][1];
    }
    h.type = int(bits.Read(2));
    h.deblocking = bits.Read(1) != 0;
    h.quantizer = int(bits.Read(5));
    // Short data or picture type 3 gives no header, so callers see neither a key frame nor
    // deblocking.
    if (bits.over || h.type == 3)
        return std::nullopt;
    return h;
}

bool IsVideoKeyFrame(uint8_t codec, const std::vector<uint8_t>& data)
{
    switch (codec) {
    case VideoStreamCharacter::H263: {
        const auto h = ReadH263PictureHeader(data.data(), data.size());
        return h && h->type == 0;
    }
    case VideoStreamCharacter::Vp6: // the first bit of the picture: 0 for an intra picture
        return !data.empty() && (data[0] & 0x80) == 0;
    case VideoStreamCharacter::Vp6Alpha: // after the 24-bit offset of the alpha picture
        return data.size() > 3 && (data[3] & 0x80) == 0;
    case VideoStreamCharacter::ScreenVideo:
    case VideoStreamCharacter::ScreenVideo2:
        return ScreenVideoKeyFrame(data);
    default:
        return false;
    }
}

// upper_bound finds the first frame after the ratio, so the one before it is the last at or below
// it. With frames 0, 5 and 9, ratio 7 gives 5 and ratio 9 gives 9; with only frames 3 and 4, ratio
// 2 gives none.
std::optional<uint16_t> VideoFrameForRatio(const VideoStreamCharacter& video, uint16_t ratio)
{
    auto it = video.frames.upper_bound(ratio);
    if (it == video.frames.begin())
        return std::nullopt;
    return std::prev(it)->first;
}

QImage VideoFrameImage(const VideoStreamCharacter& video, uint16_t ratio)
{
    // When no frame matches, a null image is returned without creating a decoder.
    const auto number = VideoFrameForRatio(video, ratio);
    if (!number)
        return {};
    return DecoderOf(video)->Picture(*number);
}

} // namespace swf
