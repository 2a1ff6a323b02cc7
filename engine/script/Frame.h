// One running activation: a frame script or a function call, with its stack, registers, scope
// chain and target timeline. Internal to the machine.
#pragma once
#include "engine/script/Vm.h"

namespace swf::script {

struct Frame {
    Vm& vm;
    std::shared_ptr<const ActionBlock> block;
    const std::vector<std::string>* pool = nullptr; // in block
    std::vector<Value> stack;
    std::vector<Value> registers;
    std::vector<Value>* shared = nullptr; // the caller's registers, for a function without its own
    std::vector<Value>& Registers() { return shared ? *shared : registers; }
    std::vector<Object*> scope;      // outermost first: the global object, the clip, with-objects, locals
    size_t clipScope = 1;            // the entry that is the timeline's clip (SetTarget swaps it)
    Object* locals = nullptr;        // a function's activation object, made when first needed
    size_t localsIndex = 0;          // its place in the scope chain (functions only)
    bool isFunction = false;
    Value thisv;
    Object* callee = nullptr;
    Object* super = nullptr;
    Object* arguments = nullptr;
    Args args;
    ActionTimeline* original = nullptr; // the timeline the code belongs to
    ActionTimeline* target = nullptr;   // SetTarget's choice; null when the target does not exist
    Value result;

    explicit Frame(Vm& v) : vm(v) { vm.Frames().push_back(this); }
    ~Frame() { vm.Frames().pop_back(); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

// Runs a function's body in a prepared frame.
Value Execute(Frame& f, size_t start, size_t end);
Object* EnsureLocals(Frame& f);

// The clip side of property access (MovieClip.cpp).
bool ClipGet(Vm& vm, Object* clip, const std::string& name, Value& out);
bool ClipSet(Vm& vm, Object* clip, const std::string& name, const Value& v);
bool FieldGet(Vm& vm, Object* field, const std::string& name, Value& out);
bool FieldSet(Vm& vm, Object* field, const std::string& name, const Value& v);
Value CreateTextField(Vm& vm, Object* self, Args& args);
// A timeline's property by GetProperty/SetProperty index.
Value TimelineProperty(Vm& vm, ActionTimeline* t, int index);
void SetTimelineProperty(Vm& vm, ActionTimeline* t, int index, const Value& v);
void GotoValue(Vm& vm, ActionTimeline* t, const Value& frame, bool play, int bias);
// The timeline and frame (from 1) a goto's value names ("path:frame", a label or a number); null
// when there is no such timeline or label.
ActionTimeline* FrameOf(Vm& vm, ActionTimeline* t, const Value& v, int bias, int& frame);
// flash.geom (GeomClasses.cpp): MovieClip.transform, and new Rectangles and Points.
Value ClipTransform(Vm& vm, Object* self, Args& args);
Value SetClipTransform(Vm& vm, Object* self, Args& args);
Value MakeRectangle(Vm& vm, double x, double y, double w, double h);
Value MakePoint(Vm& vm, double x, double y);

} // namespace swf::script
