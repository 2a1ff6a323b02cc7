// Embedded-font glyphs drawn unsmoothed light exactly the pixels whose centres lie inside their
// curved outline: a bowl's edge is not shaved where the curve bulges past its chords.
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using swftest::Bytes;
using swftest::Tag;

namespace {

constexpr int kDefineFont3 = 75;
constexpr int kDefineText = 11;

// A round glyph in font units (an em of 20480): four quadratic quarters around (c, -c) of radius r,
// each bulging far past its chord.
struct Quad {
    QPointF from, control, to;
};

std::vector<Quad> RoundOutline(int32_t c, int32_t r)
{
    const QPointF o(c, -c);
    return {{o + QPointF(r, 0), o + QPointF(r, r), o + QPointF(0, r)},
            {o + QPointF(0, r), o + QPointF(-r, r), o + QPointF(-r, 0)},
            {o + QPointF(-r, 0), o + QPointF(-r, -r), o + QPointF(0, -r)},
            {o + QPointF(0, -r), o + QPointF(r, -r), o + QPointF(r, 0)}};
}

Bytes GlyphBytes(const std::vector<Quad>& quads)
{
    swftest::ShapeBuilder sb(1, 1, 0);
    sb.Change(-1, 1, -1, true, int32_t(quads.front().from.x()), int32_t(quads.front().from.y()));
    for (const Quad& q : quads) {
        const QPointF c = q.control - q.from, a = q.to - q.control;
        sb.Curve(int32_t(c.x()), int32_t(c.y()), int32_t(a.x()), int32_t(a.y()));
    }
    Bytes out{0x10}; // one fill bit, no line bits
    swftest::PutBytes(out, sb.Finish());
    return out;
}

// The outline, in pixels, as a polygon so fine that it is the curve for these tests.
QPolygonF ExactPixels(const std::vector<Quad>& quads, double scale, QPointF pen)
{
    QPolygonF poly;
    for (const Quad& q : quads)
        for (int k = 0; k < 400; ++k) {
            const double t = k / 400.0, w = 1 - t;
            poly << (w * w * q.from + 2 * w * t * q.control + t * t * q.to) * scale + pen;
        }
    return poly;
}

double DistanceToOutline(const QPolygonF& poly, QPointF p)
{
    double best = 1e9;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        const QPointF a = poly[i], d = poly[(i + 1) % poly.size()] - a;
        const double along = std::clamp(QPointF::dotProduct(p - a, d) / std::max(1e-12, QPointF::dotProduct(d, d)), 0.0, 1.0);
        const QPointF q = a + along * d;
        best = std::min(best, std::hypot(q.x() - p.x(), q.y() - p.y()));
    }
    return best;
}

} // namespace

TEST(EmbeddedGlyphs, UnsmoothedPixelsFollowTheExactCurve)
{
    // height (twips) and pen (twips): a glyph filling most of the stage, a label-sized one
    // and odd pen positions, so pixel centres fall at many distances from the curves
    struct Case {
        uint16_t height;
        int16_t x, y;
    };
    const std::vector<Case> cases{{2000, 37, 1973}, {2000, 0, 2000}, {1300, 311, 1489}, {580, 129, 1173}, {580, 97, 525}};
    const std::vector<Quad> quads = RoundOutline(10240, 9000);
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.height) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
        swftest::FontGlyph glyph{GlyphBytes(quads), 'o', 20480};
        Bytes tags = Tag(kDefineFont3, swftest::DefineFont2Body(1, kDefineFont3, "Round", {glyph}, true));
        const std::vector<swftest::TextRecordSpec> records{
            {1, c.height, std::vector<uint8_t>{0, 0, 0}, c.x, c.y, {{0, 0}}}};
        swftest::PutBytes(tags, Tag(kDefineText, swftest::DefineTextBody(2, 1, swftest::Rect(0, 2000, 0, 2000),
                                                                         swftest::IdentityMatrix(), 1, 1, records)));
        swftest::PutBytes(tags, swftest::Place(1, 2));
        const QImage img = swftest::Draw(swftest::Movie(tags));
        ASSERT_FALSE(img.isNull()) << name;

        const double scale = c.height / 20480.0 / 20; // font units to pixels
        const QPolygonF exact = ExactPixels(quads, scale, QPointF(c.x, c.y) / 20);
        const QRectF box = exact.boundingRect();
        int wrong = 0, inked = 0;
        std::string where;
        for (int y = std::max(0, int(box.top()) - 1); y < std::min(100, int(box.bottom()) + 2); ++y)
            for (int x = std::max(0, int(box.left()) - 1); x < std::min(100, int(box.right()) + 2); ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                const bool inside = exact.containsPoint(centre, Qt::OddEvenFill);
                const bool drawn = swftest::At(img, x, y) == 0x000000;
                inked += drawn;
                // a centre within a fiftieth of a pixel of the curve may go either way
                if (inside != drawn && DistanceToOutline(exact, centre) > 0.02) {
                    ++wrong;
                    where += " (" + std::to_string(x) + "," + std::to_string(y) + (inside ? " missing)" : " extra)");
                }
            }
        EXPECT_GT(inked, 0) << name;
        EXPECT_EQ(wrong, 0) << name << ":" << where;
    }
}
