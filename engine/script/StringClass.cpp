// String. Texts are kept as UTF-8 and indexed by byte, which matches the player for the Latin
// text nearly all movies use.
#include "engine/script/Vm.h"
#include "engine/swf/HtmlText.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace {

// The text a method works on. A String wrapper gives its stored primitive as it is. Any other
// object goes through the machine's ToString. A missing self gives the empty string.
std::string This(Vm& vm, Object* self)
{
    if (self && self->kind == Object::Kind::String)
        return self->primitive.string;
    return self ? vm.ToString(Value(self)) : std::string();
}

// The first argument becomes the text, or the empty string when there is none. Under `new
// String(x)` self is a fresh plain object whose proto is stringProto, so a String-kind wrapper
// holding the text is built and returned. Called as a function, the bare string comes back.
Value Construct(Vm& vm, Object* self, Args& args)
{
    const std::string s = args.empty() ? std::string() : vm.ToString(args[0]);
    if (self && self->kind == Object::Kind::Plain && self->proto == vm.stringProto) {
        // new String(...): a wrapper object
        Object* o = vm.New(Object::Kind::String, vm.stringProto);
        o->primitive = Value(s);
        return Value(o);
    }
    return Value(s);
}

Value ToStringS(Vm& vm, Object* self, Args&) { return Value(This(vm, self)); }

// Turns an argument into a byte index in [0, size]. Undefined gives the fallback, NaN or a
// negative gives 0, and anything past the end clamps to size. With size 5: 7 gives 5, -2 gives 0,
// and 2.9 truncates to 2.
size_t Index(Vm& vm, const Value& v, size_t size, size_t fallback)
{
    if (v.IsUndefined())
        return fallback;
    const double n = vm.ToNumber(v);
    if (std::isnan(n) || n < 0)
        return 0;
    return size_t(std::min(n, double(size)));
}

Value CharAt(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self);
    const double i = vm.ToNumber(Arg(args, 0));
    // `!(i >= 0)` is true for NaN as well as for negatives, so both give the empty string.
    if (!(i >= 0) || i >= double(s.size()))
        return Value("");
    return Value(s.substr(size_t(i), 1));
}

Value CharCodeAt(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self);
    const double i = vm.ToNumber(Arg(args, 0));
    if (!(i >= 0) || i >= double(s.size()))
        return Value(std::nan(""));
    // One byte, read through unsigned char so bytes above 127 come out as 128..255 rather than
    // negative. Inside a multi-byte UTF-8 character this is only one of its bytes.
    return Value(double(static_cast<unsigned char>(s[size_t(i)])));
}

Value IndexOf(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self), what = vm.ToString(Arg(args, 0));
    const size_t from = Index(vm, Arg(args, 1), s.size(), 0);
    const size_t at = s.find(what, from);
    return Value(at == std::string::npos ? -1.0 : double(at));
}

Value LastIndexOf(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self), what = vm.ToString(Arg(args, 0));
    // By default the search starts from the end, so the whole string is searched; rfind takes
    // `from` as the last position a match may begin at.
    const size_t from = Index(vm, Arg(args, 1), s.size(), s.size());
    const size_t at = s.rfind(what, from);
    return Value(at == std::string::npos ? -1.0 : double(at));
}

Value Substr(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self);
    // Negative starts count back from the end: "hello".substr(-3, 2) gives start 5-3=2 and length
    // 2, so "ll". The length defaults to the whole text and is cut to what remains after start.
    double start = vm.ToNumber(Arg(args, 0));
    if (std::isnan(start))
        start = 0;
    if (start < 0)
        start = std::max(0.0, double(s.size()) + start);
    start = std::min(start, double(s.size()));
    double len = args.size() > 1 && !args[1].IsUndefined() ? vm.ToNumber(args[1]) : double(s.size());
    if (std::isnan(len) || len < 0)
        len = 0;
    return Value(s.substr(size_t(start), size_t(std::min(len, double(s.size()) - start))));
}

Value Substring(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self);
    // NaN and negatives become 0. Swapping the bounds makes the argument order irrelevant:
    // "hello".substring(4, 1) takes bytes 1..4, "ell".
    size_t a = Index(vm, Arg(args, 0), s.size(), 0), b = Index(vm, Arg(args, 1), s.size(), s.size());
    if (a > b)
        std::swap(a, b);
    return Value(s.substr(a, b - a));
}

Value Slice(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self);
    // Unlike substring, negatives count from the end and the bounds are never swapped.
    // "hello".slice(-3, -1) gives a=2, b=4, so "ll". When a is not below b the result is "".
    auto at = [&](const Value& v, double fallback) {
        double n = v.IsUndefined() ? fallback : vm.ToNumber(v);
        if (std::isnan(n))
            n = 0;
        if (n < 0)
            n = std::max(0.0, double(s.size()) + n);
        return size_t(std::min(n, double(s.size())));
    };
    const size_t a = at(Arg(args, 0), 0), b = at(Arg(args, 1), double(s.size()));
    return Value(a < b ? s.substr(a, b - a) : std::string());
}

Value Split(Vm& vm, Object* self, Args& args)
{
    const std::string s = This(vm, self);
    std::vector<Value> parts;
    // With no separator the array holds the whole text as its only element. An empty separator
    // splits the text into single bytes.
    if (args.empty() || args[0].IsUndefined()) {
        parts.push_back(Value(s));
    } else {
        const std::string sep = vm.ToString(args[0]);
        if (sep.empty()) {
            for (char c : s)
                parts.push_back(Value(std::string(1, c)));
        } else {
            size_t pos = 0;
            while (true) {
                const size_t at = s.find(sep, pos);
                parts.push_back(Value(s.substr(pos, at == std::string::npos ? std::string::npos : at - pos)));
                // Stops at MaxArrayLength parts; the last part then stops at the next separator,
                // not at the end of the text.
                if (at == std::string::npos || parts.size() >= Limits::MaxArrayLength)
                    break;
                pos = at + sep.size();
            }
        }
        // The limit applies after splitting: "a,b,c".split(",", 2) gives ["a","b"]. A negative or
        // NaN limit fails the comparison and keeps every part, while 0 empties the array.
        if (args.size() > 1 && !args[1].IsUndefined()) {
            const double limit = vm.ToNumber(args[1]);
            if (limit >= 0 && limit < double(parts.size()))
                parts.resize(size_t(limit));
        }
    }
    return Value(vm.NewArray(std::move(parts)));
}

Value ToUpper(Vm& vm, Object* self, Args&)
{
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters are left alone.
    std::string s = This(vm, self);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return Value(s);
}

Value ToLower(Vm& vm, Object* self, Args&)
{
    std::string s = This(vm, self);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return Value(s);
}

Value Concat(Vm& vm, Object* self, Args& args)
{
    std::string s = This(vm, self);
    for (const Value& v : args)
        s += vm.ToString(v);
    return Value(s);
}

Value FromCharCode(Vm& vm, Object*, Args& args)
{
    std::string out;
    for (const Value& v : args)
        out += swf::Utf8(ToUint32(vm.ToNumber(v)) & 0xFFFF);
    return Value(out);
}

} // namespace

void InstallString(Vm& vm)
{
    // The prototype is itself a String-kind object with an empty primitive, so
    // String.prototype.toString() gives "".
    vm.stringProto = vm.New(Object::Kind::String, vm.objectProto);
    vm.stringProto->primitive = Value("");
    Object* ctor = vm.NewNative(Construct, vm.stringProto);
    Declare(vm, vm.stringProto, {
        {"toString", ToStringS},
        {"valueOf", ToStringS},
        {"charAt", CharAt},
        {"charCodeAt", CharCodeAt},
        {"indexOf", IndexOf},
        {"lastIndexOf", LastIndexOf},
        {"substr", Substr},
        {"substring", Substring},
        {"slice", Slice},
        {"split", Split},
        {"toUpperCase", ToUpper},
        {"toLowerCase", ToLower},
        {"concat", Concat},
    });
    Declare(vm, ctor, {{"fromCharCode", FromCharCode}});
    vm.Define(vm.global, "String", Value(ctor));
}

} // namespace swf::script
