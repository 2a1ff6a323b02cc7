// What is done to an object drawn as a layer of its own: its filters, then its blend into what
// lies below. Layers are premultiplied ARGB32 pictures in device pixels.
#pragma once
#include "engine/render/Canvas.h"
#include "engine/swf/Records.h"

#include <QImage>
#include <QMargins>
#include <QPoint>

#include <cstdint>
#include <vector>

namespace swf {

enum class BlendMode : uint8_t {
    Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha, Erase,
    Overlay, HardLight
};

// A blend mode number as PlaceObject3 gives it; unknown numbers and 0 draw as normal.
BlendMode BlendModeOf(uint8_t value);

// The filter records, decoded. Sizes (blur, distance) are in stage pixels.
struct FilterParams {
    enum class Kind : uint8_t { DropShadow, Blur, Glow, Bevel, GradientGlow, Convolution, ColorMatrix, GradientBevel };
    Kind kind = Kind::Blur;
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    int passes = 1;
    bool inner = false, knockout = false, hideObject = false, onTop = false;
    Rgba color, highlight;                 // shadow or glow colour; a bevel's two colours
    std::vector<Rgba> colors;              // gradient glow and bevel
    std::vector<uint8_t> ratios;
    int matrixX = 0, matrixY = 0;          // convolution
    float divisor = 1, bias = 0;
    std::vector<float> matrix;             // convolution cells row by row, or the 20 colour-matrix terms
    bool clamp = true, preserveAlpha = false;
};

// False for a record too short for its kind.
bool DecodeFilter(const Filter& filter, FilterParams& out);

// How far a chain of filters reaches past what it filters, in device pixels at that many device
// pixels per stage pixel.
QMargins FilterMargins(const std::vector<FilterParams>& filters, double scale);

// Runs the filters in order over layer (the margins already included).
void ApplyFilters(QImage& layer, const std::vector<FilterParams>& filters, double scale);

// One box blur of quality passes over a premultiplied picture, sizes in device pixels.
void BoxBlur(QImage& image, double sizeX, double sizeY, int passes);

// The colour transform applied to every pixel of a premultiplied picture.
void ApplyColorTransform(QImage& image, const ColorTransform& cx);

// Blends layer, its top left corner at (at) on the canvas, into the canvas within its mask.
void BlendLayer(Canvas& canvas, const QImage& layer, QPoint at, BlendMode mode);

// One premultiplied pixel of source blended over one of destination.
uint32_t BlendPixel(uint32_t src, uint32_t dst, BlendMode mode);

} // namespace swf
