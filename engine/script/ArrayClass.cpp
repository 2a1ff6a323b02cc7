// Array: elements kept dense; sort with its flags and sortOn.
#include "engine/script/Vm.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace {

// These bit values are the ones installed on the Array constructor, and Sort and SortOn read them
// from a number argument.
enum SortFlags { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

// Anything that is not an array gives null, so each method returns its own default without
// touching elements.
std::vector<Value>* Elements(Object* self) { return self && self->kind == Object::Kind::Array ? &self->elements : nullptr; }

Value Construct(Vm& vm, Object*, Args& args)
{
    // A lone number sets the length with default values, truncated, so 2.7 gives two; a negative
    // or too large number gives an empty array; any other arguments become the elements.
    if (args.size() == 1 && args[0].IsNumber()) {
        const double n = args[0].number;
        Object* a = vm.NewArray();
        if (n >= 0 && n < double(Limits::MaxArrayLength))
            a->elements.resize(size_t(n));
        return Value(a);
    }
    return Value(vm.NewArray(args));
}

Value Push(Vm& vm, Object* self, Args& args)
{
    auto* e = Elements(self);
    if (!e)
        return Value();
    // The length is checked before any element is added.
    if (e->size() + args.size() > Limits::MaxArrayLength)
        vm.Fail("array too long");
    e->insert(e->end(), args.begin(), args.end());
    return Value(double(e->size()));
}

Value Pop(Vm&, Object* self, Args&)
{
    auto* e = Elements(self);
    if (!e || e->empty())
        return Value();
    Value v = e->back();
    e->pop_back();
    return v;
}

Value Shift(Vm&, Object* self, Args&)
{
    auto* e = Elements(self);
    if (!e || e->empty())
        return Value();
    Value v = e->front();
    e->erase(e->begin());
    return v;
}

Value Unshift(Vm&, Object* self, Args& args)
{
    auto* e = Elements(self);
    if (!e)
        return Value();
    e->insert(e->begin(), args.begin(), args.end());
    return Value(double(e->size()));
}

Value Join(Vm& vm, Object* self, Args& args)
{
    auto* e = Elements(self);
    if (!e)
        return Value("");
    // A missing or undefined separator means a comma.
    const std::string sep = args.empty() || args[0].IsUndefined() ? "," : vm.ToString(args[0]);
    std::string out;
    for (size_t i = 0; i < e->size(); ++i) {
        if (i)
            out += sep;
        out += vm.ToString((*e)[i]);
        // The length is checked after each element, so an oversized result is caught while it
        // grows.
        if (out.size() > Limits::MaxStringLength)
            vm.Fail("string too long");
    }
    return Value(out);
}

Value ToStringArray(Vm& vm, Object* self, Args&)
{
    // Empty arguments make Join use its default comma.
    Args none;
    return Join(vm, self, none);
}

Value Reverse(Vm&, Object* self, Args&)
{
    if (auto* e = Elements(self))
        std::reverse(e->begin(), e->end());
    return Value(self);
}

// Truncates, turns NaN into 0 and counts negatives from the end. For size 5: -2 gives 3, -9 gives
// 0 and 7 gives 5; undefined gives the fallback.
size_t Clamp(Vm& vm, const Value& v, size_t size, size_t fallback)
{
    if (v.IsUndefined())
        return fallback;
    double n = std::trunc(vm.ToNumber(v));
    if (std::isnan(n))
        n = 0;
    if (n < 0)
        n = std::max(0.0, double(size) + n);
    return size_t(std::min(n, double(size)));
}

Value Slice(Vm& vm, Object* self, Args& args)
{
    auto* e = Elements(self);
    if (!e)
        return Value(vm.NewArray());
    // The end is exclusive, and a start at or past the end gives an empty array.
    const size_t from = Clamp(vm, Arg(args, 0), e->size(), 0), to = Clamp(vm, Arg(args, 1), e->size(), e->size());
    return Value(vm.NewArray(from < to ? std::vector<Value>(e->begin() + from, e->begin() + to) : std::vector<Value>()));
}

Value Splice(Vm& vm, Object* self, Args& args)
{
    auto* e = Elements(self);
    if (!e || args.empty())
        return Value();
    const size_t from = Clamp(vm, args[0], e->size(), 0);
    // Without a second argument everything from the start is removed. A count is capped at what
    // remains, so size 5, from 3, count 10 removes 2. A NaN or negative count removes nothing.
    size_t count = e->size() - from;
    if (args.size() > 1) {
        const double n = vm.ToNumber(args[1]);
        count = std::isnan(n) || n < 0 ? 0 : size_t(std::min(n, double(count)));
    }
    std::vector<Value> removed(e->begin() + from, e->begin() + from + count);
    e->erase(e->begin() + from, e->begin() + from + count);
    // Arguments from the third onwards are inserted where the removed run began.
    if (args.size() > 2)
        e->insert(e->begin() + from, args.begin() + 2, args.end());
    return Value(vm.NewArray(std::move(removed)));
}

Value Concat(Vm& vm, Object* self, Args& args)
{
    // Array arguments are flattened one level and others are appended as they are; the length is
    // checked after each argument.
    std::vector<Value> out = Elements(self) ? *Elements(self) : std::vector<Value>();
    for (const Value& v : args) {
        if (v.IsObject() && v.object->kind == Object::Kind::Array)
            out.insert(out.end(), v.object->elements.begin(), v.object->elements.end());
        else
            out.push_back(v);
        if (out.size() > Limits::MaxArrayLength)
            vm.Fail("array too long");
    }
    return Value(vm.NewArray(std::move(out)));
}

std::string Lower(std::string s)
{
    // Only ASCII capitals are lowered.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return s;
}

// -1, 0, 1 by the flags: numbers or strings, case, order.
int CompareValues(Vm& vm, const Value& a, const Value& b, int flags)
{
    int c;
    // A NaN compares neither less nor greater, so it counts as equal to anything.
    if (flags & Numeric) {
        const double x = vm.ToNumber(a), y = vm.ToNumber(b);
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        std::string x = vm.ToString(a), y = vm.ToString(b);
        if (flags & CaseInsensitive) {
            x = Lower(x);
            y = Lower(y);
        }
        // Strings compare bytewise, so "B" sorts before "a" unless CaseInsensitive is set.
        c = x < y ? -1 : x > y ? 1 : 0;
    }
    return flags & Descending ? -c : c;
}

Value SortBy(Vm& vm, Object* self, std::function<int(const Value&, const Value&)> compare, int flags)
{
    auto* e = Elements(self);
    if (!e)
        return Value();
    // Indices are sorted over a copy of the values. The copy keeps what the comparisons see fixed
    // even if a script comparator changes the array, and stable_sort keeps equal elements in their
    // first order.
    std::vector<size_t> order(e->size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::vector<Value> values = *e;
    bool duplicate = false;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const int c = compare(values[x], values[y]);
        // Any equal verdict between two different positions marks a duplicate.
        if (c == 0 && x != y)
            duplicate = true;
        return c < 0;
    });
    // With UNIQUESORT, a single equal pair returns 0 and leaves the array as it was.
    if ((flags & UniqueSort) && duplicate)
        return Value(0.0);
    // Returns the first positions in sorted order, leaving the array unchanged; [30,10,20] gives
    // [1,2,0].
    if (flags & ReturnIndexedArray) {
        std::vector<Value> idx;
        for (size_t i : order)
            idx.push_back(Value(double(i)));
        return Value(vm.NewArray(std::move(idx)));
    }
    for (size_t i = 0; i < order.size(); ++i)
        (*e)[i] = values[order[i]];
    return Value(self);
}

Value Sort(Vm& vm, Object* self, Args& args)
{
    Value fn;
    int flags = 0;
    // A callable first argument is the comparator, and the flags then come second; otherwise the
    // first argument holds the flags.
    if (!args.empty() && args[0].IsObject() && args[0].object->IsCallable()) {
        fn = args[0];
        flags = ToInt32(vm.ToNumber(Arg(args, 1)));
    } else {
        flags = ToInt32(vm.ToNumber(Arg(args, 0)));
    }
    if (fn.IsObject())
        return SortBy(vm, self, [&](const Value& a, const Value& b) {
            Args ab{a, b};
            const double c = vm.ToNumber(vm.Call(fn, Value(), ab));
            // Only the sign of the script's result counts, flipped by DESCENDING; CASEINSENSITIVE
            // and NUMERIC play no part with a comparator.
            return (flags & Descending ? -1 : 1) * (c < 0 ? -1 : c > 0 ? 1 : 0);
        }, flags);
    return SortBy(vm, self, [&](const Value& a, const Value& b) { return CompareValues(vm, a, b, flags); }, flags);
}

// sortOn(name or names, flags or a flag per name)
Value SortOn(Vm& vm, Object* self, Args& args)
{
    std::vector<std::string> names;
    std::vector<int> flags;
    Value n = Arg(args, 0), fl = Arg(args, 1);
    if (n.IsObject() && n.object->kind == Object::Kind::Array)
        for (const Value& v : n.object->elements)
            names.push_back(vm.ToString(v));
    else
        names.push_back(vm.ToString(n));
    for (size_t i = 0; i < names.size(); ++i) {
        // Array flags go with the names by position, and a missing entry gives 0; a single number
        // applies to every name.
        if (fl.IsObject() && fl.object->kind == Object::Kind::Array)
            flags.push_back(i < fl.object->elements.size() ? ToInt32(vm.ToNumber(fl.object->elements[i])) : 0);
        else
            flags.push_back(ToInt32(vm.ToNumber(fl)));
    }
    // Fields are compared in the order named and the first difference decides. Only the first
    // name's flags reach SortBy, so UNIQUESORT and RETURNINDEXEDARRAY are read from them.
    return SortBy(vm, self, [&](const Value& a, const Value& b) {
        for (size_t i = 0; i < names.size(); ++i) {
            const int c = CompareValues(vm, vm.Get(a, names[i]), vm.Get(b, names[i]), flags[i]);
            if (c)
                return c;
        }
        return 0;
    }, flags.empty() ? 0 : flags[0]);
}

} // namespace

void InstallArray(Vm& vm)
{
    // The prototype is itself an array object.
    vm.arrayProto = vm.New(Object::Kind::Array, vm.objectProto);
    Object* ctor = vm.NewNative(Construct, vm.arrayProto);
    vm.arrayCtor = ctor;
    Declare(vm, vm.arrayProto, {
        {"push", Push},
        {"pop", Pop},
        {"shift", Shift},
        {"unshift", Unshift},
        {"join", Join},
        {"toString", ToStringArray},
        {"reverse", Reverse},
        {"slice", Slice},
        {"splice", Splice},
        {"concat", Concat},
        {"sort", Sort},
        {"sortOn", SortOn},
    });
    // The flag constants are read-only, hidden from enumeration and cannot be deleted.
    vm.Define(ctor, "CASEINSENSITIVE", Value(double(CaseInsensitive)), DontEnum | DontDelete | ReadOnly);
    vm.Define(ctor, "DESCENDING", Value(double(Descending)), DontEnum | DontDelete | ReadOnly);
    vm.Define(ctor, "UNIQUESORT", Value(double(UniqueSort)), DontEnum | DontDelete | ReadOnly);
    vm.Define(ctor, "RETURNINDEXEDARRAY", Value(double(ReturnIndexedArray)), DontEnum | DontDelete | ReadOnly);
    vm.Define(ctor, "NUMERIC", Value(double(Numeric)), DontEnum | DontDelete | ReadOnly);
    vm.Define(vm.global, "Array", Value(ctor));
}

} // namespace swf::script
