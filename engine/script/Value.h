// A script value and every conversion between values. The rules that change with the movie's
// version (undefined as "" or "undefined", strings to numbers, true as 1) live here and nowhere else.
#pragma once

#include <cstdint>
#include <string>

namespace swf::script {

class Object;

struct Value {
    enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0;
    Object* object = nullptr;
    std::string string;

    Value() = default;
    Value(double d) : type(Type::Number), number(d) {}
    Value(int i) : type(Type::Number), number(i) {}
    Value(bool b) : type(Type::Boolean), boolean(b) {}
    Value(std::string s) : type(Type::String), string(std::move(s)) {}
    Value(const char* s) : type(Type::String), string(s) {}
    Value(Object* o) : type(o ? Type::Object : Type::Null), object(o) {}
    static Value Null() { Value v; v.type = Type::Null; return v; }

    bool IsUndefined() const { return type == Type::Undefined; }
    bool IsNullish() const { return type == Type::Undefined || type == Type::Null; }
    bool IsObject() const { return type == Type::Object; }
    bool IsString() const { return type == Type::String; }
    bool IsNumber() const { return type == Type::Number; }
};

// Text of a number as the player writes it: up to 15 significant digits, "NaN", "Infinity".
std::string NumberToString(double d);
std::string NumberToString(double d, int radix);
int32_t ToInt32(double d);
uint32_t ToUint32(double d);
double StringToNumber(const std::string& s, int version);

} // namespace swf::script
