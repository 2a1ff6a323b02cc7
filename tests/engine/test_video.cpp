// Embedded video: the stream and frame records, the colour conversion and deblocking filter
// against reference pictures, seeking by ratio from key frames, drawing with the placement, the
// corpus movies against their reference pictures and against ffmpeg's own decoding, and damaged
// pictures.
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"
#include "engine/swf/VideoRecords.h"
#include "engine/video/VideoDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/SwfRecords.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace swf;
using swftest::Bytes;

namespace {

constexpr uint16_t kDefineVideoStream = 60, kVideoFrame = 61, kPlaceObject2 = 26, kDefineSprite = 39;

Bytes StreamBody(uint16_t id, uint16_t frames, uint16_t w, uint16_t h, uint8_t flags, uint8_t codec)
{
    Bytes b;
    swftest::PutU16(b, id);
    swftest::PutU16(b, frames);
    swftest::PutU16(b, w);
    swftest::PutU16(b, h);
    swftest::PutU8(b, flags);
    swftest::PutU8(b, codec);
    return b;
}

Bytes FrameBody(uint16_t id, uint16_t number, const Bytes& data)
{
    Bytes b;
    swftest::PutU16(b, id);
    swftest::PutU16(b, number);
    swftest::PutBytes(b, data);
    return b;
}

const VideoStreamCharacter* StreamOf(const MovieDefinition& movie, uint16_t id)
{
    const Character* c = movie.FindCharacter(id);
    return c && c->kind == Character::Kind::Video ? static_cast<const VideoStreamCharacter*>(c) : nullptr;
}

// The video pictures of an FLV file as ffmpeg writes it: payloads without the codec byte, and
// whether the container marked each a key frame.
struct FlvVideo {
    std::vector<Bytes> frames;
    std::vector<bool> key;
};

FlvVideo ReadFlv(const std::filesystem::path& file)
{
    const Bytes data = swftest::ReadFileBytes(file);
    FlvVideo out;
    size_t pos = 9 + 4;
    while (pos + 11 <= data.size()) {
        const uint8_t type = data[pos];
        const size_t size = size_t(data[pos + 1]) << 16 | size_t(data[pos + 2]) << 8 | data[pos + 3];
        const size_t body = pos + 11;
        if (body + size > data.size())
            break;
        if (type == 9 && size > 1) {
            out.key.push_back((data[body] >> 4) == 1);
            out.frames.emplace_back(data.begin() + long(body + 1), data.begin() + long(body + size));
        }
        pos = body + size + 4;
    }
    return out;
}

// ffmpeg's test picture encoded with a codec into an FLV; empty when ffmpeg cannot.
FlvVideo MakeFlv(const swftest::TempDir& dir, const std::string& codecArgs, int frames, const std::string& size = "64x48")
{
    const auto file = dir / "video.flv";
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=" + size +
                            ":rate=10 -frames:v " + std::to_string(frames) + " " + codecArgs + " " +
                            swftest::ShellQuote(file.string());
    if (!swftest::RunCommand(cmd))
        return {};
    return ReadFlv(file);
}

// ffmpeg's own decoding of a file, every picture as RGB32 images.
std::vector<QImage> FfmpegPictures(const std::filesystem::path& file, int w, int h, const swftest::TempDir& dir)
{
    const auto raw = dir / "pictures.rgb";
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -i " + swftest::ShellQuote(file.string()) +
                            " -an -f rawvideo -pix_fmt bgra " + swftest::ShellQuote(raw.string());
    std::vector<QImage> out;
    if (!swftest::RunCommand(cmd))
        return out;
    const Bytes data = swftest::ReadFileBytes(raw);
    const size_t one = size_t(w) * h * 4;
    for (size_t pos = 0; pos + one <= data.size(); pos += one) {
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            std::copy_n(data.data() + pos + size_t(y) * w * 4, size_t(w) * 4, image.scanLine(y));
        out.push_back(image);
    }
    return out;
}

// A movie of one stream placed at depth 1, frame k of the movie showing picture k by ratio.
Bytes VideoMovie(const std::vector<Bytes>& pictures, uint16_t w, uint16_t h, uint8_t codec, uint8_t flags = 0,
                 const Bytes& matrix = swftest::IdentityMatrix(), const Bytes& cxform = {})
{
    swftest::SwfWriter sw(8);
    sw.Stage(0, w * 20, 0, h * 20).FrameCount(uint16_t(pictures.size()));
    sw.Tag(kDefineVideoStream, StreamBody(1, uint16_t(pictures.size()), w, h, flags, codec));
    for (size_t k = 0; k < pictures.size(); ++k) {
        sw.Tag(kVideoFrame, FrameBody(1, uint16_t(k), pictures[k]));
        swftest::Place2 p;
        p.ratio = int(k);
        if (k == 0) {
            p.characterId = 1;
            p.matrix = matrix;
            p.cxform = cxform;
        } else {
            p.move = true;
        }
        sw.Tag(kPlaceObject2, swftest::PlaceObject2Body(p));
        sw.ShowFrame();
    }
    sw.End();
    return sw.Build();
}

QImage Draw(const Player& player, QSize size, Quality quality = Quality::Low)
{
    RenderOptions o;
    o.quality = quality;
    return RenderFrameImage(player, size, o).convertToFormat(QImage::Format_ARGB32);
}

// Pixels where any channel differs by more than tolerance.
int Outliers(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++n;
        }
    return n;
}

bool HaveFfmpeg()
{
    return swftest::HaveProgram("ffmpeg");
}

} // namespace

// ---- records ---------------------------------------------------------------------------------

TEST(VideoRecords, StreamFieldsAndFramesByNumber)
{
    swftest::SwfWriter sw(8);
    sw.Stage(0, 2000, 0, 2000);
    sw.Tag(kDefineVideoStream, StreamBody(5, 3, 320, 240, 0x05, VideoStreamCharacter::Vp6)); // deblocking 2, smoothing
    sw.Tag(kVideoFrame, FrameBody(5, 0, {1, 2, 3}));
    sw.Tag(kVideoFrame, FrameBody(9, 0, {7}));        // no such stream: dropped
    sw.ShowFrame();
    sw.Tag(kVideoFrame, FrameBody(5, 2, {4}));
    sw.Tag(kVideoFrame, FrameBody(5, 0, {9, 9}));     // number met again: the first picture stays
    // a stream defined inside a sprite, its frame on the sprite's timeline
    Bytes inner = swftest::Tag(kDefineVideoStream, StreamBody(6, 1, 16, 16, 0, VideoStreamCharacter::H263));
    swftest::PutBytes(inner, swftest::Tag(kVideoFrame, FrameBody(6, 0, {5, 6})));
    swftest::PutBytes(inner, swftest::Tag(1, {}));
    sw.Tag(kDefineSprite, swftest::DefineSpriteBody(7, 1, inner));
    sw.ShowFrame().End();
    const auto movie = DecodeMovie(sw.Build());

    const VideoStreamCharacter* v = StreamOf(*movie, 5);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->numFrames, 3);
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    EXPECT_EQ(v->deblocking, 2);
    EXPECT_TRUE(v->smoothing);
    EXPECT_EQ(v->codec, VideoStreamCharacter::Vp6);
    ASSERT_EQ(v->frames.size(), 2u);
    EXPECT_EQ(v->frames.at(0), (Bytes{1, 2, 3}));
    EXPECT_EQ(v->frames.at(2), (Bytes{4}));

    const VideoStreamCharacter* s = StreamOf(*movie, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frames.at(0), (Bytes{5, 6}));

    // a ratio picks its frame, or the last one before it; none before the first
    EXPECT_EQ(VideoFrameForRatio(*v, 0), 0);
    EXPECT_EQ(VideoFrameForRatio(*v, 1), 0);
    EXPECT_EQ(VideoFrameForRatio(*v, 2), 2);
    EXPECT_EQ(VideoFrameForRatio(*v, 900), 2);
}

TEST(VideoRecords, CutOffTagsLeaveTheMovieReadable)
{
    swftest::SwfWriter sw(8);
    sw.Stage(0, 2000, 0, 2000);
    sw.Tag(kDefineVideoStream, {1, 0, 1, 0, 16});     // 5 of 10 bytes
    sw.Tag(kDefineVideoStream, StreamBody(2, 1, 16, 16, 0, VideoStreamCharacter::H263));
    sw.Tag(kVideoFrame, {2, 0, 0});                   // frame number cut off
    sw.ShowFrame().End();
    const auto movie = DecodeMovie(sw.Build());
    EXPECT_EQ(StreamOf(*movie, 1), nullptr);
    ASSERT_NE(StreamOf(*movie, 2), nullptr);
    EXPECT_TRUE(StreamOf(*movie, 2)->frames.empty());
    EXPECT_FALSE(movie->warnings.empty());
    Player player(movie);
    EXPECT_FALSE(Draw(player, {100, 100}).isNull());
}

// ---- colours and the deblocking filter --------------------------------------------------------

TEST(VideoColour, MatchesTheReferencePicture)
{
    // Y, U, V of the VP6 colour test's decoded picture and the colour its reference picture shows
    struct Case { int y, u, v, r, g, b; };
    const Case cases[] = {
        {186, 30, 160, 249, 210, 0}, {59, 228, 98, 2, 35, 252}, {147, 53, 42, 15, 252, 1},
        {81, 92, 239, 253, 0, 3},    {152, 51, 184, 248, 143, 3}, {105, 194, 220, 250, 3, 237},
        {17, 128, 128, 1, 1, 1},     {164, 128, 128, 172, 172, 172}, {133, 61, 200, 251, 104, 1},
        {156, 47, 71, 72, 241, 0},   {38, 190, 115, 5, 12, 151},
        {159, 164, 180, 249, 110, 239}, // red 249.5 in exact arithmetic: the fixed point rounds down
    };
    for (const Case& c : cases) {
        const uint32_t argb = YuvToArgb(c.y, c.u, c.v);
        EXPECT_EQ(argb, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b))
            << "Y " << c.y << " U " << c.u << " V " << c.v;
    }
}

TEST(VideoDeblock, EdgeFilterTable)
{
    // four pixels across one edge, the quantizer, and what the filter leaves
    struct Case { uint8_t in[4]; int quantizer; uint8_t out[4]; };
    const Case cases[] = {
        {{29, 29, 16, 16}, 22, {26, 24, 21, 19}}, // from the deblocking reference picture
        {{29, 29, 16, 16}, 0, {29, 29, 16, 16}},  // quantizer 0: no filtering
        {{29, 29, 16, 16}, 2, {29, 29, 16, 16}},  // strength 1: a step of 13 is an edge of the picture
        {{200, 200, 20, 20}, 31, {200, 200, 20, 20}}, // a real edge stays sharp even at the coarsest
        {{100, 100, 104, 104}, 11, {100, 101, 103, 104}},
        {{16, 16, 29, 29}, 22, {18, 20, 25, 27}}, // the mirror image: steps round down, not to zero
    };
    for (const Case& c : cases) {
        // a 16 x 1 row with the edge at 8, and its transposition for the other direction
        uint8_t row[16];
        std::fill(row, row + 8, c.in[0]);
        std::fill(row + 8, row + 16, c.in[3]);
        row[6] = c.in[0], row[7] = c.in[1], row[8] = c.in[2], row[9] = c.in[3];
        uint8_t column[16];
        std::copy(row, row + 16, column);
        DeblockPlane(row, 16, 16, 1, 16, [&](int, int) { return c.quantizer; });
        DeblockPlane(column, 1, 1, 16, 16, [&](int, int) { return c.quantizer; });
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(row[6 + i], c.out[i]) << "quantizer " << c.quantizer << " pixel " << i;
            EXPECT_EQ(column[6 + i], c.out[i]) << "quantizer " << c.quantizer << " pixel " << i;
        }
        EXPECT_EQ(row[5], c.in[0]);
        EXPECT_EQ(row[10], c.in[3]);
    }
}

TEST(VideoDeblock, PictureBordersAndMacroblockQuantizers)
{
    // 24 x 8: edges at columns 8 and 16 only; the first macroblock's quantizer is 0, the second's 22
    std::vector<uint8_t> plane(24 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            plane[size_t(y * 24 + x)] = (x / 8) % 2 ? 16 : 29;
    const std::vector<uint8_t> before = plane;
    DeblockPlane(plane.data(), 24, 24, 8, 16, [](int mx, int) { return mx == 0 ? 0 : 22; });
    for (int y = 0; y < 8; ++y) {
        const uint8_t* r = &plane[size_t(y * 24)];
        EXPECT_EQ(std::vector<uint8_t>(r, r + 4), std::vector<uint8_t>(&before[size_t(y * 24)], &before[size_t(y * 24)] + 4));
        // column 8 lies in the first macroblock (quantizer 0): untouched
        EXPECT_EQ(r[7], 29);
        EXPECT_EQ(r[8], 16);
        // column 16 lies in the second (quantizer 22)
        EXPECT_EQ(r[14], 18);
        EXPECT_EQ(r[15], 20);
        EXPECT_EQ(r[16], 25);
        EXPECT_EQ(r[17], 27);
        EXPECT_EQ(r[23], 29);
    }
}

TEST(VideoHeader, SorensonPictureHeaders)
{
    // the first bytes of real pictures: ffmpeg's 160 x 120 and the deblocking test's 248 x 248 at 22
    const Bytes ffmpegKey = {0x00, 0x00, 0x84, 0x03, 0x12, 0x26, 0x20, 0x20};
    const Bytes custom = {0x00, 0x00, 0x84, 0x00, 0x7c, 0x7c, 0x1b, 0x26};
    const auto a = ReadH263PictureHeader(ffmpegKey.data(), ffmpegKey.size());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 160);
    EXPECT_EQ(a->height, 120);
    EXPECT_EQ(a->type, 0);
    const auto b = ReadH263PictureHeader(custom.data(), custom.size());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 248);
    EXPECT_EQ(b->height, 248);
    EXPECT_TRUE(b->deblocking);
    EXPECT_EQ(b->quantizer, 22);
    for (size_t n = 0; n < custom.size(); ++n)
        EXPECT_FALSE(ReadH263PictureHeader(custom.data(), n)) << n << " bytes";
    const Bytes noStart = {0x00, 0x01, 0x84, 0x00, 0x7c, 0x7c, 0x1b, 0x26};
    EXPECT_FALSE(ReadH263PictureHeader(noStart.data(), noStart.size()));
    EXPECT_TRUE(IsVideoKeyFrame(VideoStreamCharacter::H263, ffmpegKey));
    EXPECT_TRUE(IsVideoKeyFrame(VideoStreamCharacter::Vp6, {0x64, 0x30}));
    EXPECT_FALSE(IsVideoKeyFrame(VideoStreamCharacter::Vp6, {0xe4, 0x30}));
    EXPECT_TRUE(IsVideoKeyFrame(VideoStreamCharacter::Vp6Alpha, {0, 0, 9, 0x44}));
    EXPECT_FALSE(IsVideoKeyFrame(VideoStreamCharacter::Vp6Alpha, {0, 0, 9}));
    EXPECT_FALSE(IsVideoKeyFrame(VideoStreamCharacter::Vp6, {}));
}

// ---- decoding and seeking ---------------------------------------------------------------------

TEST(VideoSeek, RatioSeeksGiveThePicturesOfPlayingThrough)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    swftest::TempDir dir;
    const FlvVideo flv = MakeFlv(dir, "-c:v flv -g 4", 12);
    ASSERT_EQ(flv.frames.size(), 12u);
    // key frames found in the pictures themselves, as the container marks them
    for (size_t k = 0; k < flv.frames.size(); ++k)
        EXPECT_EQ(IsVideoKeyFrame(VideoStreamCharacter::H263, flv.frames[k]), bool(flv.key[k])) << k;

    const Bytes bytes = VideoMovie(flv.frames, 64, 48, VideoStreamCharacter::H263);
    std::vector<QImage> played;
    {
        Player player(DecodeMovie(bytes));
        for (int f = 1; f <= 12; ++f) {
            player.GotoFrame(f);
            played.push_back(Draw(player, {64, 48}));
        }
    }
    // each picture against ffmpeg's decoding of the same pictures, within the corpus' JPEG rule
    // (our deblocking filter and inverse transform are not ffmpeg's)
    const auto reference = FfmpegPictures(dir / "video.flv", 64, 48, dir);
    ASSERT_EQ(reference.size(), 12u);
    for (int k = 0; k < 12; ++k)
        EXPECT_LE(Outliers(played[size_t(k)], reference[size_t(k)], 40), 15) << "frame " << k + 1;
    EXPECT_GT(Outliers(played[0], played[5], 0), 100); // the pictures do move

    // a fresh movie, seeking about: back, forward past key frames, the same frame twice
    Player player(DecodeMovie(bytes));
    for (int f : {10, 3, 12, 8, 8, 1, 6, 7, 2}) {
        player.GotoFrame(f);
        EXPECT_EQ(Outliers(Draw(player, {64, 48}), played[size_t(f - 1)], 0), 0) << "frame " << f;
    }
}

TEST(VideoSeek, FirstFrameIsReadyForAThumbnail)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    swftest::TempDir dir;
    const FlvVideo flv = MakeFlv(dir, "-c:v flv", 3);
    ASSERT_EQ(flv.frames.size(), 3u);
    Player player(DecodeMovie(VideoMovie(flv.frames, 64, 48, VideoStreamCharacter::H263)));
    const auto reference = FfmpegPictures(dir / "video.flv", 64, 48, dir);
    ASSERT_FALSE(reference.empty());
    // nothing played: the player stands on its first frame as a thumbnailer finds it
    EXPECT_LE(Outliers(Draw(player, {64, 48}), reference[0], 40), 15);
}

TEST(VideoScreen, ScreenVideoOneAndTwoAsFfmpegDecodesThem)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Case { const char* args; uint8_t codec; };
    for (const Case c : {Case{"-c:v flashsv", VideoStreamCharacter::ScreenVideo},
                         Case{"-c:v flashsv2 -g 3", VideoStreamCharacter::ScreenVideo2}}) {
        SCOPED_TRACE(c.args);
        swftest::TempDir dir;
        const FlvVideo flv = MakeFlv(dir, c.args, 6, "80x56");
        if (flv.frames.empty())
            GTEST_SKIP() << "this ffmpeg has no " << c.args << " encoder";
        const auto reference = FfmpegPictures(dir / "video.flv", 80, 56, dir);
        ASSERT_EQ(reference.size(), flv.frames.size());
        const Bytes bytes = VideoMovie(flv.frames, 80, 56, c.codec);
        Player player(DecodeMovie(bytes));
        for (int f = 1; f <= int(flv.frames.size()); ++f) {
            player.GotoFrame(f);
            // lossless: the same pixels
            EXPECT_EQ(Outliers(Draw(player, {80, 56}), reference[size_t(f - 1)], 0), 0) << "frame " << f;
        }
        // back to a frame after the first: decoded afresh from the last key frame before it
        Player again(DecodeMovie(bytes));
        again.GotoFrame(5);
        EXPECT_EQ(Outliers(Draw(again, {80, 56}), reference[4], 0), 0);
    }
}

// ---- drawing ----------------------------------------------------------------------------------

TEST(VideoDraw, MatrixColourTransformAndSmoothing)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    swftest::TempDir dir;
    const FlvVideo flv = MakeFlv(dir, "-c:v flashsv", 1, "32x24");
    ASSERT_EQ(flv.frames.size(), 1u);
    const QImage picture = FfmpegPictures(dir / "video.flv", 32, 24, dir).at(0);

    // twice the size, moved 10 pixels right and 4 down, on an 80 x 60 stage
    auto movieWith = [&](uint8_t flags, const Bytes& cxform) {
        swftest::MatrixValues m;
        m.a = m.d = 2;
        m.hasScale = true;
        m.tx = 200;
        m.ty = 80;
        swftest::SwfWriter sw(8);
        sw.Stage(0, 80 * 20, 0, 60 * 20);
        sw.Tag(kDefineVideoStream, StreamBody(1, 1, 32, 24, flags, VideoStreamCharacter::ScreenVideo));
        sw.Tag(kVideoFrame, FrameBody(1, 0, flv.frames[0]));
        swftest::Place2 p;
        p.characterId = 1;
        p.matrix = swftest::MatrixBytes(m);
        p.cxform = cxform;
        p.ratio = 0;
        sw.Tag(kPlaceObject2, swftest::PlaceObject2Body(p));
        sw.ShowFrame().End();
        return DecodeMovie(sw.Build());
    };
    Player plain(movieWith(0, {}));
    const QImage low = Draw(plain, {80, 60});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 10 && x < 74 && y >= 4 && y < 52;
            const QRgb want = inside ? picture.pixel((x - 10) / 2, (y - 4) / 2) : qRgb(255, 255, 255);
            ASSERT_EQ(low.pixel(x, y), want) << x << "," << y;
        }

    // a colour transform: red kept, green and blue to nothing, then 40 added to blue
    const int16_t mul[4] = {256, 0, 0, 256}, add[4] = {0, 0, 40, 0};
    Player tinted(movieWith(0, swftest::CxFormBytes(mul, add, true)));
    const QImage t = Draw(tinted, {80, 60});
    EXPECT_EQ(t.pixel(20, 20), qRgb(qRed(picture.pixel(5, 8)), 0, 40));

    // smoothing: blended texels at high quality when the stream asks for it, never at low
    Player smooth(movieWith(0x01, {}));
    EXPECT_EQ(Outliers(Draw(smooth, {80, 60}), low, 0), 0);
    const QImage smoothHigh = Draw(smooth, {80, 60}, Quality::High);
    const QImage plainHigh = Draw(plain, {80, 60}, Quality::High);
    EXPECT_GT(Outliers(smoothHigh, plainHigh, 8), 50);
    EXPECT_EQ(Outliers(plainHigh, low, 0), 0); // no smoothing: the same texels at any quality
}

TEST(VideoDraw, AVideoMasksByItsBox)
{
    // a 32 x 24 stream with no pictures at depth 1, masking depth 2: a red square over the stage
    swftest::SwfWriter sw(8);
    sw.Stage(0, 80 * 20, 0, 60 * 20);
    sw.Tag(kDefineVideoStream, StreamBody(1, 0, 32, 24, 0, VideoStreamCharacter::H263));
    swftest::ShapeBuilder sb(3, 1, 0);
    sb.Rectangle(0, 0, 1600, 1200, -1, 1);
    sw.Tag(32, swftest::DefineShapeBody(2, 3, swftest::Rect(0, 1600, 0, 1200), {swftest::SolidFill(255, 0, 0, 255, 3)},
                                        {}, 1, 0, sb.Finish()));
    swftest::Place2 mask;
    mask.characterId = 1;
    mask.matrix = swftest::TranslateMatrix(200, 80);
    mask.clipDepth = 2;
    sw.Tag(kPlaceObject2, swftest::PlaceObject2Body(mask));
    swftest::Place2 square;
    square.depth = 2;
    square.characterId = 2;
    square.matrix = swftest::IdentityMatrix();
    sw.Tag(kPlaceObject2, swftest::PlaceObject2Body(square));
    sw.ShowFrame().End();
    Player player(DecodeMovie(sw.Build()));
    const QImage image = Draw(player, {80, 60});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 10 && x < 42 && y >= 4 && y < 28;
            ASSERT_EQ(image.pixel(x, y), inside ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
        }
}

// ---- the corpus -------------------------------------------------------------------------------

TEST(VideoCorpus, ReferencePicturesToTheLastBit)
{
    const auto corpus = swftest::CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    struct Case { const char* folder; int w, h; };
    for (const Case c : {Case{"ruffle-visual/video/colorconversion/vp6", 640, 480},
                         Case{"ruffle-visual/video/deblocking", 1024, 1536},
                         Case{"ruffle-visual/video/vp6_alphaoffset", 976, 400}}) {
        SCOPED_TRACE(c.folder);
        Player player(LoadMovie(*corpus / c.folder / "test.swf"));
        const QImage expected(QString::fromStdString((*corpus / c.folder / "output.expected.png").string()));
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(Outliers(Draw(player, {c.w, c.h}), expected.convertToFormat(QImage::Format_ARGB32), 0), 0);
    }
}

TEST(VideoCorpus, FfmpegMoviesMatchFfmpegsDecoding)
{
    const auto corpus = swftest::CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    for (const char* name : {"ffmpeg/testsrc_flv_mp3.swf", "ffmpeg/testsrc_flv_mp3_22050_mono.swf"}) {
        SCOPED_TRACE(name);
        swftest::TempDir dir;
        const auto reference = FfmpegPictures(*corpus / name, 160, 120, dir);
        ASSERT_EQ(reference.size(), 20u);
        Player player(LoadMovie(*corpus / name));
        for (int f : {1, 2, 5, 10, 19, 20, 3}) {
            player.GotoFrame(f);
            // the corpus rule for its ffmpeg pictures: tolerance 40, at most 96 outliers
            EXPECT_LE(Outliers(Draw(player, {160, 120}, Quality::High), reference[size_t(f - 1)], 40), 96)
                << "frame " << f;
        }
    }
}

// ---- damage -----------------------------------------------------------------------------------

TEST(VideoDamage, CutAndGarbledPicturesNeverCrash)
{
    // real pictures of every codec there is a source for: the corpus' VP6 and VP6 alpha movies,
    // and ffmpeg's H.263 and screen video
    struct Stream { uint8_t codec; uint16_t w, h; std::vector<Bytes> frames; };
    std::vector<Stream> streams;
    if (const auto corpus = swftest::CorpusDir()) {
        for (const char* name : {"ruffle-visual/video/colorconversion/vp6/test.swf", "ruffle-visual/video/vp6_alphaoffset/test.swf"}) {
            const auto movie = LoadMovie(*corpus / name);
            const VideoStreamCharacter* v = StreamOf(*movie, 0);
            ASSERT_NE(v, nullptr);
            Stream s{v->codec, v->width, v->height, {}};
            for (const auto& [n, data] : v->frames)
                s.frames.push_back(data);
            streams.push_back(s);
        }
    }
    swftest::TempDir dir;
    if (HaveFfmpeg()) {
        streams.push_back({VideoStreamCharacter::H263, 64, 48, MakeFlv(dir, "-c:v flv -g 3", 6).frames});
        streams.push_back({VideoStreamCharacter::ScreenVideo, 64, 48, MakeFlv(dir, "-c:v flashsv", 3).frames});
        streams.push_back({VideoStreamCharacter::ScreenVideo2, 64, 48, MakeFlv(dir, "-c:v flashsv2", 3).frames});
    }
    if (streams.empty())
        GTEST_SKIP() << "neither the corpus nor ffmpeg is here";

    std::mt19937 random(18);
    int shown = 0;
    for (const Stream& s : streams) {
        ASSERT_FALSE(s.frames.empty());
        const Bytes& first = s.frames[0];
        std::vector<Bytes> damaged;
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5), size_t(9), first.size() / 3,
                           first.size() / 2, first.size() - 1})
            damaged.emplace_back(first.begin(), first.begin() + long(std::min(cut, first.size())));
        for (int round = 0; round < 12; ++round) {
            Bytes garbled = first;
            for (int i = 0; i < 1 + round * 3; ++i)
                garbled[random() % garbled.size()] ^= uint8_t(1 + random() % 255);
            damaged.push_back(garbled);
        }
        for (const Bytes& bad : damaged) {
            // alone, first in a stream, and between good pictures
            std::vector<Bytes> frames = {bad};
            for (const Bytes& f : s.frames)
                frames.push_back(f);
            frames.push_back(bad);
            frames.push_back(s.frames.back());
            Player player(DecodeMovie(VideoMovie(frames, s.w, s.h, s.codec)));
            for (int f : {1, 2, int(frames.size()) - 1, int(frames.size()), 1}) {
                player.GotoFrame(f);
                const QImage image = Draw(player, {s.w / 4, s.h / 4});
                ASSERT_FALSE(image.isNull());
            }
            // the good picture after the damage still shows what it holds, when it needs no other
            const auto movie = DecodeMovie(VideoMovie(frames, s.w, s.h, s.codec));
            const VideoStreamCharacter* v = StreamOf(*movie, 1);
            ASSERT_NE(v, nullptr);
            const QImage good = VideoFrameImage(*v, 1);
            if (IsVideoKeyFrame(s.codec, s.frames[0])) {
                EXPECT_FALSE(good.isNull());
                ++shown;
            }
        }
    }
    EXPECT_GT(shown, 0);
}

TEST(VideoDamage, HugeDeclaredSizeDrawsWithoutAskingForIt)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    swftest::TempDir dir;
    const FlvVideo flv = MakeFlv(dir, "-c:v flv", 1);
    ASSERT_EQ(flv.frames.size(), 1u);
    // a 65535 x 65535 box holding a 64 x 48 picture: it is stretched, nothing of that size is made
    swftest::SwfWriter sw(8);
    sw.Stage(0, 2000, 0, 2000);
    sw.Tag(kDefineVideoStream, StreamBody(1, 1, 65535, 65535, 0, VideoStreamCharacter::H263));
    sw.Tag(kVideoFrame, FrameBody(1, 0, flv.frames[0]));
    swftest::Place2 p;
    p.characterId = 1;
    p.matrix = swftest::IdentityMatrix();
    sw.Tag(kPlaceObject2, swftest::PlaceObject2Body(p));
    sw.ShowFrame().End();
    const auto movie = DecodeMovie(sw.Build());
    const QImage picture = VideoFrameImage(*StreamOf(*movie, 1), 0);
    EXPECT_EQ(picture.size(), QSize(64, 48));
    Player player(movie);
    EXPECT_FALSE(Draw(player, {100, 100}).isNull());
}
