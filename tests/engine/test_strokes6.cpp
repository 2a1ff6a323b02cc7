// Line widths under an object's scale, as the player's pictures show them: a line kept from
// scaling along one axis follows the other axis's scale on every side; one kept from both keeps
// its width in stage twips; a line the scale makes a pixel thin or less is drawn one pixel wide;
// a skewed outline keeps close to one width on all its sides rather than stretching with the
// shape (where its long sides would come out at half the width of its short ones).
#include "tests/support/OneFrameMovie.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

using namespace swf;
using namespace swftest;

namespace {

// LINESTYLE2 of round caps and joins, solid black.
Bytes ScaledLine(uint16_t width, bool noHScale, bool noVScale)
{
    const uint8_t flags = uint8_t((noHScale ? 0x04 : 0) | (noVScale ? 0x02 : 0));
    return Bytes{uint8_t(width & 0xFF), uint8_t(width >> 8), flags, 0x00, 0, 0, 0, 255};
}

// The outline of a square of the given side (twips) from (0, 0), one line and no fill.
Bytes Outline(uint16_t width, bool noHScale, bool noVScale, int32_t side)
{
    ShapeBuilder sb(4, 0, 1);
    sb.Change(-1, -1, 1, true, 0, 0);
    sb.Line(side, 0).Line(0, side).Line(-side, 0).Line(0, -side);
    return Tag(83, DefineShapeBody(1, 4, swftest::Rect(-width, side + width, -width, side + width), {},
                                   {ScaledLine(width, noHScale, noVScale)}, 0, 1, sb.Finish()));
}

QImage DrawOutline(uint16_t width, bool noHScale, bool noVScale, const MatrixValues& m, int32_t side = 200)
{
    Place2 p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = MatrixBytes(m);
    return Draw(Movie(Concat({Outline(width, noHScale, noVScale, side), Tag(26, PlaceObject2Body(p))})),
                Quality::High);
}

double Ink(const QImage& img, int x, int y) { return (255 - qGray(img.pixel(x, y))) / 255.0; }

// The ink summed across a run of pixels: along row y from x0 to x1 - 1, or down column x.
double InkAlongRow(const QImage& img, int y, int x0, int x1)
{
    double sum = 0;
    for (int x = x0; x < x1; ++x)
        sum += Ink(img, x, y);
    return sum;
}

double InkDownColumn(const QImage& img, int x, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        sum += Ink(img, x, y);
    return sum;
}

MatrixValues Scale(double sx, double sy, int32_t tx, int32_t ty)
{
    MatrixValues m;
    m.a = sx;
    m.d = sy;
    m.hasScale = true;
    m.tx = tx;
    m.ty = ty;
    return m;
}

} // namespace

TEST(Strokes6, ScaleFlagsSetTheWidthOfEverySide)
{
    // the square's corner at (20, 20) px; its left side runs down x = 20, its top along y = 20,
    // the right and bottom sides far enough away not to be counted
    struct Case {
        const char* what;
        uint16_t width;
        bool noH, noV;
        double sx, sy;
        double leftWidth, topWidth; // pixels
    };
    for (const Case& c : {Case{"no flags, scaled 2 both ways", 40, false, false, 2, 2, 4, 4},
                          Case{"kept from horizontal scaling: follows the vertical scale", 40, true, false, 4, 2, 4, 4},
                          Case{"kept from vertical scaling: follows the horizontal scale", 40, false, true, 4, 2, 8, 8},
                          Case{"kept from both: stage twips", 40, true, true, 4, 2, 2, 2},
                          Case{"kept from horizontal scaling, taller than wide", 20, true, false, 2, 5, 5, 5},
                          Case{"kept from vertical scaling, taller than wide", 20, false, true, 2, 5, 2, 2}}) {
        const QImage img = DrawOutline(c.width, c.noH, c.noV, Scale(c.sx, c.sy, 400, 400));
        const int midRow = 20 + int(5 * c.sy), midColumn = 20 + int(5 * c.sx);
        EXPECT_NEAR(InkAlongRow(img, midRow, 10, 30), c.leftWidth, 0.05) << c.what;
        EXPECT_NEAR(InkDownColumn(img, midColumn, 10, 30), c.topWidth, 0.05) << c.what;
        // centred on the sides: each pixel inked by how much of it the line's band covers
        for (int i = 10; i < 30; ++i) {
            const auto covered = [&](double width) {
                return std::clamp(std::min(i + 1.0, 20 + width / 2) - std::max(double(i), 20 - width / 2), 0.0, 1.0);
            };
            EXPECT_NEAR(Ink(img, i, midRow), covered(c.leftWidth), 0.02) << c.what << ", column " << i;
            EXPECT_NEAR(Ink(img, midColumn, i), covered(c.topWidth), 0.02) << c.what << ", row " << i;
        }
    }
}

TEST(Strokes6, LinesAPixelThinOrLessAreOnePixelWide)
{
    struct Case {
        const char* what;
        uint16_t width;
        double scale;
        int32_t tx;                 // twips: the left side on a pixel's edge (400) or centre (410)
        double left, centre, right; // ink of columns 19, 20 and 21 halfway down the left side
    };
    for (const Case& c : {Case{"2 twips, on a pixel edge: half in each column beside it", 2, 1, 400, 0.5, 0.5, 0},
                          Case{"2 twips, on a pixel centre: that column", 2, 1, 410, 0, 1, 0},
                          Case{"80 twips made 5 by the scale, on a pixel centre", 80, 1 / 16.0, 410, 0, 1, 0},
                          Case{"80 twips made 5 by the scale, on a pixel edge", 80, 1 / 16.0, 400, 0.5, 0.5, 0}}) {
        // a 20 px square however it is scaled
        const int32_t side = int32_t(400 / c.scale);
        const QImage img = DrawOutline(c.width, false, false, Scale(c.scale, c.scale, c.tx, 400), side);
        const int row = 30;
        EXPECT_NEAR(Ink(img, 19, row), c.left, 0.02) << c.what;
        EXPECT_NEAR(Ink(img, 20, row), c.centre, 0.02) << c.what;
        EXPECT_NEAR(Ink(img, 21, row), c.right, 0.02) << c.what;
    }
}

TEST(Strokes6, SkewedOutlinesKeepCloseToOneWidth)
{
    // 40 twips (2 px) under a matrix that stretches x by 3.29 and y by 1.5 with the axes 51
    // degrees apart: the player shows sides 2.8 to 3.2 px wide. Stroked before skewing, the long
    // sides would be 1.9 px and the short ones 4.1.
    MatrixValues m;
    m.a = 3.1575164794921875;
    m.b = -0.92657470703125;
    m.c = -0.8603363037109375;
    m.d = 1.228729248046875;
    m.hasScale = m.hasRotate = true;
    m.tx = 400;
    m.ty = 1000;
    const QImage img = DrawOutline(40, false, false, m);
    // the top side runs from (20, 50) to (51.6, 40.7) px, the left from (20, 50) to (11.4, 62.3)
    const double topX = m.a / std::hypot(m.a, m.b), leftY = m.d / std::hypot(m.c, m.d);
    for (int x : {30, 35, 40}) {
        const double across = InkDownColumn(img, x, 34, 51) * topX;
        EXPECT_GT(across, 2.6) << "top side at x = " << x;
        EXPECT_LT(across, 3.4) << "top side at x = " << x;
    }
    for (int y : {52, 54, 56}) {
        const double across = InkAlongRow(img, y, 5, 22) * leftY;
        EXPECT_GT(across, 2.6) << "left side at y = " << y;
        EXPECT_LT(across, 3.4) << "left side at y = " << y;
    }
}
