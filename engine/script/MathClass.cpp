// Math.
#include "engine/script/Vm.h"

#include <cmath>

namespace swf::script {

namespace {

// A missing argument reads as NaN, so Math.abs() with nothing passed gives NaN, and Pow and Atan2
// get NaN for whichever operand is absent.
double N(Vm& vm, const Args& a, size_t i) { return i < a.size() ? vm.ToNumber(a[i]) : std::nan(""); }

#define MATH1(name, expr) \
    Value name(Vm& vm, Object*, Args& a) { const double x = N(vm, a, 0); return Value(double(expr)); }
MATH1(Abs, std::fabs(x))
MATH1(Acos, std::acos(x))
MATH1(Asin, std::asin(x))
MATH1(Atan, std::atan(x))
MATH1(Ceil, std::ceil(x))
MATH1(Cos, std::cos(x))
MATH1(Exp, std::exp(x))
MATH1(Floor, std::floor(x))
MATH1(Log, std::log(x))
MATH1(Sin, std::sin(x))
MATH1(Sqrt, std::sqrt(x))
MATH1(Tan, std::tan(x))
// round: halves go up, as the player does (-2.5 -> -2)
MATH1(Round, std::floor(x + 0.5))
#undef MATH1

Value Atan2(Vm& vm, Object*, Args& a) { return Value(std::atan2(N(vm, a, 0), N(vm, a, 1))); }
Value Pow(Vm& vm, Object*, Args& a) { return Value(std::pow(N(vm, a, 0), N(vm, a, 1))); }

// Math.max(x, y) and Math.min(x, y): of two numbers, NaN when either is not one (a lone argument
// too); more arguments are not looked at. Without any, the identity: -Infinity and Infinity.
template <bool Largest>
Value Extreme(Vm& vm, Object*, Args& a)
{
    if (a.empty())
        return Value(Largest ? -INFINITY : INFINITY);
    // With one argument y comes back as NaN from N, so Math.max(3) is NaN; with three, Math.max(1,
    // 2, 9) compares only 1 and 2 and gives 2.
    const double x = N(vm, a, 0), y = N(vm, a, 1);
    // The explicit test is needed because std::max and std::min compare with <, which is false
    // against NaN, so they would hand back whichever operand came first.
    if (std::isnan(x) || std::isnan(y))
        return Value(NAN);
    return Value(Largest ? std::max(x, y) : std::min(x, y));
}

Value Random(Vm& vm, Object*, Args&)
{
    // One xorshift step with shifts 13, 17 and 5 updates the state kept on the vm, so every call
    // advances one shared sequence; a state of zero maps to zero.
    vm.random ^= vm.random << 13;
    vm.random ^= vm.random >> 17;
    vm.random ^= vm.random << 5;
    // Dividing by 4294967296, which is 2 to the 32, scales a 32-bit state into the range from 0 up
    // to but not including 1.
    return Value(double(vm.random) / 4294967296.0);
}

} // namespace

void InstallMath(Vm& vm)
{
    Object* math = vm.NewObject();
    Declare(vm, math, {
        {"abs", Abs}, {"acos", Acos}, {"asin", Asin}, {"atan", Atan}, {"atan2", Atan2}, {"ceil", Ceil},
        {"cos", Cos}, {"exp", Exp}, {"floor", Floor}, {"log", Log}, {"max", Extreme<true>}, {"min", Extreme<false>},
        {"pow", Pow}, {"random", Random}, {"round", Round}, {"sin", Sin}, {"sqrt", Sqrt}, {"tan", Tan},
    });
    // These flags keep the constants out of for-in, stop delete from removing them and stop
    // assignment from changing them.
    const uint8_t constant = DontEnum | DontDelete | ReadOnly;
    vm.Define(math, "E", Value(M_E), constant);
    vm.Define(math, "LN10", Value(M_LN10), constant);
    vm.Define(math, "LN2", Value(M_LN2), constant);
    vm.Define(math, "LOG10E", Value(M_LOG10E), constant);
    vm.Define(math, "LOG2E", Value(M_LOG2E), constant);
    vm.Define(math, "PI", Value(M_PI), constant);
    vm.Define(math, "SQRT1_2", Value(M_SQRT1_2), constant);
    vm.Define(math, "SQRT2", Value(M_SQRT2), constant);
    vm.Define(vm.global, "Math", Value(math));
}

} // namespace swf::script
