// Stroke edges matched to the player's pictures, on small movies (a 100 x 100 px stage): miter
// limits in whole line widths, lines thinner than a pixel one pixel across their minor axis,
// skewed strokes one width all round.
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfActions.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// One call of a drawing method, its arguments numbers or strings.
struct Call {
    std::string target; // "mc" (made first at depth 1) or "this"
    std::string method;
    std::vector<std::function<void(ActionBuilder&)>> args;
};

std::function<void(ActionBuilder&)> N(double v) { return [v](ActionBuilder& a) { a.PushDouble(v); }; }
std::function<void(ActionBuilder&)> S(std::string s) { return [s](ActionBuilder& a) { a.PushString(s); }; }
std::function<void(ActionBuilder&)> B(bool b) { return [b](ActionBuilder& a) { a.PushBool(b); }; }

// A movie whose first frame makes clip "mc", scaled by xscale and yscale percent, and calls the
// drawing methods on it.
std::shared_ptr<const MovieDefinition> DrawingMovie(const std::vector<Call>& calls, double xscale = 100,
                                                    double yscale = 100)
{
    ActionBuilder a;
    a.PushInt(1).PushString("mc").PushInt(2).PushString("this").Op(swftest::aGetVariable);
    a.PushString("createEmptyMovieClip").Op(swftest::aCallMethod).Op(swftest::aPop);
    for (const auto& [name, value] : {std::pair{"_xscale", xscale}, std::pair{"_yscale", yscale}})
        a.PushString("mc").Op(swftest::aGetVariable).PushString(name).PushDouble(value).Op(0x4F); // SetMember
    for (const Call& c : calls) {
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it)
            (*it)(a);
        a.PushInt(int32_t(c.args.size())).PushString(c.target).Op(swftest::aGetVariable);
        a.PushString(c.method).Op(swftest::aCallMethod).Op(swftest::aPop);
    }
    swftest::SwfWriter w{8};
    w.Stage(0, 2000, 0, 2000).FrameCount(1);
    w.RawTagBytes(swftest::Tag(12, a.Finish())).ShowFrame().End();
    return DecodeMovie(w.Build());
}

QImage Picture(const std::shared_ptr<const MovieDefinition>& movie, Quality quality = Quality::Low)
{
    Player player(movie);
    RenderOptions o;
    o.quality = quality;
    return RenderFrameImage(player, QSize(100, 100), o);
}

std::vector<Call> Polyline(std::vector<std::pair<double, double>> points)
{
    std::vector<Call> out{{"mc", "moveTo", {N(points[0].first), N(points[0].second)}}};
    for (size_t i = 1; i < points.size(); ++i)
        out.push_back({"mc", "lineTo", {N(points[i].first), N(points[i].second)}});
    return out;
}

std::vector<Call> operator+(std::vector<Call> a, const std::vector<Call>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool Inked(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// How many pixels of row y are inked between x0 and x1.
int InkedInRow(const QImage& img, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += Inked(img, x, y);
    return n;
}

} // namespace

// A miter reaches out as far as the limit in whole line widths: a right angle's tip (0.71 widths
// from the corner) stays with limit 1; a sharper corner past the limit is bevelled.
TEST(Shapes3, MiterLimitCountsWholeLineWidths)
{
    struct Case { const char* what; std::vector<std::pair<double, double>> corner; double limit; int x, y; bool inked; };
    const std::vector<std::pair<double, double>> right = {{20, 60}, {50, 30}, {80, 60}};  // tip at y = 22.9
    const std::vector<std::pair<double, double>> sharp = {{35, 80}, {50, 20}, {65, 80}};  // tip at y = -0.6
    for (const Case& c : {Case{"right angle, limit 1: mitered", right, 1, 50, 24, true},
                          Case{"right angle, limit 1: past the tip", right, 1, 50, 21, false},
                          Case{"right angle, bevel for comparison", right, 0, 50, 24, false},
                          Case{"sharp, limit 1: bevelled", sharp, 1, 50, 12, false},
                          Case{"sharp, limit 1: below the bevel", sharp, 1, 50, 19, true},
                          Case{"sharp, limit 3: mitered", sharp, 3, 50, 4, true}}) {
        const std::string join = c.limit > 0 ? "miter" : "bevel";
        const QImage img = Picture(DrawingMovie(
            std::vector<Call>{{"mc", "lineStyle", {N(10), N(0), N(100), B(false), S("normal"), S("none"), S(join), N(c.limit)}}} +
            Polyline(c.corner)));
        EXPECT_EQ(Inked(img, c.x, c.y), c.inked) << c.what;
    }
}

// Lines a pixel thin or less cover one pixel in every row (or column) along their major axis, so
// a diagonal shows no heavier than an upright line; a line a pixel wide at the object's own scale
// is a stroke like any other, two pixels in some rows at 45 degrees.
TEST(Shapes3, ThinLinesCoverOnePixelAcrossTheirMinorAxis)
{
    struct Case { const char* what; double thickness; const char* scaleMode; double scale; int rowsWithTwo; };
    for (const Case& c : {Case{"half a pixel", 0.5, "normal", 100, 0},
                          Case{"two pixels at a quarter scale", 2, "normal", 25, 0},
                          Case{"kept from scaling, on a clip at half scale", 1, "none", 50, 0},
                          Case{"one pixel at its own scale", 1, "normal", 100, -1}}) {
        // from (10, 10.3) to (90, 90.3) on the stage, at whatever scale the clip has
        const double k = 100 / c.scale;
        const QImage img = Picture(DrawingMovie(
            std::vector<Call>{{"mc", "lineStyle", {N(c.thickness), N(0), N(100), B(false), S(c.scaleMode)}}} +
                Polyline({{10 * k, 10.3 * k}, {90 * k, 90.3 * k}}),
            c.scale, c.scale));
        int one = 0, two = 0;
        for (int y = 20; y < 80; ++y) {
            const int n = InkedInRow(img, y, 0, 100);
            one += n == 1;
            two += n >= 2;
        }
        if (c.rowsWithTwo == 0) {
            EXPECT_EQ(one, 60) << c.what;
        } else {
            EXPECT_GT(two, 0) << c.what;
        }
    }
}

// A thin polyline's pieces meet without a gap at its corners and without a double blend where
// they overlap: a half-transparent corner stays one even shade.
TEST(Shapes3, ThinLineCornersBlendOnce)
{
    const QImage img = Picture(DrawingMovie(std::vector<Call>{{"mc", "lineStyle", {N(0.5), N(0), N(50)}}} +
                                            Polyline({{10.2, 50.2}, {50.2, 50.2}, {50.2, 10.2}})));
    const int corner = qGray(img.pixel(50, 50)), along = qGray(img.pixel(30, 50)), up = qGray(img.pixel(50, 30));
    EXPECT_NEAR(along, 128, 2);
    EXPECT_EQ(corner, along);
    EXPECT_EQ(up, along);
    EXPECT_EQ(qGray(img.pixel(30, 49)), 255);
    EXPECT_EQ(qGray(img.pixel(51, 30)), 255);
}

namespace {

// An outlined 600-twip square with a 2 px black stroke, placed at (20, 20) px by a, c, d.
QImage OutlinedSquare(double a, double c, double d)
{
    swftest::ShapeBuilder sb(3, 0, 1);
    sb.Change(-1, -1, 1, true, 0, 0).Line(600, 0).Line(0, 600).Line(-600, 0).Line(0, -600);
    const Bytes shape = swftest::Tag(32, swftest::DefineShapeBody(1, 3, swftest::Rect(-20, 620, -20, 620), {},
                                                                  {swftest::LineStyle1(40, 0, 0, 0, 255, 3)}, 0, 1,
                                                                  sb.Finish()));
    swftest::MatrixValues m;
    m.a = a;
    m.c = c;
    m.d = d;
    m.tx = m.ty = 400;
    m.hasScale = true;
    m.hasRotate = c != 0;
    Bytes tags = shape;
    swftest::PutBytes(tags, swftest::Place(1, 1, swftest::MatrixBytes(m)));
    return swftest::Draw(swftest::Movie(tags), Quality::High);
}

// How many pixels' worth of ink lie along a row (or column) between two positions.
double Ink(const QImage& img, int fixed, int from, int to, bool row)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += (255 - qGray(row ? img.pixel(i, fixed) : img.pixel(fixed, i))) / 255.0;
    return sum;
}

} // namespace

// A skewed stroke keeps one width all round, by the shape's smaller axis scale; a stroke only
// stretched along its axes still stretches with its shape.
TEST(Shapes3, SkewedStrokesKeepOneWidth)
{
    struct Case { const char* what; double a, c, d; int fixed, from, to; bool row; double ink; };
    for (const Case& k : {
             // sheared by x += y: the slanted side from (20,20) to (50,50) is 2 px wide, so a row
             // crosses 2.83 px of it (stretched with the shape it would be 1.41 px wide: 2.0)
             Case{"sheared, slanted side", 1, 1, 1, 35, 25, 50, true, 2 * std::sqrt(2.0)},
             Case{"sheared, top side", 1, 1, 1, 40, 10, 30, false, 2},
             // twice as wide: the upright sides are 4 px, the level ones 2 px
             Case{"stretched, upright side", 2, 0, 1, 35, 10, 35, true, 4},
             Case{"stretched, top side", 2, 0, 1, 50, 10, 35, false, 2}}) {
        const QImage img = OutlinedSquare(k.a, k.c, k.d);
        EXPECT_NEAR(Ink(img, k.fixed, k.from, k.to, k.row), k.ink, 0.35) << k.what; // the coverage steps of the samples
    }
}
