// The object model from script: flash.geom, localToGlobal and globalToLocal, getBounds,
// MovieClip.transform, setMask, scrollRect, Stage, Date, registers and a few globals. Each case is
// a frame script of a small movie and the trace output (or the picture) a player gives for it.
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// Pushes `new flash.geom.CLASS(args)`: the arguments already pushed, last first, then their count.
std::string New(const std::string& cls) { return "'flash' get 'geom' getm '" + cls + "' newm "; }

// Sprite 10 holds a red square of 40 x 40 px at its origin and is placed as "mc" at (20, 10);
// sprite 11 holds a blue square of 20 x 20 px, placed above it as "cover" at (40, 40);
// sprite 12 holds a red strip and a blue strip side by side (each 20 x 20 px), placed as "sc" at (10, 60).
Bytes Stage()
{
    // Sizes are in twips, 20 to a pixel: 800 is the 40 px red square and 400 the 20 px ones, and
    // shape 4 starts 400 twips (20 px) right of shape 3, so the two strips sit side by side.
    Bytes defs;
    swftest::PutBytes(defs, swftest::SquareShape(1, 0, 0, 800, 800, {255, 0, 0}));
    swftest::PutBytes(defs, swftest::SquareShape(2, 0, 0, 400, 400, {0, 0, 255}));
    swftest::PutBytes(defs, swftest::SquareShape(3, 0, 0, 400, 400, {255, 0, 0}));
    swftest::PutBytes(defs, swftest::SquareShape(4, 400, 0, 400, 400, {0, 0, 255}));
    Bytes inner = swftest::Place(1, 1);
    // Each sprite has one frame: its placements, then a ShowFrame header (tag 1) with an empty
    // body.
    swftest::PutBytes(inner, swftest::TagHeader(1, 0));
    swftest::PutBytes(defs, swftest::Tag(39, swftest::DefineSpriteBody(10, 1, inner)));
    inner = swftest::Place(1, 2);
    swftest::PutBytes(inner, swftest::TagHeader(1, 0));
    swftest::PutBytes(defs, swftest::Tag(39, swftest::DefineSpriteBody(11, 1, inner)));
    inner = swftest::Place(1, 3);
    swftest::PutBytes(inner, swftest::Place(2, 4));
    swftest::PutBytes(inner, swftest::TagHeader(1, 0));
    swftest::PutBytes(defs, swftest::Tag(39, swftest::DefineSpriteBody(12, 1, inner)));
    const struct {
        uint16_t depth, id;
        int32_t x, y;
        const char* name;
    } placed[] = {{1, 10, 400, 200, "mc"}, {2, 11, 800, 800, "cover"}, {3, 12, 200, 1200, "sc"}};
    for (const auto& p : placed) {
        swftest::Place2 place;
        place.depth = p.depth;
        place.characterId = p.id;
        place.matrix = swftest::TranslateMatrix(p.x, p.y);
        place.name = p.name;
        // PlaceObject2 carries the instance name that the scripts look up.
        swftest::PutBytes(defs, swftest::Tag(26, swftest::PlaceObject2Body(place)));
    }
    return defs;
}

std::shared_ptr<const MovieDefinition> Movie(const std::string& script, int version = 8)
{
    Bytes tags = Stage();
    // The script's tags come after the stage's, so the named clips are already placed when it runs
    // on the first frame.
    swftest::PutBytes(tags, swftest::ScriptTokens(script));
    return swftest::Movie(tags, version);
}

std::string Traced(const std::string& script, int version = 8)
{
    // No frame is advanced: the output is what the first frame's script traced.
    Player p(Movie(script, version));
    return swftest::Traces(p);
}

struct Case {
    const char* name;
    std::string script;
    const char* trace; // lines joined by |
};

} // namespace

TEST(ClipGeom, FlashGeomClasses)
{
    // Arguments are pushed last first, then their count, so '4 3 2' before Point builds Point(3,
    // 4), and q is Point(6, 8): p.add(q) gives (9, 12), p.subtract(q) gives (-3, -4), and both
    // Point.distance(p, q) and p.length are 5; likewise Rectangle(0, 0, 10, 10) does not contain
    // (10, 10) but does contain (0, 9.5).
    const Case cases[] = {
        {"PointArithmetic",
         "4 3 2 " + New("Point") + "put:p 8 6 2 " + New("Point") + "put:q "
         "'q' get 1 'p' get 'add' callm trace 'q' get 1 'p' get 'subtract' callm trace "
         "'q' get 'p' get 2 'flash' get 'geom' getm 'Point' getm 'distance' callm trace 'p' get 'length' getm trace",
         "(x=9, y=12)|(x=-3, y=-4)|5|5"},
        {"PointInterpolateAndEquals",
         "0 0 2 " + New("Point") + "put:a 10 20 2 " + New("Point") + "put:b "
         "0.25 'b' get 'a' get 3 'flash' get 'geom' getm 'Point' getm 'interpolate' callm trace "
         "0 'a' get 'clone' callm 1 'a' get 'equals' callm trace",
         "(x=15, y=7.5)|true"},
        {"RectangleDefaultsAndEdges",
         "0 " + New("Rectangle") + "trace 0 " + New("Rectangle") + "'isEmpty' callm trace "
         "40 30 20 10 4 " + New("Rectangle") + "put:r 'r' get 'right' getm trace 'r' get 'bottom' getm trace "
         "'r' get 'left' 0 setm 'r' get trace 'r' get 'bottomRight' getm trace",
         "(x=0, y=0, w=0, h=0)|true|40|60|(x=0, y=20, w=40, h=40)|(x=40, y=60)"},
        {"RectangleSetOperations",
         "10 10 0 0 4 " + New("Rectangle") + "put:a 10 10 5 5 4 " + New("Rectangle") + "put:b "
         "'b' get 1 'a' get 'intersection' callm trace 'b' get 1 'a' get 'union' callm trace "
         "'b' get 1 'a' get 'intersects' callm trace 'b' get 1 'a' get 'containsRectangle' callm trace "
         "10 10 2 'a' get 'contains' callm trace 9.5 0 2 'a' get 'contains' callm trace "
         "1 2 2 'a' get 'inflate' callm 'a' get trace",
         "(x=5, y=5, w=5, h=5)|(x=0, y=0, w=15, h=15)|true|false|false|true|(x=-2, y=-1, w=14, h=12)"},
        {"MatrixIdentityAndToString",
         "0 " + New("Matrix") + "trace 6 5 4 3 2 1 6 " + New("Matrix") + "'toString' getm typeof trace",
         "(a=1, b=0, c=0, d=1, tx=0, ty=0)|function"},
        {"MatrixScaleTranslateTransformPoint",
         "0 " + New("Matrix") + "put:m 3 2 2 'm' get 'scale' callm pop 5 10 2 'm' get 'translate' callm pop "
         "1 1 2 " + New("Point") + "1 'm' get 'transformPoint' callm trace "
         "1 1 2 " + New("Point") + "1 'm' get 'deltaTransformPoint' callm trace",
         "(x=12, y=8)|(x=2, y=3)"},
        {"MatrixInvertAndConcat",
         "0 0 4 0 0 2 6 " + New("Matrix") + "put:m 0 'm' get 'clone' callm put:n "
         "0 'n' get 'invert' callm pop 'n' get trace 'n' get 1 'm' get 'concat' callm pop 'm' get trace",
         "(a=0.5, b=0, c=0, d=0.25, tx=0, ty=0)|(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
        {"MatrixCreateGradientBox",
         "0 0 0 819.2 1638.4 5 " + New("Matrix") + "put:m 0 0 0 819.2 1638.4 5 'm' get 'createGradientBox' callm "
         "'m' get trace",
         "(a=1, b=0, c=0, d=0.5, tx=819.2, ty=409.6)"},
        {"ColorTransformRgbAndConcat",
         "0 " + New("ColorTransform") + "put:c 'c' get 'rgb' 1193046 setm 'c' get trace "
         "0 " + New("ColorTransform") + "put:d 'd' get 'redMultiplier' 0.5 setm 'd' get 'redOffset' 10 setm "
         "'d' get 1 'd' get 'concat' callm pop 'd' get 'redMultiplier' getm trace 'd' get 'redOffset' getm trace",
         "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, redOffset=18, greenOffset=52, "
         "blueOffset=86, alphaOffset=0)|0.25|15"},
    };
    // Each case builds a fresh movie, so variables set by one script never reach the next.
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script), c.trace) << c.name;
}

TEST(ClipGeom, TransformReadsAndWritesThePlacement)
{
    // Matrix(2, 0, 0, 0.5, 0, 0) written to the transform reads back as _x 0, _xscale 200 and
    // _yscale 50; for mc's child e at _x 3, under mc scaled to 200, the concatenated tx is mc's 20
    // plus 2 × 3 = 26.
    const Case cases[] = {
        {"MatrixOfAPlacedClip", "'mc' get 'transform' getm 'matrix' getm trace", "(a=1, b=0, c=0, d=1, tx=20, ty=10)"},
        {"MatrixWrittenMovesTheClip",
         "0 0 0.5 0 0 2 6 " + New("Matrix") + "put:m 'mc' get 'transform' getm put:t 't' get 'matrix' 'm' get setm "
         "'mc' get '_x' getm trace 'mc' get '_xscale' getm trace 'mc' get '_yscale' getm trace",
         "0|200|50"},
        {"ColorTransformWrittenSetsAlpha",
         "0 0 0 0 0.5 1 1 1 8 " + New("ColorTransform") + "put:c 'mc' get 'transform' getm 'colorTransform' 'c' get setm "
         "'mc' get '_alpha' getm trace",
         "50"},
        {"TheRootHasTheIdentity", "'_root' get 'transform' getm 'matrix' getm trace", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
        {"ConcatenatedMatrixOfAScaledParent",
         "'mc' get '_xscale' 200 setm 5 'e' 2 'mc' get 'createEmptyMovieClip' callm '_x' 3 setm "
         "'mc' get 'e' getm 'transform' getm 'concatenatedMatrix' getm trace",
         "(a=2, b=0, c=0, d=1, tx=26, ty=10)"},
        // older movies may use the name for a variable of their own
        {"NoTransformBeforeVersion8", "'mc' get 'transform' getm typeof trace", "undefined"},
    };
    // Only the case named NoTransformBeforeVersion8 runs as a version 7 movie; every other case
    // uses version 8.
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script, std::string(c.name) == "NoTransformBeforeVersion8" ? 7 : 8), c.trace) << c.name;
}

TEST(ClipGeom, LocalGlobalAndBounds)
{
    // mc sits at (20, 10): with _xscale 200, local (5, 5) maps to (20 + 10, 10 + 5) = (30, 15);
    // with _yscale 50, global (30, 20) maps back to (10, (20 − 10) / 0.5 = 20); the Point built as
    // Point(4, 3), arguments last first, lands at (24, 13).
    const Case cases[] = {
        {"LocalToGlobal",
         "'mc' get '_xscale' 200 setm 'x' 5 'y' 5 2 obj put:p 'p' get 1 'mc' get 'localToGlobal' callm pop "
         "'p' get 'x' getm trace 'p' get 'y' getm trace",
         "30|15"},
        {"GlobalToLocal",
         "'mc' get '_yscale' 50 setm 'x' 30 'y' 20 2 obj put:p 'p' get 1 'mc' get 'globalToLocal' callm pop "
         "'p' get 'x' getm trace 'p' get 'y' getm trace",
         "10|20"},
        {"PointsOfFlashGeomToo",
         "3 4 2 " + New("Point") + "put:p 'p' get 1 'mc' get 'localToGlobal' callm pop 'p' get trace",
         "(x=24, y=13)"},
        {"BoundsInItsOwnSpaceAndTheRoots",
         "0 'mc' get 'getBounds' callm put:b 'b' get 'xMin' getm trace 'b' get 'xMax' getm trace "
         "'_root' get 1 'mc' get 'getBounds' callm put:b 'b' get 'xMin' getm trace 'b' get 'yMax' getm trace "
         "'_root' get 1 'mc' get 'getRect' callm 'yMin' getm trace",
         "0|40|20|50|10"},
    };
    // Bounds of the 40 px square: 0..40 in mc's own space; in the root's space, xMin 20, yMax 10 +
    // 40 = 50 and yMin 10.
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script), c.trace) << c.name;
}

TEST(ClipGeom, SetMaskLimitsTheClipAndHidesTheMask)
{
    const QRgb red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
    const struct {
        const char* name;
        std::string script;
        QRgb outside, inside; // (25, 15): mc only; (45, 45): mc under the cover
    } cases[] = {
        {"NoMask", "", red, blue},
        {"CoverMasksMc", "'cover' get 1 'mc' get 'setMask' callm pop", white, red},
        {"MaskTakenOff", "'cover' get 1 'mc' get 'setMask' callm pop null 1 'mc' get 'setMask' callm pop", red, blue},
        {"MaskMovedWithItsClip",
         "'cover' get 1 'mc' get 'setMask' callm pop 'cover' get '_x' 20 setm 'cover' get '_y' 10 setm", red, white},
    };
    // mc covers x 20..60, y 10..50, and cover covers x 40..60, y 40..60; once cover masks mc it is
    // not drawn itself, so (45, 45) shows mc's red and (25, 15), outside the mask, is white, while
    // moving cover to (20, 10) puts (25, 15) inside the mask and (45, 45) outside it.
    for (const auto& c : cases) {
        Player p(Movie(c.script));
        const QImage img = RenderFrameImage(p, QSize(100, 100));
        EXPECT_EQ(swftest::At(img, 25, 15), c.outside) << c.name;
        EXPECT_EQ(swftest::At(img, 45, 45), c.inside) << c.name;
    }
    // the mask is the clip's, not the stage's: a part of the cover over nothing shows nothing
    Player p(Movie("'cover' get 1 'mc' get 'setMask' callm pop"));
    // (55, 55) lies under cover but below mc, which ends at y 50, so the mask lets nothing through
    // there.
    EXPECT_EQ(swftest::At(RenderFrameImage(p, QSize(100, 100)), 55, 55), white);
}

TEST(ClipGeom, ScrollRectClipsAndMovesTheContent)
{
    // Arguments go last first, so set builds Rectangle(20, 0, 10, 10): the 10 px square of sc's
    // content from x 20, the blue strip's left half, is shown at sc's origin (10, 60), and the
    // rest of sc is cut away, which leaves (25, 65) and (40, 75) white.
    const QRgb red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
    // sc at (10, 60): red over x 10..30, blue over 30..50, y 60..80
    const std::string set = "10 10 0 20 4 " + New("Rectangle") + "put:r 'sc' get 'scrollRect' 'r' get setm ";
    const struct {
        const char* name;
        std::string script;
        QRgb at[3]; // (15, 65), (25, 65), (40, 75)
        const char* trace;
    } cases[] = {
        {"None", "'sc' get 'scrollRect' getm trace", {red, red, blue}, "undefined"},
        {"BlueStripAtTheOrigin", set + "'sc' get 'scrollRect' getm trace", {blue, white, white}, "(x=20, y=0, w=10, h=10)"},
        {"TakenOff", set + "'sc' get 'scrollRect' undef setm 'sc' get 'scrollRect' getm trace", {red, red, blue}, "undefined"},
        // the rectangle is read when set: changing it later changes nothing
        {"ACopy", set + "'r' get 'x' 0 setm", {blue, white, white}, ""},
    };
    for (const auto& c : cases) {
        Player p(Movie(c.script));
        const QImage img = RenderFrameImage(p, QSize(100, 100));
        EXPECT_EQ(swftest::At(img, 15, 65), c.at[0]) << c.name;
        EXPECT_EQ(swftest::At(img, 25, 65), c.at[1]) << c.name;
        EXPECT_EQ(swftest::At(img, 40, 75), c.at[2]) << c.name;
        // Traces are read after rendering; the ACopy script traces nothing, so its expected output
        // is empty.
        const std::string out = swftest::Traces(p);
        EXPECT_EQ(out, c.trace) << c.name;
    }
}

TEST(ObjectModel, GlobalFunctionsStageAndAsNative)
{
    // Worked values: 4294967295 wraps to -1, and 10000000000 wraps to 10000000000 − 2 × 4294967296
    // = 1410065408; -2.5 truncates to -2; '0x-111' is −0x111 = −273; 'bxrt' keeps only T, R and B
    // in that order, while 'zz' leaves align empty; adding listener a twice still makes two
    // listeners, and removing it succeeds only once.
    const Case cases[] = {
        {"SmallNumbersWithoutAnExponentFrom1e-5", "0.000054 trace 0.0000123 trace 0.0000054 trace", "0.000054|0.0000123|5.4e-6"},
        {"StringsToNumbersOctalAndHex", "'0123' toint trace '-0123' toint trace '0128' toint trace '0x1F' toint trace "
                                        "'-0x10' toint trace '0x-10' toint trace",
         "83|-83|128|31|0|-16"},
        {"IntWrapsTo32Bits", "4294967295.0 toint trace 10000000000.0 toint trace -2.5 toint trace 'x' toint trace", "-1|1410065408|-2|0"},
        {"ParseIntHexSignAfterThePrefix",
         "'0x-111' 1 'parseInt' callf trace '-0x111' 1 'parseInt' callf trace '0X+1f' 1 'parseInt' callf trace",
         "-273|NaN|31"},
        {"ParseIntOctalOnlyWithOctalDigits",
         "'0123' 1 'parseInt' callf trace '0128' 1 'parseInt' callf trace '-0123' 1 'parseInt' callf trace "
         "10 '0123' 2 'parseInt' callf trace",
         "83|128|-83|123"},
        {"AsNativeGivesTheBuiltIn",
         "5 101 2 'ASnative' callf 'Object' get 'prototype' getm 'hasOwnProperty' getm eq trace "
         "12 200 2 'ASnative' callf 'Math' get 'floor' getm eq trace 9 9999 2 'ASnative' callf typeof trace",
         "true|true|undefined"},
        {"StageAlignInTheOrderLTRB",
         "'Stage' get 'align' 'bxrt' setm 'Stage' get 'align' getm trace 'Stage' get 'align' 'zz' setm "
         "'Stage' get 'align' getm trace",
         "TRB|"},
        {"StageScaleModeKeepsKnownNames",
         "'Stage' get 'scaleMode' getm trace 'Stage' get 'scaleMode' 'NOSCALE' setm 'Stage' get 'scaleMode' getm trace "
         "'Stage' get 'scaleMode' 'bogus' setm 'Stage' get 'scaleMode' getm trace",
         "showAll|noScale|noScale"},
        {"StageListeners",
         "0 obj put:a 0 obj put:b 'a' get 1 'Stage' get 'addListener' callm pop 'b' get 1 'Stage' get 'addListener' callm pop "
         "'a' get 1 'Stage' get 'addListener' callm pop 'Stage' get '_listeners' getm 'length' getm trace "
         "'a' get 1 'Stage' get 'removeListener' callm trace 'a' get 1 'Stage' get 'removeListener' callm trace "
         "'Stage' get '_listeners' getm 'length' getm trace",
         "2|true|false|1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script), c.trace) << c.name;
}

TEST(ObjectModel, DateSettersInLocalTimeAndUtc)
{
    // two hours east of Greenwich, whatever the machine's zone
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // In a POSIX TZ string the offset counts west of Greenwich, so -2 puts local time two hours
    // ahead of UTC; tzset makes the C library read it again.
    setenv("TZ", "XXX-2", 1);
    tzset();
    // Pushed last first, this builds new Date(2000, 0, 1, 12) at local noon, which is 10 UTC with
    // getTimezoneOffset -120; setHours(23, 30) then gives UTC hour 21, and setMonth(13) runs into
    // month 1 of the next year.
    const std::string date = "12 1 0 2000 4 'Date' new put:d ";
    const Case cases[] = {
        {"FieldsAreLocal",
         date + "0 'd' get 'getHours' callm trace 0 'd' get 'getUTCHours' callm trace "
                "0 'd' get 'getTimezoneOffset' callm trace",
         "12|10|-120"},
        {"SetHoursAndMinutes",
         date + "30 23 2 'd' get 'setHours' callm pop 0 'd' get 'getHours' callm trace "
                "0 'd' get 'getMinutes' callm trace 0 'd' get 'getUTCHours' callm trace",
         "23|30|21"},
        {"SetUtcDate", date + "15 1 'd' get 'setUTCDate' callm pop 0 'd' get 'getUTCDate' callm trace", "15"},
        {"MonthsRollOverIntoTheYear",
         date + "13 1 'd' get 'setMonth' callm pop 0 'd' get 'getFullYear' callm trace 0 'd' get 'getMonth' callm trace",
         "2001|1"},
        {"SetFullYearAndSetYear",
         date + "1999 1 'd' get 'setFullYear' callm pop 0 'd' get 'getFullYear' callm trace "
                "95 1 'd' get 'setYear' callm pop 0 'd' get 'getFullYear' callm trace",
         "1999|1995"},
        {"SettersReturnTheTime", date + "0 1 'd' get 'setMilliseconds' callm 0 'd' get 'getTime' callm eq trace", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script), c.trace) << c.name;
    // Putting TZ back, or removing it if it was unset, and calling tzset again keeps the forced
    // zone out of other tests.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ObjectModel, RegistersOfFunctionsWithAndWithoutTheirOwn)
{
    // r1 = 'g'; f0 (DefineFunction2 without registers) writes the caller's r1; f1 (one register)
    // has no r1, so its write is lost and its read undefined; f2 (DefineFunction) shares too.
    ActionBuilder f0, f1, f2, a;
    // StoreRegister leaves the value on the stack, so each store is followed by a pop.
    f0.PushString("f0").StoreRegister(1).Op(0x17);
    // f1 then traces the type of its register 1, which it has no value in, giving undefined.
    f1.PushString("f1").StoreRegister(1).Op(0x17).PushRegister(1).Op(0x44).Op(0x26);
    f2.PushString("f2").StoreRegister(1).Op(0x17);
    // Calls the named function with no arguments and discards its result.
    const auto call = [&a](const char* name) { a.PushInt(0).PushString(name).Op(0x3D).Op(0x17); };
    a.PushString("g").StoreRegister(1).Op(0x17);
    // The third argument is the number of registers the function gets: none for f0, one for f1.
    a.Function2("f0", {}, 0, 0, f0.Body());
    a.Function2("f1", {}, 1, 0, f1.Body());
    a.Function("f2", {}, f2.Body());
    call("f0");
    a.PushRegister(1).Op(0x26);
    call("f1");
    a.PushRegister(1).Op(0x26);
    call("f2");
    a.PushRegister(1).Op(0x26);
    // A version 7 movie; the traces are r1 after f0 ('f0'), f1's own read (undefined), r1 after f1
    // (still 'f0', since f1's write went to its own register) and r1 after f2 ('f2').
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 7));
    const std::string out = swftest::Traces(p);
    EXPECT_EQ(out, "f0|undefined|f0|f2");
}
