// The global functions: conversions, escape, timers, trace.
#include "engine/script/InputClasses.h"
#include "engine/script/Vm.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace swf::script {

namespace {

Value ParseInt(Vm& vm, Object*, Args& args)
{
    const std::string s = vm.ToString(Arg(args, 0));
    int radix = args.size() > 1 && !args[1].IsUndefined() ? ToInt32(vm.ToNumber(args[1])) : 0;
    const auto hexPrefix = [&s](size_t at) {
        return at + 1 < s.size() && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X');
    };
    size_t i = 0;
    bool negative = false;
    if (hexPrefix(0)) {
        // "0x" first of all, its sign after it: "0x-1F"; no blanks before it. A radix given
        // reads the digits after it in that radix ("0x123" in 8 is 83).
        if (radix == 0)
            radix = 16;
        i = 2;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            negative = s[i++] == '-';
    } else {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
        const bool blanks = i > 0;
        bool sign = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            negative = s[i++] == '-';
            sign = true;
        }
        if (sign && (radix == 0 || radix == 16) && hexPrefix(i))
            return Value(std::nan("")); // "-0x1F" is no number
        if (radix == 0) {
            radix = 10;
            // a leading zero reads as octal when no blank comes before it (a sign may) and only
            // octal digits after it
            if (!blanks && i + 1 < s.size() && s[i] == '0' && s.find_first_not_of("01234567", i) == std::string::npos)
                radix = 8;
        }
    }
    if (radix < 2 || radix > 36)
        return Value(std::nan(""));
    double n = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
        if (d >= radix)
            break;
        n = n * radix + d;
        any = true;
    }
    return Value(any ? (negative ? -n : n) : std::nan(""));
}

Value ParseFloat(Vm& vm, Object*, Args& args)
{
    const std::string s = vm.ToString(Arg(args, 0));
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+'))
        return Value(std::nan(""));
    char* end = nullptr;
    const double d = std::strtod(p, &end);
    return Value(end == p ? std::nan("") : d);
}

Value IsNaN(Vm& vm, Object*, Args& args) { return Value(std::isnan(vm.ToNumber(Arg(args, 0)))); }
Value IsFinite(Vm& vm, Object*, Args& args) { return Value(std::isfinite(vm.ToNumber(Arg(args, 0)))); }

Value Escape(Vm& vm, Object*, Args& args)
{
    const std::string s = vm.ToString(Arg(args, 0));
    std::string out;
    for (unsigned char c : s) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return Value(out);
}

Value Unescape(Vm& vm, Object*, Args& args)
{
    const std::string s = vm.ToString(Arg(args, 0));
    std::string out;
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else if (s[i] == '%' && i + 1 == s.size()) {
            // a lone '%' ending the text is dropped
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return Value(out);
}

Value Trace(Vm& vm, Object*, Args& args)
{
    const std::string line = vm.ToString(Arg(args, 0));
    if (vm.Host())
        vm.Host()->Trace(line);
    return Value();
}

Value GetTimer(Vm& vm, Object*, Args&) { return Value(vm.Host() ? std::floor(vm.Host()->TimeMs()) : 0.0); }

// setInterval(function, ms, args...) or setInterval(object, "method", ms, args...)
Value StartTimer(Vm& vm, Args& args, bool once)
{
    if (args.empty() || vm.intervals.size() >= 10000)
        return Value();
    Vm::Interval i;
    size_t rest;
    if (args[0].IsObject() && args[0].object->IsCallable()) {
        i.function = args[0];
        i.periodMs = vm.ToNumber(Arg(args, 1));
        rest = 2;
    } else {
        i.self = args[0];
        i.method = vm.ToString(Arg(args, 1));
        i.periodMs = vm.ToNumber(Arg(args, 2));
        rest = 3;
    }
    if (!std::isfinite(i.periodMs) || i.periodMs < 0)
        i.periodMs = 0;
    for (size_t k = rest; k < args.size(); ++k)
        i.args.push_back(args[k]);
    i.once = once;
    const double now = vm.Host() ? vm.Host()->TimeMs() : 0;
    i.nextMs = now + i.periodMs;
    const int id = vm.nextInterval++;
    vm.intervals[id] = std::move(i);
    return Value(double(id));
}

Value SetInterval(Vm& vm, Object*, Args& args) { return StartTimer(vm, args, false); }
Value SetTimeout(Vm& vm, Object*, Args& args) { return StartTimer(vm, args, true); }
Value ClearInterval(Vm& vm, Object*, Args& args)
{
    vm.intervals.erase(ToInt32(vm.ToNumber(Arg(args, 0))));
    return Value();
}

// fscommand(command, arguments): a getURL of "FSCommand:command" the host answers.
Value FsCommand(Vm& vm, Object*, Args& args)
{
    RequestURL(vm, "FSCommand:" + vm.ToString(Arg(args, 0)), args.size() > 1 ? vm.ToString(args[1]) : std::string());
    return Value();
}

Value ErrorConstruct(Vm& vm, Object* self, Args& args)
{
    if (self && !args.empty() && !args[0].IsUndefined())
        vm.SetProperty(self, "message", args[0]);
    return Value(self);
}

Value ErrorToString(Vm& vm, Object* self, Args&) { return Value(vm.ToString(vm.GetProperty(self, "message"))); }

} // namespace

// ASnative(table, index): the built-in behind a number pair, as movies made by some tools call
// them. The pairs of the tables movies are known to use; others give undefined.
Value AsNative(Vm& vm, Object*, Args& args)
{
    struct Entry {
        int table, index;
        const char* holder; // "Object.prototype", "Math" or "" for the global object
        const char* name;
    };
    static const Entry entries[] = {
        {100, 0, "", "escape"}, {100, 1, "", "unescape"}, {100, 2, "", "parseInt"}, {100, 3, "", "parseFloat"},
        {101, 0, "Object.prototype", "watch"}, {101, 1, "Object.prototype", "unwatch"},
        {101, 2, "Object.prototype", "addProperty"}, {101, 3, "Object.prototype", "valueOf"},
        {101, 4, "Object.prototype", "toString"}, {101, 5, "Object.prototype", "hasOwnProperty"},
        {101, 6, "Object.prototype", "isPrototypeOf"}, {101, 7, "Object.prototype", "isPropertyEnumerable"},
        {200, 0, "Math", "abs"}, {200, 1, "Math", "min"}, {200, 2, "Math", "max"}, {200, 3, "Math", "sin"},
        {200, 4, "Math", "cos"}, {200, 5, "Math", "atan2"}, {200, 6, "Math", "tan"}, {200, 7, "Math", "exp"},
        {200, 8, "Math", "log"}, {200, 9, "Math", "sqrt"}, {200, 10, "Math", "round"}, {200, 11, "Math", "random"},
        {200, 12, "Math", "floor"}, {200, 13, "Math", "ceil"}, {200, 14, "Math", "atan"}, {200, 15, "Math", "asin"},
        {200, 16, "Math", "acos"}, {200, 17, "Math", "pow"},
    };
    if (args.size() < 2)
        return Value();
    const double table = vm.ToNumber(args[0]), index = vm.ToNumber(args[1]);
    for (const Entry& e : entries) {
        if (e.table != table || e.index != index)
            continue;
        Object* holder = vm.global;
        if (std::string(e.holder) == "Object.prototype")
            holder = vm.objectProto;
        else if (*e.holder) {
            const Value h = vm.GetProperty(vm.global, e.holder);
            holder = h.IsObject() ? h.object : nullptr;
        }
        // looked up by its public name, where the built-ins put it
        return holder ? vm.GetProperty(holder, e.name) : Value();
    }
    return Value();
}

namespace {

// The names of an ASSetNative list: comma separated, kept with their spaces; a leading digit is
// the first version that sees the name (the name follows it), so older movies do not get it.
// Each name takes its index in the table, whether the version sees it or not.
template <class F>
void ForEachNativeName(Vm& vm, const Value& list, F&& f)
{
    const std::string s = vm.ToString(list);
    size_t pos = 0;
    for (int n = 0; pos <= s.size(); ++n) {
        size_t end = s.find(',', pos);
        if (end == std::string::npos)
            end = s.size();
        std::string name = s.substr(pos, end - pos);
        pos = end + 1;
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
            if (vm.version < name[0] - '0')
                continue;
            name.erase(0, 1);
        }
        if (!name.empty())
            f(name, n);
    }
}

// The arguments of ASSetNative and ASSetNativeAccessor, (object, table, names, first index): f is
// called with the object, a table entry's arguments for index first + n, and each name with its n.
// Nothing is called without an object or a list of names.
template <class F>
void ForEachNativeOf(Vm& vm, Args& args, F&& f)
{
    const Value target = Arg(args, 0);
    if (!target.IsObject() || args.size() < 3)
        return;
    const Value table = Arg(args, 1);
    const double first = args.size() > 3 ? vm.ToNumber(args[3]) : 0;
    ForEachNativeName(vm, args[2], [&](const std::string& name, int n) {
        const auto entry = [&](int index) { return Args{table, Value(first + index)}; };
        f(target.object, entry, name, n);
    });
}

// ASSetNative(object, table, names, first index): the built-ins of a table as methods of an object.
Value AsSetNative(Vm& vm, Object*, Args& args)
{
    ForEachNativeOf(vm, args, [&](Object* target, const auto& entry, const std::string& name, int n) {
        Args pair = entry(n);
        vm.Define(target, name, AsNative(vm, nullptr, pair), 0);
    });
    return Value();
}

// ASSetNativeAccessor(object, table, names, first index): each name a getter and setter pair of
// the table's built-ins; names whose getter the engine does not have are left alone.
Value AsSetNativeAccessor(Vm& vm, Object*, Args& args)
{
    ForEachNativeOf(vm, args, [&](Object* target, const auto& entry, const std::string& name, int n) {
        Args get = entry(2 * n), set = entry(2 * n + 1);
        const Value getter = AsNative(vm, nullptr, get), setter = AsNative(vm, nullptr, set);
        if (!getter.IsObject() || !getter.object->IsCallable())
            return;
        Property& p = target->properties[vm.Key(name)];
        if (p.name.empty()) {
            p.name = name;
            p.order = target->nextOrder++;
        }
        p.value = Value();
        p.getter = getter.object;
        p.setter = setter.IsObject() && setter.object->IsCallable() ? setter.object : nullptr;
    });
    return Value();
}

// ASconstructor(table, index): the built-in as a class, with a prototype for its instances.
Value AsConstructor(Vm& vm, Object*, Args& args)
{
    const Value f = AsNative(vm, nullptr, args);
    if (f.IsObject() && f.object->IsCallable() && !vm.GetProperty(f.object, "prototype").IsObject()) {
        Object* proto = vm.NewObject();
        vm.Define(f.object, "prototype", Value(proto));
        vm.Define(proto, "constructor", f);
    }
    return f;
}

// Button: scripts cannot make buttons, but they test for the class and extend its prototype.
Value ButtonConstruct(Vm&, Object* self, Args&) { return Value(self); }

} // namespace

Value Nothing(Vm&, Object*, Args&) { return Value(); }

void InstallGlobals(Vm& vm)
{
    vm.Define(vm.global, "Button", Value(vm.NewNative(ButtonConstruct, vm.NewObject())));
    Declare(vm, vm.global, {
        {"parseInt", ParseInt},
        {"ASnative", AsNative},
        {"ASSetNative", AsSetNative},
        {"ASSetNativeAccessor", AsSetNativeAccessor},
        {"ASconstructor", AsConstructor},
        {"parseFloat", ParseFloat},
        {"isNaN", IsNaN},
        {"isFinite", IsFinite},
        {"escape", Escape},
        {"unescape", Unescape},
        {"trace", Trace},
        {"getTimer", GetTimer},
        {"setInterval", SetInterval},
        {"clearInterval", ClearInterval},
        {"setTimeout", SetTimeout},
        {"clearTimeout", ClearInterval},
        {"updateAfterEvent", Nothing},
        {"fscommand", FsCommand},
    });
    vm.Define(vm.global, "NaN", Value(std::numeric_limits<double>::quiet_NaN()));
    vm.Define(vm.global, "Infinity", Value(std::numeric_limits<double>::infinity()));

    vm.errorProto = vm.NewObject();
    Object* error = vm.NewNative(ErrorConstruct, vm.errorProto);
    Declare(vm, vm.errorProto, {{"toString", ErrorToString}});
    vm.Define(vm.errorProto, "message", Value("Error"));
    vm.Define(vm.errorProto, "name", Value("Error"));
    vm.Define(vm.global, "Error", Value(error));
}

} // namespace swf::script
