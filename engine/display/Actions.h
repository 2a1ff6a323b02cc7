// The small interpreter for the timeline scripts of ActionScript 1 and 2: a stack, the constant
// pool, four registers and variables; timeline control goes to an ActionTimeline. Everything it
// does not know (functions, objects, sound, the network) is stepped over with its operands popped.
#pragma once
#include "engine/swf/ActionRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace swf {

struct ActionValue {
    enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Clip };
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0;
    std::string string; // String; Clip: the target path ("/" for the root, "/a/b" below it)

    static ActionValue Bool(bool b) { ActionValue v; v.type = Type::Boolean; v.boolean = b; return v; }
    static ActionValue Number(double d) { ActionValue v; v.type = Type::Number; v.number = d; return v; }
    static ActionValue String(std::string s) { ActionValue v; v.type = Type::String; v.string = std::move(s); return v; }
    static ActionValue Null() { ActionValue v; v.type = Type::Null; return v; }
    static ActionValue Clip(std::string path) { ActionValue v; v.type = Type::Clip; v.string = std::move(path); return v; }
    bool operator==(const ActionValue&) const = default;
};

using ActionVariableMap = std::map<std::string, ActionValue>;

// What a script may do to a timeline. Frames are 1-based.
class ActionTimeline {
public:
    virtual ~ActionTimeline() = default;
    virtual int CurrentFrame() const = 0;
    virtual int TotalFrames() const = 0;
    virtual int FindLabel(const std::string& label) const = 0; // 0 when there is none
    virtual void SetPlaying(bool playing) = 0;
    // A script's goto: the display list of that frame, without the actions of the frames passed.
    virtual void GotoFrame(int frame) = 0;
    // The timeline at a target path ("/a/b", "a/b", "..", "_root.a", "_parent", "this"),
    // relative to this one; null when there is none.
    virtual ActionTimeline* Resolve(const std::string& path) = 0;
    virtual std::string Path() const = 0;
    virtual ActionVariableMap& Variables() = 0;
};

struct ActionEnvironment {
    int swfVersion = 6;
    int instructionsLeft = 0;              // shared by all scripts of one frame; <= 0 stops them
    std::vector<std::string>* trace = nullptr;
    uint32_t random = 0x2545F491;          // state of the random number action
    double timeMs = 0;                     // what the timer action reports
};

struct ActionRun {
    std::vector<ActionValue> stack;        // what was left on the stack
    int executed = 0;                      // actions run
    bool capped = false;                   // stopped by the instruction cap
};

// Limits that keep a hostile script from exhausting memory (the instruction cap is the caller's).
struct ActionLimits {
    static constexpr int MaxInstructionsPerFrame = 200000;
    static constexpr size_t MaxStack = 65536;
    static constexpr size_t MaxStringLength = 1 << 20;
    static constexpr size_t MaxVariables = 10000;
};

ActionRun RunActions(const ActionBlock& block, ActionTimeline& self, ActionEnvironment& env);

// Conversions with the rules of the movie's version, exposed for the tests and the text fields.
double ToNumber(const ActionValue& v, int swfVersion);
std::string ToString(const ActionValue& v, int swfVersion);
bool ToBoolean(const ActionValue& v, int swfVersion);

} // namespace swf
