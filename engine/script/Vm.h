// The ActionScript 1 and 2 virtual machine: one per player, holding the global object, the
// built-in classes and every object the movie's scripts made; it runs action blocks against
// timelines the display list lends it (ActionTimeline).
#pragma once
#include "engine/script/Object.h"
#include "engine/swf/TextRecords.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace swf::script {

// Limits that keep a hostile script from hanging or exhausting the program; each cut off only
// the script that ran into it, and the movie goes on with its next frame.
struct Limits {
    // Actions one frame's scripts may run together: about a tenth of a second at the interpreter's
    // speed, so a loop that never ends costs a frame, not the program.
    static constexpr int MaxInstructionsPerFrame = 2000000;
    // And in wall time, for actions that are slow one by one (huge sorts, string building).
    static constexpr int MaxMillisecondsPerFrame = 250;
    // Nested calls: the depth real players stop at ("256 levels of recursion"); also keeps the
    // native stack, which each nested call uses, well within its size.
    static constexpr int MaxCallDepth = 256;
    // Live objects: a movie that allocates without end is stopped long before memory runs out
    // (about 200 bytes each plus properties).
    static constexpr size_t MaxObjects = 2000000;
    static constexpr size_t MaxStack = 65536;
    static constexpr size_t MaxStringLength = 1 << 20;
    static constexpr size_t MaxArrayLength = 1 << 22;
    static constexpr int MaxPrototypeChain = 256;
};

// A text field on a timeline as scripts see it; null pointers when there is none. A script changes
// the field by putting a changed copy of its definition in `character`.
class DrawingTarget; // DrawingApi.h

struct FieldRef {
    std::shared_ptr<const Character>* character = nullptr;
    Matrix* matrix = nullptr;
    ColorTransform* color = nullptr;
    bool* visible = nullptr;
    int depth = 0;
    explicit operator bool() const { return character != nullptr; }
};

// What a script may ask of a timeline (a sprite instance or the root). Frames are 1-based.
class ActionTimeline {
public:
    virtual ~ActionTimeline() = default;
    virtual int CurrentFrame() const = 0;
    virtual int TotalFrames() const = 0;
    virtual int FindLabel(const std::string& label) const = 0; // 0 when there is none
    virtual bool Playing() const { return true; }
    virtual void SetPlaying(bool playing) = 0;
    // A script's goto: the display list of that frame, without the actions of the frames passed.
    virtual void GotoFrame(int frame) = 0;
    virtual ActionTimeline* Parent() = 0;              // null for the root
    virtual ActionTimeline* Child(const std::string& name, bool caseSensitive) = 0;
    virtual std::vector<ActionTimeline*> Children() { return {}; }
    virtual std::string Name() const = 0;              // "" for the root
    // The slot where the machine keeps this timeline's script object, and the handle that says
    // whether the timeline still exists (empty for the root, which always does).
    virtual Object*& ScriptObject() = 0;
    virtual std::weak_ptr<void> Lifetime() { return {}; }
    virtual void* Key() { return this; }
    // Geometry and look, by GetProperty index (0 _x .. 21); false when the timeline has none.
    virtual bool GetProperty(int /*index*/, double& /*value*/) { return false; }
    virtual void SetProperty(int /*index*/, double /*value*/) {}
    virtual void SetName(const std::string& /*name*/) {}
    // The display-list methods; null or false where the timeline cannot.
    virtual ActionTimeline* Duplicate(const std::string& /*name*/, int /*depth*/) { return nullptr; }
    virtual ActionTimeline* CreateEmpty(const std::string& /*name*/, int /*depth*/) { return nullptr; }
    virtual ActionTimeline* Attach(const std::string& /*exportName*/, const std::string& /*name*/, int /*depth*/) { return nullptr; }
    virtual bool Remove() { return false; }
    virtual void SwapDepths(int /*depth*/) {}
    virtual int Depth() const { return 0; }
    // A button's instance: scripts see it as an object, not a movie clip.
    virtual bool IsButton() const { return false; }
    virtual int NextHighestDepth() const { return 0; }
    // Bounds in this timeline's parent's coordinates, in pixels (xMin, yMin, xMax, yMax).
    virtual bool Bounds(double /*out*/[4]) { return false; }
    // ...and in its own coordinates.
    virtual bool LocalBounds(double /*out*/[4]) { return false; }
    // startDrag: the clip follows the mouse (its origin on it, or keeping its distance), kept within
    // bounds (left, top, right, bottom in its parent's pixels) when given; one clip at a time.
    virtual void StartDrag(bool /*lockCenter*/, const double* /*bounds*/) {}
    virtual void StopDrag() {}
    // The colour transform of this timeline's placement (null for the root).
    virtual ColorTransform* Colors() { return nullptr; }
    // The matrix of this timeline's placement (null for the root), and the one from its own
    // coordinates to the stage's, in twips.
    virtual Matrix* PlacementMatrix() { return nullptr; }
    // transform.matrix written: the placement takes it; _xscale, _yscale and _rotation that a script
    // set read on as they were.
    virtual void SetPlacementMatrix(const Matrix& m)
    {
        if (Matrix* p = PlacementMatrix())
            *p = m;
    }
    virtual Matrix ToStage() { return {}; }
    // setMask: a clip (owner itself, `field` empty) or a text field on owner masks this timeline;
    // owner null takes the mask off. False when either is not on stage.
    virtual bool SetMask(ActionTimeline* /*owner*/, const std::string& /*field*/) { return false; }
    // scrollRect in the timeline's own pixels (x, y, width, height); null takes it off.
    virtual bool ScrollRect(double /*out*/[4]) { return false; }
    virtual void SetScrollRect(const double* /*rect*/) {}
    // Text fields among this timeline's children, by instance name.
    virtual FieldRef Field(const std::string& /*name*/, bool /*caseSensitive*/) { return {}; }
    virtual bool CreateField(const std::string& /*name*/, int /*depth*/, const Rect& /*bounds*/) { return false; }
    virtual bool RemoveField(const std::string& /*name*/) { return false; }
    // The movie's font of that name, for TextFormat.font; 0 when there is none.
    virtual uint16_t FontByName(const std::string& /*name*/) { return 0; }
    // The drawing methods' shape, made on first use; null where the timeline cannot draw.
    virtual DrawingTarget* Drawing() { return nullptr; }
    // A bitmap exported under a linkage name (bitmap fills): its character id and size in pixels, 0 when none.
    virtual uint16_t ExportedBitmap(const std::string& /*name*/, int& /*width*/, int& /*height*/) { return 0; }
    // hitTest's shape test: whether what the timeline shows covers a stage point (pixels).
    virtual bool ShapeHit(double /*x*/, double /*y*/) { return false; }
    // The scripts of one of its frames (from 1), for the call action.
    virtual std::vector<std::shared_ptr<const ActionBlock>> FrameScripts(int /*frame*/) { return {}; }
};

// What the machine asks of the player around it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual ActionTimeline* Root() = 0;
    // The timeline behind a clip object's key, null when it left the stage.
    virtual ActionTimeline* Find(void* key) = 0;
    virtual void Trace(const std::string& line) = 0;
    virtual double TimeMs() = 0;
    virtual double StageWidth() { return 550; }
    virtual double StageHeight() { return 400; }
    // The script objects the player keeps alive: those of every clip on stage.
    virtual void Roots(std::vector<Object*>& /*roots*/) {}
};

struct RunResult {
    int executed = 0;
    bool capped = false;      // stopped by the instruction or time budget
    bool aborted = false;     // stopped by a cap on depth, stack or memory, or an uncaught throw
    std::vector<Value> stack; // what was left on the stack
};

struct Frame;
class SoundHost; // engine/script/SoundHost.h

class Vm {
public:
    explicit Vm(int swfVersion);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    const int version;
    const bool caseSensitive;      // names match exactly from version 7

    // The budget of one frame: Begin before its scripts, shared by all of them.
    void BeginFrame(ScriptHost& host, int instructions = Limits::MaxInstructionsPerFrame,
                    int milliseconds = Limits::MaxMillisecondsPerFrame);
    void EndFrame() { FHost = nullptr; }
    RunResult Run(std::shared_ptr<const ActionBlock> block, ActionTimeline& self);
    // Calls a handler (onEnterFrame, an interval's function) with this frame's budget.
    Value CallHandler(Value function, Value self, Args args, ActionTimeline* target = nullptr);
    int InstructionsLeft() const { return FInstructionsLeft; }
    void SetInstructionBudget(int n) { FInstructionsLeft = n; }
    ScriptHost* Host() const { return FHost; }

    // Conversions (Value.cpp)
    double ToNumber(const Value& v);
    std::string ToString(const Value& v);
    bool ToBoolean(const Value& v) const;
    Value ToPrimitive(const Value& v, bool preferString = false);
    Object* ToObject(const Value& v);
    bool LooseEquals(const Value& a, const Value& b);
    static bool StrictEquals(const Value& a, const Value& b);
    Value Less(const Value& a, const Value& b); // undefined when either is NaN
    std::string TypeOf(const Value& v);
    std::string Key(const std::string& name) const; // the property map's key for a name

    // Properties through the prototype chain, getters, setters and the clip and array specials.
    Value Get(const Value& object, const std::string& name);
    Value GetProperty(Object* o, const std::string& name);
    void SetProperty(Object* o, const std::string& name, Value v);
    bool HasProperty(Object* o, const std::string& name);
    bool Lookup(Object* o, const std::string& name, Value& out); // Get when Has
    bool DeleteProperty(Object* o, const std::string& name);
    // The first on the prototype chain; those hidden from this version skipped unless hidden is set.
    Property* FindProperty(Object* o, const std::string& key, Object** holder = nullptr, bool hidden = false);
    bool Visible(const Property& p) const; // not hidden from this movie's version by ASSetPropFlags
    void Define(Object* o, const std::string& name, Value v, uint8_t flags = DontEnum);
    std::vector<std::string> Enumerate(Object* o);
    Value Call(const Value& function, const Value& self, Args& args, Object* super = nullptr, ActionTimeline* target = nullptr);
    Value CallMethod(const Value& object, const std::string& name, Args& args);
    Value Construct(const Value& constructor, Args& args);
    bool InstanceOf(Object* o, Object* constructor);

    // Objects
    Object* New(Object::Kind kind, Object* proto);
    Object* NewObject() { return New(Object::Kind::Plain, objectProto); }
    Object* NewArray(std::vector<Value> elements = {});
    Object* NewNative(NativeFunction fn, Object* prototype = nullptr);
    Object* ClipObject(ActionTimeline& t);          // the script object of a timeline
    // The script object of a text field on a timeline (one per field while its timeline lives),
    // and the field behind one.
    Object* FieldObject(ActionTimeline& parent, const std::string& name);
    FieldRef FieldOf(Object* field);
    // A variable by path as a text field's `variable` names it ("score", "_root.a.b", "/a:b").
    bool GetVariablePath(ActionTimeline* from, const std::string& path, Value& out);
    void SetVariablePath(ActionTimeline* from, const std::string& path, Value v);
    ActionTimeline* TimelineOf(Object* clip);       // null when it left the stage
    std::string TargetPath(ActionTimeline* t, bool slashes);
    ActionTimeline* ResolvePath(ActionTimeline* from, const std::string& path);
    void Collect();                                 // roots: the globals, the host's, running frames
    void MaybeCollect();                            // at a safe point, when enough was allocated
    size_t LiveObjects() const { return FObjects.size(); }
    size_t AllocatedSinceCollect() const { return FAllocated; }

    // Errors that unwind the machine
    struct Thrown { Value value; };
    struct Abort { const char* why; };
    [[noreturn]] void Fail(const char* why);
    void Throw(Value v) { throw Thrown{std::move(v)}; }

    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* dateProto = nullptr;
    Object* clipProto = nullptr;
    Object* textFieldProto = nullptr;
    Object* textFormatProto = nullptr;
    Object* errorProto = nullptr;
    Object* objectCtor = nullptr;
    Object* arrayCtor = nullptr;
    Object* functionCtor = nullptr;
    // Native state shared by the built-ins
    struct Interval { Value function; Value self; std::string method; Args args; double periodMs; double nextMs; bool once; };
    std::map<int, Interval> intervals;
    int nextInterval = 1;
    uint32_t random = 0x2545F491;
    std::vector<std::string> log;  // what trace() wrote when no host listens
    std::map<std::string, Object*> registeredClasses; // registerClass: export name -> constructor
    std::map<std::string, Object*> builtinProtos;     // what natives make instances of ("Point", ...)
    std::shared_ptr<void> inputState; // keys held, the Key and Mouse objects (InputClasses.cpp)
    // Bitmaps scripts made (BitmapDataClass.cpp), under character ids the movie leaves free: the
    // player says which it uses.
    std::shared_ptr<void> bitmapStore;
    // Set by a built-in constructor that turns its arguments down: `new` then gives undefined.
    bool constructRefused = false;
    std::function<bool(uint16_t id)> characterIdTaken;
    std::map<std::pair<void*, std::string>, Object*> fieldObjects;
    // The Sound object's way to the player's sound (none: silent), and the Sound objects with a
    // sound playing, kept alive until their onSoundComplete (SoundClass.cpp).
    SoundHost* soundHost = nullptr;
    std::vector<Object*> playingSounds;
    // Runs the intervals due by now (the player calls it once per frame).
    void RunIntervals(double nowMs);
    // LoadVars and loadVariables asks waiting for the next frame, and the folder relative URLs
    // load from (the movie's; empty: none load) (LoadVarsClass.cpp).
    struct PendingLoad { Value target; std::string url; bool waited = false; };
    std::vector<PendingLoad> pendingLoads;
    std::string loadFolder;
    // Answers the asks made before this frame (the player calls it once per frame); gives the clips
    // that loadVariables filled, for the player to fire their data event.
    std::vector<Object*> RunLoads();

private:
    friend struct Frame;
    friend class Interpreter;
    void CheckBudget();
    std::vector<Object*> FObjects;
    size_t FAllocated = 0;
    ScriptHost* FHost = nullptr;
    int FInstructionsLeft = Limits::MaxInstructionsPerFrame;
    std::chrono::steady_clock::time_point FDeadline;
    int FDepth = 0;
    int FCheckCountdown = 0;
public:
    int nativeDepth = 0;            // natives running: their locals are not roots, so no collection
private:
    std::vector<Frame*> FFrames;    // running activations, for the collector
    std::vector<ActionTimeline*> FTargets; // ...and their timelines
public:
    // Used by the interpreter
    int& Depth() { return FDepth; }
    std::vector<Frame*>& Frames() { return FFrames; }
    bool Tick()
    {
        if (--FInstructionsLeft < 0)
            return false;
        if (--FCheckCountdown <= 0)
            CheckBudget();
        return true;
    }
    // Actions that move large strings cost far more than one step; without this a loop doubling a
    // string copies gigabytes between two looks at the clock.
    void Charge(size_t bytes)
    {
        FCheckCountdown -= int(std::min<size_t>(bytes / 1024, 1 << 20));
        if (FCheckCountdown <= 0)
            CheckBudget();
    }
};

// Built-in classes (one file each) fill the global object.
void InstallObject(Vm& vm);
void InstallFunction(Vm& vm);
void InstallArray(Vm& vm);
void InstallString(Vm& vm);
void InstallNumberBoolean(Vm& vm);
void InstallMath(Vm& vm);
void InstallGlobals(Vm& vm);
void InstallDate(Vm& vm);
void InstallMovieClip(Vm& vm);
void InstallStage(Vm& vm);
void InstallInput(Vm& vm);
void InstallTextField(Vm& vm);
void InstallColor(Vm& vm);
void InstallGeom(Vm& vm);
void InstallSound(Vm& vm);
void InstallLoadVars(Vm& vm);
void InstallHostServices(Vm& vm); // Accessibility, XMLSocket
// A load for the next frame: a LoadVars-like object gets onData, a clip object the variables.
void QueueLoad(Vm& vm, Value target, const std::string& url);
// "a=1&b=two" as properties of target, names and values unescaped.
void DecodeVariables(Vm& vm, Object* target, const std::string& text);
// The local file a URL names (relative ones from folder), none for the network or no folder.
std::optional<std::string> LocalFileOfUrl(const std::string& folder, std::string url);
// Calls onSoundComplete on the Sound objects whose sound has ended (the player, once a frame).
void SoundCompletions(Vm& vm);

// The package object of that name under o, made when missing.
Object* Package(Vm& vm, Object* o, const char* name);

// A declaration table row: name, native function, attributes.
struct Declaration {
    const char* name;
    NativeFunction function;
    uint8_t flags = DontEnum;
};
void Declare(Vm& vm, Object* o, const std::vector<Declaration>& table);

// A native that does nothing and gives undefined.
Value Nothing(Vm& vm, Object* self, Args& args);

// Argument helpers for natives
inline Value Arg(const Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

} // namespace swf::script
