// Number and Boolean.
#include "engine/script/Vm.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace swf::script {

namespace {

// Gives the number a method reads from its receiver: a Number object's stored primitive directly,
// any other object through ToNumber, and 0 when there is no receiver at all.
double ThisNumber(Vm& vm, Object* self)
{
    if (self && self->kind == Object::Kind::Number)
        return self->primitive.number;
    return self ? vm.ToNumber(Value(self)) : 0;
}

// With new, self is a fresh Plain object whose proto is numberProto, and a separate Number-kind
// object wrapping n is returned instead; called as a function, Number("3") returns the primitive
// 3, and Number() with no argument gives 0.
Value NumberConstruct(Vm& vm, Object* self, Args& args)
{
    const double n = args.empty() ? 0.0 : vm.ToNumber(args[0]);
    if (self && self->kind == Object::Kind::Plain && self->proto == vm.numberProto) {
        Object* o = vm.New(Object::Kind::Number, vm.numberProto);
        o->primitive = Value(n);
        return Value(o);
    }
    return Value(n);
}

Value NumberToStringM(Vm& vm, Object* self, Args& args)
{
    // An absent or undefined radix means 10; anything else goes through ToNumber and ToInt32, so
    // "16" gives 16.
    const int radix = args.empty() || args[0].IsUndefined() ? 10 : ToInt32(vm.ToNumber(args[0]));
    return Value(NumberToString(ThisNumber(vm, self), radix));
}

Value NumberValueOf(Vm& vm, Object* self, Args&) { return Value(ThisNumber(vm, self)); }

Value BooleanConstruct(Vm& vm, Object* self, Args& args)
{
    // Boolean() with no argument is false rather than ToBoolean of undefined.
    const bool b = !args.empty() && vm.ToBoolean(args[0]);
    if (self && self->kind == Object::Kind::Plain && self->proto == vm.booleanProto) {
        Object* o = vm.New(Object::Kind::Boolean, vm.booleanProto);
        o->primitive = Value(b);
        return Value(o);
    }
    return Value(b);
}

// A Boolean object yields its stored primitive, no receiver yields false, and any other object
// goes through ToBoolean.
bool ThisBool(Vm& vm, Object* self)
{
    if (self && self->kind == Object::Kind::Boolean)
        return self->primitive.boolean;
    return self && vm.ToBoolean(Value(self));
}

Value BooleanToString(Vm& vm, Object* self, Args&) { return Value(ThisBool(vm, self) ? "true" : "false"); }
Value BooleanValueOf(Vm& vm, Object* self, Args&) { return Value(ThisBool(vm, self)); }

} // namespace

void InstallNumberBoolean(Vm& vm)
{
    // The prototype is itself a Number holding 0, so Number.prototype.valueOf() takes ThisNumber's
    // first branch; it must be set before any construction, since NumberConstruct compares
    // self->proto with vm.numberProto.
    vm.numberProto = vm.New(Object::Kind::Number, vm.objectProto);
    vm.numberProto->primitive = Value(0.0);
    Object* number = vm.NewNative(NumberConstruct, vm.numberProto);
    Declare(vm, vm.numberProto, {
        {"toString", NumberToStringM},
        {"valueOf", NumberValueOf},
    });
    // The constants cannot be enumerated, deleted or overwritten by scripts.
    const uint8_t constant = DontEnum | DontDelete | ReadOnly;
    vm.Define(number, "MAX_VALUE", Value(DBL_MAX), constant);
    // The smallest positive subnormal double, not DBL_MIN, which is the smallest normal one.
    vm.Define(number, "MIN_VALUE", Value(4.9406564584124654e-324), constant);
    vm.Define(number, "NaN", Value(std::numeric_limits<double>::quiet_NaN()), constant);
    vm.Define(number, "POSITIVE_INFINITY", Value(std::numeric_limits<double>::infinity()), constant);
    vm.Define(number, "NEGATIVE_INFINITY", Value(-std::numeric_limits<double>::infinity()), constant);
    vm.Define(vm.global, "Number", Value(number));

    // As with Number, the prototype is a Boolean object holding false, so
    // Boolean.prototype.valueOf() returns false.
    vm.booleanProto = vm.New(Object::Kind::Boolean, vm.objectProto);
    vm.booleanProto->primitive = Value(false);
    Object* boolean = vm.NewNative(BooleanConstruct, vm.booleanProto);
    Declare(vm, vm.booleanProto, {
        {"toString", BooleanToString},
        {"valueOf", BooleanValueOf},
    });
    vm.Define(vm.global, "Boolean", Value(boolean));
}

} // namespace swf::script
