/*
 * Reads DefineMorphShape and DefineMorphShape2 tag bodies into paired start and end styles and two
 * edge lists, and builds the shape and bounds between them at a ratio. ReadMorphShape reads
 * bounds, fill and line styles, then the start edges, then seeks by the stored offset to the end
 * edges. MorphShapeAt clamps the ratio, blends each style pair with the Mix helpers, turns both
 * edge lists into absolute points, and walks the start records. Style changes come from the start
 * shape; each edge's points blend with the end edge of the same index.
 */
#include "engine/swf/MorphRecords.h"

#include "engine/swf/RecordReader.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Reads the type byte, then only the fields that type carries; any other type throws DecodeError,
// which ends the read of the whole tag.
MorphFillStyle ReadMorphFill(Reader& r)
{
    MorphFillStyle f;
    f.type = r.U8();
    switch (f.type) {
    case FillStyle::Solid:
        f.startColor = ReadRgba(r);
        f.endColor = ReadRgba(r);
        break;
    case FillStyle::LinearGradient: case FillStyle::RadialGradient: case FillStyle::FocalGradient: {
        f.startMatrix = ReadMatrix(r);
        f.endMatrix = ReadMatrix(r);
        uint8_t head = r.U8();
        // DefineMorphShape2 keeps spread and interpolation in the count byte, as gradients do
        unsigned spread = head >> 6, interp = (head >> 4) & 3, count = head & 0x0F;
        // A spread of 3 falls back to Pad, and any interpolation other than 1 becomes Normal; for
        // a head byte of 0x52 this gives spread 1, interpolation 1 and two records.
        f.spread = spread <= 2 ? static_cast<Gradient::Spread>(spread) : Gradient::Spread::Pad;
        f.interpolation = interp == 1 ? Gradient::Interpolation::Linear : Gradient::Interpolation::Normal;
        for (unsigned i = 0; i < count; ++i) {
            MorphGradientRecord g;
            g.startRatio = r.U8();
            g.startColor = ReadRgba(r);
            g.endRatio = r.U8();
            g.endColor = ReadRgba(r);
            f.gradient.push_back(g);
        }
        // The focal points follow the gradient records and are present only for focal gradients.
        if (f.type == FillStyle::FocalGradient) {
            f.startFocalPoint = r.Fixed8();
            f.endFocalPoint = r.Fixed8();
        }
        break;
    }
    // Bitmap fills hold an id and two matrices; their colours keep their defaults.
    case FillStyle::RepeatingBitmap: case FillStyle::ClippedBitmap:
    case FillStyle::NonSmoothedRepeatingBitmap: case FillStyle::NonSmoothedClippedBitmap:
        f.bitmapId = r.U16();
        f.startMatrix = ReadMatrix(r);
        f.endMatrix = ReadMatrix(r);
        break;
    default:
        throw DecodeError("unknown morph fill style type " + std::to_string(f.type));
    }
    return f;
}

// Version 1 is just the widths and two colours. Version 2 packs its flags into bits read in strict
// order (start cap, join, fill flag, scale and hinting flags, five unused bits, noClose, end cap),
// so reordering these reads shifts every later field.
MorphLineStyle ReadMorphLine(Reader& r, int version)
{
    MorphLineStyle l;
    l.startWidth = r.U16();
    l.endWidth = r.U16();
    if (version < 2) {
        l.startColor = ReadRgba(r);
        l.endColor = ReadRgba(r);
        return l;
    }
    unsigned startCap = r.UB(2), join = r.UB(2);
    bool hasFill = r.Flag();
    l.noHScale = r.Flag();
    l.noVScale = r.Flag();
    l.pixelHinting = r.Flag();
    r.UB(5);
    l.noClose = r.Flag();
    unsigned endCap = r.UB(2);
    // Cap and join values of 3 fall back to Round.
    l.startCap = startCap <= 2 ? static_cast<LineStyle::Cap>(startCap) : LineStyle::Cap::Round;
    l.endCap = endCap <= 2 ? static_cast<LineStyle::Cap>(endCap) : LineStyle::Cap::Round;
    l.join = join <= 2 ? static_cast<LineStyle::Join>(join) : LineStyle::Join::Round;
    // The miter limit is stored only when the join is a miter; otherwise the default stays.
    if (l.join == LineStyle::Join::Miter)
        l.miterLimit = r.Fixed8();
    if (hasFill) {
        l.fill = ReadMorphFill(r);
        // With a fill, the colours are copied from the fill, so for a gradient or bitmap fill they
        // are that fill's unset defaults.
        l.startColor = l.fill->startColor;
        l.endColor = l.fill->endColor;
    } else {
        l.startColor = ReadRgba(r);
        l.endColor = ReadRgba(r);
    }
    return l;
}

// A count byte of 0xFF escapes to a 16-bit count, so one byte covers 0 to 254 styles; 0xFF
// followed by 300 gives 300.
unsigned ReadCount(Reader& r)
{
    unsigned n = r.U8();
    return n == 0xFF ? r.U16() : n;
}

double Mix(double a, double b, double t) { return a + (b - a) * t; }
// lround rounds halves away from zero: blending 0 and 5 at 0.5 gives 3, and 0 and -5 gives -3.
int32_t MixI(int32_t a, int32_t b, double t) { return static_cast<int32_t>(std::lround(Mix(a, b, t))); }
uint8_t MixC(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(Mix(a, b, t))); }

// Colour channels blend in whole ratio steps and drop the fraction: a third of the way from 255 to
// 0 is 84, not 85, in the pictures the player draws.
uint8_t MixChannel(uint8_t a, uint8_t b, double t)
{
    // t is scaled to whole steps of 65535 and clamped, so a t outside 0..1 still yields a colour
    // between the two; at t = 0.5 the ratio is 32768, and 255 to 0 gives 8355585 / 65535,
    // truncated to 127.
    const int64_t ratio = std::clamp<int64_t>(std::llround(t * 65535), 0, 65535);
    return static_cast<uint8_t>((a * (65535 - ratio) + b * ratio) / 65535);
}
Rgba MixRgba(Rgba a, Rgba b, double t)
{
    return {MixChannel(a.r, b.r, t), MixChannel(a.g, b.g, t), MixChannel(a.b, b.b, t), MixChannel(a.a, b.a, t)};
}

// The scale and rotate terms stay unrounded; only the translations are rounded to whole units.
Matrix MixMatrix(const Matrix& a, const Matrix& b, double t)
{
    Matrix m;
    m.a = Mix(a.a, b.a, t);
    m.b = Mix(a.b, b.b, t);
    m.c = Mix(a.c, b.c, t);
    m.d = Mix(a.d, b.d, t);
    m.tx = MixI(a.tx, b.tx, t);
    m.ty = MixI(a.ty, b.ty, t);
    return m;
}

// Every field is blended whatever the type, so fields the type does not use are blends of their
// defaults; gradient ratios are rounded to whole bytes.
FillStyle FillAt(const MorphFillStyle& f, double t)
{
    FillStyle s;
    s.type = f.type;
    s.color = MixRgba(f.startColor, f.endColor, t);
    s.matrix = MixMatrix(f.startMatrix, f.endMatrix, t);
    s.bitmapId = f.bitmapId;
    s.gradient.spread = f.spread;
    s.gradient.interpolation = f.interpolation;
    s.gradient.focalPoint = Mix(f.startFocalPoint, f.endFocalPoint, t);
    for (const MorphGradientRecord& g : f.gradient)
        s.gradient.records.push_back({MixC(g.startRatio, g.endRatio, t), MixRgba(g.startColor, g.endColor, t)});
    return s;
}

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// An edge with absolute points; a straight edge has its control halfway along.
struct AbsEdge {
    Point from, control, to;
    bool curved = false;
};

// The pen starts at the origin and only a style change's move resets it. Style changes add no
// edge, so edge indices count edges alone, which is how MorphShapeAt pairs them.
std::vector<AbsEdge> AbsoluteEdges(const std::vector<ShapeRecord>& records)
{
    std::vector<AbsEdge> edges;
    Point pen;
    for (const ShapeRecord& rec : records) {
        if (rec.kind == ShapeRecord::Kind::StyleChange) {
            if (rec.hasMove)
                pen = {rec.moveX, rec.moveY};
            continue;
        }
        AbsEdge e;
        e.from = pen;
        if (rec.kind == ShapeRecord::Kind::StraightEdge) {
            e.to = {pen.x + rec.dx, pen.y + rec.dy};
            // Halving truncates toward zero: a dx of -5 puts the control 2 units back, not 3.
            e.control = {pen.x + rec.dx / 2, pen.y + rec.dy / 2};
        } else {
            e.curved = true;
            // A curved record's first delta leads to the control point, and its anchor delta runs
            // on from there to the end point.
            e.control = {pen.x + rec.dx, pen.y + rec.dy};
            e.to = {e.control.x + rec.anchorDx, e.control.y + rec.anchorDy};
        }
        pen = e.to;
        edges.push_back(e);
    }
    return edges;
}

} // namespace

std::shared_ptr<MorphShapeCharacter> ReadMorphShape(int code, uint16_t id, Reader& r)
{
    auto m = std::make_shared<MorphShapeCharacter>(id, code);
    // Code 84 is version 2; every other code is read as version 1.
    m->morphVersion = code == 84 ? 2 : 1;
    m->startBounds = ReadRect(r);
    m->endBounds = ReadRect(r);
    if (m->morphVersion == 2) {
        m->startEdgeBounds = ReadRect(r);
        m->endEdgeBounds = ReadRect(r);
        uint8_t flags = r.U8();
        m->usesNonScalingStrokes = flags & 0x02;
        m->usesScalingStrokes = flags & 0x01;
    } else {
        // Version 1 has no separate edge bounds, so the outer bounds stand in for them.
        m->startEdgeBounds = m->startBounds;
        m->endEdgeBounds = m->endBounds;
    }
    const uint32_t endOffset = r.U32();
    // The end-edge offset is counted from just after the offset field itself.
    const size_t afterOffset = r.Position();
    for (unsigned i = 0, n = ReadCount(r); i < n; ++i)
        m->fills.push_back(ReadMorphFill(r));
    for (unsigned i = 0, n = ReadCount(r); i < n; ++i)
        m->lines.push_back(ReadMorphLine(r, m->morphVersion));
    unsigned fillBits = r.UB(4), lineBits = r.UB(4);
    m->startEdges = ReadShapeRecords(r, 1, fillBits, lineBits); // no new styles in morphs
    // The end edges start where the offset says; trust it when it lands inside the tag.
    if (endOffset > 0 && afterOffset + endOffset <= r.Size() && afterOffset + endOffset >= r.Position())
        r.Skip(afterOffset + endOffset - r.Position());
    // When the offset is zero, out of the tag or behind the reader, reading goes on straight after
    // the start edges; either way the end edges carry their own fill and line bit counts.
    fillBits = r.UB(4);
    lineBits = r.UB(4);
    m->endEdges = ReadShapeRecords(r, 1, fillBits, lineBits);
    return m;
}

Shape MorphShapeAt(const MorphShapeCharacter& morph, double t)
{
    // A NaN or infinite ratio yields the start shape.
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    Shape shape;
    for (const MorphFillStyle& f : morph.fills)
        shape.styles.fills.push_back(FillAt(f, t));
    for (const MorphLineStyle& l : morph.lines) {
        LineStyle s;
        // Widths round to whole units: 20 and 41 at 0.5 give 30.5, so 31.
        s.width = static_cast<uint16_t>(std::lround(Mix(l.startWidth, l.endWidth, t)));
        s.color = MixRgba(l.startColor, l.endColor, t);
        s.startCap = l.startCap;
        s.endCap = l.endCap;
        s.join = l.join;
        s.miterLimit = l.miterLimit;
        s.noHScale = l.noHScale;
        s.noVScale = l.noVScale;
        s.pixelHinting = l.pixelHinting;
        s.noClose = l.noClose;
        if (l.fill)
            s.fill = FillAt(*l.fill, t);
        shape.styles.lines.push_back(s);
    }
    const std::vector<AbsEdge> start = AbsoluteEdges(morph.startEdges);
    const std::vector<AbsEdge> end = AbsoluteEdges(morph.endEdges);
    auto mix = [t](Point a, Point b) { return Point{MixI(a.x, b.x, t), MixI(a.y, b.y, t)}; };
    Point pen;
    size_t edge = 0;
    for (const ShapeRecord& rec : morph.startEdges) {
        if (rec.kind == ShapeRecord::Kind::StyleChange) {
            ShapeRecord change = rec;
            change.hasMove = false; // moves are placed before each edge below, from both shapes
            change.hasNewStyles = false;
            // A style change that set nothing but a move is dropped entirely, since moves are
            // rebuilt below.
            if (change.hasFill0 || change.hasFill1 || change.hasLine)
                shape.records.push_back(change);
            continue;
        }
        // An end shape with fewer edges than the start one holds the start edges as they are.
        const AbsEdge& s = start[edge];
        // start always has one entry per edge record of startEdges, so start[edge] stays in range;
        // end edges beyond the start count are never used.
        const AbsEdge& e = edge < end.size() ? end[edge] : start[edge];
        ++edge;
        const Point from = mix(s.from, e.from), to = mix(s.to, e.to);
        // A move is written only when the blended start point differs from where the last edge
        // ended; since pen starts at the origin, a first edge starting there gets none.
        if (!(from == pen)) {
            ShapeRecord move;
            move.hasMove = true;
            move.moveX = from.x;
            move.moveY = from.y;
            shape.records.push_back(move);
        }
        ShapeRecord out;
        // Only two straight edges stay straight; otherwise the result is a curve whose control is
        // the blend of both controls, a straight side giving its midpoint.
        if (!s.curved && !e.curved) {
            out.kind = ShapeRecord::Kind::StraightEdge;
            out.dx = to.x - from.x;
            out.dy = to.y - from.y;
        } else {
            const Point control = mix(s.control, e.control);
            out.kind = ShapeRecord::Kind::CurvedEdge;
            out.dx = control.x - from.x;
            out.dy = control.y - from.y;
            out.anchorDx = to.x - control.x;
            out.anchorDy = to.y - control.y;
        }
        shape.records.push_back(out);
        pen = to;
    }
    return shape;
}

// Only the outer bounds are blended; the edge bounds are not.
Rect MorphBoundsAt(const MorphShapeCharacter& morph, double t)
{
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    return Rect{MixI(morph.startBounds.xMin, morph.endBounds.xMin, t), MixI(morph.startBounds.xMax, morph.endBounds.xMax, t),
                MixI(morph.startBounds.yMin, morph.endBounds.yMin, t), MixI(morph.startBounds.yMax, morph.endBounds.yMax, t)};
}

} // namespace swf
