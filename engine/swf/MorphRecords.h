// Morph shapes (DefineMorphShape 1 and 2): start and end styles and edges, and the shape between
// them at a ratio.
#pragma once
#include "engine/swf/Movie.h"
#include "engine/swf/Reader.h"

namespace swf {

struct MorphGradientRecord {
    uint8_t startRatio = 0, endRatio = 0;
    Rgba startColor, endColor;
    bool operator==(const MorphGradientRecord&) const = default;
};

struct MorphFillStyle {
    uint8_t type = FillStyle::Solid;
    Rgba startColor, endColor;                 // solid
    Matrix startMatrix, endMatrix;             // gradients and bitmaps
    Gradient::Spread spread = Gradient::Spread::Pad;
    Gradient::Interpolation interpolation = Gradient::Interpolation::Normal;
    std::vector<MorphGradientRecord> gradient;
    double startFocalPoint = 0, endFocalPoint = 0;
    uint16_t bitmapId = 0;
    bool operator==(const MorphFillStyle&) const = default;
};

struct MorphLineStyle {
    uint16_t startWidth = 0, endWidth = 0;
    Rgba startColor, endColor;
    // DefineMorphShape2 only; the defaults are what the first version means
    LineStyle::Cap startCap = LineStyle::Cap::Round, endCap = LineStyle::Cap::Round;
    LineStyle::Join join = LineStyle::Join::Round;
    double miterLimit = 3;
    bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
    std::optional<MorphFillStyle> fill;
    bool operator==(const MorphLineStyle&) const = default;
};

struct MorphShapeCharacter : Character {
    MorphShapeCharacter(uint16_t id, int code) : Character(Kind::Morph, id, code) {}
    int morphVersion = 1;                      // 1 or 2
    Rect startBounds, endBounds, startEdgeBounds, endEdgeBounds;
    bool usesNonScalingStrokes = false, usesScalingStrokes = false;
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    std::vector<ShapeRecord> startEdges;       // with the style changes
    std::vector<ShapeRecord> endEdges;         // edges and moves only
};

// body = the tag's bytes after the character id; code 46 or 84
std::shared_ptr<MorphShapeCharacter> ReadMorphShape(int code, uint16_t id, Reader& r);

// The shape at ratio t (0 = start, 1 = end). Edges pair up in order; a straight edge facing a
// curve becomes a curve with its control point halfway along.
Shape MorphShapeAt(const MorphShapeCharacter& morph, double t);
Rect MorphBoundsAt(const MorphShapeCharacter& morph, double t);

} // namespace swf
