// Object and Function.
#include "engine/script/Vm.h"

namespace swf::script {

namespace {

// An object argument comes back unchanged, and any other non-null argument is wrapped by ToObject;
// with null, undefined or no argument, new Object() returns its Plain receiver, while a plain call
// makes a fresh object.
Value ObjectConstruct(Vm& vm, Object* self, Args& args)
{
    if (!args.empty() && args[0].IsObject())
        return args[0];
    if (!args.empty() && !args[0].IsNullish())
        return Value(vm.ToObject(args[0]));
    return self && self->kind == Object::Kind::Plain ? Value(self) : Value(vm.NewObject());
}

Value HasOwnProperty(Vm& vm, Object* self, Args& args)
{
    // The name is looked up through vm.Key, so it matches the same key form the property map is
    // stored under.
    const std::string name = vm.ToString(Arg(args, 0));
    // __proto__ lives outside the property map: an object owns one when it has a prototype
    if (self && name == "__proto__")
        return Value(self->proto != nullptr);
    // Only the object's own map is checked, not its prototypes; a property made by addProperty
    // counts too.
    return Value(self && self->Own(vm.Key(name)) != nullptr);
}

Value ToStringObject(Vm&, Object* self, Args&)
{
    if (self && self->kind == Object::Kind::Function)
        return Value("[type Function]");
    return Value("[object Object]");
}

Value ValueOf(Vm&, Object* self, Args&) { return Value(self); }

// addProperty(name, getter, setter): a setter of null makes it read-only; a setter left out or
// of any other kind is no property at all.
Value AddProperty(Vm& vm, Object* self, Args& args)
{
    const std::string name = vm.ToString(Arg(args, 0));
    Value getter = Arg(args, 1), setter = Arg(args, 2);
    auto callable = [](const Value& f) { return f.IsObject() && f.object->IsCallable(); };
    // Each of these returns false: no receiver, an empty name, a non-callable getter, or a setter
    // that is neither callable nor null. For example, addProperty("x", f) leaves the setter
    // undefined and fails.
    if (!self || name.empty() || !callable(getter) || !(callable(setter) || setter.type == Value::Type::Null))
        return Value(false);
    const std::string key = vm.Key(name);
    // An existing property keeps its enumeration order, written name, value and flags; only its
    // getter and setter are replaced.
    auto [it, fresh] = self->properties.try_emplace(key);
    if (fresh) {
        it->second.order = self->nextOrder++;
        it->second.name = name;
    }
    it->second.getter = getter.object;
    it->second.setter = callable(setter) ? setter.object : nullptr;
    return Value(true);
}

Value IsPropertyEnumerable(Vm& vm, Object* self, Args& args)
{
    Property* p = self ? self->Own(vm.Key(vm.ToString(Arg(args, 0)))) : nullptr;
    // A missing property reads as not enumerable.
    return Value(p && !(p->flags & DontEnum));
}

Value IsPrototypeOf(Vm&, Object* self, Args& args)
{
    Value v = Arg(args, 0);
    if (!v.IsObject())
        return Value(false);
    int n = 0;
    // The walk starts at the argument's prototype, so an object is never its own prototype, and
    // the step limit ends the loop on a cyclic chain.
    for (Object* p = v.object->proto; p && n < Limits::MaxPrototypeChain; p = p->proto, ++n)
        if (p == self)
            return Value(true);
    return Value(false);
}

// Used for both watch and unwatch: no watch is ever registered and each call returns false.
Value Watch(Vm&, Object*, Args&) { return Value(false); }

Value RegisterClass(Vm& vm, Object*, Args& args)
{
    const std::string name = vm.ToString(Arg(args, 0));
    Value c = Arg(args, 1);
    // An empty name is rejected; a non-object class removes any registration under that name.
    if (name.empty())
        return Value(false);
    if (c.IsObject())
        vm.registeredClasses[name] = c.object;
    else
        vm.registeredClasses.erase(name);
    return Value(true);
}

// ASSetPropFlags(object, names, set, clear): names a comma list, an array, or null for all.
Value SetPropFlags(Vm& vm, Object*, Args& args)
{
    Value target = Arg(args, 0);
    if (!target.IsObject())
        return Value();
    Object* o = target.object;
    // The low three bits are the attribute flags, and the version bits are kept only where
    // AllVersionFlags has them: 7 sets DontEnum, DontDelete and ReadOnly, and 0x87 also sets
    // OnlyFrom6.
    const int32_t setBits = ToInt32(vm.ToNumber(Arg(args, 2))), clearBits = ToInt32(vm.ToNumber(Arg(args, 3)));
    const uint8_t set = uint8_t(setBits & 7), clear = uint8_t(clearBits & 7);
    const uint16_t setVersions = uint16_t(setBits & AllVersionFlags), clearVersions = uint16_t(clearBits & AllVersionFlags);
    auto apply = [&](Property& p) {
        // Clearing happens before setting, so a bit given in both set and clear ends up set.
        p.flags = uint8_t((p.flags & ~clear) | set);
        p.versions = uint16_t((p.versions & ~clearVersions) | setVersions);
    };
    std::vector<std::string> names;
    Value list = Arg(args, 1);
    if (list.IsUndefined())
        return Value(); // names nothing; null names everything
    // Only null reaches here, since undefined has already returned above.
    if (list.IsNullish()) {
        for (auto& [k, p] : o->properties)
            apply(p);
        return Value();
    }
    if (list.IsObject() && list.object->kind == Object::Kind::Array) {
        for (const Value& v : list.object->elements)
            names.push_back(vm.ToString(v));
    } else {
        const std::string s = vm.ToString(list);
        // Splitting keeps empty pieces: "a,,b" gives "a", "" and "b", "a," gives "a" and "", and
        // an empty string gives one empty name; the loop ends once pos passes the string's end.
        size_t pos = 0;
        while (pos <= s.size()) {
            size_t end = s.find(',', pos);
            if (end == std::string::npos)
                end = s.size();
            names.push_back(s.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    // Names the object does not own are skipped; prototypes are not searched.
    for (const std::string& n : names)
        if (Property* p = o->Own(vm.Key(n)))
            apply(*p);
    return Value();
}

// Function

Value FunctionConstruct(Vm&, Object* self, Args&) { return Value(self); }

Value FunctionCall(Vm& vm, Object* self, Args& args)
{
    Value thisv = Arg(args, 0);
    // The first argument is the receiver; everything after it is passed on as the arguments.
    Args rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    // A null or undefined receiver is passed as undefined.
    return vm.Call(Value(self), thisv.IsNullish() ? Value() : thisv, rest);
}

Value FunctionApply(Vm& vm, Object* self, Args& args)
{
    Value thisv = Arg(args, 0);
    Args rest;
    Value list = Arg(args, 1);
    if (list.IsObject()) {
        // The length is read as a property, so any array-like object works; the count is capped at
        // 65536, and a NaN length makes std::min return NaN, so the loop runs zero times.
        const double n = vm.ToNumber(vm.GetProperty(list.object, "length"));
        for (int i = 0; i < std::min(n, 65536.0); ++i)
            rest.push_back(vm.GetProperty(list.object, std::to_string(i)));
    }
    return vm.Call(Value(self), thisv.IsNullish() ? Value() : thisv, rest);
}

} // namespace

void InstallObject(Vm& vm)
{
    Object* ctor = vm.NewNative(ObjectConstruct, vm.objectProto);
    vm.objectCtor = ctor;
    Declare(vm, vm.objectProto, {
        {"hasOwnProperty", HasOwnProperty},
        {"toString", ToStringObject},
        {"toLocaleString", ToStringObject},
        {"valueOf", ValueOf},
        {"addProperty", AddProperty},
        {"isPropertyEnumerable", IsPropertyEnumerable},
        {"isPrototypeOf", IsPrototypeOf},
        {"watch", Watch},
        {"unwatch", Watch},
    });
    Declare(vm, ctor, {{"registerClass", RegisterClass}});
    vm.Define(vm.global, "Object", Value(ctor));
    vm.Define(vm.global, "ASSetPropFlags", Value(vm.NewNative(SetPropFlags)));
    // Built-ins hide their members from for-in and from deletion.
    for (auto& [k, p] : vm.objectProto->properties)
        p.flags = DontEnum | DontDelete;
    // every object's last prototype stays put: neither replaced nor deleted
    vm.Define(ctor, "prototype", Value(vm.objectProto), DontEnum | DontDelete | ReadOnly);
}

void InstallFunction(Vm& vm)
{
    // Constructing a Function only returns the receiver, and no code is compiled.
    Object* ctor = vm.NewNative(FunctionConstruct, vm.functionProto);
    vm.functionCtor = ctor;
    Declare(vm, vm.functionProto, {
        {"call", FunctionCall, DontEnum | DontDelete},
        {"apply", FunctionApply, DontEnum | DontDelete},
    });
    vm.Define(vm.global, "Function", Value(ctor));
}

} // namespace swf::script
