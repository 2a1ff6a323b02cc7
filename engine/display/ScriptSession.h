// One tick's bridge between the player and its script machine, and the timeline a script sees
// for each sprite. Only the display list's own sources include this.
#pragma once
#include "engine/display/DrawnShape.h"
#include "engine/display/Player.h"
#include "engine/script/FilterClasses.h"
#include "engine/swf/FontRecords.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace swf {

// Scripts give depths from -16384; the display list keeps them from 0.
constexpr int DepthOffset = 16384;

class ScriptSession;

// A timeline as scripts see it; keeps its sprite alive while a script runs, even if a goto
// takes it off the stage.
class SpriteTimeline : public script::ActionTimeline, public script::FilteredTimeline {
public:
    // keep is null for the root, so only sprites below it are held alive by their timeline.
    SpriteTimeline(ScriptSession& session, SpriteInstance* sprite, std::shared_ptr<SpriteInstance> keep)
        : FSession(session), FSprite(sprite), FKeep(std::move(keep)) {}
    // A sprite not yet stepped reports frame 0; scripts see 1.
    int CurrentFrame() const override { return std::max(1, FSprite->CurrentFrame()); }
    int TotalFrames() const override { return std::max(1, FSprite->TotalFrames()); }
    int FindLabel(const std::string& label) const override { return FSprite->FindLabel(label); }
    std::vector<std::shared_ptr<const ActionBlock>> FrameScripts(int frame) override { return FSprite->FrameScripts(frame); }
    bool Playing() const override { return FSprite->Playing(); }
    void SetPlaying(bool playing) override { FSprite->SetPlaying(playing); }
    void GotoFrame(int frame) override;
    script::ActionTimeline* Parent() override;
    script::ActionTimeline* Child(const std::string& name, bool caseSensitive) override;
    std::vector<script::ActionTimeline*> Children() override;
    std::string Name() const override;
    script::Object*& ScriptObject() override { return FSprite->ScriptObject(); }
    // The root's timeline, made without a keep, hands out an empty weak pointer.
    std::weak_ptr<void> Lifetime() override { return FKeep ? std::weak_ptr<void>(FKeep) : std::weak_ptr<void>(); }
    // The sprite's address is the key that ScriptSession::Find takes back to this same timeline.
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
    bool LocalBounds(double out[4]) override;
    void StartDrag(bool lockCenter, const double* bounds) override;
    void StopDrag() override;
    script::FieldRef Field(const std::string& name, bool caseSensitive) override;
    bool IsButton() const override
    {
        // The placement is the parent's display-list entry for this sprite, so the root, or a
        // sprite already taken off, has none and reads as not a button.
        const DisplayObject* obj = Placement();
        return obj && obj->character && obj->character->kind == Character::Kind::Button;
    }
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
        // Copies exactly four values; out must have room for them.
        std::copy(obj->scrollRect->begin(), obj->scrollRect->end(), out);
        return true;
    }
    void SetScrollRect(const double* rect) override
    {
        if (DisplayObject* obj = Placement()) {
            // A null rect clears the scroll rectangle, and nothing changes when the sprite has no
            // placement.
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
    // Hands out the sprite's drawing target, made by MakeDrawing for the sprite.
    script::DrawingTarget* Drawing() override { return &FSprite->MakeDrawing(); }
    uint16_t ExportedBitmap(const std::string& name, int& width, int& height) override;
    bool ShapeHit(double x, double y) override;
    SpriteInstance* Sprite() const { return FSprite; }

private:
    DisplayObject* Placement() const
    {
        // Found by pointer in the parent's list each call, so changes to the list made by a goto
        // or a removal are seen at once.
        std::shared_ptr<SpriteInstance> parent = FSprite->ParentSprite();
        return parent ? parent->FindObject(FSprite) : nullptr;
    }
    ScriptSession& FSession;
    SpriteInstance* FSprite;
    std::shared_ptr<SpriteInstance> FKeep;
};

// One tick's bridge between the player and its script machine.
class ScriptSession : public script::ScriptHost {
public:
    // Holds references only; the session must not outlive the player or the budget.
    ScriptSession(Player& player, PlayBudget& budget) : FPlayer(player), FBudget(budget) {}

    // Each sprite gets one timeline per session, so a script comparing timelines or keeping one
    // across calls within the tick sees the same object.
    script::ActionTimeline* For(SpriteInstance* sprite)
    {
        if (!sprite)
            return nullptr;
        // a frame may reach every sprite on the stage: found by its address, not by a walk
        if (auto it = FTimelineOf.find(sprite); it != FTimelineOf.end())
            return it->second;
        // shared_from_this requires the sprite to be owned by a shared pointer already; the root
        // is taken as is and kept alive by the player instead.
        std::shared_ptr<SpriteInstance> keep = sprite == &FPlayer.FRoot ? nullptr : sprite->shared_from_this();
        // A deque keeps earlier elements in place on emplace_back, so the pointers stored in
        // FTimelineOf stay valid.
        SpriteTimeline* made = &FTimelines.emplace_back(*this, sprite, std::move(keep));
        FTimelineOf.emplace(sprite, made);
        return made;
    }
    script::ActionTimeline* Root() override { return For(&FPlayer.FRoot); }
    script::ActionTimeline* Find(void* key) override { return For(static_cast<SpriteInstance*>(key)); }
    void Trace(const std::string& line) override
    {
        // At most 100000 lines are kept in TraceOutput, but the sink still receives every line.
        if (FPlayer.FTrace.size() < 100000)
            FPlayer.FTrace.push_back(line);
        if (FPlayer.FTraceSink)
            FPlayer.FTraceSink(line);
    }
    double TimeMs() override
    {
        // A rate of 0 or less counts as 12; for example, 30 ticks at 12 frames a second give 2500
        // ms.
        const double rate = FPlayer.FMovie->frameRate > 0 ? FPlayer.FMovie->frameRate : 12;
        return FPlayer.FTicks * 1000.0 / rate;
    }
    // Stage bounds are in twips, 20 to a pixel; for example, xMin 0 and xMax 11000 give 550.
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
    // Replaces the set pinned before; the shared pointers keep those sprites alive and their
    // objects reported by Roots.
    void Pin(std::vector<std::shared_ptr<SpriteInstance>> sprites) { FPinned = std::move(sprites); }
    void MouseIn(const SpriteInstance* sprite, double& x, double& y) const { FPlayer.MouseIn(sprite, x, y); }
    void StartDrag(SpriteInstance* sprite, bool lockCenter, const double* bounds)
    {
        FPlayer.StartDrag(sprite, lockCenter, bounds);
    }
    void StopDrag() { FPlayer.StopDrag(); }
    const Dictionary& Characters() const { return FPlayer.Characters(); }

    // The player's dictionary, the budget and the background go along because the frames a goto
    // passes through can define characters and set the background.
    void Goto(SpriteInstance& sprite, int frame) { sprite.ScriptGoto(frame, FPlayer.FDictionary, FBudget, &FPlayer.FBackground); }
    SpriteInstance* Place(SpriteInstance& parent, std::shared_ptr<const Character> c, const std::string& name, int depth,
                          const DisplayObject* copyOf)
    {
        // Script depths shift up by 16384 into the stored range; for example, -16384 becomes 0, 0
        // becomes 16384, and -20000 clamps to 0.
        const int stored = std::clamp(depth + DepthOffset, 0, 65535);
        return parent.ScriptPlace(std::move(c), name, uint16_t(stored), copyOf, FPlayer.FDictionary, FBudget, &FPlayer.FBackground);
    }
    bool Remove(SpriteInstance& parent, SpriteInstance* child) { return parent.ScriptRemove(child, FBudget); }
    bool PlaceField(SpriteInstance& parent, std::shared_ptr<const Character> field, const std::string& name, int depth)
    {
        const int stored = std::clamp(depth + DepthOffset, 0, 65535);
        // The same shift and clamp as Place, so fields and clips share one depth space.
        return parent.ScriptPlaceField(std::move(field), name, uint16_t(stored), FBudget);
    }
    bool RemoveField(SpriteInstance& parent, const std::string& name) { return parent.ScriptRemoveField(name, FBudget); }
    uint16_t FontByName(const std::string& name)
    {
        // Only the movie's own dictionary is searched, with an exact name match, and the first
        // font in its iteration order wins; 0 means none was found.
        for (const auto& [id, c] : FPlayer.FMovie->dictionary)
            if (c && c->kind == Character::Kind::Font && static_cast<const FontCharacter&>(*c).name == name)
                return id;
        return 0;
    }
    std::shared_ptr<const Character> Exported(const std::string& name)
    {
        // A name not exported gives null.
        auto it = FPlayer.FExports.find(name);
        if (it == FPlayer.FExports.end())
            return nullptr;
        // The player's dictionary is tried first because it holds what the timeline has defined so
        // far, including an id freed and defined again.
        auto d = FPlayer.FDictionary.find(it->second);
        if (d != FPlayer.FDictionary.end())
            return d->second;
        auto m = FPlayer.FMovie->dictionary.find(it->second);
        // Otherwise the definition comes from the movie itself, or null when neither has the id.
        return m != FPlayer.FMovie->dictionary.end() ? m->second : nullptr;
    }

private:
    // Recursion stops once nesting passes PlayLimits::MaxNesting; for example, with a limit of 2,
    // the sprite at nesting 3 still adds its own object but none of its children.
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
    // Its elements are never removed during the session, so addresses handed to scripts hold until
    // it ends.
    std::deque<SpriteTimeline> FTimelines; // stable addresses
    // Looks up a sprite's timeline by address, so For never walks the display list.
    std::unordered_map<const SpriteInstance*, SpriteTimeline*> FTimelineOf;
    std::vector<std::shared_ptr<SpriteInstance>> FPinned;
};

} // namespace swf
