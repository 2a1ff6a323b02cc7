// Rectangle's tests as the script's own operators run them, transform.matrix against the scales a
// script set, and duplicateMovieClip with a drawing. Each case is a small movie and what it traces
// or shows.
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/ScriptTokens.h"

#include <gtest/gtest.h>

using namespace swf;
using swftest::Bytes;

namespace {

// Wraps the tokens in a one-frame movie of the given version (8 unless told otherwise), plays it
// in a Player and returns what it traced, with the traces joined by '|' as the expectations show.
std::string TracedTokens(const std::string& script, int version = 8)
{
    Player p(swftest::Movie(swftest::ScriptTokens(script), version));
    return swftest::Traces(p);
}

// `r = new flash.geom.Rectangle(x, y, w, h)` from four tokens.
std::string NewRect(const std::string& x, const std::string& y, const std::string& w, const std::string& h)
{
    // Arguments go on the stack last first, then their count, so x ends nearest the count.
    // NewRect("0", "0", "10", "10") gives "10 10 0 0 4 …", a call with x 0, y 0, width 10 and
    // height 10; put:r then stores the new object as r.
    return h + " " + w + " " + y + " " + x + " 4 'flash' get 'geom' getm 'Rectangle' newm put:r ";
}

} // namespace

// Each case builds r, calls contains or containsPoint on it and traces the result, so every
// comparison runs as the script's own operators would run it.
TEST(Rectangle5, ContainsRunsTheScriptsOwnComparisons)
{
    struct Case {
        const char* name;
        std::string rect;
        // Must leave exactly one value on the stack, because the test appends " trace" to it.
        std::string call; // tokens leaving the result on the stack
        const char* trace;
    };
    const std::string numbers = NewRect("0", "0", "10", "10");
    // Pushes y before x, so the call reads as r.contains(x, y); the 'undef', 'null' and '0 0 div'
    // tokens stand in for y or x to give undefined, null or NaN.
    const auto contains = [](const std::string& x, const std::string& y) { return y + " " + x + " 2 'r' get 'contains' callm"; };
    const Case cases[] = {
        {"inside", numbers, contains("5", "5"), "true"},
        {"on the right edge", numbers, contains("10", "5"), "false"},
        {"no y: undefined, not false", numbers, contains("0", "undef"), "undefined"},
        {"null is no number either", numbers, contains("0", "null"), "undefined"},
        {"x NaN", numbers, contains("0 0 div", "2"), "undefined"},
        {"left of it: false, y never read", numbers, contains("-1", "undef"), "false"},
        {"numbers in text", numbers, contains("'1'", "'1'"), "true"},
        {"text compares by characters", NewRect("'a'", "'a'", "'c'", "'c'"), contains("'ab'", "'ab'"), "true"},
        {"a text sum is text: '3' < '210' is false", NewRect("'2'", "'2'", "'10'", "'10'"), contains("'3'", "'3'"), "false"},
        {"a number against the text sum compares numbers", NewRect("'2'", "'2'", "'10'", "'10'"), contains("3", "3"), "true"},
        {"2 + '0' is '20'", NewRect("2", "2", "'0'", "'0'"), contains("3", "3"), "true"},
        {"'3' against '20'", NewRect("2", "2", "'0'", "'0'"), contains("'3'", "'3'"), "false"},
        {"containsPoint the same", numbers, "'x' 5 'y' '5' 2 obj 1 'r' get 'containsPoint' callm", "true"},
        {"containsPoint without y", numbers, "'x' 5 1 obj 1 'r' get 'containsPoint' callm", "undefined"},
    };
    // The case name goes with any failure, so a wrong trace shows which comparison broke.
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.rect + c.call + " trace"), c.trace) << c.name;
}

// Setting left or top changes the width or height by the old edge minus the new one. Text sides
// show whether that sum stays text, and NaN or text sides show how isEmpty reads them.
TEST(Rectangle5, SettersAndIsEmptyKeepTextAndNaNAsTheScriptWould)
{
    struct Case {
        const char* name;
        std::string script;
        const char* trace;
    };
    // All four sides are text. With left set to 10, 'x' - 10 is NaN, so the width becomes 'w'
    // joined to "NaN", and right (10 plus that text) becomes "10wNaN".
    const std::string text = NewRect("'x'", "'y'", "'w'", "'h'");
    const Case cases[] = {
        {"left adds (x - left) to a text width", text + "'r' get 'left' 10 setm 'r' get 'width' getm trace 'r' get 'right' getm trace",
         "wNaN|10wNaN"},
        {"top the same", text + "'r' get 'top' 5 setm 'r' get 'height' getm trace 'r' get 'bottom' getm trace", "hNaN|5hNaN"},
        {"a NaN side is empty", NewRect("0", "0", "'w'", "5") + "0 'r' get 'isEmpty' callm trace", "true"},
        {"a side in text that is a number", NewRect("0", "0", "'3'", "5") + "0 'r' get 'isEmpty' callm trace", "false"},
        {"a zero side", NewRect("0", "0", "3", "0") + "0 'r' get 'isEmpty' callm trace", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.script), c.trace) << c.name;
}

TEST(Rectangle5, ItsMembersAreEnumerableButItsConstructor)
{
    const std::string proto = "'flash' get 'geom' getm 'Rectangle' getm 'prototype' getm ";
    std::string script;
    // Asks the prototype, with a single argument, whether each name is enumerable; the five traces
    // follow this list's order.
    for (const char* name : {"contains", "left", "size", "toString", "constructor"})
        script += std::string("'") + name + "' 1 " + proto + "'isPropertyEnumerable' callm trace ";
    EXPECT_EQ(TracedTokens(script), "true|true|true|true|false");
}

// Writes a matrix with a 2 and d 3 after each case's setup, then reads the scales, the rotation
// and the matrix back. Scales and rotation a script set survive the write, while a clip left as
// placed reads the scales of the new matrix.
TEST(TransformMatrix5, WritingTheMatrixKeepsTheScalesAndRotationAsRead)
{
    struct Case {
        const char* name;
        std::string before; // run on the new clip before the matrix is written
        const char* trace;  // _xscale, _yscale, _rotation, then the matrix's a and d
    };
    const Case cases[] = {
        {"a clip as placed reads the new matrix", "", "200|300|0|2|3"},
        {"scales and rotation a script set", "'mc' get '_xscale' 50 setm 'mc' get '_rotation' 30 setm", "50|100|30|2|3"},
        {"a negative scale", "'mc' get '_yscale' -40 setm", "100|-40|0|2|3"},
    };
    // Makes the clip mc at depth 1 on _root and drops what createEmptyMovieClip returns.
    const std::string make = "1 'mc' 2 '_root' get 'createEmptyMovieClip' callm pop ";
    // The six numbers go on the stack last first, so the Matrix is built as (2, 0, 0, 3, 0, 0): a
    // 2, d 3 and no skew or move.
    const std::string write = " 'mc' get 'transform' getm 'matrix' 0 0 3 0 0 2 6 'flash' get 'geom' getm 'Matrix' newm setm ";
    const std::string read = "'mc' get '_xscale' getm trace 'mc' get '_yscale' getm trace 'mc' get '_rotation' getm trace "
                             "'mc' get 'transform' getm 'matrix' getm 'a' getm trace "
                             "'mc' get 'transform' getm 'matrix' getm 'd' getm trace";
    // The order is setup, then write, then read, so every case reads after the matrix is written.
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(make + c.before + write + read), c.trace) << c.name;
}

namespace {

// `clip.method(args)` as tokens, its result dropped; each argument a token string.
std::string Call(const std::string& clip, const std::string& method, std::vector<std::string> args)
{
    // Pushes the arguments in reverse so the first one ends nearest the count, the same order
    // NewRect uses.
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it + " ";
    // The pop drops the call's result so nothing stays on the stack; with no arguments the call
    // becomes "0 'a' get 'endFill' callm pop".
    return out + std::to_string(args.size()) + " '" + clip + "' get '" + method + "' callm pop ";
}

} // namespace

// Draws into a, duplicates a as b at depth 2 and moves b 50 px right. Each case then changes one
// clip and checks that the other keeps its pixels, so the copy's drawing is its own.
TEST(DuplicateClip5, TheCopyTakesTheDrawingAsItsOwn)
{
    // a: a red square 40 px across drawn at the stage's top left; b: its duplicate, 50 px right
    std::string draw = Call("_root", "createEmptyMovieClip", {"'a'", "1"}) + Call("a", "beginFill", {"16711680"}) +
                       Call("a", "moveTo", {"0", "0"}) + Call("a", "lineTo", {"40", "0"}) +
                       Call("a", "lineTo", {"40", "40"}) + Call("a", "lineTo", {"0", "40"}) + Call("a", "endFill", {}) +
                       Call("a", "duplicateMovieClip", {"'b'", "2"}) + "'b' get '_x' 50 setm ";
    struct Case {
        const char* name;
        std::string after;
        // Expected colours at the centre of a's square and at the centre of b's square 50 px to
        // the right.
        QRgb a, b; // at (20, 20) and (70, 20)
        const char* trace;
    };
    // Calls b.hitTest at (70, 20) and then at (20, 20) with the shape flag set. Only the first
    // point lies on b's moved square, hence "true|false".
    const std::string hits = "1 true 20 70 3 'b' get 'hitTest' callm trace 1 true 20 20 3 'b' get 'hitTest' callm trace";
    const Case cases[] = {
        {"both show the square", hits, 0xFF0000, 0xFF0000, "true|false"},
        {"clearing the original leaves the copy", Call("a", "clear", {}), 0xFFFFFF, 0xFF0000, ""},
        {"drawing on the copy leaves the original",
         Call("b", "clear", {}) + Call("b", "beginFill", {"255"}) + Call("b", "moveTo", {"0", "0"}) +
             Call("b", "lineTo", {"40", "0"}) + Call("b", "lineTo", {"40", "40"}) + Call("b", "lineTo", {"0", "40"}) +
             Call("b", "endFill", {}),
         0xFF0000, 0x0000FF, ""},
    };
    // Each case gets a fresh movie from the shared drawing plus its own script, so no case sees
    // another's changes.
    for (const Case& c : cases) {
        Player p(swftest::Movie(swftest::ScriptTokens(draw + c.after), 8));
        EXPECT_EQ(swftest::Traces(p), c.trace) << c.name;
        RenderOptions o;
        o.quality = Quality::Low;
        // Renders one frame at 100 by 100 pixels at low quality, and the two expected colours are
        // read at those two points.
        const QImage img = RenderFrameImage(p, QSize(100, 100), o);
        EXPECT_EQ(swftest::At(img, 20, 20), c.a) << c.name;
        EXPECT_EQ(swftest::At(img, 70, 20), c.b) << c.name;
    }
}

// Each case makes a BitmapData from script and traces what it reads back: size, pixels, edges
// outside the bitmap and the state after dispose.
TEST(BitmapData5, ScriptsMakeReadAndWritePixels)
{
    struct Case {
        const char* name;
        std::string script; // after b = new BitmapData(10, 10, true) unless it makes its own
        const char* trace;
    };
    // Gives only width and height, so the transparent flag and the fill keep their defaults.
    const std::string make = "10 10 2 'flash' get 'display' getm 'BitmapData' newm put:b ";
    const auto opaque = [](const std::string& fill) {
        // The four arguments read as (10, 10, false, fill): an opaque 10 by 10 bitmap filled with
        // the given colour.
        return fill + " false 10 10 4 'flash' get 'display' getm 'BitmapData' newm put:b ";
    };
    // Rectangle(0, 0, 5, 5), so the filled area is pixels 0 to 4. In the fillRect case (4, 4)
    // reads the fill and (5, 5) keeps the default colour.
    const std::string rect = "5 5 0 0 4 'flash' get 'geom' getm 'Rectangle' newm";
    // Argument order follows the same rule here: "0 10 0 3" is setPixel32(0, 10, 0), one row below
    // the bitmap.
    const Case cases[] = {
        {"its size, white and opaque by default",
         make + "'b' get 'width' getm trace 'b' get 'height' getm trace 'b' get 'transparent' getm trace "
                "1 1 2 'b' get 'getPixel32' callm trace 'b' get 'rectangle' getm trace",
         "10|10|true|-1|(x=0, y=0, w=10, h=10)"},
        {"an opaque bitmap drops the fill's alpha", opaque("-2130771968") + "1 1 2 'b' get 'getPixel32' callm trace", "-65536"},
        {"a pixel read back through premultiplied alpha",
         make + "570425516 2 2 3 'b' get 'setPixel32' callm pop 2 2 2 'b' get 'getPixel' callm trace "
                "2 2 2 'b' get 'getPixel32' callm trace",
         "172|570425516"},
        {"setPixel keeps the alpha", opaque("0") + "255 3 3 3 'b' get 'setPixel' callm pop 3 3 2 'b' get 'getPixel32' callm trace",
         "-16776961"},
        {"fillRect fills its rectangle only",
         make + "-16711936 " + rect + " 2 'b' get 'fillRect' callm pop 4 4 2 'b' get 'getPixel' callm trace "
                "5 5 2 'b' get 'getPixel' callm trace",
         "65280|16777215"},
        {"outside it reads 0 and writes nothing",
         make + "0 10 0 3 'b' get 'setPixel32' callm pop 0 -1 2 'b' get 'getPixel' callm trace 0 10 2 'b' get 'getPixel' callm trace",
         "0|0"},
        {"too large a side makes no bitmap", "10 2881 2 'flash' get 'display' getm 'BitmapData' newm 'width' getm trace", "undefined"},
        {"disposed, it has no size", make + "0 'b' get 'dispose' callm pop 'b' get 'width' getm trace 'b' get 'rectangle' getm trace",
         "-1|-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.script), c.trace) << c.name;
}

// Makes a 10 px opaque bitmap with a different pixel at (0, 0) and fills a 40 px square with it
// from script. The fill repeats, so that pixel shows again at every tile corner, such as (10, 10).
TEST(BitmapData5, BitmapFillsTakeABitmapAScriptMade)
{
    // a 10 px red bitmap, a green pixel at its top left, repeated over a 40 px square
    const std::string script =
        "-65536 false 10 10 4 'flash' get 'display' getm 'BitmapData' newm put:b "
        "-16711936 0 0 3 'b' get 'setPixel32' callm pop " +
        Call("_root", "createEmptyMovieClip", {"'c'", "1"}) + Call("c", "beginBitmapFill", {"'b' get"}) +
        Call("c", "moveTo", {"0", "0"}) + Call("c", "lineTo", {"40", "0"}) + Call("c", "lineTo", {"40", "40"}) +
        Call("c", "lineTo", {"0", "40"}) + Call("c", "endFill", {});
    // Version 8 here too; the script traces nothing, which the next line checks.
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    EXPECT_EQ(swftest::Traces(p), "");
    RenderOptions o;
    o.quality = Quality::Low;
    const QImage img = RenderFrameImage(p, QSize(100, 100), o);
    // (5, 5) lies inside the first tile, away from its corner pixel.
    EXPECT_EQ(swftest::At(img, 5, 5), 0xFF0000u);
    EXPECT_EQ(swftest::At(img, 10, 10), 0x00FF00u) << "repeated";
    EXPECT_EQ(swftest::At(img, 35, 35), 0xFF0000u);
    // (50, 50) lies outside the 40 px square, so it shows the white background.
    EXPECT_EQ(swftest::At(img, 50, 50), 0xFFFFFFu);
}
