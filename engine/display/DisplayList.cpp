/*
 * Keeps a sprite instance's display list, keyed by depth, in step with its timeline. Step moves
 * the children on first, then runs the next frame's control tags through RunFrame, which places,
 * modifies and removes objects, defines and frees characters and queues scripts and clip events. A
 * shared PlayBudget bounds the work: tagsLeft stops a frame's tags once used up, and alive counts
 * objects across nested sprites, so each removal or reset takes off the whole subtree that
 * CountObjects reports. MakeSprite builds placed sprites, queues their construct and load events,
 * and steps them to their first frame.
 */
#include "engine/display/DisplayList.h"

#include <type_traits>

namespace swf {

// Counts recursively: two objects, one of them a sprite holding three, gives 5. This matches how
// alive grows, one per placement at every level.
size_t SpriteInstance::CountObjects() const
{
    size_t n = 0;
    for (const auto& [depth, obj] : FList) {
        ++n;
        if (obj.sprite)
            n += obj.sprite->CountObjects();
    }
    return n;
}

// Rewinding to frame 0 makes the next RunFrame start at frame 1; the returned count lets callers
// take the removed objects off budget.alive.
size_t SpriteInstance::Reset()
{
    size_t n = CountObjects();
    FList.clear();
    FFrame = 0;
    return n;
}

void SpriteInstance::Remove(uint16_t depth, PlayBudget& budget)
{
    auto it = FList.find(depth);
    if (it == FList.end())
        return;
    // The object itself plus its subtree; the min below keeps the unsigned alive count from
    // wrapping below zero.
    size_t n = 1 + (it->second.sprite ? it->second.sprite->CountObjects() : 0);
    if (budget.alive)
        *budget.alive -= std::min(*budget.alive, n);
    // a clip with an unload handler, or one scripts know (it may have onUnload), says goodbye
    if (const auto& gone = it->second.sprite; gone && (gone->FEvents || gone->FScriptObject))
        QueueEvent(gone, QueuedActions::Event::Unload, budget);
    FList.erase(it);
}

std::shared_ptr<SpriteInstance> SpriteInstance::MakeSprite(const Character& c, Dictionary& dictionary,
                                                           PlayBudget& budget, Rgba* background,
                                                           const std::vector<uint8_t>* clipActions)
{
    const Timeline* timeline = PlayedTimeline(c); // sprites, and buttons in their up state
    // Past the nesting limit, or for a character with no played timeline, no sprite is made and
    // the placement stays without one.
    if (!timeline || FNesting + 1 >= PlayLimits::MaxNesting)
        return nullptr;
    auto sprite = std::make_shared<SpriteInstance>(timeline, FNesting + 1);
    sprite->FParent = weak_from_this();
    // A placed clip is constructed at once and loads before its first frame's scripts run.
    if (clipActions && !clipActions->empty() && budget.actions) {
        sprite->FEvents = ParseClipEvents(*clipActions, budget.swfVersion);
        QueueEvent(sprite, QueuedActions::Event::Construct, budget);
    }
    if (budget.actions)
        QueueEvent(sprite, QueuedActions::Event::Load, budget);
    // Quiet is inherited only for this first Step and then cleared, so later frames of the new
    // clip queue their scripts normally.
    sprite->FQuiet = FQuiet; // a clip placed by a frame a goto passes runs no first-frame scripts either
    sprite->Step(dictionary, budget, background);
    sprite->FQuiet = false;
    return sprite;
}

void SpriteInstance::Place(const PlaceObject& p, Dictionary& dictionary, PlayBudget& budget, Rgba* background)
{
    std::shared_ptr<const Character> character;
    if (p.characterId) {
        auto it = dictionary.find(*p.characterId);
        if (it == dictionary.end())
            return; // placing an undefined id shows nothing
        character = it->second;
    }
    auto existing = FList.find(p.depth);
    // Version 2 and later with the move flag modifies the object already at this depth; otherwise
    // a fresh placement replaces whatever is there.
    bool modify = p.version >= 2 && p.move;
    if (modify && existing == FList.end())
        return;
    if (!modify && !character)
        return;

    DisplayObject* obj;
    if (modify) {
        obj = &existing->second;
        // Only the old sprite's children are subtracted; the placement itself stays, so its own
        // count of one remains.
        if (character && character != obj->character) {
            // swapping the character keeps the placement; a sprite starts afresh
            if (obj->sprite && budget.alive)
                *budget.alive -= std::min(*budget.alive, obj->sprite->CountObjects());
            obj->character = character;
            obj->sprite = MakeSprite(*character, dictionary, budget, background);
        }
    } else {
        // Removing first frees the old object's count, so replacing an object while at the cap
        // still fits.
        Remove(p.depth, budget);
        if (budget.alive) {
            // At the cap the placement is dropped, even though the old object at this depth is
            // already gone.
            if (*budget.alive >= PlayLimits::MaxObjects)
                return;
            ++*budget.alive;
        }
        obj = &FList[p.depth];
        obj->depth = p.depth;
        obj->character = character;
    }
    // Only fields present in the tag are written, so a modify keeps every other property of the
    // placement.
    if (p.matrix)
        obj->matrix = *p.matrix;
    if (p.colorTransform)
        obj->colorTransform = *p.colorTransform;
    if (p.ratio)
        obj->ratio = *p.ratio;
    if (p.name)
        obj->name = *p.name;
    if (p.clipDepth)
        obj->clipDepth = *p.clipDepth;
    if (p.blendMode)
        obj->blendMode = *p.blendMode;
    if (p.hasFilters)
        obj->filters = p.filters;
    if (p.bitmapCache)
        obj->cacheAsBitmap = *p.bitmapCache != 0;
    if (p.opaqueBackground)
        obj->opaqueBackground = p.opaqueBackground;
    if (p.visible)
        obj->visible = *p.visible != 0;
    // Only new placements carry clip actions into MakeSprite; a modify makes a sprite only when
    // the character changes.
    if (!modify)
        obj->sprite = MakeSprite(*character, dictionary, budget, background, &p.clipActions);
}

void SpriteInstance::RunFrame(int frame, Dictionary& dictionary, PlayBudget& budget, Rgba* background)
{
    // A frame out of range leaves FFrame and the list untouched.
    if (frame < 1 || frame > TotalFrames())
        return;
    FFrame = frame;
    for (const ControlTag& tag : FTimeline->frames[frame - 1].tags) {
        // Each tag costs one from the shared tagsLeft; once it goes negative the rest of this
        // frame's tags are dropped, with FFrame already set to this frame.
        if (--budget.tagsLeft < 0)
            return;
        std::visit(
            [&](const auto& t) {
                using T = std::decay_t<decltype(t)>;
                if constexpr (std::is_same_v<T, PlaceObject>) {
                    Place(t, dictionary, budget, background);
                } else if constexpr (std::is_same_v<T, RemoveObject>) {
                    Remove(t.depth, budget);
                } else if constexpr (std::is_same_v<T, DefineCharacter>) {
                    dictionary.emplace(t.character->id, t.character);
                } else if constexpr (std::is_same_v<T, FreeCharacter>) {
                    dictionary.erase(t.id);
                } else if constexpr (std::is_same_v<T, SetBackgroundColor>) {
                    if (background)
                        *background = t.color;
                } else if constexpr (std::is_same_v<T, DoAction>) {
                    QueueActions(t.actions, false, budget);
                } else if constexpr (std::is_same_v<T, DoInitAction>) {
                    QueueActions(t.actions, true, budget);
                } else if constexpr (std::is_same_v<T, UnknownTag>) {
                    // Only these three tag codes go to the sounds callback, along with the
                    // timeline and frame, and only when a callback is set.
                    if (budget.sounds && (t.code == 15 || t.code == 19 || t.code == 89))
                        (*budget.sounds)(t, FTimeline, frame);
                }
            },
            tag);
    }
}

void SpriteInstance::StepChildren(Dictionary& dictionary, PlayBudget& budget, Rgba* background)
{
    for (auto& [depth, obj] : FList) {
        // A negative tagsLeft stops every remaining child for this frame.
        if (budget.tagsLeft < 0)
            return;
        if (obj.sprite)
            obj.sprite->Step(dictionary, budget, background);
    }
}

void SpriteInstance::Step(Dictionary& dictionary, PlayBudget& budget, Rgba* background)
{
    // Children placed in earlier frames move on first; ones placed now start at their frame 1.
    StepChildren(dictionary, budget, background);
    if (budget.tagsLeft < 0)
        return;
    // FFrame 0 means the clip has never shown a frame, so even a stopped clip runs frame 1 once.
    if (!FPlaying && FFrame >= 1)
        return; // stopped by a script
    int total = TotalFrames();
    // At the last frame the timeline loops: with 3 frames and FFrame 3, Reset empties the list and
    // RunFrame(1) rebuilds it. A one-frame timeline already shown is left alone instead of being
    // rebuilt each step.
    if (FFrame >= total) {
        if (total <= 1 && FFrame >= 1)
            return; // a one-frame timeline stays as it is
        size_t gone = Reset();
        if (budget.alive)
            *budget.alive -= std::min(*budget.alive, gone);
    }
    RunFrame(FFrame + 1, dictionary, budget, background);
}

void SpriteInstance::ShowButtonState(int state, const Timeline* timeline, Dictionary& dictionary, PlayBudget& budget,
                                     Rgba* background)
{
    // The same state again does nothing; a new one rebuilds the list from frame 1 of that state's
    // timeline.
    if (!timeline || state == FButtonState)
        return;
    FButtonState = state;
    const size_t gone = Reset();
    if (budget.alive)
        *budget.alive -= std::min(*budget.alive, gone);
    FTimeline = timeline;
    RunFrame(1, dictionary, budget, background);
}

} // namespace swf
