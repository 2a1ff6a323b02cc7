// BitmapData made by scripts: bitmaps of one colour that hold no pixels until written, clones that
// share their source's pixels, and the methods games call. Each case is a frame script and what it
// traces or shows.
#include "engine/script/DrawingApi.h"
#include "engine/swf/Bitmap.h"
#include "engine/swf/Movie.h"
#include "tests/support/BitmapScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptTokens.h"

#include <gtest/gtest.h>

using namespace swf;
using namespace swftest;

namespace {

// Builds a version-8 movie from the token script and makes a player for it. The traces the script
// writes come back joined with '|', which is how every expected string below is written.
std::string TracedTokens(const std::string& script)
{
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    return swftest::Traces(p);
}

} // namespace

// A bitmap of one colour, written or not, cloned or not, reads the same as one cleared in full.
TEST(BitmapData6, LazyBitmapsReadLikeClearedOnes)
{
    struct Case {
        const char* name;
        std::string script;
        const char* trace;
    };
    // A 20 x 10 bitmap with transparency on, filled with -16776961, which is 0xFF0000FF as a
    // signed 32-bit number.
    const std::string a = NewBitmap("a", "20", "10", "true", "-16776961"); // opaque blue
    // The clone cases check that writes stay on one side. A pixel written to a clone is not seen
    // in its source, and one written to the source is not seen in an earlier clone, which keeps
    // both the green written before cloning and the untouched fill. A fillRect reaching past every
    // edge, such as (-5, -5, 100, 100), leaves the whole bitmap one colour. Rectangles end before
    // x + width, so (0, 0, 2, 2) changes (1, 1) but not (2, 2).
    const Case cases[] = {
        {"unwritten: every corner the fill", a + Trace32("a", 0, 0) + Trace32("a", 19, 9), "-16776961|-16776961"},
        {"one pixel written, the rest still the fill",
         a + Do("a", "setPixel32", {"5", "5", "-65536"}) + Trace32("a", 5, 5) + Trace32("a", 6, 5) + Trace32("a", 19, 9),
         "-65536|-16776961|-16776961"},
        {"the clone of an unwritten bitmap", a + Method("a", "clone", {}) + "put:b " + Trace32("b", 3, 3), "-16776961"},
        {"writing the clone leaves its source",
         a + Method("a", "clone", {}) + "put:b " + Do("b", "setPixel32", {"1", "1", "-65536"}) + Trace32("a", 1, 1) +
             Trace32("b", 1, 1),
         "-16776961|-65536"},
        {"writing the source leaves an earlier clone",
         a + Do("a", "setPixel32", {"2", "2", "-16711936"}) + Method("a", "clone", {}) + "put:b " +
             Do("a", "setPixel32", {"2", "2", "-65536"}) + Do("a", "setPixel32", {"3", "3", "-65536"}) +
             Trace32("a", 2, 2) + Trace32("b", 2, 2) + Trace32("b", 3, 3),
         "-65536|-16711936|-16776961"},
        {"filling the whole of a written bitmap wipes what was written",
         a + Do("a", "setPixel32", {"2", "2", "-65536"}) + Do("a", "fillRect", {NewRect(-5, -5, 100, 100), "-16711936"}) +
             Trace32("a", 2, 2) + Trace32("a", 19, 9),
         "-16711936|-16711936"},
        {"filling the whole of a shared bitmap leaves its clone",
         a + Do("a", "setPixel32", {"2", "2", "-65536"}) + Method("a", "clone", {}) + "put:b " +
             Do("b", "fillRect", {NewRect(0, 0, 20, 10), "0"}) + Trace32("a", 2, 2) + Trace32("b", 2, 2),
         "-65536|0"},
        {"a part filled after the whole", a + Do("a", "fillRect", {NewRect(0, 0, 20, 10), "-1"}) +
             Do("a", "fillRect", {NewRect(0, 0, 2, 2), "-65536"}) + Trace32("a", 1, 1) + Trace32("a", 2, 2),
         "-65536|-1"},
        {"an empty rectangle writes nothing", a + Do("a", "fillRect", {NewRect(4, 4, 0, 3), "-65536"}) + Trace32("a", 4, 4),
         "-16776961"},
    };
    // Each script runs in a fresh player, so no case sees another's bitmaps.
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.script), c.trace) << c.name;
}

// The largest bitmaps a movie may make take no memory until a pixel is written.
TEST(BitmapData6, LargeBitmapsOfOneColourHoldNoPixels)
{
    // Three 2880 x 2880 bitmaps, a, b and then a's clone as c; only b has a pixel written.
    const std::string script = NewBitmap("a", "2880", "2880") + NewBitmap("b", "2880", "2880") +
                               Method("a", "clone", {}) + "put:c " + Do("b", "setPixel32", {"0", "0", "0"});
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    std::vector<size_t> sizes;
    // Script bitmaps are looked up by id, counting down from 65535 in creation order, so the loop
    // visits a, b and c and stops once id reaches 65532.
    for (uint16_t id = 65535; id > 65532; --id) {
        const auto* def = static_cast<const BitmapDefinition*>(script::ScriptBitmap(p.Script(), id));
        ASSERT_TRUE(def && def->bitmap) << id;
        sizes.push_back(def->bitmap->data.size());
    }
    // A written bitmap holds all its pixels at four bytes each: 2880 * 2880 * 4 = 33177600.
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 2880u * 2880 * 4, 0})) << "a, b (written), a's clone";
}

// A bitmap never written fills a shape with its one colour.
TEST(BitmapData6, FillsDrawLazyBitmaps)
{
    // Token calls push their arguments, then the argument count, the object and the method name.
    // beginBitmapFill has a count of 1 because its argument, the bitmap from 'b' get, is already
    // on the stack when this text follows. The path is a closed 40 x 40 square from the origin.
    const std::string fill = "1 'c' get 'beginBitmapFill' callm pop 0 0 2 'c' get 'moveTo' callm pop "
                             "0 40 2 'c' get 'lineTo' callm pop 40 40 2 'c' get 'lineTo' callm pop "
                             "40 0 2 'c' get 'lineTo' callm pop 0 0 2 'c' get 'lineTo' callm pop "
                             "0 'c' get 'endFill' callm pop";
    // An opaque 40 x 40 blue bitmap, and an empty clip c made on _root to draw into.
    const std::string script = NewBitmap("b", "40", "40", "false", "-16776961") +
                               "1 'c' 2 '_root' get 'createEmptyMovieClip' callm put:c 'b' get " + fill;
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    RenderOptions o;
    o.quality = Quality::Low;
    QImage img = RenderFrameImage(p, QSize(100, 100), o);
    // Inside the square the bitmap's one colour shows; outside it, at (60, 60), the white stage
    // shows.
    EXPECT_EQ(swftest::At(img, 20, 20), 0x0000FFu);
    EXPECT_EQ(swftest::At(img, 60, 60), 0xFFFFFFu);
}

// What each method leaves in the pixels, read back with getPixel32 (opaque colours as negative
// numbers: -65536 red, -16776961 blue, -16711936 green, -1 white, -16777216 black).
TEST(BitmapData6, MethodsWritePixels)
{
    // In the copyPixels cases the source rectangle's offset from the origin carries over to the
    // destination. (0, 0, 4, 4) copied to (5, 5) covers 5..8, and (-2, -2, 4, 4) copied to (0, 0)
    // puts the source's 0..1 at 2..3, as a null point with (-5, -5, 10, 10) puts the source at
    // 5..9. Half-transparent red merged over white gives 255 * (255 - 128) / 255 = 127 in green
    // and blue, which is -32897; unmerged, the pixel is copied as it is.
    struct Case {
        const char* name;
        std::string script;
        const char* trace;
    };
    // floodFill spreads only through pixels of the start colour. The red column at x = 5 bounds
    // it, while the column at x = 2, which ends at row 7, lets it pass below to (9, 0). scroll(2,
    // 3) moves (0, 0) to (2, 3) and leaves the uncovered (0, 0) as it was, still red.
    const std::string blue = NewBitmap("a", "10", "10", "false", "-16776961");
    // colorTransform on grey with 0x80 channels gives red 0 * 128 + 255 = 255 and blue 0.5 * 128 =
    // 64, keeps green, giving -32704, and only for x 0..1. threshold with mask 255 tests the blue
    // byte alone: the left half's 16 is below 128, so 5 * 10 = 50 pixels turn green, and white's
    // 255 stays. getColorBoundsRect for a colour found nowhere gives a zero rectangle.
    const std::string red = NewBitmap("b", "10", "10", "false", "-65536");
    // merge with 128 on every channel of black and white gives 255 * 128 / 256 = 127.5, kept as
    // 127, which is -8421505. copyChannel flags are 1 for red and 4 for blue, so red into blue
    // turns black into blue. Copying onto itself shifted by (2, 2) copies the already copied blue
    // again down the diagonal to (9, 9), while (1, 9) stays black.
    const std::string white = NewBitmap("w", "10", "10", "false", "-1");
    // 269488144 has alpha, red, green and blue all 16; it reads back unchanged through getPixel32
    // and as 1052688 through getPixel, which drops the alpha. In the scaled draw, output pixel n
    // takes the source pixel under (n + 0.5) / 2: pixel 1 reads 0.75, which is green; pixels 2 and
    // 3 read 1.25 and 1.75, which are black; pixel 4 lies past the drawn 4 x 4. noise with low and
    // high of 100 on channel 1 leaves red at 100, and 100 * 65536 = 6553600.
    const Case cases[] = {
        {"copyPixels: a rectangle to a point",
         blue + red + Do("b", "copyPixels", {"'a' get", NewRect(0, 0, 4, 4), Point(5, 5)}) + Trace32("b", 4, 4) +
             Trace32("b", 5, 5) + Trace32("b", 8, 8) + Trace32("b", 9, 9),
         "-65536|-16776961|-16776961|-65536"},
        {"copyPixels: a source rectangle off the bitmap's edge keeps its offset",
         blue + red + Do("b", "copyPixels", {"'a' get", NewRect(-2, -2, 4, 4), Point(0, 0)}) + Trace32("b", 1, 1) +
             Trace32("b", 2, 2) + Trace32("b", 3, 3) + Trace32("b", 4, 4),
         "-65536|-16776961|-16776961|-65536"},
        {"copyPixels: a bitmap onto itself, overlapping, copies what was there before",
         blue + Do("a", "setPixel32", {"0", "0", "-16711936"}) +
             Do("a", "copyPixels", {"'a' get", NewRect(0, 0, 2, 1), Point(1, 0)}) + Trace32("a", 1, 0) + Trace32("a", 2, 0),
         "-16711936|-16776961"},
        {"copyPixels: half-transparent red over white, merged and not",
         NewBitmap("t", "4", "4", "true", "-1") + NewBitmap("h", "4", "4", "true", "-2130771968") +
             Do("t", "copyPixels", {"'h' get", NewRect(0, 0, 2, 2), Point(0, 0), "null", "null", "true"}) +
             Do("t", "copyPixels", {"'h' get", NewRect(0, 0, 2, 2), Point(2, 2)}) + Trace32("t", 1, 1) + Trace32("t", 3, 3),
         "-32897|-2130771968"},
        {"floodFill stops at another colour",
         white + Do("w", "fillRect", {NewRect(5, 0, 1, 10), "-65536"}) + Do("w", "floodFill", {"0", "0", "-16776961"}) +
             Trace32("w", 4, 9) + Trace32("w", 5, 5) + Trace32("w", 6, 0),
         "-16776961|-65536|-1"},
        {"floodFill goes round corners",
         white + Do("w", "fillRect", {NewRect(2, 0, 1, 8), "-65536"}) + Do("w", "floodFill", {"0", "0", "-16776961"}) +
             Trace32("w", 9, 0) + Trace32("w", 2, 8),
         "-16776961|-16776961"},
        {"floodFill on one colour fills it all", white + Do("w", "floodFill", {"3", "3", "-16776961"}) + Trace32("w", 9, 9),
         "-16776961"},
        {"scroll moves the picture and leaves the rest",
         white + Do("w", "setPixel32", {"0", "0", "-65536"}) + Do("w", "scroll", {"2", "3"}) + Trace32("w", 2, 3) +
             Trace32("w", 0, 0) + Trace32("w", 1, 1),
         "-65536|-65536|-1"},
        {"colorTransform: a multiplier and an offset",
         NewBitmap("g", "4", "4", "false", "-8355712") +
             Do("g", "colorTransform", {NewRect(0, 0, 2, 4), "'redMultiplier' 0 'redOffset' 255 'blueMultiplier' 0.5 3 obj"}) +
             Trace32("g", 1, 1) + Trace32("g", 2, 2),
         "-32704|-8355712"},
        {"getColorBoundsRect: around a colour, and around what is not white",
         white + Do("w", "fillRect", {NewRect(2, 3, 4, 2), "-65536"}) +
             TraceResult("w", "getColorBoundsRect", {"-1", "-65536", "true"}) +
             TraceResult("w", "getColorBoundsRect", {"-1", "-1", "false"}) +
             TraceResult("w", "getColorBoundsRect", {"-1", "-16776961"}),
         "(x=2, y=3, w=4, h=2)|(x=2, y=3, w=4, h=2)|(x=0, y=0, w=0, h=0)"},
        {"threshold: the pixels that compare true take the colour, and are counted",
         white + Do("w", "fillRect", {NewRect(0, 0, 5, 10), "-16777200"}) +
             TraceResult("w", "threshold", {"'w' get", NewRect(0, 0, 10, 10), Point(0, 0), "'<'", "128", "-16711936", "255"}) +
             Trace32("w", 2, 2) + Trace32("w", 7, 7),
         "50|-16711936|-1"},
        {"merge: half of each",
         NewBitmap("k", "2", "2", "false", "-16777216") + white +
             Do("k", "merge", {"'w' get", NewRect(0, 0, 2, 2), Point(0, 0), "128", "128", "128", "128"}) + Trace32("k", 1, 1),
         "-8421505"},
        {"copyChannel: red into blue", NewBitmap("k", "2", "2", "false", "-16777216") + red +
             Do("k", "copyChannel", {"'b' get", NewRect(0, 0, 2, 2), Point(0, 0), "1", "4"}) + Trace32("k", 1, 1),
         "-16776961"},
        {"copyChannel: a source flag of two channels clears the destination's",
         white + red + Do("w", "copyChannel", {"'b' get", NewRect(0, 0, 10, 10), Point(0, 0), "3", "1"}) + Trace32("w", 1, 1),
         "-16711681"},
        {"copyChannel: a destination flag of two channels copies nothing",
         white + red + Do("w", "copyChannel", {"'b' get", NewRect(0, 0, 10, 10), Point(0, 0), "1", "6"}) + Trace32("w", 1, 1),
         "-1"},
        {"copyChannel: onto itself, down and right, it repeats what it copied",
         NewBitmap("k", "10", "10", "false", "-16777216") + Do("k", "fillRect", {NewRect(0, 0, 2, 2), "-16776961"}) +
             Do("k", "copyChannel", {"'k' get", NewRect(0, 0, 10, 10), Point(2, 2), "4", "4"}) + Trace32("k", 9, 9) +
             Trace32("k", 1, 9),
         "-16776961|-16777216"},
        {"copyPixels without a point copies to the top left",
         blue + red + Do("b", "copyPixels", {"'a' get", NewRect(-5, -5, 10, 10), "null"}) + Trace32("b", 4, 4) +
             Trace32("b", 5, 5),
         "-65536|-16776961"},
        {"a colour read back through a little alpha, rounded",
         NewBitmap("t", "4", "4", "true", "269488144") + Trace32("t", 0, 0) + TraceResult("t", "getPixel", {"0", "0"}),
         "269488144|1052688"},
        {"draw: another bitmap moved by a matrix",
         blue + red + Do("b", "draw", {"'a' get", "'tx' 5 'ty' 5 2 obj"}) + Trace32("b", 4, 4) + Trace32("b", 5, 5),
         "-65536|-16776961"},
        {"draw: scaled up, each pixel from the source pixel under its centre",
         NewBitmap("g", "2", "2", "false", "-16711936") + Do("g", "setPixel32", {"1", "1", "-16777216"}) + white +
             Do("w", "draw", {"'g' get", "'a' 2 'd' 2 2 obj"}) + Trace32("w", 1, 1) + Trace32("w", 2, 2) +
             Trace32("w", 3, 3) + Trace32("w", 4, 4),
         "-16711936|-16777216|-16777216|-1"},
        {"draw: with a colour transform, and half-transparent over white",
         blue + white + NewBitmap("h", "4", "4", "true", "-2130771968") +
             Do("w", "draw", {"'a' get", "null", "'blueMultiplier' 0 'redOffset' 255 2 obj", "null", NewRect(0, 0, 5, 5)}) +
             Do("w", "draw", {"'h' get", "'tx' 6 'ty' 6 2 obj"}) + Trace32("w", 0, 0) + Trace32("w", 5, 5) +
             Trace32("w", 7, 7),
         "-65536|-1|-32897"},
        {"noise: the same seed, the same pixels; within low and high, on the channels chosen",
         NewBitmap("n", "8", "8", "false") + NewBitmap("m", "8", "8", "false") + Do("n", "noise", {"7"}) +
             Do("m", "noise", {"7"}) + Method("n", "getPixel32", {"5", "6"}) + Method("m", "getPixel32", {"5", "6"}) + "eq trace " +
             Do("n", "noise", {"3", "100", "100", "1"}) + TraceResult("n", "getPixel", {"7", "7"}),
         "true|6553600"},
    };
    // A failing case prints its name after the two traces.
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.script), c.trace) << c.name;
}

// hitTest against a point, a rectangle and another bitmap, with this bitmap placed at a point.
TEST(BitmapData6, HitTestFindsOpaqueEnoughPixels)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* trace;
    };
    // s: transparent 10 x 10, one black pixel at (3, 3); o: a 2 x 2 bitmap, opaque
    const std::string make = NewBitmap("s", "10", "10", "true", "0") + Do("s", "setPixel32", {"3", "3", "-16777216"}) +
                             NewBitmap("o", "2", "2", "false", "-1");
    // hitTest takes this bitmap's placement, an alpha threshold, then a point, a rectangle, or a
    // bitmap with its own placement. The black pixel's alpha of 255 meets a threshold of 255,
    // while a clear pixel's 0 misses a threshold of 1. Placed at (10, 10), the pixel sits at (13,
    // 13). Rectangle (0, 0, 3, 3) covers 0..2 and misses (3, 3). o placed at (3, 2) covers 3..4 by
    // 2..3 and so holds (3, 3); placed at (4, 4) it does not.
    const Case cases[] = {
        {"the pixel's point", {Point(0, 0), "255", Point(3, 3)}, "true"},
        {"a clear pixel", {Point(0, 0), "1", Point(4, 4)}, "false"},
        {"placed elsewhere", {Point(10, 10), "255", Point(13, 13)}, "true"},
        {"a rectangle short of it", {Point(0, 0), "1", NewRect(0, 0, 3, 3)}, "false"},
        {"a rectangle over it", {Point(0, 0), "1", NewRect(2, 2, 2, 2)}, "true"},
        {"a bitmap over it", {Point(0, 0), "1", "'o' get", Point(3, 2)}, "true"},
        {"a bitmap beside it", {Point(0, 0), "1", "'o' get", Point(4, 4)}, "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(make + TraceResult("s", "hitTest", c.args)), c.trace) << c.name;
}

// `new` with a bad size gives no object at all; a good one at the largest side does.
TEST(BitmapData6, BadSizesMakeNoBitmap)
{
    struct Case {
        const char* name;
        std::string w, h;
        const char* trace;
    };
    // A failed new leaves b undefined, so its width traces as undefined too. 2880 is accepted on
    // each side and 2881 is not; '0 0 div' pushes 0 / 0, which is NaN, and undef pushes undefined
    // for both sizes.
    const Case cases[] = {
        {"the largest", "2880", "2880", "object|2880"},
        {"zero wide", "0", "10", "undefined|undefined"},
        {"negative", "-5", "10", "undefined|undefined"},
        {"too tall", "2880", "2881", "undefined|undefined"},
        {"NaN", "0 0 div", "10", "undefined|undefined"},
        {"no size", "undef", "undef", "undefined|undefined"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(NewBitmap("b", c.w, c.h) + "'b' get typeof trace 'b' get 'width' getm trace"), c.trace)
            << c.name;
}

// A clone is made on its original's prototype, whatever the original's constructor now says.
TEST(BitmapData6, CloneTakesTheOriginalsPrototype)
{
    // b's own constructor property is set to 5 before cloning. The clone still shares b's
    // __proto__, keeps width 3, and its constructor, read through that prototype, is still a
    // function.
    const std::string script = NewBitmap("b", "3", "2") + "'b' get 'constructor' 5 setm " + Method("b", "clone", {}) +
                               "put:c 'c' get '__proto__' getm 'b' get '__proto__' getm eq trace 'c' get 'width' getm trace "
                               "'c' get 'constructor' getm typeof trace";
    EXPECT_EQ(TracedTokens(script), "true|3|function");
}

// attachBitmap shows the bitmap at the clip's origin, one stage pixel a bitmap pixel, with what
// was written to it after it was attached.
TEST(BitmapData6, AttachBitmapShowsTheBitmapAsItIsNow)
{
    // b is opaque red, 20 x 20, and attached to _root; its bottom-right 10 x 10 turns blue only
    // after it is attached.
    const std::string script = NewBitmap("b", "20", "20", "false", "-65536") +
                               "5 'b' get 2 '_root' get 'attachBitmap' callm pop " +
                               Do("b", "fillRect", {NewRect(10, 10, 10, 10), "-16776961"});
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    EXPECT_EQ(swftest::Traces(p), "");
    RenderOptions o;
    o.quality = Quality::Low;
    const QImage img = RenderFrameImage(p, QSize(100, 100), o);
    // One bitmap pixel per stage pixel from the origin: (5, 5) lies in the red part, (15, 15) in
    // the blue written later, and (25, 25) past the 20-pixel edge, on the white stage.
    EXPECT_EQ(swftest::At(img, 5, 5), 0xFF0000u);
    EXPECT_EQ(swftest::At(img, 15, 15), 0x0000FFu);
    EXPECT_EQ(swftest::At(img, 25, 25), 0xFFFFFFu);
}
