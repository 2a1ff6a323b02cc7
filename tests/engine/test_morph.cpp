// Morph shapes: records read back from the test writer, the shape between start and end, drawing
// at the placed ratio, damaged tags.
#include "engine/render/Renderer.h"
#include "engine/swf/MorphRecords.h"
#include "tests/support/ShapeExtent.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using namespace swf;
using swftest::Bytes;
using swftest::SwfWriter;
using swftest::Tag;

namespace {

// Start: a square 0..1000 twips; end: a square 0..2000 moved by (500, 0).
Bytes StartSquare()
{
    // The square runs clockwise from (0, 0) in four 1000-twip lines after one style change, which
    // gives the five start edge records the read-back test counts.
    swftest::ShapeBuilder sb(1, 1, 1);
    sb.Change(-1, 1, 1, true, 0, 0).Line(1000, 0).Line(0, 1000).Line(-1000, 0).Line(0, -1000);
    // The leading byte gives one bit each for fill and line style indices, as a SWF shape record
    // list begins with those two four-bit counts.
    Bytes out{0x11};
    swftest::PutBytes(out, sb.Finish());
    return out;
}

Bytes EndSquare()
{
    swftest::ShapeBuilder sb(1, 0, 0);
    // The end square opens with a move to (500, 0) and no style change, so its first record
    // carries moveX 500 and its first line dx 2000.
    sb.Change(-1, -1, -1, true, 500, 0).Line(2000, 0).Line(0, 2000).Line(-2000, 0).Line(0, -2000);
    // Zero bits for both style indices: the end shape selects no fill or line style of its own.
    Bytes out{0x00};
    swftest::PutBytes(out, sb.Finish());
    return out;
}

Bytes SquareMorph(uint16_t id)
{
    // The bounds match each square's corners; the fill goes from red to blue and the line from 20
    // to 60 twips wide as the ratio runs from start to end.
    return swftest::DefineMorphShapeBody(id, swftest::Rect(0, 1000, 0, 1000), swftest::Rect(500, 2500, 0, 2000),
                                         {255, 0, 0, 255}, {0, 0, 255, 255}, 20, 60, StartSquare(), EndSquare());
}

std::shared_ptr<const MovieDefinition> MorphMovie(int ratio)
{
    SwfWriter w(6);
    w.Stage(0, 4000, 0, 4000).FrameCount(1);
    swftest::Place2 p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = swftest::IdentityMatrix();
    p.ratio = ratio;
    // Tag 46 defines the morph as character 1, and a PlaceObject2 puts it at depth 1 with the
    // given ratio on the only frame of a 4000-twip stage.
    w.Tag(46, SquareMorph(1)).RawTagBytes(Tag(26, swftest::PlaceObject2Body(p))).ShowFrame().End();
    return DecodeMovie(w.Build());
}

const MorphShapeCharacter& Morph(const MovieDefinition& movie)
{
    const Character* c = movie.FindCharacter(1);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(c->kind, Character::Kind::Morph);
    return static_cast<const MorphShapeCharacter&>(*c);
}


} // namespace

TEST(MorphRecords, ReadBackFromTheWriter)
{
    auto movie = MorphMovie(0);
    EXPECT_TRUE(movie->warnings.empty()) << movie->warnings.front();
    const MorphShapeCharacter& m = Morph(*movie);
    EXPECT_EQ(m.morphVersion, 1);
    EXPECT_EQ(m.startBounds, (Rect{0, 1000, 0, 1000}));
    EXPECT_EQ(m.endBounds, (Rect{500, 2500, 0, 2000}));
    ASSERT_EQ(m.fills.size(), 1u);
    EXPECT_EQ(m.fills[0].startColor, (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(m.fills[0].endColor, (Rgba{0, 0, 255, 255}));
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.lines[0].startWidth, 20);
    EXPECT_EQ(m.lines[0].endWidth, 60);
    // Five records on each side: the opening move plus four lines.
    EXPECT_EQ(m.startEdges.size(), 5u);
    ASSERT_EQ(m.endEdges.size(), 5u);
    EXPECT_TRUE(m.endEdges[0].hasMove);
    EXPECT_EQ(m.endEdges[0].moveX, 500);
    EXPECT_EQ(m.endEdges[1].dx, 2000);
}

TEST(MorphRecords, ShapeBetweenStartAndEnd)
{
    auto movie = MorphMovie(0);
    const MorphShapeCharacter& m = Morph(*movie);
    struct Case { double t; Rect extent; Rgba fill; uint16_t lineWidth; };
    // Halfway, each coordinate is the mean of its two ends: x from (0+500)/2 = 250 to
    // (1000+2500)/2 = 1750 and y up to 1500; red 255 × 0.5 = 127.5 becomes 127, and the width is
    // (20+60)/2 = 40.
    for (const Case& c : {Case{0, {0, 1000, 0, 1000}, {255, 0, 0, 255}, 20},
                          Case{0.5, {250, 1750, 0, 1500}, {127, 0, 127, 255}, 40}, // colours drop the fraction
                          Case{1, {500, 2500, 0, 2000}, {0, 0, 255, 255}, 60},
                          Case{7, {500, 2500, 0, 2000}, {0, 0, 255, 255}, 60}}) { // beyond the end: the end
        Shape s = MorphShapeAt(m, c.t);
        EXPECT_EQ(swftest::ShapeExtent(s), c.extent) << c.t;
        ASSERT_EQ(s.styles.fills.size(), 1u);
        EXPECT_EQ(s.styles.fills[0].color, c.fill) << c.t;
        ASSERT_EQ(s.styles.lines.size(), 1u);
        EXPECT_EQ(s.styles.lines[0].width, c.lineWidth) << c.t;
        // MorphBoundsAt must agree with the extent of the interpolated edges at every t, the
        // clamped one too.
        EXPECT_EQ(MorphBoundsAt(m, c.t), c.extent) << c.t;
    }
}

TEST(MorphRecords, StraightEdgeFacingACurveBendsWithIt)
{
    // start: one straight edge (0,0)->(1000,0); end: a curve through control (500,1000) to (1000,0)
    swftest::ShapeBuilder start(1, 1, 0);
    start.Change(-1, 1, -1, true, 0, 0).Line(1000, 0);
    // One fill bit and no line bits; the start has a single straight edge, which the end answers
    // with a curve.
    Bytes startBytes{0x10};
    swftest::PutBytes(startBytes, start.Finish());
    swftest::ShapeBuilder end(1, 0, 0);
    end.Change(-1, -1, -1, true, 0, 0).Curve(500, 1000, 500, -1000);
    Bytes endBytes{0x00};
    swftest::PutBytes(endBytes, end.Finish());
    Bytes body = swftest::DefineMorphShapeBody(1, swftest::Rect(0, 1000, 0, 0), swftest::Rect(0, 1000, 0, 1000),
                                               {0, 0, 0, 255}, {0, 0, 0, 255}, -1, -1, startBytes, endBytes);
    SwfWriter w(6);
    w.Tag(46, body).ShowFrame().End();
    auto movie = DecodeMovie(w.Build());
    const MorphShapeCharacter& m = Morph(*movie);
    struct Case { double t; int32_t controlDy; };
    // The straight start edge is treated as a curve whose control sits on its midpoint, so the
    // control's dy runs 0, 500, 1000 while its dx stays 500 and the anchor stays at (1000, 0).
    for (const Case& c : {Case{0, 0}, Case{0.5, 500}, Case{1, 1000}}) {
        Shape s = MorphShapeAt(m, c.t);
        auto curve = std::find_if(s.records.begin(), s.records.end(),
                                  [](const ShapeRecord& r) { return r.kind == ShapeRecord::Kind::CurvedEdge; });
        ASSERT_NE(curve, s.records.end()) << c.t;
        EXPECT_EQ(curve->dx, 500) << c.t;
        EXPECT_EQ(curve->dy, c.controlDy) << c.t;
        EXPECT_EQ(curve->dx + curve->anchorDx, 1000) << c.t;
        EXPECT_EQ(curve->dy + curve->anchorDy, 0) << c.t;
    }
}

TEST(MorphRender, DrawnAtThePlacedRatio)
{
    // 200 x 200 pixels for 4000 twips: 20 twips a pixel
    struct Case { int ratio; QRgb at10; QRgb at60; };
    const QRgb white = qRgb(255, 255, 255);
    // At 20 twips a pixel, (10, 10) lies in the start square only and (60, 60) in the end square
    // only; ratio 32768 is about halfway, where x spans 250 to 1750 twips, so 200 twips is
    // outside, 1200 is inside, and the colour is near (128, 0, 127).
    for (const Case& c : {Case{0, qRgb(255, 0, 0), white}, Case{65535, white, qRgb(0, 0, 255)},
                          Case{32768, white, qRgb(128, 0, 127)}}) {
        Player p(MorphMovie(c.ratio));
        RenderOptions o;
        o.quality = Quality::Low;
        QImage img = RenderFrameImage(p, QSize(200, 200), o);
        // at10: (10, 10) px = 200 twips; at60: (60, 60) px = 1200 twips
        auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
        };
        // Masking with 0xFFFFFF drops alpha, so only the colour channels are compared, each within
        // 2.
        EXPECT_TRUE(near(img.pixel(10, 10) & 0xFFFFFF, c.at10 & 0xFFFFFF)) << c.ratio << " " << std::hex << img.pixel(10, 10);
        EXPECT_TRUE(near(img.pixel(60, 60) & 0xFFFFFF, c.at60 & 0xFFFFFF)) << c.ratio << " " << std::hex << img.pixel(60, 60);
    }
}

TEST(MorphRecords, DamagedTagsFailAloneOrFallBack)
{
    Bytes good = SquareMorph(1);
    // an end offset far past the tag: the end edges are read where the start edges stop
    Bytes badOffset = good;
    // The end-edges offset follows the two-byte character id and both rectangles; setting its last
    // byte, the most significant of a little-endian 32-bit value, to 0x7F puts the offset far
    // beyond the tag.
    const size_t offsetAt = 2 + swftest::Rect(0, 1000, 0, 1000).size() + swftest::Rect(500, 2500, 0, 2000).size();
    badOffset[offsetAt + 3] = 0x7F;
    // Dropping the last four bytes cuts into the end edges; the character is then not defined, and
    // a warning is recorded.
    Bytes cut(good.begin(), good.begin() + good.size() - 4);
    struct Case { const char* name; Bytes body; bool defined; };
    for (const Case& c : {Case{"FarOffset", badOffset, true}, Case{"CutOff", cut, false}}) {
        SwfWriter w(6);
        w.Tag(46, c.body).ShowFrame().End();
        auto movie = DecodeMovie(w.Build());
        EXPECT_EQ(movie->FindCharacter(1) != nullptr, c.defined) << c.name;
        if (c.defined) {
            EXPECT_EQ(Morph(*movie).endEdges.size(), 5u) << c.name;
        } else {
            EXPECT_FALSE(movie->warnings.empty()) << c.name;
        }
        Player p(movie);
        RenderFrameImage(p, QSize(40, 40)); // drawing what there is must not fail
    }
}
