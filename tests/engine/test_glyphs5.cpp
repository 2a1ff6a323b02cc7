// Device-font glyph outlines as text fields turn them into shapes: each curve is cut into pieces that
// stay close to their chords (so drawing them loses no round top or bowl), and the pieces still
// trace the font's own outline.
#include "engine/render/TextRender.h"
#include "engine/swf/TextRecords.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

using namespace swf;
using swftest::Bytes;
using swftest::Tag;

namespace {

constexpr uint16_t kDefineEditText = 37;

double Cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

// Signed area (Green's theorem) of a quadratic from p0 over c to p2: the chord's share plus the
// parabolic segment between chord and curve, two thirds of the control triangle.
double QuadArea(QPointF p0, QPointF c, QPointF p2) { return Cross(p0, p2) / 2 + Cross(c - p0, p2 - p0) / 3; }

struct Outline {
    double area = 0;     // twips squared, signed
    double worstBow = 0; // largest distance of a curve's control point from its chord, twips
    int curves = 0;
};

Outline OfShape(const Shape& shape)
{
    const double unit = 1 / TextShapeUnitsPerTwip;
    Outline o;
    QPointF pen;
    for (const ShapeRecord& r : shape.records) {
        if (r.kind == ShapeRecord::Kind::StyleChange) {
            if (r.hasMove)
                pen = QPointF(r.moveX, r.moveY) * unit;
        } else if (r.kind == ShapeRecord::Kind::StraightEdge) {
            const QPointF to = pen + QPointF(r.dx, r.dy) * unit;
            o.area += Cross(pen, to) / 2;
            pen = to;
        } else {
            const QPointF c = pen + QPointF(r.dx, r.dy) * unit;
            const QPointF to = c + QPointF(r.anchorDx, r.anchorDy) * unit;
            o.area += QuadArea(pen, c, to);
            const QPointF chord = to - pen;
            const double length = std::hypot(chord.x(), chord.y());
            if (length > 0)
                o.worstBow = std::max(o.worstBow, std::abs(Cross(chord, c - pen)) / length);
            ++o.curves;
            pen = to;
        }
    }
    return o;
}

// The font's own outline: its curves are quadratics kept as cubics.
double OfPath(const QPainterPath& path)
{
    double area = 0;
    QPointF start, last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            area += Cross(last, start) / 2;
            start = last = e;
        } else if (e.isLineTo()) {
            area += Cross(last, e) / 2;
            last = e;
        } else if (e.isCurveTo()) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            area += QuadArea(last, (3 * (c1 + c2) - (last + to)) / 4, to);
            last = to;
            i += 2;
        }
    }
    return area + Cross(last, start) / 2;
}

} // namespace

TEST(DeviceGlyphs, CurvesHugTheirChordsAndTraceTheFontsOutline)
{
    // round letters and labels in the default device font (240 twips), where one chord per curve
    // shaves a pixel off a bowl's top or side
    for (const char* text : {"o", "0%", "S", "e8", "Knockout", "Strength"}) {
        swftest::EditTextSpec field;
        field.bounds = swftest::Rect(0, 20000, 0, 4000);
        field.color = std::vector<uint8_t>{0, 0, 0, 255};
        field.text = text;
        const auto movie = swftest::Movie(Tag(kDefineEditText, swftest::DefineEditTextBody(1, field)));
        const auto* character = swftest::Find<EditTextCharacter>(*movie, 1, Character::Kind::EditText);
        ASSERT_TRUE(character) << text;
        const auto shape = EditTextShape(*character, *movie);
        ASSERT_TRUE(shape) << text;
        const Outline got = OfShape(shape->shape);

        QPainterPath font;
        font.addText(QPointF(0, 0), DeviceFont("_sans", 240, false, false), QString::fromUtf8(text));
        const double want = OfPath(font);

        EXPECT_GT(got.curves, 0) << text;
        // half a twip of bow on each side of a piece's middle, and an eighth of rounding
        EXPECT_LE(got.worstBow, 1.25) << text;
        // the same ink: eighth-twip rounding along the outline is all that may differ
        EXPECT_NEAR(std::abs(got.area), std::abs(want), std::abs(want) * 0.005) << text;
    }
}
