// BitmapData made by scripts: bitmaps of one colour that hold no pixels until written, clones that
// share their source's pixels, and the methods games call. Each case is a frame script and what it
// traces or shows.
#include "engine/script/DrawingApi.h"
#include "engine/swf/Bitmap.h"
#include "engine/swf/Movie.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptTokens.h"

#include <gtest/gtest.h>

using namespace swf;

namespace {

std::string TracedTokens(const std::string& script)
{
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    return swftest::Traces(p);
}

// `NAME = new flash.display.BitmapData(w, h, transparent, fill)`
std::string NewBitmap(const std::string& name, const std::string& w, const std::string& h,
                      const std::string& transparent = "true", const std::string& fill = "-1")
{
    return fill + " " + transparent + " " + h + " " + w + " 4 'flash' get 'display' getm 'BitmapData' newm put:" + name + " ";
}

// `bitmap.method(args)`, its result left on the stack; each argument a token string.
std::string Method(const std::string& bitmap, const std::string& method, std::vector<std::string> args)
{
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it + " ";
    return out + std::to_string(args.size()) + " '" + bitmap + "' get '" + method + "' callm ";
}

std::string Do(const std::string& bitmap, const std::string& method, std::vector<std::string> args)
{
    return Method(bitmap, method, std::move(args)) + "pop ";
}

std::string Trace32(const std::string& bitmap, int x, int y)
{
    return Method(bitmap, "getPixel32", {std::to_string(x), std::to_string(y)}) + "trace ";
}

std::string NewRect(int x, int y, int w, int h)
{
    return std::to_string(h) + " " + std::to_string(w) + " " + std::to_string(y) + " " + std::to_string(x) +
           " 4 'flash' get 'geom' getm 'Rectangle' newm";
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
    const std::string a = NewBitmap("a", "20", "10", "true", "-16776961"); // opaque blue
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
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.script), c.trace) << c.name;
}

// The largest bitmaps a movie may make take no memory until a pixel is written.
TEST(BitmapData6, LargeBitmapsOfOneColourHoldNoPixels)
{
    const std::string script = NewBitmap("a", "2880", "2880") + NewBitmap("b", "2880", "2880") +
                               Method("a", "clone", {}) + "put:c " + Do("b", "setPixel32", {"0", "0", "0"});
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    std::vector<size_t> sizes;
    for (uint16_t id = 65535; id > 65532; --id) {
        const auto* def = static_cast<const BitmapDefinition*>(script::ScriptBitmap(p.Script(), id));
        ASSERT_TRUE(def && def->bitmap) << id;
        sizes.push_back(def->bitmap->data.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 2880u * 2880 * 4, 0})) << "a, b (written), a's clone";
}

// A bitmap never written fills a shape with its one colour.
TEST(BitmapData6, FillsDrawLazyBitmaps)
{
    const std::string fill = "1 'c' get 'beginBitmapFill' callm pop 0 0 2 'c' get 'moveTo' callm pop "
                             "0 40 2 'c' get 'lineTo' callm pop 40 40 2 'c' get 'lineTo' callm pop "
                             "40 0 2 'c' get 'lineTo' callm pop 0 0 2 'c' get 'lineTo' callm pop "
                             "0 'c' get 'endFill' callm pop";
    const std::string script = NewBitmap("b", "40", "40", "false", "-16776961") +
                               "1 'c' 2 '_root' get 'createEmptyMovieClip' callm put:c 'b' get " + fill;
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    RenderOptions o;
    o.quality = Quality::Low;
    QImage img = RenderFrameImage(p, QSize(100, 100), o);
    EXPECT_EQ(swftest::At(img, 20, 20), 0x0000FFu);
    EXPECT_EQ(swftest::At(img, 60, 60), 0xFFFFFFu);
}
