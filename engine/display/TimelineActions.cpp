// Scripts on the display list: one tick of play (enterFrame handlers, the frame's tags, its queued
// scripts, intervals), the timelines scripts steer, and the display-list changes they make.
#include "engine/display/DrawnShape.h"
#include "engine/display/HitTest.h"
#include "engine/display/Player.h"
#include "engine/swf/Bitmap.h"
#include "engine/script/FilterClasses.h"
#include "engine/swf/FontRecords.h"

#include <algorithm>
#include <unordered_map>
#include <cctype>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>

namespace swf {

namespace {
// Scripts queued by one frame, gotos included; a pair of timelines sending each other back and
// forth would otherwise queue for ever.
constexpr size_t MaxScriptsPerFrame = 10000;
// Scripts give depths from -16384; the display list keeps them from 0.
constexpr int DepthOffset = 16384;

bool SameName(const std::string& a, const std::string& b, bool caseSensitive)
{
    if (caseSensitive)
        return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string InstanceName(const DisplayObject& obj)
{
    return obj.name.empty() ? "instance" + std::to_string(obj.depth) : obj.name;
}

// The one-frame timeline of clips made by createEmptyMovieClip.
const std::shared_ptr<const Character>& EmptyClip()
{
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
    Matrix m;
    m.a = outer.a * inner.a + outer.c * inner.b;
    m.b = outer.b * inner.a + outer.d * inner.b;
    m.c = outer.a * inner.c + outer.c * inner.d;
    m.d = outer.b * inner.c + outer.d * inner.d;
    const double limit = 2147483647.0;
    m.tx = int32_t(std::clamp(std::round(outer.a * inner.tx + outer.c * inner.ty + outer.tx), -limit, limit));
    m.ty = int32_t(std::clamp(std::round(outer.b * inner.tx + outer.d * inner.ty + outer.ty), -limit, limit));
    return m;
}

// Content bounds in the timeline's own twips; false when it shows nothing measurable.
bool ContentBounds(const SpriteInstance& sprite, double out[4], int nesting = 0)
{
    bool any = false;
    if (sprite.Drawing())
        if (auto drawn = sprite.Drawing()->Shape()) {
            out[0] = drawn->bounds.xMin; out[1] = drawn->bounds.yMin;
            out[2] = drawn->bounds.xMax; out[3] = drawn->bounds.yMax;
            any = true;
        }
    for (const auto& [depth, obj] : sprite.List()) {
        double b[4];
        bool has = false;
        if (obj.sprite && nesting < PlayLimits::MaxNesting) {
            has = ContentBounds(*obj.sprite, b, nesting + 1);
        } else if (obj.character && (obj.character->kind == Character::Kind::Shape || obj.character->kind == Character::Kind::Text)) {
            const Rect& r = obj.character->kind == Character::Kind::Shape ? static_cast<const ShapeCharacter&>(*obj.character).bounds
                                                                           : static_cast<const TextCharacter&>(*obj.character).bounds;
            b[0] = r.xMin; b[1] = r.yMin; b[2] = r.xMax; b[3] = r.yMax;
            has = true;
        }
        if (!has)
            continue;
        const Matrix& m = obj.matrix;
        const double xs[2] = {b[0], b[2]}, ys[2] = {b[1], b[3]};
        for (double x : xs)
            for (double y : ys) {
                const double tx = m.a * x + m.c * y + m.tx, ty = m.b * x + m.d * y + m.ty;
                if (!any) {
                    out[0] = out[2] = tx;
                    out[1] = out[3] = ty;
                    any = true;
                }
                out[0] = std::min(out[0], tx); out[2] = std::max(out[2], tx);
                out[1] = std::min(out[1], ty); out[3] = std::max(out[3], ty);
            }
    }
    return any;
}

} // namespace

void SpriteInstance::QueueActions(const std::shared_ptr<const ActionBlock>& actions, bool init, PlayBudget& budget)
{
    if (!budget.actions || FQuiet || !actions || actions->actions.empty())
        return;
    if (budget.actions->size() >= MaxScriptsPerFrame)
        return;
    budget.actions->push_back(QueuedActions{FNesting == 0 ? std::weak_ptr<SpriteInstance>() : weak_from_this(), actions, init});
}

void SpriteInstance::QueueEvent(const std::shared_ptr<SpriteInstance>& clip, QueuedActions::Event event, PlayBudget& budget)
{
    // events are bounded by the placements and removals a frame may make, not by the script cap
    // a goto passing frames still constructs, loads and unloads the clips of those frames
    if (!budget.actions || !clip || budget.actions->size() >= MaxScriptsPerFrame + PlayLimits::MaxObjects)
        return;
    QueuedActions q;
    q.sprite = clip;
    q.event = event;
    if (event == QueuedActions::Event::Unload)
        q.hold = clip;
    budget.actions->push_back(std::move(q));
}

void SpriteInstance::RunEventsOf(uint32_t event, std::vector<std::shared_ptr<const ActionBlock>>& out) const
{
    if (FEvents)
        for (const ClipEventHandler& h : *FEvents)
            if ((h.events & event) && h.actions)
                out.push_back(h.actions);
}

std::shared_ptr<const ClipEvents> ParseClipEvents(const std::vector<uint8_t>& raw, int swfVersion)
{
    auto out = std::make_shared<ClipEvents>();
    const size_t flagBytes = swfVersion >= 6 ? 4 : 2;
    try {
        Reader r(raw.data(), raw.size());
        r.U16(); // reserved
        flagBytes == 4 ? r.U32() : r.U16(); // every event used, again in each record
        while (r.Remaining() >= flagBytes) {
            const uint32_t events = flagBytes == 4 ? r.U32() : r.U16();
            if (events == 0)
                break;
            const uint32_t size = r.U32();
            if (size > r.Remaining())
                break;
            size_t start = r.Position();
            size_t length = size;
            int keyCode = 0;
            if ((events & ClipEventHandler::KeyPress) && length > 0) { // a key press handler names its key first
                keyCode = raw[start];
                ++start;
                --length;
            }
            Reader body(raw.data() + start, length);
            out->push_back(ClipEventHandler{events, std::make_shared<const ActionBlock>(ReadActionBlock(body, swfVersion)), keyCode});
            r.Skip(size);
        }
    } catch (const std::exception&) {
        // damaged: the handlers read so far stay
    }
    return out->empty() ? nullptr : out;
}

void SpriteInstance::ScriptGoto(int frame, Dictionary& dictionary, PlayBudget& budget, Rgba* background)
{
    frame = std::clamp(frame, 1, std::max(1, TotalFrames()));
    if (frame == FFrame)
        return;
    if (frame < FFrame) {
        size_t gone = Reset();
        if (budget.alive)
            *budget.alive -= std::min(*budget.alive, gone);
    }
    FQuiet = true;
    while (FFrame < frame - 1 && budget.tagsLeft >= 0)
        RunFrame(FFrame + 1, dictionary, budget, background);
    FQuiet = false;
    RunFrame(frame, dictionary, budget, background);
}

int SpriteInstance::FindLabel(const std::string& label) const
{
    for (size_t i = 0; i < FTimeline->frames.size(); ++i)
        for (const std::string& l : FTimeline->frames[i].labels)
            if (l == label)
                return static_cast<int>(i) + 1;
    // labels are matched without regard to case, as the player did
    for (size_t i = 0; i < FTimeline->frames.size(); ++i)
        for (const std::string& l : FTimeline->frames[i].labels)
            if (SameName(l, label, false))
                return static_cast<int>(i) + 1;
    return 0;
}

std::shared_ptr<SpriteInstance> SpriteInstance::ChildByName(const std::string& name, bool caseSensitive) const
{
    for (const auto& [depth, obj] : FList)
        if (obj.sprite && SameName(InstanceName(obj), name, caseSensitive))
            return obj.sprite;
    return nullptr;
}

std::string SpriteInstance::NameOf(const SpriteInstance* child) const
{
    for (const auto& [depth, obj] : FList)
        if (obj.sprite.get() == child)
            return InstanceName(obj);
    return {};
}

DisplayObject* SpriteInstance::FindObject(const SpriteInstance* child)
{
    for (auto& [depth, obj] : FList)
        if (obj.sprite.get() == child)
            return &obj;
    return nullptr;
}

SpriteInstance* SpriteInstance::ScriptPlace(std::shared_ptr<const Character> character, const std::string& name,
                                            uint16_t depth, const DisplayObject* copyOf, Dictionary& dictionary,
                                            PlayBudget& budget, Rgba* background)
{
    if (!character)
        return nullptr;
    DisplayObject copy;
    if (copyOf)
        copy = *copyOf; // taken before the list changes under it
    Remove(depth, budget);
    if (budget.alive) {
        if (*budget.alive >= PlayLimits::MaxObjects)
            return nullptr;
        ++*budget.alive;
    }
    DisplayObject& obj = FList[depth];
    if (copyOf) {
        obj.matrix = copy.matrix;
        obj.colorTransform = copy.colorTransform;
        obj.ratio = copy.ratio;
        obj.blendMode = copy.blendMode;
        obj.filters = copy.filters;
        obj.visible = copy.visible;
    }
    obj.depth = depth;
    obj.character = std::move(character);
    obj.name = name;
    obj.sprite = MakeSprite(*obj.character, dictionary, budget, background);
    if (copyOf && copy.sprite && copy.sprite->Drawing() && obj.sprite)
        obj.sprite->MakeDrawing().CopyFrom(*copy.sprite->Drawing());
    return obj.sprite.get();
}

bool SpriteInstance::ScriptRemove(const SpriteInstance* child, PlayBudget& budget)
{
    for (auto& [depth, obj] : FList)
        if (obj.sprite.get() == child) {
            Remove(depth, budget);
            return true;
        }
    return false;
}

void SpriteInstance::ScriptSwap(const SpriteInstance* child, uint16_t depth)
{
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        if (it->second.sprite.get() != child || it->first == depth)
            continue;
        DisplayObject moving = std::move(it->second);
        FList.erase(it);
        auto other = FList.find(depth);
        if (other != FList.end()) {
            DisplayObject back = std::move(other->second);
            back.depth = moving.depth;
            FList[back.depth] = std::move(back);
        }
        moving.depth = depth;
        FList[depth] = std::move(moving);
        return;
    }
}

DisplayObject* SpriteInstance::FieldByName(const std::string& name, bool caseSensitive)
{
    for (auto& [depth, obj] : FList)
        if (obj.character && obj.character->kind == Character::Kind::EditText && SameName(InstanceName(obj), name, caseSensitive))
            return &obj;
    return nullptr;
}

bool SpriteInstance::ScriptPlaceField(std::shared_ptr<const Character> field, const std::string& name, uint16_t depth,
                                      PlayBudget& budget)
{
    Remove(depth, budget);
    if (budget.alive) {
        if (*budget.alive >= PlayLimits::MaxObjects)
            return false;
        ++*budget.alive;
    }
    DisplayObject& obj = FList[depth];
    obj.depth = depth;
    obj.character = std::move(field);
    obj.name = name;
    return true;
}

bool SpriteInstance::ScriptRemoveField(const std::string& name, PlayBudget& budget)
{
    DisplayObject* obj = FieldByName(name, true);
    if (!obj)
        return false;
    Remove(obj->depth, budget);
    return true;
}

class ScriptSession;

namespace {

// A timeline as scripts see it; keeps its sprite alive while a script runs, even if a goto
// takes it off the stage.
class SpriteTimeline : public script::ActionTimeline, public script::FilteredTimeline {
public:
    SpriteTimeline(ScriptSession& session, SpriteInstance* sprite, std::shared_ptr<SpriteInstance> keep)
        : FSession(session), FSprite(sprite), FKeep(std::move(keep)) {}
    int CurrentFrame() const override { return std::max(1, FSprite->CurrentFrame()); }
    int TotalFrames() const override { return std::max(1, FSprite->TotalFrames()); }
    int FindLabel(const std::string& label) const override { return FSprite->FindLabel(label); }
    bool Playing() const override { return FSprite->Playing(); }
    void SetPlaying(bool playing) override { FSprite->SetPlaying(playing); }
    void GotoFrame(int frame) override;
    script::ActionTimeline* Parent() override;
    script::ActionTimeline* Child(const std::string& name, bool caseSensitive) override;
    std::vector<script::ActionTimeline*> Children() override;
    std::string Name() const override;
    script::Object*& ScriptObject() override { return FSprite->ScriptObject(); }
    std::weak_ptr<void> Lifetime() override { return FKeep ? std::weak_ptr<void>(FKeep) : std::weak_ptr<void>(); }
    void* Key() override { return FSprite; }
    bool GetProperty(int index, double& value) override;
    void SetProperty(int index, double value) override;
    void SetName(const std::string& name) override;
    script::ActionTimeline* Duplicate(const std::string& name, int depth) override;
    script::ActionTimeline* CreateEmpty(const std::string& name, int depth) override;
    script::ActionTimeline* Attach(const std::string& exportName, const std::string& name, int depth) override;
    bool Remove() override;
    void SwapDepths(int depth) override;
    int Depth() const override;
    int NextHighestDepth() const override;
    bool Bounds(double out[4]) override;
    bool LocalBounds(double out[4]) override
    {
        if (!ContentBounds(*FSprite, out))
            return false;
        for (int i = 0; i < 4; ++i)
            out[i] /= 20;
        return true;
    }
    void StartDrag(bool lockCenter, const double* bounds) override;
    void StopDrag() override;
    script::FieldRef Field(const std::string& name, bool caseSensitive) override;
    ColorTransform* Colors() override
    {
        DisplayObject* obj = Placement();
        return obj ? &obj->colorTransform : nullptr;
    }
    Matrix* PlacementMatrix() override
    {
        DisplayObject* obj = Placement();
        return obj ? &obj->matrix : nullptr;
    }
    void SetPlacementMatrix(const Matrix& m) override;
    Matrix ToStage() override;
    bool SetMask(script::ActionTimeline* owner, const std::string& field) override;
    bool ScrollRect(double out[4]) override
    {
        DisplayObject* obj = Placement();
        if (!obj || !obj->scrollRect)
            return false;
        std::copy(obj->scrollRect->begin(), obj->scrollRect->end(), out);
        return true;
    }
    void SetScrollRect(const double* rect) override
    {
        if (DisplayObject* obj = Placement()) {
            if (rect)
                obj->scrollRect = std::array<double, 4>{rect[0], rect[1], rect[2], rect[3]};
            else
                obj->scrollRect.reset();
        }
    }
    std::vector<Filter>* Filters() override // FilteredTimeline
    {
        DisplayObject* obj = Placement();
        return obj ? &obj->filters : nullptr;
    }
    bool CreateField(const std::string& name, int depth, const Rect& bounds) override;
    bool RemoveField(const std::string& name) override;
    uint16_t FontByName(const std::string& name) override;
    script::DrawingTarget* Drawing() override { return &FSprite->MakeDrawing(); }
    uint16_t ExportedBitmap(const std::string& name, int& width, int& height) override;
    bool ShapeHit(double x, double y) override;
    SpriteInstance* Sprite() const { return FSprite; }

private:
    DisplayObject* Placement() const
    {
        std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
        return parent ? parent->FindObject(FSprite) : nullptr;
    }
    ScriptSession& FSession;
    SpriteInstance* FSprite;
    std::shared_ptr<SpriteInstance> FKeep;
};

} // namespace

// One tick's bridge between the player and its script machine.
class ScriptSession : public script::ScriptHost {
public:
    ScriptSession(Player& player, PlayBudget& budget) : FPlayer(player), FBudget(budget) {}

    script::ActionTimeline* For(SpriteInstance* sprite)
    {
        if (!sprite)
            return nullptr;
        // a frame may reach every sprite on the stage: found by its address, not by a walk
        if (auto it = FTimelineOf.find(sprite); it != FTimelineOf.end())
            return it->second;
        std::shared_ptr<SpriteInstance> keep = sprite == &FPlayer.FRoot ? nullptr : sprite->shared_from_this();
        SpriteTimeline* made = &FTimelines.emplace_back(*this, sprite, std::move(keep));
        FTimelineOf.emplace(sprite, made);
        return made;
    }
    script::ActionTimeline* Root() override { return For(&FPlayer.FRoot); }
    script::ActionTimeline* Find(void* key) override { return For(static_cast<SpriteInstance*>(key)); }
    void Trace(const std::string& line) override
    {
        if (FPlayer.FTrace.size() < 100000)
            FPlayer.FTrace.push_back(line);
        if (FPlayer.FTraceSink)
            FPlayer.FTraceSink(line);
    }
    double TimeMs() override
    {
        const double rate = FPlayer.FMovie->frameRate > 0 ? FPlayer.FMovie->frameRate : 12;
        return FPlayer.FTicks * 1000.0 / rate;
    }
    double StageWidth() override { return (FPlayer.FMovie->stage.xMax - FPlayer.FMovie->stage.xMin) / 20.0; }
    double StageHeight() override { return (FPlayer.FMovie->stage.yMax - FPlayer.FMovie->stage.yMin) / 20.0; }
    // The clips on stage, and those a script of this tick still holds though they left it (a
    // collection must not free an object a timeline will hand out again).
    void Roots(std::vector<script::Object*>& roots) override
    {
        CollectRoots(FPlayer.FRoot, roots, 0);
        for (SpriteTimeline& t : FTimelines)
            roots.push_back(t.Sprite()->ScriptObject());
        for (const auto& s : FPinned)
            roots.push_back(s->ScriptObject());
    }
    void Pin(std::vector<std::shared_ptr<SpriteInstance>> sprites) { FPinned = std::move(sprites); }
    void MouseIn(const SpriteInstance* sprite, double& x, double& y) const { FPlayer.MouseIn(sprite, x, y); }
    void StartDrag(SpriteInstance* sprite, bool lockCenter, const double* bounds)
    {
        FPlayer.StartDrag(sprite, lockCenter, bounds);
    }
    void StopDrag() { FPlayer.StopDrag(); }
    const Dictionary& Characters() const { return FPlayer.Characters(); }

    void Goto(SpriteInstance& sprite, int frame) { sprite.ScriptGoto(frame, FPlayer.FDictionary, FBudget, &FPlayer.FBackground); }
    SpriteInstance* Place(SpriteInstance& parent, std::shared_ptr<const Character> c, const std::string& name, int depth,
                          const DisplayObject* copyOf)
    {
        const int stored = std::clamp(depth + DepthOffset, 0, 65535);
        return parent.ScriptPlace(std::move(c), name, uint16_t(stored), copyOf, FPlayer.FDictionary, FBudget, &FPlayer.FBackground);
    }
    bool Remove(SpriteInstance& parent, SpriteInstance* child) { return parent.ScriptRemove(child, FBudget); }
    bool PlaceField(SpriteInstance& parent, std::shared_ptr<const Character> field, const std::string& name, int depth)
    {
        const int stored = std::clamp(depth + DepthOffset, 0, 65535);
        return parent.ScriptPlaceField(std::move(field), name, uint16_t(stored), FBudget);
    }
    bool RemoveField(SpriteInstance& parent, const std::string& name) { return parent.ScriptRemoveField(name, FBudget); }
    uint16_t FontByName(const std::string& name)
    {
        for (const auto& [id, c] : FPlayer.FMovie->dictionary)
            if (c && c->kind == Character::Kind::Font && static_cast<const FontCharacter&>(*c).name == name)
                return id;
        return 0;
    }
    std::shared_ptr<const Character> Exported(const std::string& name)
    {
        auto it = FPlayer.FExports.find(name);
        if (it == FPlayer.FExports.end())
            return nullptr;
        auto d = FPlayer.FDictionary.find(it->second);
        if (d != FPlayer.FDictionary.end())
            return d->second;
        auto m = FPlayer.FMovie->dictionary.find(it->second);
        return m != FPlayer.FMovie->dictionary.end() ? m->second : nullptr;
    }

private:
    static void CollectRoots(SpriteInstance& s, std::vector<script::Object*>& roots, int nesting)
    {
        if (s.ScriptObject())
            roots.push_back(s.ScriptObject());
        if (nesting > PlayLimits::MaxNesting)
            return;
        for (const auto& [depth, obj] : s.List())
            if (obj.sprite)
                CollectRoots(*obj.sprite, roots, nesting + 1);
    }
    Player& FPlayer;
    PlayBudget& FBudget;
    std::deque<SpriteTimeline> FTimelines; // stable addresses
    std::unordered_map<const SpriteInstance*, SpriteTimeline*> FTimelineOf;
    std::vector<std::shared_ptr<SpriteInstance>> FPinned;
};

namespace {

void SpriteTimeline::GotoFrame(int frame) { FSession.Goto(*FSprite, frame); }

void SpriteTimeline::StartDrag(bool lockCenter, const double* bounds) { FSession.StartDrag(FSprite, lockCenter, bounds); }

void SpriteTimeline::StopDrag() { FSession.StopDrag(); }

script::ActionTimeline* SpriteTimeline::Parent() { return FSession.For(FSprite->ParentSprite().get()); }

script::ActionTimeline* SpriteTimeline::Child(const std::string& name, bool caseSensitive)
{
    return FSession.For(FSprite->ChildByName(name, caseSensitive).get());
}

std::vector<script::ActionTimeline*> SpriteTimeline::Children()
{
    std::vector<script::ActionTimeline*> out;
    for (const auto& [depth, obj] : FSprite->List())
        if (obj.sprite)
            out.push_back(FSession.For(obj.sprite.get()));
    return out;
}

std::string SpriteTimeline::Name() const
{
    std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
    return parent ? parent->NameOf(FSprite) : std::string();
}

namespace {

// An angle in degrees in -180..180, as _rotation reads.
double NormalDegrees(double v)
{
    v = std::fmod(v, 360.0);
    if (v > 180)
        v -= 360;
    else if (v < -180)
        v += 360;
    return v;
}

// The scales and rotation a script last set, while the matrix is still theirs; otherwise as the
// matrix gives them.
DisplayObject::SetTransform TransformAsSet(const DisplayObject& obj)
{
    const Matrix& m = obj.matrix;
    if (const auto& t = obj.setTransform; t && t->a == m.a && t->b == m.b && t->c == m.c && t->d == m.d)
        return *t;
    DisplayObject::SetTransform t{m.a, m.b, m.c, m.d, std::hypot(m.a, m.b) * 100, std::hypot(m.c, m.d) * 100,
                                  std::atan2(m.b, m.a) * 180 / M_PI};
    return t;
}

} // namespace

// A script's _xscale, _yscale and _rotation outlive a matrix written through transform.matrix, as
// movies expect; a placement's own are read from the new matrix.
void SpriteTimeline::SetPlacementMatrix(const Matrix& m)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return;
    const Matrix& was = obj->matrix;
    const auto& set = obj->setTransform;
    const bool scriptSet = set && set->a == was.a && set->b == was.b && set->c == was.c && set->d == was.d;
    obj->matrix = m;
    if (!scriptSet)
        return; // read from the new matrix
    DisplayObject::SetTransform kept = *set;
    kept.a = m.a;
    kept.b = m.b;
    kept.c = m.c;
    kept.d = m.d;
    obj->setTransform = kept;
}

bool SpriteTimeline::GetProperty(int index, double& value)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return false;
    const Matrix& m = obj->matrix;
    switch (index) {
    case 0: value = m.tx / 20.0; return true;
    case 1: value = m.ty / 20.0; return true;
    case 2: value = TransformAsSet(*obj).xscale; return true;
    case 3: value = TransformAsSet(*obj).yscale; return true;
    case 6: value = obj->colorTransform.aMul * 100.0 / 256; return true;
    case 7: value = obj->visible ? 1 : 0; return true;
    case 8: case 9: {
        double b[4];
        // the difference in twips: 30.1 - -30 is not 60.1 in binary fractions
        value = Bounds(b) ? std::round((index == 8 ? b[2] - b[0] : b[3] - b[1]) * 20) / 20 : 0;
        return true;
    }
    case 10: value = TransformAsSet(*obj).rotation; return true;
    // the display properties without an underscore
    case 100: value = obj->cacheAsBitmap ? 1 : 0; return true;
    case 101: value = obj->opaqueBackground ? double((obj->opaqueBackground->r << 16) | (obj->opaqueBackground->g << 8) | obj->opaqueBackground->b) : NAN; return true;
    case 102: value = obj->blendMode; return true;
    case 20: case 21: {
        double x, y;
        FSession.MouseIn(FSprite, x, y);
        value = index == 20 ? x : y;
        return true;
    }
    default: return false;
    }
}

void SpriteTimeline::SetProperty(int index, double value)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return;
    Matrix& m = obj->matrix;
    const double limit = 107374182.0; // twips that still fit the matrix's 32 bits
    std::optional<DisplayObject::SetTransform> asSet;
    if (index == 2 || index == 3 || index == 10)
        asSet = TransformAsSet(*obj);
    switch (index) {
    case 0: m.tx = int32_t(std::lround(std::clamp(value * 20, -limit, limit))); break;
    case 1: m.ty = int32_t(std::lround(std::clamp(value * 20, -limit, limit))); break;
    case 2: case 3: {
        const double s = std::clamp(value / 100, -1e6, 1e6);
        double& p = index == 2 ? m.a : m.c;
        double& q = index == 2 ? m.b : m.d;
        const double old = std::hypot(p, q);
        if (old == 0) {
            (index == 2 ? m.a : m.d) = s;
        } else {
            p *= s / old;
            q *= s / old;
        }
        break;
    }
    case 6: obj->colorTransform.aMul = int16_t(std::clamp(value * 256 / 100, -32768.0, 32767.0)); break;
    case 7: obj->visible = value != 0; break;
    case 8: case 9: {
        double b[4];
        if (!Bounds(b))
            break;
        const double now = index == 8 ? b[2] - b[0] : b[3] - b[1];
        if (now <= 0)
            break;
        const double f = std::clamp(value / now, -1e6, 1e6);
        if (index == 8) {
            m.a *= f;
            m.b *= f;
        } else {
            m.c *= f;
            m.d *= f;
        }
        break;
    }
    case 10: {
        const double r = std::fmod(value, 360.0) * M_PI / 180;
        const double xs = std::hypot(m.a, m.b), ys = std::hypot(m.c, m.d);
        m.a = xs * std::cos(r);
        m.b = xs * std::sin(r);
        m.c = -ys * std::sin(r);
        m.d = ys * std::cos(r);
        break;
    }
    case 100: obj->cacheAsBitmap = value != 0; break;
    case 101:
        if (std::isnan(value)) {
            obj->opaqueBackground.reset();
        } else {
            const uint32_t c = uint32_t(value);
            obj->opaqueBackground = Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
        }
        break;
    case 102: obj->blendMode = uint8_t(std::clamp(value, 0.0, 14.0)); break;
    default: break;
    }
    if (asSet && std::isfinite(value)) {
        if (index == 2)
            asSet->xscale = value;
        else if (index == 3)
            asSet->yscale = value;
        else
            asSet->rotation = NormalDegrees(value);
        asSet->a = m.a;
        asSet->b = m.b;
        asSet->c = m.c;
        asSet->d = m.d;
        obj->setTransform = asSet;
    }
}

void SpriteTimeline::SetName(const std::string& name)
{
    if (DisplayObject* obj = Placement())
        obj->name = name;
}

script::ActionTimeline* SpriteTimeline::Duplicate(const std::string& name, int depth)
{
    std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
    DisplayObject* obj = Placement();
    if (!parent || !obj)
        return nullptr;
    return FSession.For(FSession.Place(*parent, obj->character, name, depth, obj));
}

script::ActionTimeline* SpriteTimeline::CreateEmpty(const std::string& name, int depth)
{
    return FSession.For(FSession.Place(*FSprite, EmptyClip(), name, depth, nullptr));
}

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

void SpriteTimeline::SwapDepths(int depth)
{
    if (std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite())
        parent->ScriptSwap(FSprite, uint16_t(std::clamp(depth + DepthOffset, 0, 65535)));
}

int SpriteTimeline::Depth() const
{
    DisplayObject* obj = Placement();
    return obj ? int(obj->depth) - DepthOffset : 0;
}

int SpriteTimeline::NextHighestDepth() const
{
    const DisplayList& list = FSprite->List();
    return list.empty() ? 0 : std::max(0, int(list.rbegin()->first) - DepthOffset + 1);
}

bool SpriteTimeline::Bounds(double out[4])
{
    double b[4];
    if (!ContentBounds(*FSprite, b))
        return false;
    DisplayObject* obj = Placement();
    const Matrix m = obj ? obj->matrix : Matrix{};
    bool first = true;
    for (double x : {b[0], b[2]})
        for (double y : {b[1], b[3]}) {
            // whole twips, as a player keeps bounds: a clip scaled to 15 px high reads 15, not 15.000000000000002
            const double tx = std::round(m.a * x + m.c * y + m.tx) / 20, ty = std::round(m.b * x + m.d * y + m.ty) / 20;
            if (first) {
                out[0] = out[2] = tx;
                out[1] = out[3] = ty;
                first = false;
            }
            out[0] = std::min(out[0], tx); out[2] = std::max(out[2], tx);
            out[1] = std::min(out[1], ty); out[3] = std::max(out[3], ty);
        }
    return true;
}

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
    obj->maskedBy.reset();
    obj->maskOwner.reset();
    if (!owner)
        return true;
    auto* other = static_cast<SpriteTimeline*>(owner);
    std::shared_ptr<SpriteInstance> holder;
    DisplayObject* mask = nullptr;
    if (field.empty()) {
        holder = other->FSprite->ParentSprite();
        mask = other->Placement();
    } else {
        holder = other->FSprite->shared_from_this();
        mask = other->FSprite->FieldByName(field, true);
    }
    if (!holder || !mask || mask == obj)
        return false;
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

// A point (twips) in the space under m; false when m squashes everything flat.
bool Unmap(const Matrix& m, double& x, double& y)
{
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0)
        return false;
    const double dx = x - m.tx, dy = y - m.ty;
    x = (m.d * dx - m.c * dy) / det;
    y = (-m.b * dx + m.a * dy) / det;
    return true;
}

// Whether the drawing or a shape of the timeline covers a point in its twips.
bool CoversPoint(const SpriteInstance& s, double x, double y, int nesting, const Dictionary& dictionary)
{
    if (nesting > PlayLimits::MaxNesting)
        return false;
    if (s.Drawing() && s.Drawing()->Covers(x, y))
        return true;
    for (const auto& [depth, obj] : s.List()) {
        double lx = x, ly = y;
        if (!obj.visible || obj.clipDepth || !obj.character || !Unmap(obj.matrix, lx, ly))
            continue;
        if (obj.sprite) {
            if (CoversPoint(*obj.sprite, lx, ly, nesting + 1, dictionary))
                return true;
        } else if (obj.character->kind == Character::Kind::Shape || obj.character->kind == Character::Kind::Text) {
            if (hit::InCharacter(*obj.character, lx, ly, dictionary, nesting))
                return true;
        }
    }
    return false;
}

} // namespace

bool SpriteTimeline::ShapeHit(double x, double y)
{
    // the placements from the stage down to this clip
    std::vector<const Matrix*> chain;
    for (SpriteInstance* s = FSprite; s && chain.size() <= size_t(PlayLimits::MaxNesting);) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent)
            break;
        const DisplayObject* obj = parent->FindObject(s);
        if (!obj)
            return false;
        chain.push_back(&obj->matrix);
        s = parent.get();
    }
    double lx = x * 20, ly = y * 20;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!Unmap(**it, lx, ly))
            return false;
    return CoversPoint(*FSprite, lx, ly, 0, FSession.Characters());
}

// Every timeline on stage, parents before children, for the enterFrame handlers.
void ListSprites(SpriteInstance& s, std::vector<std::shared_ptr<SpriteInstance>>& out, int nesting)
{
    if (nesting > PlayLimits::MaxNesting)
        return;
    for (const auto& [depth, obj] : s.List())
        if (obj.sprite) {
            out.push_back(obj.sprite);
            ListSprites(*obj.sprite, out, nesting + 1);
        }
}

} // namespace

void Player::StepRoot(bool scripts)
{
    PlayBudget budget;
    budget.alive = &FAlive;
    std::vector<QueuedActions> queue;
    if (!scripts) {
        FRoot.Step(FDictionary, budget, &FBackground);
        FFrame = FRoot.CurrentFrame();
        return;
    }
    budget.actions = &queue;
    if (FSoundSink)
        budget.sounds = &FSoundSink;
    budget.swfVersion = FMovie->version;
    ++FTicks;
    ScriptSession session(*this, budget);
    script::Vm& vm = *FVm;
    vm.BeginFrame(session);

    // onEnterFrame of the clips already on stage, before the frame moves on.
    std::vector<std::shared_ptr<SpriteInstance>> sprites;
    ListSprites(FRoot, sprites, 0);
    auto enterFrame = [&](SpriteInstance& s) {
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        s.RunEventsOf(ClipEventHandler::EnterFrame, blocks);
        for (auto& b : blocks)
            vm.Run(b, *session.For(&s));
        if (script::Object* o = s.ScriptObject()) {
            script::Value handler = vm.GetProperty(o, "onEnterFrame");
            if (handler.IsObject() && handler.object->IsCallable())
                vm.CallHandler(handler, script::Value(o), {}, session.For(&s));
        }
    };
    session.Pin(sprites); // a handler may take a clip off the stage before its own turn
    enterFrame(FRoot);
    for (auto& s : sprites)
        enterFrame(*s);
    session.Pin({});

    FRoot.Step(FDictionary, budget, &FBackground);
    BindFields(session); // fields placed by this frame give their text to unset variables

    // A goto queues the scripts of the frame it lands on: the queue grows while it is worked off.
    // The order of one frame: init actions and clip constructions first (in the order of their
    // tags), then frame scripts, load and unload events in turn (a placed clip's load comes before
    // its first frame's scripts).
    auto runEvent = [&](QueuedActions& item) {
        std::shared_ptr<SpriteInstance> clip = item.hold ? item.hold : item.sprite.lock();
        if (!clip)
            return;
        const uint32_t flag = item.event == QueuedActions::Event::Construct ? ClipEventHandler::Construct | ClipEventHandler::Initialize
                              : item.event == QueuedActions::Event::Load   ? ClipEventHandler::Load
                                                                           : ClipEventHandler::Unload;
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        clip->RunEventsOf(flag, blocks);
        script::ActionTimeline* t = session.For(clip.get());
        for (auto& b : blocks)
            vm.Run(b, *t);
        if (item.event == QueuedActions::Event::Construct)
            return;
        script::Object* o = clip->ScriptObject();
        if (!o && item.event == QueuedActions::Event::Load)
            o = vm.ClipObject(*t); // a registered class's prototype may define onLoad
        if (!o)
            return;
        script::Value handler = vm.GetProperty(o, item.event == QueuedActions::Event::Load ? "onLoad" : "onUnload");
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, script::Value(o), {}, t);
    };
    auto early = [](const QueuedActions& q) {
        return q.init || q.event == QueuedActions::Event::Construct;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < queue.size() && vm.InstructionsLeft() > 0; ++i) {
            QueuedActions item = queue[i];
            if ((!item.actions && item.event == QueuedActions::Event::None) || early(item) != (pass == 0))
                continue;
            if (item.event != QueuedActions::Event::None) {
                queue[i] = QueuedActions{};
                runEvent(item);
                continue;
            }
            if (item.init && !FInitDone.insert(item.actions.get()).second)
                continue;
            SpriteInstance* sprite = &FRoot;
            std::shared_ptr<SpriteInstance> keep;
            const std::weak_ptr<SpriteInstance> none;
            const bool root = !item.sprite.owner_before(none) && !none.owner_before(item.sprite);
            if (!root) {
                keep = item.sprite.lock();
                if (!keep)
                    continue; // removed by an earlier script of this frame
                sprite = keep.get();
            }
            queue[i].actions = nullptr; // done
            vm.Run(item.actions, *session.For(sprite));
            if (pass == 0)
                continue;
            // init actions and constructions queued by a goto of this script run before the scripts after it
            for (size_t k = i + 1; k < queue.size(); ++k)
                if (early(queue[k]) && (queue[k].actions || queue[k].event != QueuedActions::Event::None)) {
                    QueuedActions more = queue[k];
                    queue[k] = QueuedActions{};
                    if (more.event != QueuedActions::Event::None) {
                        runEvent(more);
                        continue;
                    }
                    if (!FInitDone.insert(more.actions.get()).second)
                        continue;
                    std::shared_ptr<SpriteInstance> holder = more.sprite.lock();
                    vm.Run(more.actions, *session.For(holder ? holder.get() : &FRoot));
                }
        }
    vm.RunIntervals(session.TimeMs());
    // variables loaded into a clip: its onClipEvent(data), then its onData
    for (script::Object* o : vm.RunLoads()) {
        script::ActionTimeline* t = vm.TimelineOf(o);
        if (!t)
            continue; // an earlier handler took it off the stage
        auto* sprite = static_cast<SpriteInstance*>(t->Key());
        std::shared_ptr<SpriteInstance> keep = sprite == &FRoot ? nullptr : sprite->shared_from_this();
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        sprite->RunEventsOf(ClipEventHandler::Data, blocks);
        for (auto& b : blocks)
            vm.Run(b, *t);
        script::Value handler = vm.GetProperty(o, "onData");
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, script::Value(o), {}, t);
    }
    script::SoundCompletions(vm);
    BindFields(session);
    if (vm.AllocatedSinceCollect() > 10000)
        vm.Collect();
    vm.EndFrame();
    FFrame = FRoot.CurrentFrame();
}

// Text fields bound to a variable show its value; a field whose variable is not set yet gives it
// the field's text. Run after the tick's scripts, so the picture shows what they left.
void Player::BindFields(script::ScriptHost& host)
{
    auto& session = static_cast<ScriptSession&>(host);
    script::Vm& vm = *FVm;
    // A button is no timeline of its own: the fields it shows bind to variables of the clip
    // the button is on.
    std::function<void(SpriteInstance&, SpriteInstance&, int)> bind = [&](SpriteInstance& s, SpriteInstance& scope, int nesting) {
        if (nesting > PlayLimits::MaxNesting)
            return;
        for (const auto& [depth, obj] : s.List()) {
            if (obj.sprite) {
                const bool button = obj.character && obj.character->kind == Character::Kind::Button;
                bind(*obj.sprite, button ? scope : *obj.sprite, nesting + 1);
                continue;
            }
            if (!obj.character || obj.character->kind != Character::Kind::EditText || vm.InstructionsLeft() <= 0)
                continue;
            const auto& field = static_cast<const EditTextCharacter&>(*obj.character);
            if (field.variableName.empty())
                continue;
            script::ActionTimeline* t = session.For(&scope);
            script::Value v;
            if (!vm.GetVariablePath(t, field.variableName, v) || v.IsUndefined()) {
                if (field.initialText && !field.initialText->empty())
                    vm.SetVariablePath(t, field.variableName, script::Value(*field.initialText));
                continue;
            }
            std::string text = vm.ToString(v);
            if (text.size() > script::Limits::MaxStringLength)
                text.resize(script::Limits::MaxStringLength);
            if (field.initialText && *field.initialText == text)
                continue;
            auto changed = CopyEditText(field);
            changed->initialText = std::move(text);
            const_cast<DisplayObject&>(obj).character = std::move(changed);
        }
    };
    bind(FRoot, FRoot, 0);
}

std::string Player::Variable(const std::string& name) const
{
    script::Object* root = FRoot.ScriptObject();
    if (!root)
        return {};
    script::Property* p = root->Own(FVm->Key(name));
    return p ? FVm->ToString(p->value) : std::string();
}

void Player::RunEvents(const std::vector<EventCall>& calls)
{
    if (calls.empty())
        return;
    PlayBudget budget;
    budget.alive = &FAlive;
    std::vector<QueuedActions> queue;
    budget.actions = &queue;
    ScriptSession session(*this, budget);
    script::Vm& vm = *FVm;
    vm.BeginFrame(session);
    std::vector<std::shared_ptr<SpriteInstance>> pinned;
    for (const EventCall& call : calls)
        if (call.clip)
            pinned.push_back(call.clip);
    session.Pin(pinned); // an earlier handler may take a later one's clip off the stage
    for (const EventCall& call : calls) {
        if (vm.InstructionsLeft() <= 0)
            break;
        SpriteInstance* sprite = call.clip ? call.clip.get() : &FRoot;
        if (call.run) {
            call.run(vm, session);
        } else if (call.actions) {
            vm.Run(call.actions, *session.For(sprite));
        } else if (call.object) {
            script::Value handler = vm.GetProperty(call.object, call.handler);
            // a handler's own actions (gotoAndPlay and the like) act on the timeline that
            // defined it, not on the clip it was called for
            if (handler.IsObject() && handler.object->IsCallable())
                vm.CallHandler(handler, script::Value(call.object), call.args);
        }
    }
    // The frame scripts of the frames the handlers' gotos landed on.
    for (size_t i = 0; i < queue.size() && vm.InstructionsLeft() > 0; ++i) {
        QueuedActions item = queue[i];
        if (!item.actions || (item.init && !FInitDone.insert(item.actions.get()).second))
            continue;
        std::shared_ptr<SpriteInstance> keep = item.sprite.lock();
        const std::weak_ptr<SpriteInstance> none;
        const bool root = !item.sprite.owner_before(none) && !none.owner_before(item.sprite);
        if (!root && !keep)
            continue;
        vm.Run(item.actions, *session.For(root ? &FRoot : keep.get()));
    }
    session.Pin({});
    vm.EndFrame();
    FFrame = FRoot.CurrentFrame();
}

} // namespace swf
