// A premultiplied ARGB32 picture that filled areas are blended into: solid colours, gradients and
// bitmaps, limited by a stack of clip-depth masks.
#pragma once
#include "engine/render/Rasterizer.h"
#include "engine/swf/Records.h"

#include <QImage>
#include <QTransform>

#include <array>
#include <cstdint>
#include <vector>

namespace swf {

struct GradientPaint {
    enum class Kind { Linear, Radial, Focal };
    Kind kind = Kind::Linear;
    Gradient::Spread spread = Gradient::Spread::Pad;
    double focal = 0;                 // focal point on the x axis, -1..1 of the radius
    QTransform toGradient;            // device pixels to the gradient square (-16384..16384)
    std::array<uint32_t, 256> ramp{}; // premultiplied colour per ratio
    bool opaque = false;              // every ramp entry opaque; set when added to AreaPaints
    std::array<double, 256> radialSteps{}; // Radial: least squared radius of each index; set there too
};

struct BitmapPaint {
    QImage image;                     // premultiplied ARGB32
    QTransform toTexel;               // device pixels to bitmap pixels
    bool repeat = false, smooth = false;
};

// The paints of the areas filled together by Canvas::FillAreas, one per style number.
class AreaPaints {
public:
    void Clear();
    void AddNone(); // an area that shows nothing
    void AddSolid(uint32_t premultiplied);
    void AddSolids(const uint32_t* premultiplied, size_t count);
    void AddGradient(GradientPaint paint);
    void AddBitmap(BitmapPaint paint);
    int Count() const { return int(FEntries.size()); }
    // Whether style is an opaque colour, and which.
    bool OpaqueSolid(int style, uint32_t& colour) const
    {
        const Entry& e = FEntries[size_t(style)];
        colour = e.index;
        return e.kind == Kind::Solid && (e.index >> 24) == 255;
    }

private:
    friend class Canvas;
    enum class Kind : uint8_t { None, Solid, Gradient, Bitmap };
    struct Entry {
        Kind kind;
        uint32_t index; // colour for Solid, else the place in its list
    };
    static Entry SolidEntry(uint32_t premultiplied);
    std::vector<Entry> FEntries;
    std::vector<GradientPaint> FGradients;
    std::vector<BitmapPaint> FBitmaps;
};

class Canvas {
public:
    // target must be Format_ARGB32_Premultiplied, and neither copied nor resized while drawn into.
    // It holds rows top .. top + height - 1 of a taller picture: everything is placed in that
    // picture's rows and clipped to the band, so bands of one picture can be drawn apart.
    explicit Canvas(QImage& target, int top = 0);
    QRect Bounds() const { return FBounds; }

    void FillSolid(EdgeList& area, bool nonZero, uint32_t premultiplied);
    // The areas of a list whose edges carry style numbers, each in its paint, in style order.
    void FillAreas(EdgeList& areas, bool nonZero, const AreaPaints& paints);
    // The same for edges in parts sorted by SortByTop, moved by (dx, dy) in fixed point.
    void FillAreas(const SortedEdgeParts& parts, int64_t dx, int64_t dy, bool nonZero, const AreaPaints& paints);

    // The union of the areas added between BeginMask and EndMask, within the mask before it,
    // limits every fill until PopMask.
    void BeginMask();
    void AddToMask(EdgeList& area, bool nonZero);
    void EndMask();
    void PopMask();
    bool Masked() const { return !FMasks.empty(); }

    // The mask in force, one byte per pixel (0 or 1), or null when nothing is masked.
    const uint8_t* MaskRow(int y) const
    {
        return FMasks.empty() ? nullptr : FMasks.back().data() + size_t(y - FBounds.top()) * FBounds.width();
    }
    // Row y of the target, taken once: QImage::scanLine checks for sharing on every call.
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(FBits + FStride * (y - FBounds.top())); }

private:
    QRect FBounds;
    uchar* FBits;
    qsizetype FStride;
    std::vector<std::vector<uint8_t>> FMasks; // in force, innermost last
    std::vector<std::vector<uint8_t>> FBuilding;
};

uint32_t Premultiplied(Rgba c);

} // namespace swf
