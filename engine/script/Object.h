// Script objects: a property map with attributes, a prototype, and what a kind of object adds
// (a function's code, an array's elements, a primitive's value, a clip's timeline).
#pragma once
#include "engine/script/Value.h"
#include "engine/swf/ActionRecords.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace swf::script {

class Vm;
class Object;
class ActionTimeline;

// ASSetPropFlags bits.
enum PropertyFlags : uint8_t { DontEnum = 1, DontDelete = 2, ReadOnly = 4 };
// ASSetPropFlags bits that hide a property from movies of some versions: only from version 6,
// not in version 6, only from 7, from 8, from 9.
enum VersionFlags : uint16_t { OnlyFrom6 = 0x80, NotIn6 = 0x100, OnlyFrom7 = 0x400, OnlyFrom8 = 0x1000, OnlyFrom9 = 0x2000,
                               AllVersionFlags = 0x3580 };

struct Property {
    Value value;
    Object* getter = nullptr;  // addProperty: both functions, or a getter alone (read-only)
    Object* setter = nullptr;
    uint8_t flags = 0;
    uint16_t versions = 0;     // VersionFlags
    uint32_t order = 0;        // insertion order, for enumeration
    std::string name;          // as written (the map's key is folded before version 7)
};

using Args = std::vector<Value>;
using NativeFunction = Value (*)(Vm& vm, Object* self, Args& args);

// The code of a script function and what it closed over.
struct FunctionCode {
    std::shared_ptr<const ActionBlock> block;
    size_t start = 0, end = 0;            // the body: actions [start, end)
    std::string name;
    std::vector<std::string> params;
    std::vector<uint8_t> paramRegisters;
    uint8_t registerCount = 0;
    uint16_t flags = 0;                   // DefineFunction2's preload and suppress bits
    bool function2 = false;
    const std::vector<std::string>* pool = nullptr; // in block
};

struct ScriptFunction {
    std::shared_ptr<const FunctionCode> code;
    std::vector<Object*> scope;           // the scope chain where it was defined, innermost last
    Object* target = nullptr;             // the clip whose timeline defined it
};

class Object {
public:
    enum class Kind : uint8_t { Plain, Function, Array, Boolean, Number, String, Date, Clip, Arguments, Text };
    explicit Object(Kind kind = Kind::Plain) : kind(kind) {}
    virtual ~Object() = default;

    Kind kind;
    bool marked = false;
    Object* proto = nullptr;              // __proto__
    std::unordered_map<std::string, Property> properties;
    uint32_t nextOrder = 0;

    // Function
    NativeFunction native = nullptr;
    std::unique_ptr<ScriptFunction> script;
    Object* super = nullptr;              // a constructor's parent class after extends
    std::vector<Object*> interfaces;      // implements

    // Array
    std::vector<Value> elements;
    // Boolean, Number, String, Date: the primitive inside
    Value primitive;
    // Clip: the timeline's handle; the player keeps the timeline alive while it is on stage
    std::weak_ptr<void> clipAlive;
    void* clipKey = nullptr;
    bool clipRoot = false;
    // Native state of other built-ins (Color's target, Interval ids ...)
    std::vector<Value> internals;

    bool IsCallable() const { return kind == Kind::Function; }
    Property* Own(const std::string& key)
    {
        auto it = properties.find(key);
        return it == properties.end() ? nullptr : &it->second;
    }
    void Put(const std::string& key, const std::string& name, Value v, uint8_t flags = 0)
    {
        auto [it, fresh] = properties.try_emplace(key);
        if (fresh) {
            it->second.order = nextOrder++;
            it->second.name = name;
        }
        it->second.value = std::move(v);
        it->second.flags = flags;
        it->second.versions = 0;
        it->second.getter = it->second.setter = nullptr;
    }
};

} // namespace swf::script
