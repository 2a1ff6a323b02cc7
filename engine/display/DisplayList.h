// What is on stage: character instances by depth, sprites with their own playheads.
#pragma once
#include "engine/script/Vm.h"
#include "engine/swf/Movie.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace swf {

class SpriteInstance;
class DrawnShape; // DrawnShape.h

struct DisplayObject {
    uint16_t depth = 0;
    std::shared_ptr<const Character> character;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clipDepth = 0;        // > 0: a mask over depths (depth, clipDepth]
    uint8_t blendMode = 0;
    std::vector<Filter> filters;
    bool cacheAsBitmap = false;
    std::optional<Rgba> opaqueBackground; // drawn behind the object's bounds
    bool visible = true;
    std::shared_ptr<SpriteInstance> sprite; // for sprite characters
    // setMask: the object masking this one (its handle) and the timeline it is on; a mask is
    // drawn only as the mask of what it masks.
    std::weak_ptr<void> maskedBy;
    std::weak_ptr<SpriteInstance> maskOwner;
    bool isMask = false;
    std::shared_ptr<void> handle; // this object's identity for others, made when first needed
    // scrollRect: the part of the content shown (x, y, width, height in the object's own pixels),
    // drawn with its top left corner at the object's origin.
    std::optional<std::array<double, 4>> scrollRect;
    // _xscale, _yscale and _rotation as a script last set them: read back exactly as set (60.1, not
    // 60.0999..., a negative scale with its sign) for as long as the matrix is the one they made.
    struct SetTransform {
        double a = 0, b = 0, c = 0, d = 0; // the matrix they belong to
        double xscale = 0, yscale = 0, rotation = 0;
    };
    std::optional<SetTransform> setTransform;
};

using DisplayList = std::map<uint16_t, DisplayObject>;

// Limits that keep a hostile movie from running away.
struct PlayLimits {
    static constexpr int MaxNesting = 24;           // sprite inside sprite
    static constexpr int MaxTagsPerFrame = 200000;  // control tags run for one frame, all levels
    static constexpr size_t MaxObjects = 100000;    // display objects alive at once, all levels
};

// A placement's onClipEvent handlers (PlaceObject2 and 3): the events they answer and their code.
struct ClipEventHandler {
    enum : uint32_t { Load = 0x01, EnterFrame = 0x02, Unload = 0x04, Data = 0x100, Initialize = 0x200, Construct = 0x40000,
                      MouseMove = 0x08, MouseDown = 0x10, MouseUp = 0x20, KeyDown = 0x40, KeyUp = 0x80,
                      Press = 0x400, Release = 0x800, ReleaseOutside = 0x1000, RollOver = 0x2000, RollOut = 0x4000,
                      DragOver = 0x8000, DragOut = 0x10000, KeyPress = 0x20000,
                      ButtonEvents = 0x1FC00 }; // Press .. DragOut: the clip acts as a button
    uint32_t events = 0;
    std::shared_ptr<const ActionBlock> actions;
    int keyCode = 0; // KeyPress: the key, as a button's CondKeyPress names it
};
using ClipEvents = std::vector<ClipEventHandler>;
// The handlers of a placement's raw clip actions; damaged records end the list.
std::shared_ptr<const ClipEvents> ParseClipEvents(const std::vector<uint8_t>& raw, int swfVersion);

// Frame scripts wait here until the frame's tags have run everywhere (TimelineActions.cpp runs them).
struct QueuedActions {
    enum class Event : uint8_t { None, Construct, Load, Unload };
    std::weak_ptr<SpriteInstance> sprite;           // empty: the root timeline
    std::shared_ptr<const ActionBlock> actions;
    bool init = false;                              // DoInitAction: once per player
    Event event = Event::None;                      // a clip event: its handlers, then onLoad / onUnload
    std::shared_ptr<SpriteInstance> hold;           // an unloaded clip, kept for its handler
};

struct PlayBudget {
    int tagsLeft = PlayLimits::MaxTagsPerFrame;
    size_t* alive = nullptr;                        // the player's count of live objects
    std::vector<QueuedActions>* actions = nullptr;  // null: scripts do not run (a host seek)
    // Sound tags met while playing (not while seeking): the tag, its timeline, its frame.
    const std::function<void(const UnknownTag&, const Timeline*, int)>* sounds = nullptr;
    int swfVersion = 6;                             // clip event flags are 4 bytes from 6 on
};

using Dictionary = std::map<uint16_t, std::shared_ptr<const Character>>;

// A timeline being played: the root movie or one sprite instance.
class SpriteInstance : public std::enable_shared_from_this<SpriteInstance> {
public:
    SpriteInstance(const Timeline* timeline, int nesting) : FTimeline(timeline), FNesting(nesting) {}
    const DisplayList& List() const { return FList; }
    int CurrentFrame() const { return FFrame; } // 1-based, 0 before the first frame ran
    int TotalFrames() const { return static_cast<int>(FTimeline->frames.size()); }

    // Runs the control tags of the next frame (looping at the end) after moving the children on.
    void Step(Dictionary& dictionary, PlayBudget& budget,
              Rgba* background);
    // Moves only the sprites on this timeline on (a stopped timeline's children keep playing).
    void StepChildren(Dictionary& dictionary, PlayBudget& budget, Rgba* background);
    // Runs the tags of one frame without moving anything else.
    void RunFrame(int frame, Dictionary& dictionary,
                  PlayBudget& budget, Rgba* background);
    // Empties the list; returns how many objects went, descendants included.
    size_t Reset();
    size_t CountObjects() const;

    // Timeline actions (TimelineActions.cpp)
    bool Playing() const { return FPlaying; }
    void SetPlaying(bool playing) { FPlaying = playing; }
    // A script's goto: the frames passed run their tags but not their scripts; the frame's own are queued.
    void ScriptGoto(int frame, Dictionary& dictionary, PlayBudget& budget, Rgba* background);
    int FindLabel(const std::string& label) const; // 1-based, 0 when none
    // The DoAction scripts of a frame (1-based), in their order.
    std::vector<std::shared_ptr<const ActionBlock>> FrameScripts(int frame) const;
    std::shared_ptr<SpriteInstance> ChildByName(const std::string& name, bool caseSensitive = true) const;
    std::string NameOf(const SpriteInstance* child) const; // "" when it is not on this timeline
    std::shared_ptr<SpriteInstance> ParentSprite() const { return FParent.lock(); } // null for the root
    int Nesting() const { return FNesting; }
    // The script object of this timeline, kept by the script machine (null until a script asks).
    script::Object*& ScriptObject() { return FScriptObject; }
    // The onClipEvent handlers of this clip's placement (null when it has none).
    const std::shared_ptr<const ClipEvents>& Events() const { return FEvents; }
    void RunEventsOf(uint32_t event, std::vector<std::shared_ptr<const ActionBlock>>& out) const;
    // Scripts changing the display list: the placement of a child, a new child at a depth,
    // a child taken off, two depths exchanged.
    DisplayObject* FindObject(const SpriteInstance* child);
    SpriteInstance* ScriptPlace(std::shared_ptr<const Character> character, const std::string& name, uint16_t depth,
                                const DisplayObject* copyOf, Dictionary& dictionary, PlayBudget& budget, Rgba* background);
    bool ScriptRemove(const SpriteInstance* child, PlayBudget& budget);
    void ScriptSwap(const SpriteInstance* child, uint16_t depth);
    // Buttons: the state shown (0 up, 1 over, 2 down) and a change of it to `timeline`'s picture.
    int ButtonState() const { return FButtonState; }
    void ShowButtonState(int state, const Timeline* timeline, Dictionary& dictionary, PlayBudget& budget,
                         Rgba* background);
    // Text fields: one by instance name, a new one at a depth, one taken off.
    DisplayObject* FieldByName(const std::string& name, bool caseSensitive);
    bool ScriptPlaceField(std::shared_ptr<const Character> field, const std::string& name, uint16_t depth, PlayBudget& budget);
    bool ScriptRemoveField(const std::string& name, PlayBudget& budget);
    // What the drawing methods drew, below the children; null until a script draws.
    const DrawnShape* Drawing() const { return FDrawing.get(); }
    DrawnShape& MakeDrawing();

private:
    std::shared_ptr<DrawnShape> FDrawing;
    void QueueActions(const std::shared_ptr<const ActionBlock>& actions, bool init, PlayBudget& budget);
    void QueueEvent(const std::shared_ptr<SpriteInstance>& clip, QueuedActions::Event event, PlayBudget& budget);
    std::shared_ptr<const ClipEvents> FEvents;
    bool FPlaying = true;
    bool FQuiet = false;                     // a goto passing frames: their scripts do not run
    int FButtonState = 0;
    std::weak_ptr<SpriteInstance> FParent;
    script::Object* FScriptObject = nullptr;

    void Place(const PlaceObject&, Dictionary& dictionary,
               PlayBudget& budget, Rgba* background);
    void Remove(uint16_t depth, PlayBudget& budget);
    std::shared_ptr<SpriteInstance> MakeSprite(const Character& c, Dictionary& dictionary, PlayBudget& budget,
                                               Rgba* background, const std::vector<uint8_t>* clipActions = nullptr);
    const Timeline* FTimeline;
    int FNesting;
    int FFrame = 0;
    DisplayList FList;
};

} // namespace swf
