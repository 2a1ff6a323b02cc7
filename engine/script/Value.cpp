/*
 * Converts script values between types and compares them, with many rules depending on the Vm's
 * version field. The free functions wrap doubles into 32-bit integers, format numbers as text and
 * parse text into numbers. The Vm methods build on them: ToNumber, ToString, LooseEquals and Less
 * pass objects through ToPrimitive, which calls the object's own valueOf or toString, and then
 * apply the rules for primitive values. Clip objects skip that path: they convert through their
 * timeline's target path.
 */
#include "engine/script/Vm.h"

#include <cmath>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace swf::script {

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
}

int32_t ToInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// Reinterprets the same 32 bits as unsigned, so -1 becomes 4294967295.
uint32_t ToUint32(double d) { return static_cast<uint32_t>(ToInt32(d)); }

std::string NumberToString(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Also catches -0, which prints as "0".
    if (d == 0)
        return "0";
    // Integers below 1e15 in magnitude print with no fraction or exponent. 1e15 itself goes on to
    // %.15g and comes out as "1e+15".
    if (d == std::trunc(d) && std::abs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    // The player writes numbers from 1e-5 without an exponent (0.000054), the C library from 1e-4.
    if (s.find("e-05") != std::string::npos) {
        // Nineteen fixed decimals reach far enough for any e-05 value, and the trailing zeros are
        // then stripped. Example: 5.4e-05 becomes "0.000054".
        std::snprintf(buf, sizeof buf, "%.19f", d);
        s = buf;
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        return s;
    }
    // The player writes exponents as "e+21" and "e-7", without leading zeros.
    if (size_t e = s.find('e'); e != std::string::npos) {
        // Points just past the exponent's sign. Zeros are erased there but the last digit is
        // always kept, so "1e-07" becomes "1e-7" and "1e+00" keeps its "0".
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0')
            s.erase(digits, 1);
    }
    return s;
}

// Only the integer part is converted, because the cast truncates toward zero. Digits are produced
// least significant first and inserted at the front. Example: -255 in radix 16 gives u = 255, then
// "f" and "f", so the result is "-ff". Base 10, a radix outside 2..36 or a non-finite value falls
// back to the decimal form.
std::string NumberToString(double d, int radix)
{
    if (radix == 10 || radix < 2 || radix > 36 || !std::isfinite(d))
        return NumberToString(d);
    int64_t n = static_cast<int64_t>(d);
    const bool negative = n < 0;
    uint64_t u = negative ? uint64_t(-n) : uint64_t(n);
    std::string out;
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % radix]);
        u /= radix;
    } while (u);
    return negative ? "-" + out : out;
}

double StringToNumber(const std::string& str, int version)
{
    const char* s = str.c_str();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
        ++s;
    // Invalid text yields NaN from version 5 and 0 before it.
    const double invalid = version >= 5 ? NaN : 0;
    if (*s == '\0')
        return invalid;
    // Skips at most one sign.
    const char* digits = s + ((*s == '-' || *s == '+') ? 1 : 0);
    char* end = nullptr;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // hexadecimal from version 6, its sign after the prefix ("0x-10"), nothing after its digits
        if (version < 6 || digits != s)
            return invalid;
        // strtoll reads the sign that follows the prefix, so "0x-10" gives -16. An empty digit run
        // or trailing text is invalid.
        const double d = double(std::strtoll(s + 2, &end, 16));
        return end == s + 2 || *end != '\0' ? invalid : d;
    }
    // s equal to the start of the string means no blanks were skipped. Examples at version 6:
    // "0123" gives 83; "-017" parses "017" as 15 and negates it to -15; "09" contains a non-octal
    // digit and falls through to the decimal path, giving 9.
    if (version >= 6 && s == str.c_str() && digits[0] == '0' && digits[1] != '\0' &&
        std::string_view(digits + 1).find_first_not_of("01234567") == std::string_view::npos) {
        // a leading zero and octal digits only: octal, as the player reads "0123"; not after blanks
        const double d = double(std::strtoll(digits, nullptr, 8));
        return *s == '-' ? -d : d;
    }
    const double d = std::strtod(s, &end);
    // an exponent mark without digits ends a number as if it were not there ("2e", "-56e+")
    if (end != s && (*end == 'e' || *end == 'E'))
        end += end[1] == '+' || end[1] == '-' ? 2 : 1;
    // blanks may lead but not trail; "inf", "nan" and words are not numbers here, signed or not
    const char* first = digits[0] == '.' ? digits + 1 : digits;
    // The first character after the sign (and after a leading dot) must be a digit. This rejects
    // what strtod would otherwise accept, such as "inf", "nan" and "-infinity".
    if (end == s || *end != '\0' || first[0] < '0' || first[0] > '9')
        return invalid;
    return d;
}

// Lowercases only the ASCII letters A to Z. Every other byte is left unchanged.
std::string Vm::Key(const std::string& name) const
{
    if (caseSensitive)
        return name;
    std::string k = name;
    for (char& c : k)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return k;
}

// Non-objects are returned unchanged. A number conversion tries valueOf and then toString; a date
// or a text conversion starts with toString. A call that returns a clip counts as a result, while
// any other returned object moves on to the next name.
Value Vm::ToPrimitive(const Value& v, bool preferString)
{
    if (v.type != Value::Type::Object)
        return v;
    Object* o = v.object;
    if (o->kind == Object::Kind::Clip)
        return v; // a clip stays a clip: it prints as its path
    Args none;
    // before version 6 a function has no value but what a valueOf of its own gives: else it
    // counts as undefined (0 as a number)
    if (version < 6 && o->kind == Object::Kind::Function && !preferString) {
        const Value f = GetProperty(o, "valueOf");
        const Value r = f.IsObject() && f.object->IsCallable() ? Call(f, v, none) : Value();
        // A valueOf that returns an object also counts as undefined.
        return r.IsObject() ? Value() : r;
    }
    const char* first = preferString || o->kind == Object::Kind::Date ? "toString" : "valueOf";
    const char* second = preferString || o->kind == Object::Kind::Date ? "valueOf" : "toString";
    for (const char* name : {first, second}) {
        // a text conversion asks toString only: an object without one is "[type Object]" even
        // with a valueOf
        if (preferString && name == second)
            break;
        Value f = GetProperty(o, name);
        if (f.IsObject() && f.object->IsCallable()) {
            Value r = Call(f, v, none);
            if (r.type != Value::Type::Object)
                return r;
            if (r.object->kind == Object::Kind::Clip)
                return r;
        }
    }
    // Reached when no call gives a primitive. The text differs by version: "[type Object]" from
    // version 7, an empty string before it.
    return version >= 7 ? Value("[type Object]") : Value("");
}

double Vm::ToNumber(const Value& v)
{
    switch (v.type) {
    // Undefined and null give NaN from version 7 and 0 before it. Clips always give NaN.
    case Value::Type::Undefined: case Value::Type::Null: return version >= 7 ? NaN : 0;
    case Value::Type::Boolean: return v.boolean ? 1 : 0;
    case Value::Type::Number: return v.number;
    case Value::Type::String: return StringToNumber(v.string, version);
    case Value::Type::Object: {
        if (v.object->kind == Object::Kind::Clip)
            return NaN;
        Value p = ToPrimitive(v);
        // A clip returned by valueOf or toString has no numeric value, so it gives NaN.
        return p.type == Value::Type::Object ? NaN : ToNumber(p);
    }
    }
    return NaN;
}

std::string Vm::ToString(const Value& v)
{
    switch (v.type) {
    case Value::Type::Undefined: return version >= 7 ? "undefined" : "";
    case Value::Type::Null: return "null";
    // Before version 5, booleans print as "1" and "0".
    case Value::Type::Boolean: return version >= 5 ? (v.boolean ? "true" : "false") : (v.boolean ? "1" : "0");
    case Value::Type::Number: return NumberToString(v.number);
    case Value::Type::String: return v.string;
    case Value::Type::Object: {
        if (v.object->kind == Object::Kind::Clip) {
            // A clip without a timeline prints as an empty string.
            ActionTimeline* t = TimelineOf(v.object);
            return t ? TargetPath(t, false) : "";
        }
        Value p = ToPrimitive(v, true);
        if (p.type == Value::Type::Object)
            return p.object->kind == Object::Kind::Clip ? ToString(p) : "[object Object]";
        return ToString(p);
    }
    }
    return {};
}

bool Vm::ToBoolean(const Value& v) const
{
    switch (v.type) {
    case Value::Type::Undefined: case Value::Type::Null: return false;
    case Value::Type::Boolean: return v.boolean;
    case Value::Type::Number: return v.number != 0 && !std::isnan(v.number);
    case Value::Type::Object: return true;
    // From version 7, any non-empty string is true, including "0". Before that a string is true
    // only when it parses to a non-zero number, so "abc" is false and "2" is true.
    case Value::Type::String: {
        if (version >= 7)
            return !v.string.empty();
        const double d = StringToNumber(v.string, version);
        return d != 0 && !std::isnan(d);
    }
    }
    return false;
}

// Each call allocates a new wrapper with the matching prototype and stores the primitive in it.
// Undefined and null give nullptr.
Object* Vm::ToObject(const Value& v)
{
    switch (v.type) {
    case Value::Type::Object: return v.object;
    case Value::Type::String: { Object* o = New(Object::Kind::String, stringProto); o->primitive = v; return o; }
    case Value::Type::Number: { Object* o = New(Object::Kind::Number, numberProto); o->primitive = v; return o; }
    case Value::Type::Boolean: { Object* o = New(Object::Kind::Boolean, booleanProto); o->primitive = v; return o; }
    default: return nullptr;
    }
}

bool Vm::StrictEquals(const Value& a, const Value& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Value::Type::Undefined: case Value::Type::Null: return true;
    case Value::Type::Boolean: return a.boolean == b.boolean;
    // NaN is unequal to itself here, and -0 equals 0.
    case Value::Type::Number: return a.number == b.number;
    case Value::Type::String: return a.string == b.string;
    // Objects are equal only when they are the same object.
    case Value::Type::Object: return a.object == b.object;
    }
    return false;
}

bool Vm::LooseEquals(const Value& a, const Value& b)
{
    // before version 6, == finds NaN equal to itself
    if (version < 6 && a.IsNumber() && b.IsNumber() && std::isnan(a.number) && std::isnan(b.number))
        return true;
    if (a.type == b.type)
        return StrictEquals(a, b);
    // Null equals undefined. Null or undefined never equals a number, string, boolean or clip.
    if (a.IsNullish() || b.IsNullish()) {
        // an object left with nothing to give its value (no valueOf, no toString: its prototype
        // taken away) is as good as undefined
        const Value& other = a.IsNullish() ? b : a;
        if (other.IsObject() && other.object->kind != Object::Kind::Clip) {
            auto callable = [&](const char* name) {
                const Value f = GetProperty(other.object, name);
                return f.IsObject() && f.object->IsCallable();
            };
            return !callable("valueOf") && !callable("toString");
        }
        return a.IsNullish() && b.IsNullish();
    }
    if (a.type == Value::Type::Number && b.type == Value::Type::String)
        return a.number == ToNumber(b);
    if (a.type == Value::Type::String && b.type == Value::Type::Number)
        return ToNumber(a) == b.number;
    // Booleans become 1 or 0 and the comparison is retried. Example: true == "1" becomes 1 == "1",
    // which becomes 1 == 1.
    if (a.type == Value::Type::Boolean)
        return LooseEquals(Value(a.boolean ? 1.0 : 0.0), b);
    if (b.type == Value::Type::Boolean)
        return LooseEquals(a, Value(b.boolean ? 1.0 : 0.0));
    if (a.IsObject() && !b.IsObject()) {
        Value p = ToPrimitive(a);
        // If ToPrimitive returns a clip, the two values count as unequal.
        return p.IsObject() ? false : LooseEquals(p, b);
    }
    if (b.IsObject() && !a.IsObject()) {
        Value p = ToPrimitive(b);
        return p.IsObject() ? false : LooseEquals(a, p);
    }
    return false;
}

// Returns undefined when either side converts to NaN, and a boolean otherwise. Two strings compare
// byte by byte, so "10" < "9" is true.
Value Vm::Less(const Value& a, const Value& b)
{
    const Value x = ToPrimitive(a), y = ToPrimitive(b);
    if (x.IsString() && y.IsString())
        return Value(x.string < y.string);
    const double n = ToNumber(x), m = ToNumber(y);
    if (std::isnan(n) || std::isnan(m))
        return Value();
    return Value(n < m);
}

std::string Vm::TypeOf(const Value& v)
{
    switch (v.type) {
    case Value::Type::Undefined: return "undefined";
    case Value::Type::Null: return "null";
    case Value::Type::Boolean: return "boolean";
    case Value::Type::Number: return "number";
    case Value::Type::String: return "string";
    case Value::Type::Object:
        if (v.object->kind == Object::Kind::Clip) {
            const ActionTimeline* t = TimelineOf(v.object);
            // A button reports "object". Other clips, and a clip without a timeline, report
            // "movieclip".
            return t && t->IsButton() ? "object" : "movieclip";
        }
        if (v.object->kind == Object::Kind::Function)
            return "function";
        return "object";
    }
    return "undefined";
}

} // namespace swf::script
