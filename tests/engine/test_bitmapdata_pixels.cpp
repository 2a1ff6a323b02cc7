// The BitmapData methods that make pictures: paletteMap, pixelDissolve, perlinNoise, compare,
// copyPixels with an alpha bitmap, applyFilter and generateFilterRect through the display's
// filters, draw of a clip through the renderer, and loadBitmap. Pixels are read back with
// getPixel32 (opaque colours as negative numbers: -65536 red, -16711936 green, -16776961 blue,
// -1 white, -16777216 black) or straight from the bitmap's store.
#include "engine/render/Effects.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScriptBitmapHost.h"
#include "engine/script/DrawingApi.h"
#include "engine/swf/Bitmap.h"
#include "engine/swf/Movie.h"
#include "tests/support/BitmapScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptTokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace swf;
using swftest::Bytes;
using swftest::Do;
using swftest::Method;
using swftest::NewBitmap;
using swftest::NewRect;
using swftest::Trace32;
using swftest::TraceResult;

namespace {

// The renderer hosts the players' bitmaps where it is linked in for drawing; these tests draw none.
const bool kHosted = (InstallScriptBitmapHost(), true);

// One script case: a name for failure messages, the token script to run, and the traced output
// expected, with several traces separated by "|".
struct Case {
    const char* name;
    std::string script;
    const char* trace;
};

// Runs the script in a fresh one-frame player and returns what it traced, so no bitmap or variable
// carries over from another case.
std::string Traced(const std::string& script, const Bytes& before = {})
{
    // The extra tags, such as an exported bitmap, go ahead of the script code so they are defined
    // before the script asks for them.
    Bytes tags = before;
    const Bytes code = swftest::ScriptTokens(script);
    tags.insert(tags.end(), code.begin(), code.end());
    Player p(swftest::Movie(tags, 8));
    return swftest::Traces(p);
}

// Each case runs on its own, and a failed case reports its name.
void ExpectCases(const std::vector<Case>& cases, const Bytes& before = {})
{
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script, before), c.trace) << c.name;
}

// Script text for a point at (x, y), used for the destination and alpha points below.
std::string At(int x, int y) { return swftest::Point(x, y); }

// An array of 256 numbers, entry i being f(i).
std::string Palette(const std::function<uint32_t(uint32_t)>& f)
{
    // Pushed from 255 down to 0: these scripts pop the last value pushed as the array's first
    // entry, which Filter and SwapRedBlue also rely on. So entry 0 is f(0), and for redToGreen
    // entry 255 is 0xFF00.
    std::string out;
    for (int i = 255; i >= 0; --i)
        out += std::to_string(f(uint32_t(i))) + " ";
    // 256 is the entry count that arr takes off the stack.
    return out + "256 arr";
}

// Builds `new flash.filters.<cls>(args...)`: the arguments go in reverse, then their count, then
// the class looked up under flash.filters. Blur(4, 4), for example, gives "1 4 4 3 'flash' get
// 'filters' getm 'BlurFilter' newm".
std::string Filter(const std::string& cls, const std::vector<std::string>& args)
{
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it + " ";
    return out + std::to_string(args.size()) + " 'flash' get 'filters' getm '" + cls + "' newm";
}

// red and blue swapped, green and alpha kept
std::string SwapRedBlue()
{
    // Four rows of five, for red, green, blue and alpha, each row being four channel multipliers
    // and an offset. The red row takes blue, the blue row takes red, and green and alpha keep
    // themselves.
    const int m[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    std::string out;
    // Reversed for the same reason as Palette, so m[0] is the array's first entry.
    for (int i = 19; i >= 0; --i)
        out += std::to_string(m[i]) + " ";
    return Filter("ColorMatrixFilter", {out + "20 arr"});
}

// BlurFilter(blurX, blurY, quality), with quality 1 to match the single pass FilterParams uses in
// the blur tests.
std::string Blur(int x, int y) { return Filter("BlurFilter", {std::to_string(x), std::to_string(y), "1"}); }

// `NAME = _root.createEmptyMovieClip(NAME, depth)` holding a filled rectangle (pixels).
std::string ClipWithSquare(const std::string& name, int depth, const std::string& rgb, int x0, int y0, int x1, int y1)
{
    // Script text that fetches the clip by its variable name, reused before every drawing call.
    const std::string c = "'" + name + "' get ";
    // One two-argument drawing call such as c.moveTo(x, y): y is pushed before x, and the call's
    // result is popped.
    const auto to = [&](const char* how, int x, int y) {
        return std::to_string(y) + " " + std::to_string(x) + " 2 " + c + "'" + how + "' callm pop ";
    };
    // Creates the clip at the depth, stores it in a variable of the same name, then calls
    // beginFill(rgb) with the decimal colour. It draws a closed path through the four corners back
    // to the start and ends with endFill().
    return std::to_string(depth) + " '" + name + "' 2 '_root' get 'createEmptyMovieClip' callm put:" + name + " " + rgb +
           " 1 " + c + "'beginFill' callm pop " + to("moveTo", x0, y0) + to("lineTo", x1, y0) + to("lineTo", x1, y1) +
           to("lineTo", x0, y1) + to("lineTo", x0, y0) + "0 " + c + "'endFill' callm pop ";
}

// The premultiplied pixels of the script bitmap of that id (the first made is 65535).
std::vector<uint32_t> StoredPixels(Player& p, uint16_t id)
{
    // The script bitmap is looked up by id; the first bitmap a script makes has 65535.
    const auto* def = static_cast<const BitmapDefinition*>(script::ScriptBitmap(p.Script(), id));
    // An empty result makes the callers' size assertions fail instead of reading a missing bitmap.
    if (!def || !def->bitmap)
        return {};
    const BitmapCharacter& b = *def->bitmap;
    // Pre-filled with the bitmap's fill, so a bitmap with no pixel store still yields width ×
    // height pixels of its single colour.
    std::vector<uint32_t> out(size_t(b.width) * b.height, b.fill);
    // The copy takes width × height 32-bit words, so the store must hold at least that many when
    // it is not empty.
    if (!b.data.empty())
        std::memcpy(out.data(), b.data.data(), out.size() * 4);
    return out;
}

} // namespace

// Each mapped channel looks up its palette, and the entries it picks are summed into the output
// pixel. Channels given no palette keep their own value.
TEST(BitmapPixels, PaletteMapSumsTheEntriesEachChannelPicks)
{
    const std::string red = NewBitmap("s", "4", "4", "false", "-65536");
    const std::string blue = NewBitmap("d", "4", "4", "false", "-16776961");
    // Entry i is i << 8, so a red value of 255 lands in green as 0xFF00.
    const std::string redToGreen = Palette([](uint32_t i) { return i << 8; });
    const std::string zeros = Palette([](uint32_t) { return 0u; });
    // In the third case, red 255 gives 0xFF00 and green 0 picks 0x80. Alpha 0xFF is kept, so the
    // pixel is 0xFF00FF80, which is -16711808. In the last case only (3,3) fits inside d, so (2,2)
    // stays blue.
    ExpectCases({
        {"red moved to green, the other channels kept",
         red + blue + Do("d", "paletteMap", {"'s' get", NewRect(0, 0, 2, 2), At(0, 0), redToGreen}) + Trace32("d", 1, 1) +
             Trace32("d", 2, 2),
         "-16711936|-16776961"},
        {"every channel mapped to nothing but alpha",
         red + blue + Do("d", "paletteMap", {"'s' get", NewRect(0, 0, 4, 4), At(0, 0), zeros, zeros, zeros}) +
             Trace32("d", 3, 3),
         "-16777216"},
        {"the entries add up: red's and green's into one pixel",
         red + blue + Do("d", "paletteMap", {"'s' get", NewRect(0, 0, 4, 4), At(0, 0), redToGreen, Palette([](uint32_t) { return 0x80u; })}) +
             Trace32("d", 0, 0),
         "-16711808"},
        {"to a point, clipped at the edge",
         red + blue + Do("d", "paletteMap", {"'s' get", NewRect(0, 0, 4, 4), At(3, 3), redToGreen}) + Trace32("d", 3, 3) +
             Trace32("d", 2, 2),
         "-16711936|-16776961"},
    });
}

TEST(BitmapPixels, PixelDissolveTakesEachPixelOnceAndGivesTheSeedToGoOn)
{
    // s is red, d and e are blue, and k is a transparent scratch bitmap that threshold writes
    // into.
    const std::string make = NewBitmap("s", "10", "10", "false", "-65536") + NewBitmap("d", "10", "10", "false", "-16776961") +
                             NewBitmap("e", "10", "10", "false", "-16776961") + NewBitmap("k", "10", "10", "false", "0");
    // The whole 10 × 10 area, 100 pixels.
    const std::string full = NewRect(0, 0, 10, 10);
    // the red pixels of d, counted by threshold into k
    const std::string countRed = TraceResult("k", "threshold", {"'d' get", full, At(0, 0), "'=='", "-65536", "0", "-1"});
    // threshold returns how many of d's pixels equal opaque red, which counts the pixels
    // dissolved. The default count is 100 / 30, giving 3. A second run from the returned seed
    // reaches all 100 red pixels with 60 + 40. compare returns 0 for equal bitmaps and a
    // difference bitmap otherwise. When d dissolves from itself, the fill colour red is written
    // instead. The 2 × 2 rectangle placed at (8,8) covers only (8,8) to (9,9).
    ExpectCases({
        {"the count asked for", make + Do("d", "pixelDissolve", {"'s' get", full, At(0, 0), "5", "37"}) + countRed, "37"},
        {"by default a thirtieth", make + Do("d", "pixelDissolve", {"'s' get", full, At(0, 0), "5"}) + countRed, "3"},
        {"the seed it gives goes on without taking a pixel twice",
         make + Method("d", "pixelDissolve", {"'s' get", full, At(0, 0), "5", "60"}) + "put:seed " +
             Do("d", "pixelDissolve", {"'s' get", full, At(0, 0), "'seed' get", "40"}) + countRed,
         "100"},
        {"the same seed, the same pixels",
         make + Do("d", "pixelDissolve", {"'s' get", full, At(0, 0), "123", "50"}) +
             Do("e", "pixelDissolve", {"'s' get", full, At(0, 0), "123", "50"}) + TraceResult("d", "compare", {"'e' get"}),
         "0"},
        {"another seed, other pixels",
         make + Do("d", "pixelDissolve", {"'s' get", full, At(0, 0), "123", "50"}) +
             Do("e", "pixelDissolve", {"'s' get", full, At(0, 0), "124", "50"}) + Method("d", "compare", {"'e' get"}) +
             "typeof trace",
         "object"},
        {"onto itself: the fill colour",
         make + Do("d", "pixelDissolve", {"'d' get", full, At(0, 0), "0", "100", "-65536"}) + countRed, "100"},
        {"within the rectangle at the point",
         make + Do("d", "pixelDissolve", {"'s' get", NewRect(0, 0, 2, 2), At(8, 8), "9", "4"}) + Trace32("d", 8, 8) +
             Trace32("d", 9, 9) + Trace32("d", 7, 7),
         "-65536|-65536|-16776961"},
    });
}

TEST(BitmapPixels, PerlinNoiseIsTheSeedsPicture)
{
    // Two 32 × 32 opaque bitmaps to compare noise in.
    const std::string two = NewBitmap("a", "32", "32", "false") + NewBitmap("b", "32", "32", "false");
    // The arguments are baseX 16, baseY 16, three octaves, the seed, no stitching and fractal
    // noise. Extra arguments carry on with channel options, greyscale and octave offsets.
    const auto perlin = [](const std::string& bitmap, const std::string& seed, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"16", "16", "3", seed, "false", "true"};
        args.insert(args.end(), more.begin(), more.end());
        return Do(bitmap, "perlinNoise", args);
    };
    // In the last case every octave of a is offset by (4,0), so a's pixel at (0,0) must equal b's
    // pixel at (4,0).
    ExpectCases({
        {"the same seed twice", two + perlin("a", "42") + perlin("b", "42") + TraceResult("a", "compare", {"'b' get"}), "0"},
        {"another seed", two + perlin("a", "42") + perlin("b", "43") + Method("a", "compare", {"'b' get"}) + "typeof trace",
         "object"},
        {"the octaves' offsets move the picture",
         two + perlin("a", "42", {"7", "false", At(4, 0) + " " + At(4, 0) + " " + At(4, 0) + " 3 arr"}) +
             Do("b", "perlinNoise", {"16", "16", "3", "42", "false", "true"}) + Method("a", "getPixel32", {"0", "0"}) +
             Method("b", "getPixel32", {"4", "0"}) + "eq trace",
         "true"},
    });
}

// What the channel options, grey and fractal noise leave, read from the stored pixels.
TEST(BitmapPixels, PerlinNoiseChannels)
{
    // The channel options, greyscale and fractal flags as script text, with a check every stored
    // pixel must pass.
    struct Options {
        const char* name;
        std::string channels, grey, fractal;
        std::function<bool(uint32_t)> each;
    };
    // The channels are taken from the stored ARGB words. They are premultiplied, which scales the
    // three colours alike, so the greyscale equality still holds.
    const auto r = [](uint32_t p) { return p >> 16 & 255; };
    const auto g = [](uint32_t p) { return p >> 8 & 255; };
    const auto b = [](uint32_t p) { return p & 255; };
    // 7 asks for red, green and blue, and 1 for red alone. None of the cases asks for alpha, so
    // the third case expects alpha 255 on a transparent bitmap.
    const Options cases[] = {
        {"grey: red, green and blue alike", "7", "true", "true", [&](uint32_t p) { return r(p) == g(p) && g(p) == b(p); }},
        {"red alone", "1", "false", "false", [&](uint32_t p) { return g(p) == 0 && b(p) == 0; }},
        {"no alpha asked: opaque", "7", "false", "true", [](uint32_t p) { return p >> 24 == 255; }},
    };
    for (const Options& c : cases) {
        // A transparent 24 × 24 bitmap with baseX 8, baseY 8, two octaves, seed 5 and no
        // stitching.
        Player p(swftest::Movie(swftest::ScriptTokens(NewBitmap("a", "24", "24", "true") +
                                                      Do("a", "perlinNoise", {"8", "8", "2", "5", "false", c.fractal, c.channels, c.grey})),
                                8));
        const std::vector<uint32_t> pixels = StoredPixels(p, 65535);
        ASSERT_EQ(pixels.size(), 24u * 24) << c.name;
        // fit counts pixels that pass the case's check, and shades counts pixels that differ from
        // the first one.
        size_t fit = 0, shades = 0;
        uint32_t first = pixels[0];
        for (uint32_t px : pixels) {
            fit += c.each(px);
            shades += px != first;
        }
        EXPECT_EQ(fit, pixels.size()) << c.name;
        // More than half the pixels must differ from the first, so a flat fill, which would pass
        // every channel check, fails.
        EXPECT_GT(shades, pixels.size() / 2) << c.name << ": noise, not one colour";
    }
}

TEST(BitmapPixels, CompareGivesTheDifferences)
{
    // compare returns -3 when the widths differ, -4 when the heights differ and -1 when the
    // argument is not a bitmap. When only alpha differs, 0xFFFFAA00 against 0xCCFFAA00 gives white
    // with alpha 0x33, that is 0x33FFFFFF or 872415231. Pixels that are the same come out as 0.
    ExpectCases({
        {"the same pixels", NewBitmap("a", "5", "5") + NewBitmap("b", "5", "5") + TraceResult("a", "compare", {"'b' get"}), "0"},
        {"widths differ", NewBitmap("a", "5", "5") + NewBitmap("b", "6", "5") + TraceResult("a", "compare", {"'b' get"}), "-3"},
        {"heights differ", NewBitmap("a", "5", "5") + NewBitmap("b", "5", "6") + TraceResult("a", "compare", {"'b' get"}), "-4"},
        {"no bitmap to compare with", NewBitmap("a", "5", "5") + TraceResult("a", "compare", {"5"}), "-1"},
        {"only alpha differs: white at the alpha difference",
         NewBitmap("a", "5", "5", "true", "-22016") + NewBitmap("b", "5", "5", "true", "-855660032") +
             Method("a", "compare", {"'b' get"}) + "put:c " + Trace32("c", 2, 2),
         "872415231"},
        {"colours differ: their differences, opaque",
         NewBitmap("a", "5", "5", "true", "-16711783") + NewBitmap("b", "5", "5", "false", "-5622938") +
             Method("a", "compare", {"'b' get"}) + "put:c " + Trace32("c", 2, 2),
         "-11088845"},
        {"where the pixels are the same: clear",
         NewBitmap("a", "5", "5") + NewBitmap("b", "5", "5") + Do("b", "setPixel32", {"1", "1", "-65536"}) +
             Method("a", "compare", {"'b' get"}) + "put:c " + Trace32("c", 0, 0) + Trace32("c", 1, 1),
         "0|-16711681"},
    });
}

TEST(BitmapPixels, CopyPixelsThroughAnAlphaBitmap)
{
    // s: opaque red; m: alpha 255 on its left half, clear on its right; h: alpha 128 all over
    const std::string make = NewBitmap("s", "4", "4", "false", "-65536") + NewBitmap("d", "4", "4", "true", "-1") +
                             NewBitmap("m", "4", "4", "true", "0") + Do("m", "fillRect", {NewRect(0, 0, 2, 4), "-16777216"}) +
                             NewBitmap("h", "4", "4", "true", "-2147483648");
    // Copies all of s to d's origin through the given alpha bitmap, at the given alpha point, with
    // or without merging.
    const auto copy = [](const std::string& alpha, const std::string& point, const std::string& merge) {
        return Do("d", "copyPixels", {"'s' get", NewRect(0, 0, 4, 4), At(0, 0), "'" + alpha + "' get", point, merge});
    };
    // Half alpha merged over white gives 0xFFFF7F7F: green and blue keep about half of 255.
    // Without merging, d takes red with alpha 0x80, which is 0x80FF0000.
    ExpectCases({
        {"the alpha bitmap's alpha, merged", make + copy("m", At(0, 0), "true") + Trace32("d", 1, 1) + Trace32("d", 2, 1),
         "-65536|-1"},
        {"the alpha point moves the alpha bitmap", make + copy("m", At(2, 0), "true") + Trace32("d", 0, 0), "-1"},
        {"half alpha, merged over white", make + copy("h", At(0, 0), "true") + Trace32("d", 3, 3), "-32897"},
        {"half alpha, not merged", make + copy("h", At(0, 0), "false") + Trace32("d", 3, 3), "-2130771968"},
    });
}

TEST(BitmapPixels, ApplyFilterRunsTheDisplaysFilter)
{
    const std::string red = NewBitmap("s", "6", "6", "false", "-65536");
    // The 3 × 3 source area lands at (2,2) to (4,4), so (5,5) and (1,1) stay white. An empty
    // object given as the filter makes applyFilter return -1 and leave the pixels alone.
    ExpectCases({
        {"a colour matrix: red becomes blue, at the point, and 0 says it was applied",
         red + NewBitmap("d", "6", "6", "false", "-1") +
             TraceResult("d", "applyFilter", {"'s' get", NewRect(0, 0, 3, 3), At(2, 2), SwapRedBlue()}) + Trace32("d", 2, 2) +
             Trace32("d", 4, 4) + Trace32("d", 5, 5) + Trace32("d", 1, 1),
         "0|-16776961|-16776961|-1|-1"},
        {"onto itself", red + Do("s", "applyFilter", {"'s' get", NewRect(0, 0, 6, 6), At(0, 0), SwapRedBlue()}) + Trace32("s", 5, 5),
         "-16776961"},
        {"no filter", red + TraceResult("s", "applyFilter", {"'s' get", NewRect(0, 0, 6, 6), At(0, 0), "0 obj"}) + Trace32("s", 0, 0),
         "-1|-65536"},
    });
}

// A blurred bitmap holds what the display's blur makes of the same picture.
TEST(BitmapPixels, ApplyFilterBlursAsTheDisplayDoes)
{
    // A transparent white 20 × 20 bitmap with a black 6 × 6 square at (7,7), blurred onto itself.
    const std::string script = NewBitmap("a", "20", "20", "true", "-1") + Do("a", "fillRect", {NewRect(7, 7, 6, 6), "-16777216"}) +
                               Do("a", "applyFilter", {"'a' get", NewRect(0, 0, 20, 20), At(0, 0), Blur(4, 4)});
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    // The store is premultiplied, which is why the expected image uses the premultiplied QImage
    // format.
    const std::vector<uint32_t> pixels = StoredPixels(p, 65535);
    ASSERT_EQ(pixels.size(), 400u);
    // The same picture, drawn directly with QImage so the renderer's ApplyFilters can blur it.
    QImage expected(20, 20, QImage::Format_ARGB32_Premultiplied);
    expected.fill(0xFFFFFFFF);
    // Rows and columns 7 to 12 match fillRect(7, 7, 6, 6).
    for (int y = 7; y < 13; ++y)
        for (int x = 7; x < 13; ++x)
            expected.setPixel(x, y, 0xFF000000);
    // The same settings as Blur(4, 4) with quality 1.
    FilterParams blur;
    blur.kind = FilterParams::Kind::Blur;
    blur.blurX = blur.blurY = 4;
    blur.passes = 1;
    ApplyFilters(expected, {blur}, 1.0);
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            differing += pixels[size_t(y) * 20 + x] != reinterpret_cast<const uint32_t*>(expected.constScanLine(y))[x];
    EXPECT_EQ(differing, 0);
    // (6,10) lies just left of the square. A blue value strictly between 0 and 255 shows a blur
    // happened, which equality alone would not catch if neither image had been blurred.
    const uint32_t edge = pixels[10 * 20 + 6];
    EXPECT_GT(edge & 255, 0u);
    EXPECT_LT(edge & 255, 255u) << "the square's edge is grey";
}

TEST(BitmapPixels, GenerateFilterRectGrowsByTheFiltersReach)
{
    FilterParams blur;
    blur.kind = FilterParams::Kind::Blur;
    blur.blurX = 8;
    blur.blurY = 4;
    blur.passes = 1;
    // How far the blur reaches on each side at scale 1.0. The assertion keeps the grown rectangle
    // different from the one passed in.
    const QMargins m = FilterMargins({blur}, 1.0);
    ASSERT_GT(m.left(), 0);
    // The expected text grows the rectangle (10, 20, 30, 40) by those margins, written as a
    // Rectangle prints itself.
    const std::string grown = "(x=" + std::to_string(10 - m.left()) + ", y=" + std::to_string(20 - m.top()) +
                              ", w=" + std::to_string(30 + m.left() + m.right()) + ", h=" + std::to_string(40 + m.top() + m.bottom()) + ")";
    ExpectCases({
        {"a blur", NewBitmap("a", "5", "5") + TraceResult("a", "generateFilterRect", {NewRect(10, 20, 30, 40), Blur(8, 4)}),
         grown.c_str()},
        {"a colour matrix reaches nowhere",
         NewBitmap("a", "5", "5") + TraceResult("a", "generateFilterRect", {NewRect(10, 20, 30, 40), SwapRedBlue()}),
         "(x=10, y=20, w=30, h=40)"},
    });
}

TEST(BitmapPixels, DrawShowsAClipAsTheRendererDrawsIt)
{
    // c: a red square 10 px wide at its origin, placed away from the stage's: its placement is not drawn
    const std::string make = ClipWithSquare("c", 1, "16711680", 0, 0, 10, 10) + "'c' get '_x' 50 setm " +
                             NewBitmap("b", "20", "20", "false", "-1");
    // The clip's _x of 50 is ignored, so the square covers (0,0) to (9,9). Moving it by 10 puts it
    // at (10,10) to (19,19), and scaling by 2 spreads it to (19,19). A red multiplier of 0 with a
    // blue offset of 255 turns red into blue. The 5 × 5 clip rectangle and the 5-pixel-wide mask
    // both keep only x < 5. Moving it by 0.5 half-covers column 0, giving 0xFFFF7F7F.
    ExpectCases({
        {"as it is", make + Do("b", "draw", {"'c' get"}) + Trace32("b", 5, 5) + Trace32("b", 15, 15), "-65536|-1"},
        {"moved by a matrix", make + Do("b", "draw", {"'c' get", "'tx' 10 'ty' 10 2 obj"}) + Trace32("b", 5, 5) + Trace32("b", 15, 15),
         "-1|-65536"},
        {"scaled", make + Do("b", "draw", {"'c' get", "'a' 2 'd' 2 2 obj"}) + Trace32("b", 18, 18), "-65536"},
        {"coloured", make + Do("b", "draw", {"'c' get", "null", "'redMultiplier' 0 'blueOffset' 255 2 obj"}) + Trace32("b", 5, 5),
         "-16776961"},
        {"within the clip rectangle",
         make + Do("b", "draw", {"'c' get", "null", "null", "null", NewRect(0, 0, 5, 5)}) + Trace32("b", 2, 2) + Trace32("b", 7, 7),
         "-65536|-1"},
        {"within a mask a script set, where the mask lies on the stage",
         make + ClipWithSquare("m", 2, "0", 0, 0, 5, 20) + "'m' get 1 'c' get 'setMask' callm pop " + Do("b", "draw", {"'c' get"}) +
             Trace32("b", 2, 2) + Trace32("b", 7, 7),
         "-65536|-1"},
        {"its edge, half covered, blended",
         make + Do("b", "draw", {"'c' get", "'tx' 0.5 'ty' 0 2 obj"}) + Trace32("b", 0, 5) + Trace32("b", 5, 5),
         "-32897|-65536"},
    });
}

TEST(BitmapPixels, LoadBitmapHoldsTheExportedPixels)
{
    // Calls flash.display.BitmapData.loadBitmap('tex') and stores the result in t.
    const std::string load = "'tex' 1 'flash' get 'display' getm 'BitmapData' getm 'loadBitmap' callm put:t ";
    // The exported 2 × 2 bitmap's tags go ahead of each script. Its texels read red, green, blue,
    // black in row order.
    ExpectCases(
        {
            {"its size and texels", load + "'t' get 'width' getm trace " + Trace32("t", 0, 0) + Trace32("t", 1, 0) +
                                        Trace32("t", 0, 1) + Trace32("t", 1, 1),
             "2|-65536|-16711936|-16776961|-16777216"},
            {"a bitmap like any other", load + Do("t", "setPixel32", {"0", "0", "-1"}) + Trace32("t", 0, 0), "-1"},
            {"no such name", "'none' 1 'flash' get 'display' getm 'BitmapData' getm 'loadBitmap' callm typeof trace",
             "undefined"},
        },
        swftest::ExportedBitmap());
}

// Bad numbers, huge ones and disposed bitmaps are turned down, leaving the pixels as they were.
TEST(BitmapPixels, BadArgumentsAreRefused)
{
    // a is opaque red, and g is made the same way and then disposed.
    const std::string make = NewBitmap("a", "4", "4", "false", "-65536") + NewBitmap("g", "4", "4", "false", "-65536") +
                             Do("g", "dispose", {});
    // 0 / 0 gives NaN.
    const std::string nan = "0 0 div";
    // A count of 1e300 still fills all 16 pixels. A NaN seed and count return a number and change
    // nothing. A huge octave count still draws noise over the red. compare returns -1 for a
    // disposed argument and -2 when the bitmap itself is disposed. A disposed bitmap's width reads
    // -1 even after draw. A disposed alpha bitmap still lets the blue source reach (0,0).
    ExpectCases({
        {"applyFilter from a disposed bitmap", make + TraceResult("a", "applyFilter", {"'g' get", NewRect(0, 0, 4, 4), At(0, 0), SwapRedBlue()}),
         "-1"},
        {"applyFilter with a NaN rectangle",
         make + TraceResult("a", "applyFilter", {"'a' get", "'x' " + nan + " 'y' 0 'width' 4 'height' 4 4 obj", At(0, 0), SwapRedBlue()}) +
             Trace32("a", 0, 0),
         "-1|-65536"},
        {"generateFilterRect on a disposed bitmap",
         make + Method("g", "generateFilterRect", {NewRect(0, 0, 4, 4), Blur(2, 2)}) + "typeof trace", "undefined"},
        {"paletteMap at a NaN point", make + Do("a", "paletteMap", {"'a' get", NewRect(0, 0, 4, 4), "'x' " + nan + " 'y' 0 2 obj", Palette([](uint32_t) { return 0u; })}) +
             Trace32("a", 0, 0),
         "-65536"},
        {"pixelDissolve of more pixels than there are", make + Do("a", "pixelDissolve", {"'a' get", NewRect(0, 0, 4, 4), At(0, 0), "1", "1e300", "-16776961"}) +
             Trace32("a", 3, 3),
         "-16776961"},
        {"pixelDissolve with a NaN seed and count", make + Method("a", "pixelDissolve", {"'a' get", NewRect(0, 0, 4, 4), At(0, 0), nan, nan}) +
             "typeof trace " + Trace32("a", 0, 0),
         "number|-65536"},
        {"pixelDissolve into a disposed bitmap", make + Method("g", "pixelDissolve", {"'a' get", NewRect(0, 0, 4, 4), At(0, 0)}) + "typeof trace",
         "undefined"},
        {"perlinNoise with NaN sizes", make + Do("a", "perlinNoise", {nan, "4", "1", "1", "false", "true"}) + Trace32("a", 0, 0), "-65536"},
        {"perlinNoise with a huge number of octaves", make + Do("a", "perlinNoise", {"4", "4", "1e9", "1", "false", "true"}) +
             Method("a", "getPixel32", {"0", "0"}) + "-65536 eq trace",
         "false"},
        {"compare with a disposed bitmap, and of one", make + TraceResult("a", "compare", {"'g' get"}) + TraceResult("g", "compare", {"'a' get"}),
         "-1|-2"},
        {"draw with NaN and huge matrix numbers", make + NewBitmap("s", "2", "2", "false", "-16776961") +
             Do("a", "draw", {"'s' get", "'a' " + nan + " 'tx' 1e300 2 obj"}) + Trace32("a", 0, 0) + Trace32("a", 3, 3),
         "-65536|-65536"},
        {"draw into a disposed bitmap", make + Do("g", "draw", {"'a' get"}) + "'g' get 'width' getm trace", "-1"},
        {"copyPixels through a disposed alpha bitmap", make + NewBitmap("s", "4", "4", "false", "-16776961") +
             Do("a", "copyPixels", {"'s' get", NewRect(0, 0, 4, 4), At(0, 0), "'g' get", At(0, 0), "true"}) + Trace32("a", 0, 0),
         "-16776961"},
    });
}
