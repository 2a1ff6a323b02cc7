// The object model: property access through prototypes, getters and setters, calls, the
// collector, clip objects and target paths.
#include "engine/script/FilterClasses.h"
#include "engine/script/Frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace swf::script {

namespace {

// "12" -> 12; anything that is not a canonical array index -> -1
int64_t ArrayIndex(const std::string& name)
{
    // Names that are empty, longer than ten characters or start with '0' (except "0" itself) are
    // not indices, so "012" or "0x1" stay ordinary named properties rather than array slots.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0'))
        return -1;
    // At most ten digits keeps n below 10^10, so accumulating it in int64_t cannot overflow.
    int64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    // Example: "4194303" gives 4194303, but "4194304" equals MaxArrayLength (1 << 22) and gives
    // -1. Such a name is then stored as a named property instead of growing the elements.
    return n < int64_t(Limits::MaxArrayLength) ? n : -1;
}

} // namespace

// Property keys are matched exactly from version 7; for older movies they are folded through Key.
Vm::Vm(int swfVersion) : version(swfVersion), caseSensitive(swfVersion >= 7)
{
    // objectProto must exist before functionProto, which inherits from it. Neither the installers
    // nor New can give a function its constructor until functionCtor is set, which is why the loop
    // below fills in what was missed.
    objectProto = New(Object::Kind::Plain, nullptr);
    // Function.prototype is an object that functions inherit from, not a function itself
    functionProto = New(Object::Kind::Plain, objectProto);
    // _global is no instance of Object: no prototype, no inherited methods
    global = New(Object::Kind::Plain, nullptr);
    InstallObject(*this);
    InstallFunction(*this);
    InstallArray(*this);
    InstallString(*this);
    InstallNumberBoolean(*this);
    InstallMath(*this);
    InstallGlobals(*this);
    InstallDate(*this);
    InstallMovieClip(*this);
    InstallStage(*this);
    InstallInput(*this);
    InstallTextField(*this);
    InstallColor(*this);
    InstallGeom(*this);
    InstallSound(*this);
    InstallLoadVars(*this);
    InstallHostServices(*this);
    InstallFilters(*this);
    // Every function holds its own `constructor`; those made before Function was there get it now.
    for (Object* o : FObjects)
        if (o->kind == Object::Kind::Function && !o->Own(Key("constructor")))
            Define(o, "constructor", Value(functionCtor));
}

Vm::~Vm()
{
    // Objects are held as raw pointers in FObjects, and they are freed only here and in Collect.
    for (Object* o : FObjects)
        delete o;
}

// Abort unwinds the whole script. CallHandler swallows it, so only the handler that hit a limit
// stops.
void Vm::Fail(const char* why) { throw Abort{why}; }

void Vm::CheckBudget()
{
    // The clock is read only once per 4096 ticks, or after the same amount is charged for large
    // strings, rather than on every action.
    FCheckCountdown = 4096;
    // Passing the deadline only zeroes the instruction count. The time limit therefore takes
    // effect through the next Tick, which returns false.
    if (std::chrono::steady_clock::now() > FDeadline)
        FInstructionsLeft = 0;
}

// The host is kept only until EndFrame. While it is null, TimelineOf gives null and Collect adds
// no host roots.
void Vm::BeginFrame(ScriptHost& host, int instructions, int milliseconds)
{
    FHost = &host;
    FInstructionsLeft = instructions;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    FCheckCountdown = 4096;
}

Object* Vm::New(Object::Kind kind, Object* proto)
{
    // At the object cap a collection is tried, but only with at most one frame running and no
    // native active. Deeper activations and natives hold objects in C++ locals that the collector
    // cannot see.
    if (FObjects.size() >= Limits::MaxObjects) {
        if (FFrames.size() <= 1 && nativeDepth == 0)
            Collect();
        // If the count is still at the cap, because collection was skipped or freed too little,
        // the script aborts.
        if (FObjects.size() >= Limits::MaxObjects)
            Fail("too many objects");
    }
    Object* o = new Object(kind);
    o->proto = proto;
    FObjects.push_back(o);
    ++FAllocated;
    // Each function made after functionCtor exists gets its own constructor property at once.
    if (kind == Object::Kind::Function && functionCtor)
        Define(o, "constructor", Value(functionCtor));
    return o;
}

Object* Vm::NewArray(std::vector<Value> elements)
{
    Object* a = New(Object::Kind::Array, arrayProto);
    a->elements = std::move(elements);
    return a;
}

Object* Vm::NewNative(NativeFunction fn, Object* prototype)
{
    Object* f = New(Object::Kind::Function, functionProto);
    f->native = fn;
    // Links both ways, f.prototype and prototype.constructor, both with the default DontEnum flag.
    if (prototype) {
        Define(f, "prototype", prototype);
        Define(prototype, "constructor", f);
    }
    return f;
}

// The map key comes from Key(name), while the name as written is kept for enumeration.
void Vm::Define(Object* o, const std::string& name, Value v, uint8_t flags) { o->Put(Key(name), name, std::move(v), flags); }

// The package object of that name under o (flash, flash.geom ...), made when missing, so that
// the installers of its classes may run in any order.
Object* Package(Vm& vm, Object* o, const char* name)
{
    // An existing package object is reused. A non-object value under that name is overwritten by a
    // new package.
    Value v = vm.GetProperty(o, name);
    if (v.IsObject())
        return v.object;
    Object* p = vm.NewObject();
    vm.Define(o, name, Value(p));
    return p;
}

void Declare(Vm& vm, Object* o, const std::vector<Declaration>& table)
{
    // Each row gets a fresh native function object, so two rows with the same function pointer
    // become two separate objects.
    for (const Declaration& d : table)
        vm.Define(o, d.name, vm.NewNative(d.function), d.flags);
}

// The collector: mark from the roots, free the rest. It runs between scripts, or inside a frame
// script's loop when no native and no other call is on the way (their C++ locals are not roots).
void Vm::Collect()
{
    // The global object, the built-in prototypes and the three constructors always survive, even
    // if scripts drop every reference to them.
    std::vector<Object*> work = {global, objectProto, functionProto, arrayProto, stringProto, numberProto,
                                 booleanProto, dateProto, clipProto, textFieldProto, textFormatProto, errorProto, objectCtor, arrayCtor, functionCtor};
    auto value = [&](const Value& v) {
        if (v.type == Value::Type::Object && v.object)
            work.push_back(v.object);
    };
    // A running interval keeps its function, this and arguments alive even when no script variable
    // refers to them.
    for (const auto& [id, i] : intervals) {
        value(i.function);
        value(i.self);
        for (const Value& v : i.args)
            value(v);
    }
    for (const auto& [name, c] : registeredClasses)
        work.push_back(c);
    for (const auto& [name, p] : builtinProtos)
        work.push_back(p);
    for (Object* o : playingSounds)
        work.push_back(o);
    for (const PendingLoad& load : pendingLoads)
        value(load.target);
    // Text field objects live while their timeline does, so a field keeps its script properties.
    for (auto it = fieldObjects.begin(); it != fieldObjects.end();) {
        // Field objects whose timeline has gone are dropped from the map here. They are then not
        // roots, and they are freed in this same pass unless something else still reaches them.
        if (!it->second->clipRoot && it->second->clipAlive.expired()) {
            it = fieldObjects.erase(it);
        } else {
            work.push_back(it->second);
            ++it;
        }
    }
    // The host's roots, the clips on stage, are added only between BeginFrame and EndFrame.
    if (FHost)
        FHost->Roots(work);
    // Every value held by a running activation is a root: its stack, registers, arguments, scope,
    // this, result and function objects.
    for (Frame* f : FFrames) {
        for (const Value& v : f->stack) value(v);
        for (const Value& v : f->registers) value(v);
        for (const Value& v : f->args) value(v);
        for (Object* o : f->scope) work.push_back(o);
        value(f->thisv);
        value(f->result);
        work.push_back(f->locals);
        work.push_back(f->callee);
        work.push_back(f->super);
        work.push_back(f->arguments);
    }
    // Marking uses an explicit work list rather than recursion, so long prototype or property
    // chains cannot overflow the native stack. Null entries are skipped, and the marked flag stops
    // cycles.
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        if (!o || o->marked)
            continue;
        o->marked = true;
        work.push_back(o->proto);
        work.push_back(o->super);
        for (Object* i : o->interfaces) work.push_back(i);
        for (const auto& [k, p] : o->properties) {
            value(p.value);
            work.push_back(p.getter);
            work.push_back(p.setter);
        }
        for (const Value& v : o->elements) value(v);
        for (const Value& v : o->internals) value(v);
        value(o->primitive);
        if (o->script) {
            for (Object* s : o->script->scope) work.push_back(s);
            work.push_back(o->script->target);
        }
    }
    // Survivors are compacted in place in their original order, and their marks are cleared for
    // the next collection.
    size_t kept = 0;
    for (Object* o : FObjects) {
        if (o->marked) {
            o->marked = false;
            FObjects[kept++] = o;
        } else {
            delete o;
        }
    }
    FObjects.resize(kept);
    // MaybeCollect counts allocations from zero again.
    FAllocated = 0;
}

void Vm::MaybeCollect()
{
    // A collection is due after at least 50000 allocations, or after as many as there are live
    // objects if that is more. Example: with 200000 live objects it waits for 200000 new ones, so
    // cost stays proportional to the heap.
    if (FAllocated >= std::max<size_t>(50000, FObjects.size()) && FFrames.size() <= 1 && nativeDepth == 0)
        Collect();
}

// Properties

bool Vm::Visible(const Property& p) const
{
    // A version mask of 0 means the property is visible to every version.
    if (!p.versions)
        return true;
    // Example: NotIn6 hides a property only at version 6, so it is visible at 5 and 7. OnlyFrom7
    // hides it at 5 and 6.
    return !(((p.versions & OnlyFrom6) && version < 6) || ((p.versions & NotIn6) && version == 6) ||
             ((p.versions & OnlyFrom7) && version < 7) || ((p.versions & OnlyFrom8) && version < 8) ||
             ((p.versions & OnlyFrom9) && version < 9));
}

Property* Vm::FindProperty(Object* o, const std::string& key, Object** holder, bool hidden)
{
    int n = 0;
    // The walk stops after MaxPrototypeChain steps, so a prototype cycle made by assigning
    // __proto__ cannot hang it.
    for (Object* p = o; p && n < Limits::MaxPrototypeChain; p = p->proto, ++n) {
        // A hidden property does not end the search, so a visible one of the same key further up
        // the chain shows through.
        if (Property* pr = p->Own(key); pr && (hidden || Visible(*pr))) {
            if (holder)
                *holder = p;
            return pr;
        }
    }
    return nullptr;
}

Value Vm::GetProperty(Object* o, const std::string& name)
{
    if (!o)
        return Value();
    // Kind-specific values come before stored properties: array length and indices, string length,
    // and clip and field built-ins.
    switch (o->kind) {
    case Object::Kind::Array:
        if (name == "length")
            return Value(double(o->elements.size()));
        if (int64_t i = ArrayIndex(name); i >= 0)
            return size_t(i) < o->elements.size() ? o->elements[size_t(i)] : Value();
        break;
    case Object::Kind::String:
        if (name == "length")
            return Value(double(o->primitive.string.size()));
        break;
    case Object::Kind::Clip: {
        Value v;
        if (ClipGet(*this, o, name, v))
            return v;
        break;
    }
    case Object::Kind::Text: {
        Value v;
        if (FieldGet(*this, o, name, v))
            return v;
        break;
    }
    default: break;
    }
    // The size comparison is a cheap filter before the full string compare.
    if (name.size() == 9 && name == "__proto__")
        return o->proto ? Value(o->proto) : Value(); // no prototype reads as undefined, not null
    // Before version 7 the name is folded by Key, so "Foo" and "foo" find the same property; from
    // 7 they are distinct.
    if (Property* p = FindProperty(o, caseSensitive ? name : Key(name))) {
        if (p->getter) {
            Args none;
            // The getter runs with o as this and no arguments, and its result is the value read.
            return Call(Value(p->getter), Value(o), none);
        }
        return p->value;
    }
    // Child clips and text fields are looked for only after own and inherited properties, so a
    // variable of the same name hides an instance.
    if (o->kind == Object::Kind::Clip) {
        if (ActionTimeline* t = TimelineOf(o)) {
            if (ActionTimeline* c = t->Child(name, caseSensitive))
                return Value(ClipObject(*c));
            if (t->Field(name, caseSensitive))
                return Value(FieldObject(*t, name));
        }
    }
    return Value();
}

Value Vm::Get(const Value& object, const std::string& name)
{
    // Primitives read through their class's prototype, and a string's length comes from the value
    // itself. Undefined and null have no properties.
    switch (object.type) {
    case Value::Type::Object: return GetProperty(object.object, name);
    case Value::Type::String:
        if (name == "length")
            return Value(double(object.string.size()));
        return GetProperty(stringProto, name);
    case Value::Type::Number: return GetProperty(numberProto, name);
    case Value::Type::Boolean: return GetProperty(booleanProto, name);
    default: return Value();
    }
}

bool Vm::Lookup(Object* o, const std::string& name, Value& out)
{
    if (!o)
        return false;
    // Plain, function and clip objects search the prototype chain directly. A plain or function
    // object with no match stops there, while a clip goes on to its built-ins and children.
    if (o->kind == Object::Kind::Plain || o->kind == Object::Kind::Function || o->kind == Object::Kind::Clip) {
        if (Property* p = FindProperty(o, caseSensitive ? name : Key(name))) {
            if (p->getter) {
                Args none;
                out = Call(Value(p->getter), Value(o), none);
            } else {
                out = p->value;
            }
            return true;
        }
        if (o->kind != Object::Kind::Clip)
            return false;
    }
    // Other kinds, such as arrays and text fields, are tested with HasProperty first so that an
    // absent name returns false instead of undefined.
    if (!HasProperty(o, name))
        return false;
    out = GetProperty(o, name);
    return true;
}

bool Vm::HasProperty(Object* o, const std::string& name)
{
    if (!o)
        return false;
    // Unlike GetProperty, stored properties are checked before the kind's special names.
    if (FindProperty(o, caseSensitive ? name : Key(name)))
        return true;
    if (o->kind == Object::Kind::Clip) {
        Value v;
        if (ClipGet(*this, o, name, v))
            return true;
        if (ActionTimeline* t = TimelineOf(o); t && (t->Child(name, caseSensitive) || t->Field(name, caseSensitive)))
            return true;
    }
    if (o->kind == Object::Kind::Text) {
        Value v;
        if (FieldGet(*this, o, name, v))
            return true;
    }
    if (o->kind == Object::Kind::Array) {
        if (name == "length")
            return true;
        // Only indices within the current length count, including slots that hold undefined.
        if (int64_t i = ArrayIndex(name); i >= 0 && size_t(i) < o->elements.size())
            return true;
    }
    return false;
}

void Vm::SetProperty(Object* o, const std::string& name, Value v)
{
    if (!o)
        return;
    switch (o->kind) {
    case Object::Kind::Array:
        // Example: setting length to 3 on five elements drops elements 3 and 4. A negative, NaN or
        // too-large length is ignored.
        if (name == "length") {
            const double n = ToNumber(v);
            if (n >= 0 && n < double(Limits::MaxArrayLength))
                o->elements.resize(size_t(n));
            return;
        }
        // Writing past the end grows the array: a[10] on an empty array gives length 11, with
        // slots 0 to 9 undefined.
        if (int64_t i = ArrayIndex(name); i >= 0) {
            if (size_t(i) >= o->elements.size())
                o->elements.resize(size_t(i) + 1);
            o->elements[size_t(i)] = std::move(v);
            return;
        }
        break;
    case Object::Kind::Clip:
        if (ClipSet(*this, o, name, v))
            return;
        break;
    case Object::Kind::Text:
        if (FieldSet(*this, o, name, v))
            return;
        break;
    default: break;
    }
    // Any object is accepted, even one that forms a cycle, since chain walks are bounded. A
    // non-object removes the prototype.
    if (name == "__proto__") {
        o->proto = v.IsObject() ? v.object : nullptr;
        return;
    }
    // Binding the const reference to Key's temporary result extends that temporary's lifetime for
    // the rest of the method.
    const std::string& key = caseSensitive ? name : Key(name);
    // An own property hidden from this version is overwritten in place and made visible, dropping
    // any getter and setter.
    if (Property* own = o->Own(key); own && !Visible(*own)) {
        // a property this version cannot see is replaced by one it can
        own->versions = 0;
        own->getter = own->setter = nullptr;
        own->value = std::move(v);
        return;
    }
    Object* holder = nullptr;
    // a setter up the chain runs even when hidden from this version
    if (Property* p = FindProperty(o, key, &holder, true)) {
        if (p->setter) {
            Args a{std::move(v)};
            Call(Value(p->setter), Value(o), a);
            return;
        }
        // A getter without a setter, or a ReadOnly property, makes the assignment silently do
        // nothing, even when it is inherited.
        if (p->getter || (p->flags & ReadOnly))
            return;
        // An inherited data property is not changed; control falls through and creates an own
        // property that shadows it.
        if (holder == o) {
            p->value = std::move(v);
            return;
        }
    }
    // Exceeding the per-object property cap aborts the script.
    if (o->properties.size() >= 1000000)
        Fail("too many properties");
    // A new entry takes the next insertion order and the spelling given. An existing entry keeps
    // its first order and spelling.
    auto [it, fresh] = o->properties.try_emplace(key);
    if (fresh) {
        it->second.order = o->nextOrder++;
        it->second.name = name;
    }
    it->second.value = std::move(v);
}

bool Vm::DeleteProperty(Object* o, const std::string& name)
{
    if (!o)
        return false;
    // Only own stored properties are removed; prototypes, array elements and clip built-ins are
    // untouched. DontDelete yields false.
    auto it = o->properties.find(Key(name));
    if (it == o->properties.end() || (it->second.flags & DontDelete))
        return false;
    o->properties.erase(it);
    return true;
}

std::vector<std::string> Vm::Enumerate(Object* o)
{
    std::vector<std::string> names;
    // seen holds every key met on nearer objects, including DontEnum and hidden ones. A
    // non-enumerable own property therefore still hides an enumerable one of the same key further
    // up.
    std::vector<std::string> seen;
    int n = 0;
    for (Object* p = o; p && n < Limits::MaxPrototypeChain; p = p->proto, ++n) {
        std::vector<const Property*> props;
        for (const auto& [k, prop] : p->properties)
            if (std::find(seen.begin(), seen.end(), k) == seen.end()) {
                seen.push_back(k);
                if (!(prop.flags & DontEnum) && Visible(prop))
                    props.push_back(&prop);
            }
        // Newest first, as the player lists them.
        std::sort(props.begin(), props.end(), [](const Property* a, const Property* b) { return a->order > b->order; });
        // Named properties of each level come before that level's array indices. Indices are
        // listed highest first.
        for (const Property* prop : props)
            names.push_back(prop->name);
        if (p->kind == Object::Kind::Array)
            for (size_t i = p->elements.size(); i-- > 0;)
                names.push_back(std::to_string(i));
        // Child clips are listed only for the object enumerated itself, not for clips found up its
        // chain.
        if (p->kind == Object::Kind::Clip && p == o)
            if (ActionTimeline* t = TimelineOf(p))
                for (ActionTimeline* c : t->Children())
                    names.push_back(c->Name());
    }
    return names;
}

// Calls

Value Vm::Call(const Value& function, const Value& self, Args& args, Object* super, ActionTimeline* target)
{
    // A non-callable value gives undefined rather than an error.
    if (!function.IsObject() || !function.object->IsCallable())
        return Value();
    Object* fn = function.object;
    if (FDepth >= Limits::MaxCallDepth)
        Fail("256 levels of recursion");
    ++FDepth;
    // The guard restores FDepth when the call unwinds by Thrown or Abort as well as on return.
    struct Leave { int& d; ~Leave() { --d; } } leave{FDepth};
    if (fn->native) {
        // Natives always receive an object as this, with primitives boxed through ToObject.
        Object* o = self.IsObject() ? self.object : ToObject(self);
        // While nativeDepth is above zero, New and MaybeCollect do not collect, since objects held
        // only in the native's locals would be freed.
        ++nativeDepth;
        struct LeaveNative { int& d; ~LeaveNative() { --d; } } leaveNative{nativeDepth};
        return fn->native(*this, o, args);
    }
    if (!fn->script)
        return Value();
    const ScriptFunction& sf = *fn->script;
    Frame f(*this);
    f.block = sf.code->block;
    f.pool = sf.code->pool;
    f.isFunction = true;
    f.callee = fn;
    f.thisv = self;
    f.super = super;
    // The arguments are moved into the frame, so the caller's Args cannot be relied on after the
    // call.
    f.args = std::move(args);
    f.scope = sf.scope;
    // A null slot is added at the end of the captured scope chain, and localsIndex records where
    // it is.
    f.localsIndex = f.scope.size();
    f.scope.push_back(nullptr);
    f.clipScope = 0;
    // clipScope is the innermost clip in the scope chain, or 0 when there is none.
    for (size_t i = f.scope.size(); i-- > 0;)
        if (f.scope[i] && f.scope[i]->kind == Object::Kind::Clip) {
            f.clipScope = i;
            break;
        }
    // The timeline is chosen in this order: the explicit target, then the clip the function was
    // defined in if it is still on stage, then the root.
    ActionTimeline* t = target;
    if (!t && sf.target)
        t = TimelineOf(sf.target);
    if (!t && FHost)
        t = FHost->Root();
    f.original = f.target = t;
    return Execute(f, sf.code->start, sf.code->end);
}

Value Vm::CallMethod(const Value& object, const std::string& name, Args& args)
{
    // The method is looked up through Get so that primitives find their prototype's methods. The
    // unboxed value is passed as this, and Call boxes it for natives.
    Value fn = Get(object, name);
    if (!fn.IsObject() || !fn.object->IsCallable())
        return Value();
    return Call(fn, object, args);
}

Value Vm::Construct(const Value& constructor, Args& args)
{
    if (!constructor.IsObject() || !constructor.object->IsCallable())
        return Value();
    Object* ctor = constructor.object;
    Value proto = GetProperty(ctor, "prototype");
    // no prototype object (a built-in method, or one set to a primitive): an object of no class
    Object* o = New(Object::Kind::Plain, proto.IsObject() ? proto.object : nullptr);
    // From version 6 every instance gets __constructor__, and below version 7 it gets an own
    // constructor; version 6 gets both.
    if (version >= 6)
        Define(o, "__constructor__", Value(ctor));
    if (version < 7)
        Define(o, "constructor", Value(ctor));
    Value thisv(o);
    // The flag is cleared before the call so that an earlier refusal cannot leak in, and only a
    // native constructor's refusal is honoured.
    constructRefused = false;
    Value r = Call(constructor, thisv, args, ctor->super);
    if (ctor->native && constructRefused) {
        constructRefused = false;
        return Value();
    }
    // Only a native may replace the new object. A script constructor's return value is ignored and
    // the new object is returned.
    if (ctor->native && r.IsObject())
        return r; // built-ins that make their own kind of object (Array, Date, String ...)
    return thisv;
}

bool Vm::InstanceOf(Object* o, Object* constructor)
{
    if (!o || !constructor)
        return false;
    Value proto = GetProperty(constructor, "prototype");
    if (!proto.IsObject())
        return false;
    int n = 0;
    // The search starts at o's prototype, so o itself is never compared with the constructor's
    // prototype.
    for (Object* p = o->proto; p && n < Limits::MaxPrototypeChain; p = p->proto, ++n) {
        if (p == proto.object)
            return true;
        // implements: an interface counts as a class of its instances
        Value c = GetProperty(p, "constructor");
        // Interfaces are found through each prototype's constructor property; a class listing
        // constructor among its interfaces counts.
        if (c.IsObject())
            for (Object* i : c.object->interfaces)
                if (i == constructor)
                    return true;
    }
    return false;
}

Value Vm::CallHandler(Value function, Value self, Args args, ActionTimeline* target)
{
    try {
        // When the frame's budget is spent, the handler does not run at all.
        if (FInstructionsLeft <= 0)
            return Value();
        return Call(function, self, args, nullptr, target);
    } catch (const Thrown&) {
    } catch (const Abort&) {
    }
    // A thrown value or an abort ends only this handler, and the caller gets undefined.
    return Value();
}

void Vm::RunIntervals(double nowMs)
{
    // Due ids are collected first because handlers may set or clear intervals. Each id is looked
    // up again so a cleared one is skipped.
    std::vector<int> due;
    for (auto& [id, i] : intervals)
        if (nowMs >= i.nextMs)
            due.push_back(id);
    for (int id : due) {
        auto it = intervals.find(id);
        if (it == intervals.end())
            continue;
        // The interval is copied so that a handler clearing it does not invalidate what is being
        // called.
        Interval i = it->second;
        if (i.once)
            intervals.erase(it);
        else
            it->second.nextMs = nowMs + std::max(1.0, i.periodMs);
        // A function interval runs with this set to null. A method interval looks its method up
        // again on each firing.
        if (i.method.empty())
            CallHandler(i.function, Value::Null(), i.args);
        else
            CallHandler(Get(i.self, i.method), i.self, i.args);
    }
}

// Clips

Object* Vm::ClipObject(ActionTimeline& t)
{
    // The reference is to the timeline's own slot, so one object per timeline is made and then
    // reused.
    Object*& slot = t.ScriptObject();
    if (!slot) {
        Object* o = New(Object::Kind::Clip, clipProto);
        // The object keeps the timeline's key and a weak lifetime handle rather than a pointer, so
        // it can tell when the clip has left.
        o->clipKey = t.Key();
        o->clipAlive = t.Lifetime();
        o->clipRoot = t.Parent() == nullptr;
        slot = o;
    }
    return slot;
}

ActionTimeline* Vm::TimelineOf(Object* clip)
{
    if (!clip || clip->kind != Object::Kind::Clip || !FHost)
        return nullptr;
    // The root object always resolves to the host's current root, which has no lifetime handle.
    if (clip->clipRoot)
        return FHost->Root();
    if (clip->clipAlive.expired())
        return nullptr;
    return FHost->Find(clip->clipKey);
}

std::string Vm::TargetPath(ActionTimeline* t, bool slashes)
{
    std::vector<std::string> names;
    // The root contributes no name, and at most 64 levels are climbed.
    for (int guard = 0; t && t->Parent() && guard < 64; ++guard, t = t->Parent())
        names.push_back(t->Name());
    // Example: clip b inside a on the root gives "_level0.a.b" in dot form and "/a/b" in slash
    // form. The root alone gives "_level0" or "/".
    std::string out = slashes ? "" : "_level0";
    for (size_t i = names.size(); i-- > 0;)
        out += (slashes ? "/" : ".") + names[i];
    return slashes && out.empty() ? "/" : out;
}

ActionTimeline* Vm::ResolvePath(ActionTimeline* from, const std::string& path)
{
    if (!from)
        return nullptr;
    ActionTimeline* t = from;
    std::string rest = path;
    auto root = [&] {
        ActionTimeline* r = from;
        for (int guard = 0; r->Parent() && guard < 64; ++guard)
            r = r->Parent();
        return r;
    };
    // the names of the path's keywords, in any case before version 7
    auto same = [&](const std::string& part, const char* word) {
        // Before version 7 only part is lower-cased, so the keyword text must already be lower
        // case. The two-range equal also requires equal lengths.
        if (caseSensitive)
            return part == word;
        return std::equal(part.begin(), part.end(), word, word + std::char_traits<char>::length(word),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (!rest.empty() && rest[0] == '/') {
        t = root();
        rest.erase(0, 1);
    } else {
        for (const char* prefix : {"_root", "_level0"}) {
            const size_t n = std::char_traits<char>::length(prefix);
            // Example: "_root.a" sets t to the root and leaves "a". "_rootx" does not match,
            // because the prefix must be followed by the end, '.' or '/'.
            if (same(rest.substr(0, n), prefix) && (rest.size() == n || rest[n] == '.' || rest[n] == '/')) {
                t = root();
                // min covers a path that is exactly the prefix, leaving rest empty.
                rest.erase(0, std::min(rest.size(), n + 1));
                break;
            }
        }
    }
    // Slash paths ("../a", "a/b") and dot paths ("_parent.a", "a.b") are both in use.
    const char separator = rest.find('/') != std::string::npos || rest.rfind("..", 0) == 0 ? '/' : '.';
    // One separator applies to the whole path: in "../a.b", "a.b" is a single child name.
    size_t pos = 0;
    while (t && pos < rest.size()) {
        size_t end = rest.find(separator, pos);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(pos, end - pos);
        // Going above the root makes t null, which ends the loop and returns null.
        if (part == ".." || same(part, "_parent"))
            t = t->Parent();
        else if (same(part, "_root") || same(part, "_level0"))
            t = root();
        else if (!part.empty() && part != "this" && part != ".")
            t = t->Child(part, caseSensitive);
        pos = end + 1;
    }
    // The result is null whenever any step finds no timeline.
    return t;
}

} // namespace swf::script
