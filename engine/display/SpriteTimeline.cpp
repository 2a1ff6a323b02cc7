// The timelines scripts steer: navigation, the display-list changes they make, bounds, masks
// and hit tests.
#include "engine/display/HitTest.h"
#include "engine/display/ScriptSession.h"
#include "engine/swf/Bitmap.h"

#include <cmath>

namespace swf {

namespace {

// The one-frame timeline of clips made by createEmptyMovieClip.
const std::shared_ptr<const Character>& EmptyClip()
{
    // Built once, on the first call, and shared by every clip that CreateEmpty places. It holds a
    // single frame, and its header count agrees, so the new clip has exactly one frame to stop on.
    static const std::shared_ptr<const Character> empty = [] {
        auto s = std::make_shared<SpriteCharacter>(0, 39);
        s->timeline.frames.resize(1);
        s->timeline.headerFrameCount = 1;
        return s;
    }();
    return empty;
}

// The matrix that applies inner, then outer.
Matrix Concat(const Matrix& inner, const Matrix& outer)
{
    // The linear parts multiply as outer after inner. Inner's translation goes through outer's
    // linear part before outer's own is added: with inner.tx 10, outer.a 2 and outer.tx 100, m.tx
    // is 2*10 + 100 = 120.
    Matrix m;
    m.a = outer.a * inner.a + outer.c * inner.b;
    m.b = outer.b * inner.a + outer.d * inner.b;
    m.c = outer.a * inner.c + outer.c * inner.d;
    m.d = outer.b * inner.c + outer.d * inner.d;
    // Clamped to the int32 range before the conversion, since converting a double outside that
    // range to int32_t is undefined.
    const double limit = 2147483647.0;
    m.tx = int32_t(std::clamp(std::round(outer.a * inner.tx + outer.c * inner.ty + outer.tx), -limit, limit));
    m.ty = int32_t(std::clamp(std::round(outer.b * inner.tx + outer.d * inner.ty + outer.ty), -limit, limit));
    return m;
}

// Widens out (nothing yet while !any) to the corners of box b taken through m; in whole twips
// when round is set, as a player keeps bounds.
void AddCorners(const Matrix& m, const double b[4], bool round, double out[4], bool& any)
{
    // All four corners are taken, not two, because a rotation or a skew can carry any corner to an
    // extreme.
    for (double x : {b[0], b[2]})
        for (double y : {b[1], b[3]}) {
            double tx = m.a * x + m.c * y + m.tx, ty = m.b * x + m.d * y + m.ty;
            if (round) {
                tx = std::round(tx);
                ty = std::round(ty);
            }
            // The first corner seeds the box. The min/max below then does nothing for it and
            // widens the box for the rest.
            if (!any) {
                out[0] = out[2] = tx;
                out[1] = out[3] = ty;
                any = true;
            }
            out[0] = std::min(out[0], tx); out[2] = std::max(out[2], tx);
            out[1] = std::min(out[1], ty); out[3] = std::max(out[3], ty);
        }
}

// Content bounds in the timeline's own twips; false when it shows nothing measurable.
bool ContentBounds(const SpriteInstance& sprite, double out[4], int nesting = 0)
{
    bool any = false;
    // The timeline's own drawing, when it has a shape, seeds the box before the children widen it.
    if (sprite.Drawing())
        if (auto drawn = sprite.Drawing()->Shape()) {
            out[0] = drawn->bounds.xMin; out[1] = drawn->bounds.yMin;
            out[2] = drawn->bounds.xMax; out[3] = drawn->bounds.yMax;
            any = true;
        }
    for (const auto& [depth, obj] : sprite.List()) {
        double b[4];
        bool has = false;
        // Past MaxNesting a child sprite adds nothing, because its character is a sprite and so
        // matches neither branch.
        if (obj.sprite && nesting < PlayLimits::MaxNesting) {
            has = ContentBounds(*obj.sprite, b, nesting + 1);
        } else if (obj.character && (obj.character->kind == Character::Kind::Shape || obj.character->kind == Character::Kind::Text)) {
            const Rect& r = obj.character->kind == Character::Kind::Shape ? static_cast<const ShapeCharacter&>(*obj.character).bounds
                                                                           : static_cast<const TextCharacter&>(*obj.character).bounds;
            b[0] = r.xMin; b[1] = r.yMin; b[2] = r.xMax; b[3] = r.yMax;
            has = true;
        }
        // Each child's box goes through that child's placement matrix, unrounded; only Bounds
        // rounds, and it does so once at the end.
        if (has)
            AddCorners(obj.matrix, b, false, out, any);
    }
    // False only when there is no drawn shape and no shape or text anywhere below that is within
    // the nesting limit.
    return any;
}

} // namespace

void SpriteTimeline::GotoFrame(int frame) { FSession.Goto(*FSprite, frame); }

void SpriteTimeline::StartDrag(bool lockCenter, const double* bounds) { FSession.StartDrag(FSprite, lockCenter, bounds); }

void SpriteTimeline::StopDrag() { FSession.StopDrag(); }

script::ActionTimeline* SpriteTimeline::Parent() { return FSession.For(FSprite->ParentSprite().get()); }

script::ActionTimeline* SpriteTimeline::Child(const std::string& name, bool caseSensitive)
{
    return FSession.For(FSprite->ChildByName(name, caseSensitive).get());
}

// Only placements that are timelines are listed, in the display list's order; shapes and text are
// skipped.
std::vector<script::ActionTimeline*> SpriteTimeline::Children()
{
    std::vector<script::ActionTimeline*> out;
    for (const auto& [depth, obj] : FSprite->List())
        if (obj.sprite)
            out.push_back(FSession.For(obj.sprite.get()));
    return out;
}

// A clip with no parent has no name here and gives the empty string.
std::string SpriteTimeline::Name() const
{
    std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
    return parent ? parent->NameOf(FSprite) : std::string();
}

void SpriteTimeline::SetName(const std::string& name)
{
    if (DisplayObject* obj = Placement())
        obj->name = name;
}

// Null for a clip with no parent or no placement. Otherwise the copy is placed in the parent,
// beside the original, with the original placement handed to Place.
script::ActionTimeline* SpriteTimeline::Duplicate(const std::string& name, int depth)
{
    std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
    DisplayObject* obj = Placement();
    if (!parent || !obj)
        return nullptr;
    return FSession.For(FSession.Place(*parent, obj->character, name, depth, obj));
}

// Unlike Duplicate, the new clip goes inside this clip's own list.
script::ActionTimeline* SpriteTimeline::CreateEmpty(const std::string& name, int depth)
{
    return FSession.For(FSession.Place(*FSprite, EmptyClip(), name, depth, nullptr));
}

// Only an exported sprite can be attached; a missing export, or one of any other kind, gives null.
script::ActionTimeline* SpriteTimeline::Attach(const std::string& exportName, const std::string& name, int depth)
{
    std::shared_ptr<const Character> c = FSession.Exported(exportName);
    if (!c || c->kind != Character::Kind::Sprite)
        return nullptr;
    return FSession.For(FSession.Place(*FSprite, std::move(c), name, depth, nullptr));
}

bool SpriteTimeline::Remove()
{
    std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
    return parent && FSession.Remove(*parent, FSprite);
}

// Script depths sit DepthOffset below list depths. The sum is clamped to 0..65535, so an extreme
// script depth lands at an end of the range instead of wrapping in the uint16_t.
void SpriteTimeline::SwapDepths(int depth)
{
    if (std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite())
        parent->ScriptSwap(FSprite, uint16_t(std::clamp(depth + DepthOffset, 0, 65535)));
}

int SpriteTimeline::Depth() const
{
    DisplayObject* obj = Placement();
    // 0 when the clip has no placement.
    return obj ? int(obj->depth) - DepthOffset : 0;
}

int SpriteTimeline::NextHighestDepth() const
{
    const DisplayList& list = FSprite->List();
    // The list's last entry has the highest depth. One above it, in script terms, is the answer,
    // never below 0; an empty list gives 0.
    return list.empty() ? 0 : std::max(0, int(list.rbegin()->first) - DepthOffset + 1);
}

// The clip's own space, in pixels and unrounded; false when nothing is measurable.
bool SpriteTimeline::LocalBounds(double out[4])
{
    if (!ContentBounds(*FSprite, out))
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] /= 20;
    return true;
}

// The box in the parent's space: content bounds through the clip's placement. A clip with no
// placement uses a default Matrix.
bool SpriteTimeline::Bounds(double out[4])
{
    double b[4];
    if (!ContentBounds(*FSprite, b))
        return false;
    DisplayObject* obj = Placement();
    // whole twips: a clip scaled to 15 px high reads 15, not 15.000000000000002
    bool any = false;
    AddCorners(obj ? obj->matrix : Matrix{}, b, true, out, any);
    for (int i = 0; i < 4; ++i)
        out[i] /= 20;
    return true;
}

// Walks upward from this clip, and each step puts the parent's placement matrix outside what has
// built up so far. The walk stops at the root, at a timeline its parent does not list, or after
// MaxNesting + 1 steps.
Matrix SpriteTimeline::ToStage()
{
    // each placement's matrix after those of the timelines inside it
    Matrix out;
    const SpriteInstance* s = FSprite;
    for (int nesting = 0; s && nesting <= PlayLimits::MaxNesting; ++nesting) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent)
            break;
        const DisplayObject* obj = parent->FindObject(s);
        if (!obj)
            break;
        out = Concat(out, obj->matrix);
        s = parent.get();
    }
    return out;
}

bool SpriteTimeline::SetMask(script::ActionTimeline* owner, const std::string& field)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return false;
    // the old mask is drawn again as itself
    if (std::shared_ptr<void> old = obj->maskedBy.lock())
        if (std::shared_ptr<SpriteInstance> holder = obj->maskOwner.lock())
            for (auto& [depth, o] : const_cast<DisplayList&>(holder->List()))
                if (o.handle == old)
                    o.isMask = false;
    // Cleared even when the old mask is gone, so the old weak links never point at a placement
    // that was reused.
    obj->maskedBy.reset();
    obj->maskOwner.reset();
    // A null owner only takes the mask away.
    if (!owner)
        return true;
    auto* other = static_cast<SpriteTimeline*>(owner);
    std::shared_ptr<SpriteInstance> holder;
    DisplayObject* mask = nullptr;
    // With no field name the owner clip itself is the mask, and it lives in its parent's list.
    // With a name, the mask is that field inside the owner clip.
    if (field.empty()) {
        holder = other->FSprite->ParentSprite();
        mask = other->Placement();
    } else {
        holder = other->FSprite->shared_from_this();
        mask = other->FSprite->FieldByName(field, true);
    }
    // A placement cannot mask itself, and a mask that cannot be found leaves the clip unmasked.
    if (!holder || !mask || mask == obj)
        return false;
    // The handle is made on first use. The masked placement keeps only weak links to it and to the
    // holder, so these expire with them.
    if (!mask->handle)
        mask->handle = std::make_shared<char>();
    mask->isMask = true;
    obj->maskedBy = mask->handle;
    obj->maskOwner = holder;
    return true;
}

script::FieldRef SpriteTimeline::Field(const std::string& name, bool caseSensitive)
{
    DisplayObject* obj = FSprite->FieldByName(name, caseSensitive);
    if (!obj)
        return {};
    // The pointers reach into the placement itself, so they stay valid only while that placement
    // exists.
    script::FieldRef f;
    f.character = &obj->character;
    f.matrix = &obj->matrix;
    f.color = &obj->colorTransform;
    f.visible = &obj->visible;
    f.depth = int(obj->depth) - DepthOffset;
    return f;
}

bool SpriteTimeline::CreateField(const std::string& name, int depth, const Rect& bounds)
{
    // A new field: no font of the movie's (a device font), 12 points, black, no border.
    auto field = std::make_shared<EditTextCharacter>(0);
    field->bounds = bounds;
    field->initialText = std::string();
    return FSession.PlaceField(*FSprite, std::move(field), name, depth);
}

bool SpriteTimeline::RemoveField(const std::string& name) { return FSession.RemoveField(*FSprite, name); }

uint16_t SpriteTimeline::FontByName(const std::string& name) { return FSession.FontByName(name); }

// 0 for a missing export, one that is not a bitmap, or one without bitmap data; width and height
// are then left as they were.
uint16_t SpriteTimeline::ExportedBitmap(const std::string& name, int& width, int& height)
{
    std::shared_ptr<const Character> c = FSession.Exported(name);
    if (!c || c->kind != Character::Kind::Bitmap)
        return 0;
    const auto& bitmap = static_cast<const BitmapDefinition&>(*c);
    if (!bitmap.bitmap)
        return 0;
    // only lossless bitmaps carry their size; the others' is known once decoded
    width = bitmap.bitmap->width;
    height = bitmap.bitmap->height;
    return c->id;
}

namespace {

// A point (twips) taken in place into the space of a child placed by m, where drawing puts it;
// toStage, the parent's linear part to the stage, becomes the child's. False when m squashes
// everything flat.
bool Unmap(const Matrix& m, Linear& toStage, double& x, double& y)
{
    // IntoChild maps x and y in place. toStage is replaced only on success, so a failed step
    // leaves the caller's linear part as it was.
    Linear inner;
    if (!hit::IntoChild(m, toStage, x, y, x, y, inner))
        return false;
    toStage = inner;
    return true;
}

// Whether the drawing or a shape of the timeline covers a point in its twips.
bool CoversPoint(const SpriteInstance& s, double x, double y, const Linear& toStage, int nesting,
                 const Dictionary& dictionary)
{
    // A cap on the recursion, so a deep or cyclic nesting of timelines ends.
    if (nesting > PlayLimits::MaxNesting)
        return false;
    // The clip's own drawing is tested before any child.
    if (s.Drawing() && s.Drawing()->Covers(x, y))
        return true;
    for (const auto& [depth, obj] : s.List()) {
        double lx = x, ly = y;
        Linear inner = toStage;
        // Hidden placements, mask layers (clipDepth), empty slots and matrices that flatten
        // everything are skipped. Each child starts from its own copy of the point and the linear
        // part, so siblings do not see each other's mapping.
        if (!obj.visible || obj.clipDepth || !obj.character || !Unmap(obj.matrix, inner, lx, ly))
            continue;
        if (obj.sprite) {
            if (CoversPoint(*obj.sprite, lx, ly, inner, nesting + 1, dictionary))
                return true;
        } else if (obj.character->kind == Character::Kind::Shape || obj.character->kind == Character::Kind::Text) {
            if (hit::InCharacter(*obj.character, lx, ly, dictionary, nesting))
                return true;
        }
    }
    return false;
}

} // namespace

// Takes a stage point in pixels. True only when some visible shape, text or drawing of this clip,
// or of a clip inside it, covers it.
bool SpriteTimeline::ShapeHit(double x, double y)
{
    // the placements from the stage down to this clip
    std::vector<const Matrix*> chain;
    // The chain is collected from this clip upward and capped at MaxNesting + 1 links.
    for (SpriteInstance* s = FSprite; s && chain.size() <= size_t(PlayLimits::MaxNesting);) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent)
            break;
        const DisplayObject* obj = parent->FindObject(s);
        // Unlike ToStage, a timeline its parent does not list counts as no hit.
        if (!obj)
            return false;
        chain.push_back(&obj->matrix);
        s = parent.get();
    }
    // Pixels to twips; then the placements are applied from the stage down to this clip, the
    // reverse of the order they were collected in.
    double lx = x * 20, ly = y * 20;
    Linear toStage;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!Unmap(**it, toStage, lx, ly))
            return false;
    return CoversPoint(*FSprite, lx, ly, toStage, 0, FSession.Characters());
}

} // namespace swf
