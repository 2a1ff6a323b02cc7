// Layers drawn as a player draws them: the levels of its box blur, cached and filtered pictures
// put down on whole pixels, the pixels an opaque background fills, a cached picture's colour
// transform rounded once, and the display properties a script sets on a clip.
#include "engine/render/Effects.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfEffects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace swftest;

namespace {

QImage DrawLow(const Bytes& tags)
{
    swf::Player p(Movie(tags));
    swf::RenderOptions o;
    o.quality = swf::Quality::Low;
    return swf::RenderFrameImage(p, QSize(100, 100), o);
}

// ---- the box blur's levels: one row, one opaque white pixel in its middle

struct BlurCase {
    const char* name;
    double size;
    int passes;
    uint8_t value;            // the lit pixel's level, alpha and colour alike
    std::vector<int> levels;  // what the pixels at 0, 1, 2, ... from it hold after the blur
};

class BoxBlurLevels : public testing::TestWithParam<BlurCase> {};

TEST_P(BoxBlurLevels, AlongARow)
{
    const BlurCase& c = GetParam();
    QImage row(21, 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(0);
    const uint32_t v = c.value;
    reinterpret_cast<uint32_t*>(row.scanLine(0))[10] = (v << 24) | (v << 16) | (v << 8) | v;
    swf::BoxBlur(row, c.size, 0, c.passes);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(row.constScanLine(0));
    for (size_t i = 0; i < c.levels.size(); ++i) {
        // symmetric, and every channel of a grey picture alike
        EXPECT_EQ(int(px[10 + i] >> 24), c.levels[i]) << "at +" << i;
        EXPECT_EQ(px[10 + i], px[10 - i]) << "at +" << i << " and -" << i;
        EXPECT_EQ(int(px[10 + i] & 0xFF), c.levels[i]) << "at +" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoxBlurLevels, testing::Values(
    // an odd box: whole cells, 255 / 3 and 255 / 5 exactly
    BlurCase{"Three", 3, 1, 255, {85, 85, 0}},
    BlurCase{"Five", 5, 1, 255, {51, 51, 51, 0}},
    // an even box: its two end cells count half, and the part levels are cut down
    BlurCase{"Four", 4, 1, 255, {63, 63, 31, 0}},
    // a second pass blurs the first's whole levels again: 170 / 3 and 85 / 3, cut down
    BlurCase{"ThreeTwice", 3, 2, 255, {85, 56, 28, 0}},
    // a faint pixel fades out: 2 / 3 is no level at all
    BlurCase{"FaintFades", 3, 1, 2, {0, 0}},
    // a blur of 1 leaves the picture as it is
    BlurCase{"One", 1, 3, 255, {255, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxBlurLevels, MarginsReachAsFarAsTheBlur)
{
    // the room a filter is given is where its blur still leaves a level: half the box, ends
    // included, per pass, grown with the stage's scale
    swf::FilterParams f;
    f.kind = swf::FilterParams::Kind::Blur;
    f.blurX = f.blurY = 4;
    f.passes = 1;
    EXPECT_EQ(swf::FilterMargins({f}, 1), QMargins(2, 2, 2, 2));
    f.passes = 3;
    EXPECT_EQ(swf::FilterMargins({f}, 1), QMargins(6, 6, 6, 6));
    f.passes = 1;
    EXPECT_EQ(swf::FilterMargins({f}, 2), QMargins(3, 3, 3, 3)); // (4 - 1) * 2 + 1 = 7 device pixels
    // a chain's margins add up, with the row the first blur lifts its picture by handing it on
    EXPECT_EQ(swf::FilterMargins({f, f}, 1), QMargins(4, 5, 4, 4));
}

// ---- cached and filtered pictures are put down on whole pixels

struct SnapCase {
    const char* name;
    int dx, dy;        // the object's move in twips; its box starts at (20, 20) px
    int firstX, firstY; // the first pixel column and row the 20 px box fills
};

class SnappedLayers : public testing::TestWithParam<SnapCase> {};

TEST_P(SnappedLayers, FillWholePixelsFromTheNearestCorner)
{
    const SnapCase& c = GetParam();
    for (const char* how : {"cached", "filtered"}) {
        Place3 p;
        p.depth = 1;
        p.characterId = 1;
        p.matrix = TranslateMatrix(c.dx, c.dy);
        if (std::string(how) == "cached")
            p.cacheAsBitmap = 1;
        else
            p.filters = {BlurFilter(0, 0, 1)}; // a filter that changes nothing but still makes a layer
        const QImage img = DrawLow(Concat({Box(1, 20, 20, 20, 20, {255, 0, 0, 255}), PlaceObject3Tag(p)}));
        const int mid = 30;
        EXPECT_EQ(img.pixel(c.firstX, mid) & 0xFFFFFF, 0xFF0000u) << how;
        EXPECT_EQ(img.pixel(c.firstX - 1, mid) & 0xFFFFFF, 0xFFFFFFu) << how;
        EXPECT_EQ(img.pixel(c.firstX + 19, mid) & 0xFFFFFF, 0xFF0000u) << how;
        EXPECT_EQ(img.pixel(c.firstX + 20, mid) & 0xFFFFFF, 0xFFFFFFu) << how;
        EXPECT_EQ(img.pixel(mid, c.firstY) & 0xFFFFFF, 0xFF0000u) << how;
        EXPECT_EQ(img.pixel(mid, c.firstY - 1) & 0xFFFFFF, 0xFFFFFFu) << how;
        EXPECT_EQ(img.pixel(mid, c.firstY + 20) & 0xFFFFFF, 0xFFFFFFu) << how;
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, SnappedLayers, testing::Values(
    SnapCase{"Whole", 0, 0, 20, 20},
    // half a pixel rounds up, a little less rounds down, a little more up
    SnapCase{"Half", 10, 10, 21, 21},
    SnapCase{"JustUnderHalf", 9, 9, 20, 20},
    SnapCase{"JustOverHalf", 11, 11, 21, 21},
    SnapCase{"HalfBack", -10, -10, 20, 20},
    SnapCase{"OnlyDown", 0, 14, 20, 21}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an opaque background fills the pixels whose centres lie within the object's bounds

struct BackgroundCase {
    const char* name;
    int dx;                 // twips; the sprite's bounds run from 20 to 80 px before the move
    int firstX, lastX;      // the columns the background fills on a row between the shapes
};

class OpaqueBackgroundPixels : public testing::TestWithParam<BackgroundCase> {};

TEST_P(OpaqueBackgroundPixels, CentresWithinTheBounds)
{
    const BackgroundCase& c = GetParam();
    Place3 p;
    p.depth = 1;
    p.characterId = 3;
    p.matrix = TranslateMatrix(c.dx, 0);
    p.opaqueBackground = std::array<uint8_t, 4>{0, 255, 0, 255};
    const QImage img = DrawLow(Concat({Box(1, 20, 20, 10, 10, {255, 0, 0, 255}), Box(2, 70, 70, 10, 10, {0, 0, 255, 255}),
                                     Sprite(3, Concat({Place(1, 1), Place(2, 2)})), PlaceObject3Tag(p)}));
    const int y = 50; // between the two squares: only the background
    EXPECT_EQ(img.pixel(c.firstX, y) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(c.lastX, y) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(c.firstX - 1, y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(c.lastX + 1, y) & 0xFFFFFF, 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Moves, OpaqueBackgroundPixels, testing::Values(
    BackgroundCase{"Whole", 0, 20, 79},
    // [20.5, 80.5): the centre 20.5 is in, 80.5 out
    BackgroundCase{"Half", 10, 20, 79},
    BackgroundCase{"JustUnderHalf", 9, 20, 79},
    BackgroundCase{"JustOverHalf", 11, 21, 80}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a cached picture's colour transform: unrounded, then rounded once

struct TransformCase {
    const char* name;
    uint32_t pixel; // premultiplied
    swf::ColorTransform cx;
    uint32_t want;
};

class CachedColourTransform : public testing::TestWithParam<TransformCase> {};

TEST_P(CachedColourTransform, RoundsOnce)
{
    const TransformCase& c = GetParam();
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    reinterpret_cast<uint32_t*>(img.scanLine(0))[0] = c.pixel;
    swf::ApplyColorTransform(img, c.cx);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(0))[0], c.want) << std::hex << c.want;
}

swf::ColorTransform Cx(int16_t rMul, int16_t aMul, int16_t rAdd = 0, int16_t aAdd = 0)
{
    swf::ColorTransform cx;
    cx.rMul = rMul;
    cx.aMul = aMul;
    cx.rAdd = rAdd;
    cx.aAdd = aAdd;
    return cx;
}

INSTANTIATE_TEST_SUITE_P(Transforms, CachedColourTransform, testing::Values(
    // half-transparent blue at 76/256: 127 * 0.297 = 37.7, to 38 (whole-level steps give 37)
    TransformCase{"HalfBlueFaded", 0x7F00007F, Cx(256, 76), 0x26000026},
    TransformCase{"OpaqueBlueFaded", 0xFF0000FF, Cx(256, 76), 0x4C00004C},
    // red halved plus 10: 137.5 rounds to 138
    TransformCase{"RedHalvedPlusTen", 0xFFFF0000, Cx(128, 256, 10), 0xFF8A0000},
    // adds past the range are clamped, and colour never exceeds alpha
    TransformCase{"AddsClamp", 0x80800000, Cx(256, 256, 300), 0x80800000},
    TransformCase{"AlphaAdded", 0x00000000, Cx(256, 256, 0, 255), 0xFF000000},
    TransformCase{"Identity", 0x40102030, swf::ColorTransform{}, 0x40102030}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the display properties a script sets on a clip

// A movie with a sprite of a 10 px square at (20, 20) placed as "mc", and a frame script.
std::shared_ptr<const swf::MovieDefinition> ScriptedMovie(const Bytes& script)
{
    Place2 p;
    p.depth = 1;
    p.characterId = 2;
    p.matrix = IdentityMatrix();
    p.name = "mc";
    return Movie(Concat({Box(1, 20, 20, 10, 10, {255, 0, 0, 255}), Box(3, 60, 20, 10, 10, {0, 0, 255, 255}),
                       Sprite(2, Concat({Place(1, 1), Place(2, 3)})), Tag(26, PlaceObject2Body(p)), Tag(12, script)}));
}

struct PropertyCase {
    const char* name;
    const char* property;
    std::vector<std::function<void(ActionBuilder&)>> values; // pushed and set, each then traced
    std::vector<std::string> traces;                         // the value before, then after each
};

class ClipDisplayProperties : public testing::TestWithParam<PropertyCase> {};

TEST_P(ClipDisplayProperties, ReadBackAsSet)
{
    const PropertyCase& c = GetParam();
    ActionBuilder a;
    auto trace = [&] { a.PushString("mc").Op(aGetVariable).PushString(c.property).Op(aGetMember).Op(aTrace); };
    trace();
    for (const auto& push : c.values) {
        a.PushString("mc").Op(aGetVariable).PushString(c.property);
        push(a);
        a.Op(0x4F); // SetMember
        trace();
    }
    swf::Player player(ScriptedMovie(a.Finish()));
    EXPECT_EQ(player.TraceOutput(), c.traces);
}

using Push = std::function<void(ActionBuilder&)>;
Push Text(const char* s) { return [s](ActionBuilder& a) { a.PushString(s); }; }
Push Number(double d) { return [d](ActionBuilder& a) { a.PushDouble(d); }; }
Push Flag(bool b) { return [b](ActionBuilder& a) { a.PushBool(b); }; }
Push Null() { return [](ActionBuilder& a) { a.PushNull(); }; }

INSTANTIATE_TEST_SUITE_P(Properties, ClipDisplayProperties, testing::Values(
    PropertyCase{"CacheAsBitmap", "cacheAsBitmap", {Flag(true), Number(0), Text("yes")}, {"false", "true", "false", "true"}},
    // no background reads as undefined; a colour keeps its 24 bits; null takes it away
    PropertyCase{"OpaqueBackground", "opaqueBackground", {Number(0x00FF00), Number(0x1FFFFFF), Null()},
                 {"undefined", "65280", "16777215", "undefined"}},
    // names and numbers of the modes; one not known leaves the mode as it was
    PropertyCase{"BlendMode", "blendMode", {Text("multiply"), Number(14), Text("nonsense"), Number(99), Text("normal")},
                 {"normal", "multiply", "hardlight", "hardlight", "hardlight", "normal"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipDisplayProperties, DrawAsSet)
{
    // a green background behind the sprite from script; then the sprite as a difference against
    // the white stage: each square turns to its colour's opposite
    ActionBuilder a;
    a.PushString("mc").Op(aGetVariable).PushString("opaqueBackground").PushInt(0x00FF00).Op(0x4F);
    swf::Player player(ScriptedMovie(a.Finish()));
    swf::RenderOptions o;
    o.quality = swf::Quality::Low;
    const QImage img = swf::RenderFrameImage(player, QSize(100, 100), o);
    EXPECT_EQ(img.pixel(25, 25) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(45, 25) & 0xFFFFFF, 0x00FF00u); // between the squares, within the bounds
    EXPECT_EQ(img.pixel(65, 25) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(45, 45) & 0xFFFFFF, 0xFFFFFFu); // below them: outside the bounds

    ActionBuilder b;
    b.PushString("mc").Op(aGetVariable).PushString("blendMode").PushString("difference").Op(0x4F);
    swf::Player differing(ScriptedMovie(b.Finish()));
    const QImage diff = swf::RenderFrameImage(differing, QSize(100, 100), o);
    EXPECT_EQ(diff.pixel(25, 25) & 0xFFFFFF, 0x00FFFFu);
    EXPECT_EQ(diff.pixel(65, 25) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(diff.pixel(45, 25) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- flash.filters objects on a clip's filters property

// new flash.filters.<cls>(args...) left on the stack
void NewFilter(ActionBuilder& a, const char* cls, const std::vector<Push>& args)
{
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        (*it)(a);
    a.PushInt(int32_t(args.size())).PushString("flash").Op(aGetVariable).PushString("filters").Op(aGetMember);
    a.PushString(cls).Op(0x53); // NewMethod
}

// mc.filters = [the filter made by make]
void SetFilters(ActionBuilder& a, const std::function<void(ActionBuilder&)>& make, int count = 1)
{
    a.PushString("mc").Op(aGetVariable).PushString("filters");
    make(a);
    a.PushInt(count).Op(0x42).Op(0x4F); // InitArray, SetMember
}

// trace(mc.filters[0].<property>)
void TraceFirst(ActionBuilder& a, const char* property)
{
    a.PushString("mc").Op(aGetVariable).PushString("filters").Op(aGetMember).PushInt(0).Op(aGetMember);
    a.PushString(property).Op(aGetMember).Op(aTrace);
}

struct FilterObjectCase {
    const char* name;
    const char* cls;
    std::vector<Push> args;
    std::vector<const char*> properties;
    std::vector<std::string> traces;
};

class FilterObjects : public testing::TestWithParam<FilterObjectCase> {};

TEST_P(FilterObjects, SurviveTheTripThroughTheClip)
{
    // set on the clip as a record, read back as a fresh object: what the record keeps comes back
    const FilterObjectCase& c = GetParam();
    ActionBuilder a;
    SetFilters(a, [&](ActionBuilder& b) { NewFilter(b, c.cls, c.args); });
    for (const char* property : c.properties)
        TraceFirst(a, property);
    swf::Player player(ScriptedMovie(a.Finish()));
    EXPECT_EQ(player.TraceOutput(), c.traces);
}

INSTANTIATE_TEST_SUITE_P(Classes, FilterObjects, testing::Values(
    FilterObjectCase{"Blur", "BlurFilter", {Number(8), Number(2.5), Number(3)}, {"blurX", "blurY", "quality"}, {"8", "2.5", "3"}},
    // the defaults where arguments are missing; alpha keeps whole 255ths
    FilterObjectCase{"DropShadowDefaults", "DropShadowFilter", {}, {"distance", "angle", "color", "alpha", "blurX", "hideObject"},
                     {"4", "45", "0", "1", "4", "false"}},
    FilterObjectCase{"DropShadowGiven", "DropShadowFilter",
                     {Number(10), Number(90), Number(0xFF0000), Number(0.5), Number(2), Number(3), Number(1.5), Number(2),
                      Flag(true), Flag(false), Flag(true)},
                     {"distance", "angle", "color", "alpha", "strength", "quality", "inner", "hideObject"},
                     {"10", "90", "16711680", "0.501960784313725", "1.5", "2", "true", "true"}},
    FilterObjectCase{"Glow", "GlowFilter", {Number(0x00FF00)}, {"color", "blurX", "strength", "knockout"}, {"65280", "6", "2", "false"}},
    FilterObjectCase{"BevelFull", "BevelFilter",
                     {Number(4), Number(45), Number(0xFFFFFF), Number(1), Number(0), Number(1), Number(4), Number(4),
                      Number(1), Number(1), Text("full")},
                     {"type", "highlightColor", "shadowColor"}, {"full", "16777215", "0"}},
    FilterObjectCase{"BevelOuter", "BevelFilter", {Number(4), Number(45), Number(0xFFFFFF), Number(1), Number(0), Number(1),
                                                    Number(4), Number(4), Number(1), Number(1), Text("outer")},
                     {"type"}, {"outer"}},
    // blurs past what a player allows are cut
    FilterObjectCase{"HugeBlurCut", "BlurFilter", {Number(1e9), Number(-5)}, {"blurX", "blurY"}, {"255", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterObjects, ArrayKeepsOnlyFilters)
{
    // numbers and plain objects are no filters: the clip's list keeps the one filter given
    ActionBuilder a;
    SetFilters(a, [](ActionBuilder& b) {
        b.PushInt(1).PushString("x").PushInt(0).PushInt(1).Op(0x43); // 1 and a plain object
        NewFilter(b, "BlurFilter", {});
    }, 3);
    a.PushString("mc").Op(aGetVariable).PushString("filters").Op(aGetMember).PushString("length").Op(aGetMember).Op(aTrace);
    // a filter clones itself into a fresh object of its class
    a.PushInt(0);
    NewFilter(a, "GlowFilter", {Number(0x0000FF)});
    a.PushString("clone").Op(aCallMethod).PushString("color").Op(aGetMember).Op(aTrace);
    swf::Player player(ScriptedMovie(a.Finish()));
    EXPECT_EQ(player.TraceOutput(), (std::vector<std::string>{"1", "255"}));
}

TEST(FilterObjects, DrawAsSet)
{
    // a red drop shadow 5 px to the right of the sprite's squares, set from script
    ActionBuilder a;
    SetFilters(a, [](ActionBuilder& b) {
        NewFilter(b, "DropShadowFilter", {Number(5), Number(0), Number(0xFF0000), Number(1), Number(1), Number(1)});
    });
    swf::Player player(ScriptedMovie(a.Finish()));
    swf::RenderOptions o;
    o.quality = swf::Quality::Low;
    const QImage img = swf::RenderFrameImage(player, QSize(100, 100), o);
    EXPECT_EQ(img.pixel(25, 25) & 0xFFFFFF, 0xFF0000u); // the red square itself
    EXPECT_EQ(img.pixel(33, 25) & 0xFFFFFF, 0xFF0000u); // its shadow past its right edge
    EXPECT_EQ(img.pixel(36, 25) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(73, 25) & 0xFFFFFF, 0xFF0000u); // the blue square's shadow
    EXPECT_EQ(img.pixel(65, 25) & 0xFFFFFF, 0x0000FFu);
}

} // namespace
