#include "engine/render/Renderer.h"

#include "engine/display/DrawnShape.h"
#include "engine/display/Placement.h"
#include "engine/render/BitmapCache.h"
#include "engine/render/Canvas.h"
#include "engine/render/DerivedShape.h"
#include "engine/render/Effects.h"
#include "engine/render/Helpers.h"
#include "engine/render/Paint.h"
#include "engine/render/PictureBands.h"
#include "engine/render/ScriptBitmapHost.h"
#include "engine/render/ShapeGeometry.h"
#include "engine/render/StrokeCache.h"
#include "engine/render/TextRender.h"
#include "engine/render/VideoBox.h"

#include <QPainterPath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

namespace swf {

namespace {

// Caps on what one frame may cost.
constexpr int MaxDrawsPerFrame = 200000;
constexpr int MaxDrawNesting = PlayLimits::MaxNesting + 2;

struct Context {
    Canvas* canvas;
    const Player& player;
    QRectF device;         // the picture in device pixels, for culling
    double stageScale;     // device pixels per twip at stage level
    bool smooth;           // bitmap smoothing
    QTransform maskShift;  // masks test pixel centres: they ignore the sample offset
    int drawsLeft = MaxDrawsPerFrame;
    EdgeList edges;        // reused for every area
    FlattenCache* flattened = nullptr; // set when several sample passes share their edges
    int sample = 0;                    // which of them this pass is
    size_t areasDrawn = 0;             // this pass's count, the areas' key in flattened
    AreaPaints layerPaints, strokePaints; // reused for every layer and stroke
    bool inLayer = false;                 // drawing into an object's own layer, not the stage
    int layerDepth = 0;                   // layers around what is drawn
    LayerCache* layers = nullptr;         // set when sample passes share their layers
    size_t layersDrawn = 0;               // this pass's count, the layers' key in layers
    QTransform stage{};                   // stage twips to this canvas, for masks set by scripts
    QRect picture{};                      // the whole picture when the canvas holds a band of it
    bool ahead = false;                   // drawing the layers ahead of the passes, nothing else
};

// A child's transform to the canvas inside a parent placed by parent, its translation on whole
// twips of the stage as the mouse finds it. The rounding is taken relative to the parent's own
// translation, so what the canvas adds (the stage's origin, a sample offset, a layer's corner) is
// kept as it is.
QTransform Placed(const Context& ctx, const Matrix& child, const QTransform& parent)
{
    const QTransform& s = ctx.stage; // twips to canvas pixels: its linear part
    const QTransform m = ToQt(child) * parent;
    double ux = 0, uy = 0;
    if (!PlacedTwips(child, {parent.m11(), parent.m12(), parent.m21(), parent.m22()},
                     {s.m11(), s.m12(), s.m21(), s.m22()}, ux, uy))
        return m;
    return QTransform(m.m11(), m.m12(), m.m21(), m.m22(), parent.dx() + ux * s.m11() + uy * s.m21(),
                      parent.dy() + ux * s.m12() + uy * s.m22());
}

// The edges of a layer's first count fills placed by m, cut once for every sample pass and band
// of the picture; none when the passes do not share their edges.
FlattenCache::Halves SharedLayerEdges(Context& ctx, const std::shared_ptr<const ShapeGeometry>& geometry,
                                      const ShapeGeometry::Layer& layer, size_t count, const QTransform& m)
{
    if (!ctx.flattened)
        return {};
    // Every edge once, with the fills on its two sides; fills past count are left out by the
    // walk, which knows count styles only.
    const size_t borders = layer.borders.size();
    // halves of as many edges, so the two threads that cut them finish together
    const auto build = [&layer, borders](EdgeList& list, const QTransform& t, int half) {
        AddBorders(list, layer.borders, half == 0 ? 0 : borders / 2, half == 0 ? borders / 2 : borders, t);
    };
    return ctx.flattened->Get(ctx.areasDrawn++, geometry, &layer, count, m * ctx.maskShift, build, ctx.sample & 1);
}

// The sample pass's shift of shared edges, in fixed point: the sample offsets are whole steps of
// the fixed-point grid, so the move is exact.
int64_t SampleShift(double offset)
{
    return std::llround(-offset * double(int64_t(1) << EdgeList::FractionBits));
}

// Whether shared edges reach the rows of the canvas (a band, or a layer) at all: a band need not
// set up the paints of what lies wholly in other bands. Judged on the cut edges themselves, with
// a row to spare, so nothing the walk would fill is left out.
bool ReachesCanvasRows(const Context& ctx, const FlattenCache::Halves& shared)
{
    const int64_t top = std::min(shared.top[0], shared.top[1]);
    const int64_t bottom = std::max(shared.bottom[0], shared.bottom[1]);
    if (top == INT64_MAX || bottom == INT64_MIN)
        return false; // no edges: nothing to fill
    const int64_t one = int64_t(1) << EdgeList::FractionBits, dy = SampleShift(ctx.maskShift.dy());
    const QRect rows = ctx.canvas->Bounds();
    return bottom + dy >= (int64_t(rows.top()) - 1) * one && top + dy <= (int64_t(rows.bottom()) + 2) * one;
}

QRectF Bounds(const QTransform& m, const Rect& r)
{
    return m.mapRect(QRectF(r.xMin, r.yMin, double(r.xMax) - r.xMin, double(r.yMax) - r.yMin));
}

// Whether a box (device pixels, the sample offset included) reaches the rows of the canvas, with
// the same rows to spare as for cut edges.
bool ReachesCanvasRows(const Context& ctx, const QRectF& box)
{
    const QRect rows = ctx.canvas->Bounds();
    return box.bottom() >= rows.top() - 1 && box.top() <= rows.bottom() + 2;
}

// Fills a layer's first count fills placed by m, fill i as style i of the paints, in one walk:
// from the shared edges when there are any.
void FillLayer(Context& ctx, const FlattenCache::Halves& shared, const ShapeGeometry::Layer& layer, const QTransform& m,
               bool nonZero, const AreaPaints& paints)
{
    if (!shared.half[0]) {
        ctx.edges.Clear();
        AddBorders(ctx.edges, layer.borders, 0, layer.borders.size(), m);
        ctx.canvas->FillAreas(ctx.edges, nonZero, paints);
        return;
    }
    ctx.canvas->FillAreas(shared.Parts(), SampleShift(ctx.maskShift.dx()), SampleShift(ctx.maskShift.dy()), nonZero,
                         paints);
}

double ScaleOf(const QTransform& m)
{
    return std::sqrt(std::abs(m.m11() * m.m22() - m.m12() * m.m21()));
}

// The smaller of the two axis scales of m where m skews shapes (its axes are no longer at right
// angles); 0 where it does not.
double SkewedScaleOf(const QTransform& m)
{
    const double sx = std::hypot(m.m11(), m.m12()), sy = std::hypot(m.m21(), m.m22());
    const double skew = m.m11() * m.m21() + m.m12() * m.m22();
    return std::abs(skew) > 1e-6 * sx * sy ? std::min(sx, sy) : 0;
}

const BitmapDefinition* FindBitmap(const Context& ctx, uint16_t id)
{
    const Character* c = ctx.player.FindCharacter(id);
    return c && c->kind == Character::Kind::Bitmap ? static_cast<const BitmapDefinition*>(c) : nullptr;
}

// Adds the paint of a fill style placed by m (shape space to device).
void AddPaint(const Context& ctx, AreaPaints& paints, const FillStyle& style, const QTransform& m,
              const ColorTransform& cx)
{
    if (style.IsBitmap()) {
        const BitmapDefinition* bitmap = FindBitmap(ctx, style.bitmapId);
        if (!bitmap) {
            paints.AddNone();
            return;
        }
        BitmapPaint paint;
        paint.image = TransformedBitmapImage(*bitmap, cx);
        // A bitmap drawn at its own size, upright, shows its texels unchanged at every quality:
        // each sample of a pixel reads the texel under the pixel's centre, none is smoothed.
        const QTransform toDevice = ToQt(style.matrix) * m;
        const QTransform unshifted = toDevice * ctx.maskShift;
        const bool ownSize = std::abs(unshifted.m12()) < 1e-6 && std::abs(unshifted.m21()) < 1e-6 &&
                             std::abs(std::abs(unshifted.m11()) - 1) < 1e-6 &&
                             std::abs(std::abs(unshifted.m22()) - 1) < 1e-6;
        bool invertible = false;
        paint.toTexel = (ownSize ? unshifted : toDevice).inverted(&invertible);
        if (paint.image.isNull() || !invertible) {
            paints.AddNone();
            return;
        }
        paint.repeat = style.type == FillStyle::RepeatingBitmap || style.type == FillStyle::NonSmoothedRepeatingBitmap;
        paint.smooth = !ownSize && ctx.smooth &&
                       (style.type == FillStyle::RepeatingBitmap || style.type == FillStyle::ClippedBitmap);
        paints.AddBitmap(std::move(paint));
    } else if (style.IsGradient()) {
        GradientPaint paint;
        paint.kind = style.type == FillStyle::LinearGradient ? GradientPaint::Kind::Linear
                     : style.type == FillStyle::RadialGradient ? GradientPaint::Kind::Radial
                                                              : GradientPaint::Kind::Focal;
        paint.spread = style.gradient.spread;
        paint.focal = std::clamp(style.gradient.focalPoint, -0.98, 0.98);
        paint.ramp = GradientRamp(style.gradient, cx);
        bool invertible = false;
        paint.toGradient = (ToQt(style.matrix) * m).inverted(&invertible);
        if (!invertible) // a gradient squeezed to nothing shows its last colour
            paints.AddSolid(paint.ramp[255]);
        else
            paints.AddGradient(std::move(paint));
    } else {
        // a shape of thousands of fills meets this for each of them in every sample pass
        paints.AddSolid(Premultiplied(cx.IsIdentity() ? style.color : cx.Apply(style.color)));
    }
}

// How a line is drawn under a transform.
enum class StrokeMode { Hairline, Device, Shape };

struct StrokePlan {
    StrokeMode mode = StrokeMode::Shape;
    double width = 0;
};

StrokePlan PlanStroke(const Context& ctx, const LineStyle& style, const QTransform& m)
{
    StrokePlan plan{StrokeMode::Shape, double(style.width)};
    // A line that the object's scale makes thinner than a pixel is drawn a pixel thin, even where
    // its scale flags keep it a pixel wide or more.
    const bool thin = style.width * ScaleOf(m) < 1.0;
    if (style.noHScale || style.noVScale) {
        // The width follows the object's scale along the axis that is not excluded: a stroke kept
        // from horizontal scaling grows with the vertical scale, and the other way round; kept
        // from both, it is in stage twips. Either way it is as wide in every direction.
        double scale = ctx.stageScale;
        if (!style.noHScale)
            scale = std::hypot(m.m11(), m.m12());
        else if (!style.noVScale)
            scale = std::hypot(m.m21(), m.m22());
        plan.width = style.width * scale;
        plan.mode = thin || plan.width <= 1.0 ? StrokeMode::Hairline : StrokeMode::Device;
    } else if (thin) {
        plan.mode = StrokeMode::Hairline;
    } else if (const double narrow = SkewedScaleOf(m); narrow > 0) {
        // A skewed stroke keeps one width all round, near the smaller of the shape's axis scales,
        // as in the player's pictures; one only stretched along its axes stretches with its shape.
        plan.mode = StrokeMode::Device;
        plan.width = style.width * narrow;
    }
    return plan;
}

// Adds the outline of a line's stroke placed by m. Device: stroked in device pixels. Shape: cut
// into pieces as drawn, then stroked in shape space so that it stretches with its shape (a
// singular m is thin, a hairline).
void AddStrokeEdges(EdgeList& edges, const std::shared_ptr<const ShapeGeometry>& geometry,
                    const ShapeGeometry::Line& line, const QTransform& m, const StrokePlan& plan)
{
    const LineStyle& style = *line.style;
    if (plan.mode == StrokeMode::Hairline) {
        AddHairline(edges, m.map(line.path));
    } else if (!StrokeCache::Enabled()) {
        if (plan.mode == StrokeMode::Device) {
            edges.SetTransform(QTransform());
            edges.AddPath(Stroke(FlattenCurves(m.map(line.path)), style, plan.width));
        } else {
            edges.SetTransform(m);
            edges.AddPath(Stroke(m.inverted().map(FlattenCurves(m.map(line.path))), style, plan.width));
        }
    } else {
        // The outline depends on the transform's linear part only (curves are cut by their size
        // on screen); placed by its translation afterwards, it serves every sample pass and
        // band, and the line moved in later frames.
        const QTransform linear(m.m11(), m.m12(), m.m21(), m.m22(), 0, 0);
        const StrokeCache::Key key{&line, m.m11(), m.m12(), m.m21(), m.m22(), plan.width, int(plan.mode)};
        const std::shared_ptr<const StrokeCache::Outline> outline =
            StrokeCache::Shared().Get(key, geometry, [&]() -> QPainterPath {
                if (plan.mode == StrokeMode::Device)
                    return Stroke(FlattenCurves(linear.map(line.path)), style, plan.width);
                return Stroke(linear.inverted().map(FlattenCurves(linear.map(line.path))), style, plan.width);
            });
        edges.SetTransform(plan.mode == StrokeMode::Device ? QTransform::fromTranslate(m.dx(), m.dy()) : m);
        edges.AddPath(outline->path);
    }
}

// Marks the shared edges of a stroke apart from those of a fill layer.
constexpr size_t StrokeArea = SIZE_MAX;

void StrokeLine(Context& ctx, const std::shared_ptr<const ShapeGeometry>& geometry, const ShapeGeometry::Line& line,
                const QTransform& m, const ColorTransform& cx)
{
    const LineStyle& style = *line.style;
    const StrokePlan plan = PlanStroke(ctx, style, m);
    // The outline's edges cut once for every sample pass and band, as a fill's are.
    FlattenCache::Halves shared;
    if (ctx.flattened) {
        const auto build = [&](EdgeList& list, const QTransform& placed, int half) {
            if (half == 0)
                AddStrokeEdges(list, geometry, line, placed, plan);
        };
        shared = ctx.flattened->Get(ctx.areasDrawn++, geometry, &line, StrokeArea, m * ctx.maskShift, build, 0);
    }
    if (shared.half[0] && !ReachesCanvasRows(ctx, shared))
        return;
    ctx.strokePaints.Clear();
    if (style.fill && style.fill->IsGradient())
        AddPaint(ctx, ctx.strokePaints, *style.fill, m, cx);
    else
        ctx.strokePaints.AddSolid(Premultiplied(cx.Apply(style.color)));
    if (shared.half[0]) {
        ctx.canvas->FillAreas(shared.Parts(), SampleShift(ctx.maskShift.dx()), SampleShift(ctx.maskShift.dy()), true,
                              ctx.strokePaints);
        return;
    }
    ctx.edges.Clear();
    AddStrokeEdges(ctx.edges, geometry, line, m, plan);
    ctx.canvas->FillAreas(ctx.edges, true, ctx.strokePaints);
}

bool Visible(const Context& ctx, const QTransform& m, const Rect& bounds, double margin)
{
    QRectF r(bounds.xMin, bounds.yMin, double(bounds.xMax) - bounds.xMin, double(bounds.yMax) - bounds.yMin);
    QRectF d = m.mapRect(r.adjusted(-margin, -margin, margin, margin));
    return d.intersects(ctx.device) || d.isEmpty();
}

void DrawShape(Context& ctx, const ShapeCharacter& shape, const QTransform& m, const ColorTransform& cx)
{
    if (!Visible(ctx, m, shape.bounds, 40))
        return;
    const auto& geometry = GeometryOf(shape);
    for (const ShapeGeometry::Layer& layer : geometry->layers) {
        // The layer's fills in one walk down the rows, as if filled one after another; the cap
        // on draws counts each of them.
        const size_t count = std::min(layer.fills.size(), size_t(std::max(ctx.drawsLeft, 0)));
        if (count > 0 && ctx.flattened && !ReachesCanvasRows(ctx, Bounds(m, layer.reach))) {
            // wholly in other bands: its place among the shared edges is kept without looking
            // them up, which every pass would otherwise do under the cache's lock
            ++ctx.areasDrawn;
        } else if (count > 0) {
            const FlattenCache::Halves shared = SharedLayerEdges(ctx, geometry, layer, count, m);
            if (!shared.half[0] || ReachesCanvasRows(ctx, shared)) {
                ctx.layerPaints.Clear();
                if (!layer.solidColours.empty() && cx.IsIdentity())
                    ctx.layerPaints.AddSolids(layer.solidColours.data(), count);
                else
                    for (size_t i = 0; i < count; ++i)
                        AddPaint(ctx, ctx.layerPaints, *layer.fills[i].style, m, cx);
                FillLayer(ctx, shared, layer, m, shape.nonZeroWinding, ctx.layerPaints);
            }
        }
        if (count < layer.fills.size()) {
            ctx.drawsLeft = -1;
            return;
        }
        ctx.drawsLeft -= int(count);
        for (const ShapeGeometry::Line& line : layer.lines) {
            if (--ctx.drawsLeft < 0)
                return;
            StrokeLine(ctx, geometry, line, m, cx);
        }
    }
}

// What a clip's drawing methods drew, below its children.
void DrawDrawing(Context& ctx, const DrawnShape* drawing, const QTransform& m, const ColorTransform& cx)
{
    if (!drawing)
        return;
    if (const std::shared_ptr<const ShapeCharacter> shape = drawing->Shape())
        DrawShape(ctx, *shape, m, cx);
}

// Adds a shape's fills, placed by m, to the mask being built.
void MaskShape(Context& ctx, const ShapeCharacter& shape, const QTransform& placed)
{
    const auto& geometry = GeometryOf(shape);
    for (const ShapeGeometry::Layer& layer : geometry->layers)
        for (const ShapeGeometry::Fill& fill : layer.fills) {
            ctx.edges.Clear();
            AddContours(ctx.edges, fill.contours, placed);
            ctx.canvas->AddToMask(ctx.edges, shape.nonZeroWinding);
        }
}

// A video's picture for the placement's ratio, filling the stream's box placed by m.
void DrawVideo(Context& ctx, const VideoStreamCharacter& video, uint16_t ratio, const QTransform& m,
               const ColorTransform& cx)
{
    const Rect box = VideoBox(video);
    if (video.width == 0 || video.height == 0 || !Visible(ctx, m, box, 0) || --ctx.drawsLeft < 0)
        return;
    BitmapPaint paint;
    if (!VideoPaint(video, ratio, m, ctx.maskShift, ctx.smooth, cx, paint))
        return;
    ctx.edges.Clear();
    AddBoxEdges(ctx.edges, QRectF(0, 0, box.xMax, box.yMax), m);
    ctx.strokePaints.Clear();
    ctx.strokePaints.AddBitmap(std::move(paint));
    ctx.canvas->FillAreas(ctx.edges, false, ctx.strokePaints);
}

// Adds the area an object covers to the mask being built.
void CollectMask(Context& ctx, const DisplayObject& obj, const QTransform& m, int nesting)
{
    if (!obj.character || nesting > MaxDrawNesting || --ctx.drawsLeft < 0)
        return;
    // morphs and text are masks by the shapes made from them
    const std::shared_ptr<const ShapeCharacter> derived = DerivedShape(*obj.character, ctx.player, obj.ratio);
    if (obj.character->kind == Character::Kind::Shape || derived) {
        const auto& shape = derived ? *derived : static_cast<const ShapeCharacter&>(*obj.character);
        const double unit = DerivedShapeUnit(*obj.character);
        const QTransform placed = QTransform::fromScale(unit, unit) * m * ctx.maskShift;
        const auto& geometry = GeometryOf(shape);
        for (const ShapeGeometry::Layer& layer : geometry->layers)
            for (const ShapeGeometry::Fill& fill : layer.fills) {
                ctx.edges.Clear();
                AddContours(ctx.edges, fill.contours, placed);
                ctx.canvas->AddToMask(ctx.edges, shape.nonZeroWinding);
            }
        if (obj.character->kind == Character::Kind::EditText)
            for (const FieldBoxPart& part : EditTextBox(static_cast<const EditTextCharacter&>(*obj.character), m * ctx.maskShift,
                                                                  ctx.player.Movie().version)) {
                QPainterPath path;
                if (part.polygon.isEmpty())
                    path.addRect(part.rect);
                else
                    path.addPolygon(part.polygon);
                ctx.edges.Clear();
                ctx.edges.SetTransform(QTransform());
                ctx.edges.AddPath(path);
                ctx.canvas->AddToMask(ctx.edges, true);
            }
    } else if (obj.character->kind == Character::Kind::Video) {
        // a video masks by its box
        const Rect box = VideoBox(static_cast<const VideoStreamCharacter&>(*obj.character));
        ctx.edges.Clear();
        AddBoxEdges(ctx.edges, QRectF(0, 0, box.xMax, box.yMax), m * ctx.maskShift);
        ctx.canvas->AddToMask(ctx.edges, false);
    } else if (obj.sprite) {
        if (obj.sprite->Drawing())
            if (const std::shared_ptr<const ShapeCharacter> drawn = obj.sprite->Drawing()->Shape())
                MaskShape(ctx, *drawn, m * ctx.maskShift);
        for (const auto& [depth, child] : obj.sprite->List())
            if (child.clipDepth == 0)
                CollectMask(ctx, child, Placed(ctx, child.matrix, m), nesting + 1);
    }
}

void DrawList(Context& ctx, const DisplayList& list, const QTransform& parent, const ColorTransform& parentCx,
              int nesting);

// A text field's background and border, placed on whole pixels of the picture (not of the
// sample pass), so every pass covers the same pixels.
void DrawFieldBox(Context& ctx, const EditTextCharacter& field, const QTransform& m, const ColorTransform& cx)
{
    const std::vector<FieldBoxPart> parts = EditTextBox(field, m * ctx.maskShift, ctx.player.Movie().version);
    for (const FieldBoxPart& part : parts) {
        if (--ctx.drawsLeft < 0)
            return;
        QPainterPath path;
        if (part.polygon.isEmpty())
            path.addRect(part.rect);
        else
            path.addPolygon(part.polygon);
        ctx.edges.Clear();
        ctx.edges.SetTransform(ctx.maskShift.inverted());
        ctx.edges.AddPath(path);
        ctx.canvas->FillSolid(ctx.edges, true, Premultiplied(cx.Apply(part.color)));
    }
}

// Limits what is drawn until PopMask to the rectangle r (twips) placed by m.
void PushRectMask(Context& ctx, const QRectF& r, const QTransform& m)
{
    ctx.edges.Clear();
    AddBoxEdges(ctx.edges, r, m * ctx.maskShift);
    ctx.canvas->BeginMask();
    ctx.canvas->AddToMask(ctx.edges, true);
    ctx.canvas->EndMask();
    ctx.edges.SetTransform(QTransform());
}

// A scrollRect's part of the content, in the object's own twips, and the move that brings its
// corner to the origin.
QRectF ScrollArea(const std::array<double, 4>& r)
{
    return QRectF(0, 0, std::clamp(r[2], 0.0, 1e7) * 20, std::clamp(r[3], 0.0, 1e7) * 20);
}
QTransform ScrollShift(const std::array<double, 4>& r)
{
    return QTransform::fromTranslate(-std::clamp(r[0], -1e7, 1e7) * 20, -std::clamp(r[1], -1e7, 1e7) * 20);
}

// The object a script set as obj's mask and its transform to the canvas; null when it left the stage.
const DisplayObject* ScriptMask(const Context& ctx, const DisplayObject& obj, QTransform& placed)
{
    const std::shared_ptr<void> handle = obj.maskedBy.lock();
    const std::shared_ptr<SpriteInstance> holder = obj.maskOwner.lock();
    if (!handle || !holder)
        return nullptr;
    const DisplayObject* mask = nullptr;
    for (const auto& [depth, o] : holder->List())
        if (o.handle == handle)
            mask = &o;
    if (!mask)
        return nullptr;
    std::vector<const Matrix*> chain{&mask->matrix}; // innermost first
    const SpriteInstance* s = holder.get();
    for (int nesting = 0; nesting <= PlayLimits::MaxNesting; ++nesting) {
        const std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent)
            break;
        const DisplayObject* placement = nullptr;
        for (const auto& [depth, o] : parent->List())
            if (o.sprite.get() == s)
                placement = &o;
        if (!placement)
            return nullptr; // the holder itself left the stage
        chain.push_back(&placement->matrix);
        s = parent.get();
    }
    // placed from the stage inwards, as the objects themselves are drawn
    placed = ctx.stage;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        placed = Placed(ctx, **it, placed);
    return mask;
}

void DrawObject(Context& ctx, const DisplayObject& obj, const QTransform& m, const ColorTransform& cx, int nesting)
{
    switch (obj.character->kind) {
    case Character::Kind::Shape:
        DrawShape(ctx, static_cast<const ShapeCharacter&>(*obj.character), m, cx);
        break;
    case Character::Kind::Sprite:
    case Character::Kind::Button: // its up state, played as a one-frame sprite
        if (obj.sprite && obj.scrollRect) {
            PushRectMask(ctx, ScrollArea(*obj.scrollRect), m);
            DrawDrawing(ctx, obj.sprite->Drawing(), ScrollShift(*obj.scrollRect) * m, cx);
            DrawList(ctx, obj.sprite->List(), ScrollShift(*obj.scrollRect) * m, cx, nesting + 1);
            ctx.canvas->PopMask();
        } else if (obj.sprite) {
            DrawDrawing(ctx, obj.sprite->Drawing(), m, cx);
            DrawList(ctx, obj.sprite->List(), m, cx, nesting + 1);
        }
        break;
    case Character::Kind::Morph:
    case Character::Kind::Text:
    case Character::Kind::EditText:
        if (auto shape = DerivedShape(*obj.character, ctx.player, obj.ratio)) {
            const double unit = DerivedShapeUnit(*obj.character);
            const QTransform placed = QTransform::fromScale(unit, unit) * m;
            if (obj.character->kind != Character::Kind::EditText) {
                DrawShape(ctx, *shape, placed, cx);
                break;
            }
            const auto& field = static_cast<const EditTextCharacter&>(*obj.character);
            DrawFieldBox(ctx, field, m, cx);
            // text longer than its field is cut at the field's edges; text inside it is drawn as
            // it is, so its edge pixels do not pass through a mask
            const Rect& b = field.bounds;
            const bool spills = shape->edgeBounds.xMax > shape->bounds.xMax || shape->edgeBounds.yMax > shape->bounds.yMax;
            if (spills)
                PushRectMask(ctx, QRectF(b.xMin, b.yMin, double(b.xMax) - b.xMin, double(b.yMax) - b.yMin), m);
            DrawShape(ctx, *shape, placed, cx);
            if (spills)
                ctx.canvas->PopMask();
        }
        break;
    case Character::Kind::Video:
        DrawVideo(ctx, static_cast<const VideoStreamCharacter&>(*obj.character), obj.ratio, m, cx);
        break;
    default:
        break;
    }
}

bool NeedsLayer(const DisplayObject& obj)
{
    return BlendModeOf(obj.blendMode) != BlendMode::Normal || !obj.filters.empty() || obj.cacheAsBitmap ||
           obj.opaqueBackground;
}

std::vector<FilterParams> FiltersOf(const DisplayObject& obj)
{
    std::vector<FilterParams> out;
    for (const Filter& f : obj.filters) {
        FilterParams p;
        if (DecodeFilter(f, p))
            out.push_back(std::move(p));
    }
    return out;
}

// Where an object draws, in device pixels, its filters' reach included.
QRectF ObjectBounds(const Context& ctx, const DisplayObject& obj, const QTransform& m, int nesting)
{
    if (!obj.character || nesting > MaxDrawNesting)
        return {};
    QRectF out;
    switch (obj.character->kind) {
    case Character::Kind::Shape:
        out = Bounds(m, static_cast<const ShapeCharacter&>(*obj.character).bounds);
        break;
    case Character::Kind::Sprite:
    case Character::Kind::Button:
        if (obj.sprite && obj.scrollRect) {
            out = m.mapRect(ScrollArea(*obj.scrollRect));
            break;
        }
        if (obj.sprite && obj.sprite->Drawing())
            if (const std::shared_ptr<const ShapeCharacter> drawn = obj.sprite->Drawing()->Shape())
                out = Bounds(m, drawn->bounds);
        if (obj.sprite)
            for (const auto& [depth, child] : obj.sprite->List()) {
                if (!child.character || child.clipDepth > 0 || !child.visible || child.isMask)
                    continue;
                QRectF b = ObjectBounds(ctx, child, Placed(ctx, child.matrix, m), nesting + 1);
                if (!child.filters.empty() && !b.isEmpty())
                    b = b.marginsAdded(QMarginsF(FilterMargins(FiltersOf(child), ctx.stageScale * 20)));
                out |= b;
            }
        break;
    case Character::Kind::Morph:
    case Character::Kind::Text:
    case Character::Kind::EditText:
        if (auto shape = DerivedShape(*obj.character, ctx.player, obj.ratio)) {
            const double unit = DerivedShapeUnit(*obj.character);
            out = Bounds(QTransform::fromScale(unit, unit) * m, shape->bounds);
        }
        break;
    case Character::Kind::Video: {
        out = Bounds(m, VideoBox(static_cast<const VideoStreamCharacter&>(*obj.character)));
        break;
    }
    default:
        break;
    }
    return out;
}

// Layers larger than this are not drawn, nor layers inside more than so many others: a hostile
// movie could ask for gigabytes.
constexpr int64_t MaxLayerPixels = 8'000'000;
constexpr int MaxLayerNesting = 6;

// An object drawn into a picture of its own, which its filters then change and its blend mode
// puts onto what lies below. Only the region the object and its filters reach is drawn.
struct LayerPlan {
    QTransform unshifted; // the object's transform without the sample offset, snapped
    QRect region;        // the layer in device pixels
    QRect background;    // the pixels an opaque background fills
    std::vector<FilterParams> filters;
};

bool PlanLayer(const Context& ctx, const DisplayObject& obj, const QTransform& m, int nesting, LayerPlan& plan)
{
    plan.filters = FiltersOf(obj);
    plan.unshifted = m * ctx.maskShift;
    QRectF bounds = ObjectBounds(ctx, obj, plan.unshifted, nesting);
    if (bounds.isEmpty() || !bounds.isValid())
        return false;
    // A player draws a cached or filtered picture from its bounds' corner and puts it down at the
    // nearest whole pixel, so the object moves by under half a pixel there.
    if (obj.cacheAsBitmap || !plan.filters.empty()) {
        const QPointF snap(std::floor(bounds.x() + 0.5) - bounds.x(), std::floor(bounds.y() + 0.5) - bounds.y());
        plan.unshifted *= QTransform::fromTranslate(snap.x(), snap.y());
        bounds.translate(snap);
    }
    const QMargins grow = FilterMargins(plan.filters, ctx.stageScale * 20);
    const QRect own = bounds.toAlignedRect();
    // the pixels whose centres are within the bounds, as a rectangle of the shape would fill
    const QPoint first(int(std::ceil(bounds.left() - 0.5)), int(std::ceil(bounds.top() - 0.5)));
    const QPoint end(int(std::ceil(bounds.right() - 0.5)), int(std::ceil(bounds.bottom() - 0.5)));
    plan.background = QRect(first, QSize(end.x() - first.x(), end.y() - first.y()));
    // What lies beyond one side of the canvas reaches into it across the other (a shadow cast down
    // into a band from above it), so the canvas is widened by the farthest reach on every side.
    const int reach = std::max({grow.left(), grow.top(), grow.right(), grow.bottom(), 0}) + 2;
    // a layer of a picture drawn in bands is planned for the picture, so the bands share it
    const QRect canvas = ctx.picture.isEmpty() ? ctx.canvas->Bounds() : ctx.picture;
    plan.region = own.marginsAdded(grow) & canvas.marginsAdded(QMargins(reach, reach, reach, reach));
    return !plan.region.isEmpty() && int64_t(plan.region.width()) * plan.region.height() <= MaxLayerPixels;
}

// The object's content in a fresh layer, drawn at the sample offset of shift (device pixels to
// the sample's pixels); returns the draws it used.
int DrawLayerContent(const Context& ctx, const DisplayObject& obj, const LayerPlan& plan, const QTransform& shift,
                     int nesting, QImage& layer, FlattenCache* flattened, size_t& areasDrawn)
{
    layer = QImage(plan.region.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(0);
    if (obj.opaqueBackground) {
        Rgba c = *obj.opaqueBackground;
        c.a = 255;
        const QRect r = plan.background.translated(-plan.region.topLeft()) & layer.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(layer.scanLine(y)) + r.left(), r.width(), Premultiplied(c));
    }
    Canvas canvas(layer);
    Context sub{&canvas, ctx.player, QRectF(0, 0, plan.region.width(), plan.region.height()), ctx.stageScale,
                ctx.smooth, shift.inverted(), std::max(ctx.drawsLeft, 0), {}, flattened, ctx.sample, areasDrawn, {}, {},
                true, ctx.layerDepth + 1, nullptr, 0};
    sub.stage = ctx.stage * ctx.maskShift * shift * QTransform::fromTranslate(-plan.region.x(), -plan.region.y());
    DrawObject(sub, obj, plan.unshifted * shift * QTransform::fromTranslate(-plan.region.x(), -plan.region.y()),
               ColorTransform{}, nesting);
    areasDrawn = sub.areasDrawn;
    return std::max(ctx.drawsLeft, 0) - sub.drawsLeft;
}


void DrawLayered(Context& ctx, const DisplayObject& obj, const QTransform& m, const ColorTransform& cx, int nesting)
{
    const BlendMode mode = BlendModeOf(obj.blendMode);
    // alpha and erase act on the layer that holds them; the stage is none
    if ((mode == BlendMode::Alpha || mode == BlendMode::Erase) && !ctx.inLayer)
        return;
    if (ctx.layerDepth >= MaxLayerNesting) {
        DrawObject(ctx, obj, m, cx, nesting); // deeper layers are drawn plainly, so memory stays bounded
        return;
    }
    LayerPlan plan;
    const bool drawn = PlanLayer(ctx, obj, m, nesting, plan);
    const double pixelScale = ctx.stageScale * 20;
    if (ctx.layers && !ctx.inLayer) {
        const std::shared_ptr<LayerCache::Entry> entry = ctx.layers->Get(ctx.layersDrawn++);
        const int budget = std::max(ctx.drawsLeft, 0);
        const auto draw = [&] {
            entry->object = &obj;
            entry->budget = budget;
            if (!drawn)
                return;
            if (!ctx.layers->Keep(plan.region)) {
                entry->direct = true;
                return;
            }
            // the four samples of the content, averaged, filtered once; large layers draw two
            // samples on a helper thread
            std::array<QImage, 4> samples;
            std::array<int, 4> draws{};
            // the samples differ by their offsets alone: the content's edges are cut once for all four
            FlattenCache edges;
            edges.Begin();
            auto drawSample = [&](int i) {
                size_t areas = 0;
                draws[size_t(i)] = DrawLayerContent(ctx, obj, plan,
                                                    QTransform::fromTranslate(-SampleOffsets[i].x(), -SampleOffsets[i].y()),
                                                    nesting, samples[size_t(i)], &edges, areas);
            };
            const bool large = int64_t(plan.region.width()) * plan.region.height() >= 40'000;
            if (large) {
                RunBoth([&] { drawSample(0); drawSample(2); }, [&] { drawSample(1); drawSample(3); });
            } else {
                for (int i = 0; i < 4; ++i)
                    drawSample(i);
            }
            edges.End();
            entry->draws = draws[3];
            QImage& out = samples[0];
            const int width = out.width();
            uchar* bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            auto average = [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    uint32_t* o = reinterpret_cast<uint32_t*>(bits + stride * y);
                    AverageRow(o, reinterpret_cast<const uint32_t*>(samples[1].constScanLine(y)),
                               reinterpret_cast<const uint32_t*>(samples[2].constScanLine(y)),
                               reinterpret_cast<const uint32_t*>(samples[3].constScanLine(y)), o, width, false);
                }
            };
            if (large) {
                const int middle = out.height() / 2;
                RunBoth([&] { average(0, middle); }, [&] { average(middle, out.height()); });
            } else {
                average(0, out.height());
            }
            ApplyFilters(out, plan.filters, pixelScale);
            ApplyColorTransform(out, cx);
            entry->region = plan.region;
            entry->image = std::move(out);
        };
        if (ctx.ahead) {
            // a layer the other thread took is passed over: its draws are not known here, so this
            // walk may go on past where the passes stop, which only costs a layer they never use
            if (!entry->claimed.exchange(true)) {
                std::call_once(entry->once, draw);
                // the passes draw a layer over the budget themselves, with shared areas this walk
                // does not count: it stops, leaving the layers after it to the passes
                ctx.drawsLeft = entry->direct ? -1 : ctx.drawsLeft - entry->draws;
            }
            return;
        }
        std::call_once(entry->once, draw);
        // Drawn for this very object, with what the pass would have drawn: a layer drawn ahead
        // had as many draws left as the pass or more, and it is the same where it needed fewer
        // than either.
        const bool same = entry->object == &obj && (entry->budget == budget || entry->draws <= std::min(entry->budget, budget));
        if (!entry->direct && same) {
            ctx.drawsLeft -= entry->draws;
            if (drawn && !entry->image.isNull() && entry->region == plan.region)
                BlendLayer(*ctx.canvas, entry->image, plan.region.topLeft(), mode);
            ctx.layers->Used(*entry);
            return;
        }
        // drawn for another object or budget (as only a walk ahead of the passes can): every pass
        // finds the same, and draws its own as with a layer over the budget
        if (!entry->direct)
            ctx.layers->Used(*entry);
    }
    if (!drawn)
        return;
    QImage layer;
    ctx.drawsLeft -= DrawLayerContent(ctx, obj, plan, ctx.maskShift.inverted(), nesting, layer, ctx.flattened,
                                      ctx.areasDrawn);
    ApplyFilters(layer, plan.filters, pixelScale);
    ApplyColorTransform(layer, cx);
    BlendLayer(*ctx.canvas, layer, plan.region.topLeft(), mode);
}

void DrawList(Context& ctx, const DisplayList& list, const QTransform& parent, const ColorTransform& parentCx,
              int nesting)
{
    if (nesting > MaxDrawNesting)
        return;
    std::vector<uint16_t> masks; // clip depths of the masks in force, innermost last
    for (const auto& [depth, obj] : list) {
        while (!masks.empty() && depth > masks.back()) {
            ctx.canvas->PopMask();
            masks.pop_back();
        }
        if (ctx.drawsLeft < 0)
            break;
        if (!obj.character)
            continue;
        const QTransform m = Placed(ctx, obj.matrix, parent);
        if (obj.clipDepth > 0) {
            ctx.canvas->BeginMask();
            CollectMask(ctx, obj, m, nesting);
            ctx.canvas->EndMask();
            masks.push_back(obj.clipDepth);
            continue;
        }
        if (!obj.visible || obj.isMask)
            continue;
        QTransform maskPlaced;
        const DisplayObject* mask = obj.maskedBy.expired() ? nullptr : ScriptMask(ctx, obj, maskPlaced);
        if (mask) {
            ctx.canvas->BeginMask();
            CollectMask(ctx, *mask, maskPlaced, nesting);
            ctx.canvas->EndMask();
        }
        if (NeedsLayer(obj))
            DrawLayered(ctx, obj, m, parentCx.Concat(obj.colorTransform), nesting);
        else
            DrawObject(ctx, obj, m, parentCx.Concat(obj.colorTransform), nesting);
        if (mask)
            ctx.canvas->PopMask();
    }
    while (!masks.empty()) {
        ctx.canvas->PopMask();
        masks.pop_back();
    }
}

} // namespace

QTransform StageTransform(const Rect& stage, const QRectF& viewport, const RenderOptions& options)
{
    const double w = double(stage.xMax) - stage.xMin;
    const double h = double(stage.yMax) - stage.yMin;
    double sx = 1.0 / 20, sy = 1.0 / 20;
    if (w > 0 && h > 0 && options.scale != ScaleMode::NoScale) {
        sx = viewport.width() / w;
        sy = viewport.height() / h;
        if (options.scale == ScaleMode::ShowAll)
            sx = sy = std::min(sx, sy);
        else if (options.scale == ScaleMode::NoBorder)
            sx = sy = std::max(sx, sy);
    }
    const double dx = viewport.x() + (viewport.width() - std::max(w, 0.0) * sx) / 2 - stage.xMin * sx;
    const double dy = viewport.y() + (viewport.height() - std::max(h, 0.0) * sy) / 2 - stage.yMin * sy;
    QTransform t(sx, 0, 0, sy, dx, dy);
    if (options.zoom > 0 && options.zoom != 1.0) {
        const QPointF c = viewport.center();
        t = t * QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(options.zoom, options.zoom) *
            QTransform::fromTranslate(c.x(), c.y());
    }
    return t;
}

namespace {

// The yellow frame around what has the keyboard focus, over everything, three stage pixels wide
// inside its bounds; on whole device pixels, so every sample pass fills the same ones.
void DrawFocusRect(Context& ctx, const Player& player, const QTransform& base, const QTransform& shift, double stageScale)
{
    Rect r;
    if (!player.FocusRect(r))
        return;
    const QRectF device = base.mapRect(QRectF(r.xMin, r.yMin, double(r.xMax) - r.xMin, double(r.yMax) - r.yMin));
    const QRectF outer(QPointF(std::round(device.left()), std::round(device.top())),
                       QPointF(std::round(device.right()), std::round(device.bottom())));
    const double width = std::max(1.0, std::round(3 * 20 * stageScale));
    if (outer.width() <= 0 || outer.height() <= 0 || !outer.intersects(shift.inverted().mapRect(ctx.device)))
        return;
    QPainterPath frame;
    frame.addRect(outer);
    if (outer.width() > 2 * width && outer.height() > 2 * width)
        frame.addRect(outer.adjusted(width, width, -width, -width));
    ctx.edges.Clear();
    ctx.edges.SetTransform(shift);
    ctx.edges.AddPath(frame);
    ctx.canvas->FillSolid(ctx.edges, false, Premultiplied(Rgba{255, 255, 0, 255}));
}

} // namespace

namespace {

// The display list walked onto canvas at a sample offset, as every pass of a picture walks it;
// banded: the canvas holds rows of the picture, whose layers the passes share.
void WalkPicture(Canvas& canvas, const Player& player, const QTransform& base, const QRect& area, double stageScale,
                 bool smooth, QPointF offset, FlattenCache* flattened, int sample, LayerCache* layers, bool banded,
                 bool ahead)
{
    const QTransform shift = QTransform::fromTranslate(-area.x() - offset.x(), -area.y() - offset.y());
    Context ctx{&canvas, player, QRectF(0, 0, area.width(), area.height()), stageScale, smooth,
                QTransform::fromTranslate(offset.x(), offset.y()), MaxDrawsPerFrame, {}, flattened, sample, 0, {}, {}};
    ctx.layers = layers;
    ctx.stage = base * shift;
    if (banded)
        ctx.picture = QRect(0, 0, area.width(), area.height());
    ctx.ahead = ahead;
    DrawDrawing(ctx, player.RootDrawing(), base * shift, ColorTransform{});
    DrawList(ctx, player.Root(), base * shift, ColorTransform{}, 0);
    DrawFocusRect(ctx, player, base, shift, stageScale);
}

} // namespace

void RenderPass(QImage& image, const Player& player, const QTransform& base, const QRect& area,
                const QColor& background, double stageScale, bool smooth, QPointF offset,
                FlattenCache* flattened, int sample, LayerCache* layers, int top)
{
    image.fill(background);
    Canvas canvas(image, std::max(top, 0));
    WalkPicture(canvas, player, base, area, stageScale, smooth, offset, flattened, sample, layers, top >= 0 && layers,
                false);
}

void DrawLayersAhead(const Player& player, const QTransform& base, const QRect& area, double stageScale, bool smooth,
                     FlattenCache* flattened, LayerCache& layers, int half)
{
    // a canvas of no rows, far from the picture: every shape passes it by, keeping its count;
    // at the first sample's offset, as the first pass places everything
    QImage none;
    Canvas canvas(none, std::numeric_limits<int>::min() / 2);
    WalkPicture(canvas, player, base, area, stageScale, smooth, SampleOffsets[0], flattened, half, &layers, true, true);
}

void RenderSpritePass(QImage& image, const Player& player, const SpriteInstance& sprite, const QTransform& m,
                      const QTransform& stage, const ColorTransform& cx, bool smooth, QPointF offset)
{
    image.fill(Qt::transparent);
    Canvas canvas(image);
    const QTransform shift = QTransform::fromTranslate(-offset.x(), -offset.y());
    const QTransform placed = m * shift;
    Context ctx{&canvas, player, QRectF(0, 0, image.width(), image.height()), ScaleOf(m), smooth,
                QTransform::fromTranslate(offset.x(), offset.y()), MaxDrawsPerFrame, {}, nullptr, 0, 0, {}, {}};
    ctx.stage = stage * shift;
    // a mask a script set on the sprite limits it here too, where the mask is on the stage
    const DisplayObject* self = nullptr;
    if (const std::shared_ptr<SpriteInstance> parent = sprite.ParentSprite())
        for (const auto& [depth, o] : parent->List())
            if (o.sprite.get() == &sprite)
                self = &o;
    QTransform maskPlaced;
    const DisplayObject* mask = self && !self->maskedBy.expired() ? ScriptMask(ctx, *self, maskPlaced) : nullptr;
    if (mask) {
        ctx.canvas->BeginMask();
        CollectMask(ctx, *mask, maskPlaced, 0);
        ctx.canvas->EndMask();
    }
    DrawDrawing(ctx, sprite.Drawing(), placed, cx);
    DrawList(ctx, sprite.List(), placed, cx, 0);
    if (mask)
        ctx.canvas->PopMask();
}

// Script bitmaps' host, made for every player drawn through this renderer.
const bool kScriptBitmaps = (InstallScriptBitmapHost(), true);

// Every frame takes and frees buffers of megabytes (band samples, layers, filter planes). The C
// library gave freed memory at the top of a thread's heap back to the system, so in some processes
// (by how their heaps happened to lie) every frame faulted the same pages in again: a third more
// processor time. The process keeps what it frees up to a bound instead.
const bool kKeepFreedMemory = [] {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    return true;
}();

namespace {

// Pictures larger than this are drawn in parts, so memory stays bounded (printing, big zooms).
constexpr int64_t MaxPartPixels = 4'000'000;

// The painter's device when the frame can be written straight into its rows: an unshared
// premultiplied image, drawn on without transform, clip, opacity or another composition mode.
QImage* DirectTarget(const QPainter& painter, const QRectF& viewport)
{
    QPaintDevice* dev = painter.device();
    if (!dev || dev->devType() != QInternal::Image || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.transform().type() != QTransform::TxNone || viewport.toAlignedRect() != viewport.toRect())
        return nullptr;
    auto* image = static_cast<QImage*>(dev);
    if (image->format() != QImage::Format_ARGB32_Premultiplied || !image->isDetached() ||
        image->devicePixelRatio() != 1.0)
        return nullptr;
    return image;
}

} // namespace

void RenderFrame(const Player& player, QPainter& painter, const QRectF& viewport, const RenderOptions& options)
{
    painter.save();
    QImage* direct = DirectTarget(painter, viewport);
    const uint32_t bg = player.BackgroundColor();
    const QColor background((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF);
    painter.setClipRect(viewport, Qt::IntersectClip);
    const QTransform stage = StageTransform(player.Stage(), viewport, options);
    // Low: one sample per pixel, no smoothing. Medium: edges smoothed, bitmaps not. High, best: both.
    const bool low = options.quality == Quality::Low || options.quality == Quality::AutoLow;
    const bool smooth = !low && options.quality != Quality::Medium;
    // Drawing works in device coordinates from here on; the painter's own transform is folded in.
    const QTransform base = stage * painter.transform();
    const double stageScale = ScaleOf(base);
    QRect area = painter.transform().mapRect(viewport).toAlignedRect();
    if (QPaintDevice* dev = painter.device())
        area &= QRect(0, 0, dev->width(), dev->height());
    painter.resetTransform();
    if (!area.isEmpty()) {
        const int partHeight = int(std::clamp<int64_t>(MaxPartPixels / area.width(), 1, area.height()));
        thread_local QImage keptPart; // the picture's own rows, when it cannot be written in place
        for (int top = area.top(); top <= area.bottom(); top += partHeight) {
            const QRect part(area.left(), top, area.width(), std::min(partHeight, area.bottom() + 1 - top));
            if (direct) {
                const Output out{direct->bits() + direct->bytesPerLine() * part.top() + part.left() * 4,
                                 direct->bytesPerLine(), true};
                DrawPicture(player, base, part, background, stageScale, smooth, !low, out);
                continue;
            }
            QImage fresh;
            QImage& image = int64_t(part.width()) * part.height() <= 2'500'000 ? keptPart : fresh;
            Prepare(image, part.size());
            DrawPicture(player, base, part, background, stageScale, smooth, !low, {image.bits(), image.bytesPerLine(), false});
            painter.drawImage(part.topLeft(), image);
        }
    }
    painter.restore();
}

QImage RenderFrameImage(const Player& player, QSize size, const RenderOptions& options)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderFrame(player, painter, QRectF(QPointF(0, 0), QSizeF(image.size())), options);
    painter.end();
    return image;
}

} // namespace swf
