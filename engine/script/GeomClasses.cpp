// flash.geom: Point, Rectangle, Matrix, ColorTransform and Transform. The first four are plain
// objects with their values as own properties, so scripts may read, write and enumerate them;
// a Transform reads and writes the placement of the clip it was made for.
#include "engine/script/Frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace swf::script {

namespace {

// A property computed by natives, on a prototype.
void Accessor(Vm& vm, Object* o, const char* name, NativeFunction get, NativeFunction set)
{
    // Builds the property record by hand so it can carry a getter and setter. A null set leaves it
    // without a setter. DontEnum hides it from for-in. The order number is the object's next one,
    // and the assignment replaces anything already stored under that key.
    Property p;
    p.getter = vm.NewNative(get);
    p.setter = set ? vm.NewNative(set) : nullptr;
    p.flags = DontEnum;
    p.name = name;
    p.order = o->nextOrder++;
    o->properties[vm.Key(name)] = p;
}

// A property's value turned into a number as ToNumber converts it. The Object form reads through
// GetProperty; the Value form goes through vm.Get, so callers can pass an argument that may not be
// an object.
double Get(Vm& vm, Object* o, const char* name) { return vm.ToNumber(vm.GetProperty(o, name)); }
double Get(Vm& vm, const Value& v, const char* name) { return vm.ToNumber(vm.Get(v, name)); }
void Put(Vm& vm, Object* o, const char* name, Value v) { vm.SetProperty(o, name, std::move(v)); }

// A new instance of one of these classes, made as `new` makes it.
Object* Make(Vm& vm, const char* cls, Args args)
{
    // Looks up the prototype that Class registered and constructs through whatever its constructor
    // property now holds, so the class's constructor fills the fields. If the class was never
    // installed (movies before version 8), or construction gives a non-object, the result is a
    // bare object and the arguments are dropped.
    auto it = vm.builtinProtos.find(cls);
    if (it == vm.builtinProtos.end())
        return vm.NewObject();
    Value ctor = vm.GetProperty(it->second, "constructor");
    Value made = vm.Construct(ctor, args);
    return made.IsObject() ? made.object : vm.NewObject();
}

// a + b as the + operator adds: strings join.
Value Plus(Vm& vm, const Value& a, const Value& b)
{
    // Each side becomes a primitive once, then one string side turns the sum into a join. For
    // example, 10 + 5 gives 15, while "10" + 5 gives "105".
    const Value pa = vm.ToPrimitive(a), pb = vm.ToPrimitive(b);
    if (pa.IsString() || pb.IsString())
        return Value(vm.ToString(pa) + vm.ToString(pb));
    return Value(vm.ToNumber(pa) + vm.ToNumber(pb));
}

// Text of a property as toString writes it.
std::string Text(Vm& vm, Object* o, const char* name) { return vm.ToString(vm.GetProperty(o, name)); }

// ---- Point

Value PointCtor(Vm& vm, Object* self, Args& args)
{
    // With no object to fill, the call does nothing and gives undefined; the other constructors
    // here do the same.
    if (!self)
        return Value();
    // Stores arguments as given, not as numbers. new Point() gives (0, 0), new Point(3) gives x 3
    // with y undefined, and new Point(3, 4) gives (3, 4).
    Put(vm, self, "x", args.empty() ? Value(0.0) : args[0]);
    Put(vm, self, "y", args.size() < 2 ? (args.empty() ? Value(0.0) : Value()) : args[1]);
    return Value();
}

Object* NewPoint(Vm& vm, double x, double y) { return Make(vm, "Point", {Value(x), Value(y)}); }

// The read-only length getter: (3, 4) gives 5.
Value PointLength(Vm& vm, Object* self, Args&) { return Value(std::hypot(Get(vm, self, "x"), Get(vm, self, "y"))); }

// Both points are read as numbers, so the sum is always numeric; the result is a new Point made
// through its constructor.
Value PointAdd(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    return Value(NewPoint(vm, Get(vm, self, "x") + Get(vm, p, "x"), Get(vm, self, "y") + Get(vm, p, "y")));
}

Value PointSubtract(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    return Value(NewPoint(vm, Get(vm, self, "x") - Get(vm, p, "x"), Get(vm, self, "y") - Get(vm, p, "y")));
}

// Unlike add, the copy keeps the stored values as they are, strings included.
Value PointClone(Vm& vm, Object* self, Args&)
{
    Object* o = Make(vm, "Point", {});
    Put(vm, o, "x", vm.GetProperty(self, "x"));
    Put(vm, o, "y", vm.GetProperty(self, "y"));
    return Value(o);
}

// Compares raw values strictly, so x "1" and x 1 differ; a non-object argument gives false.
Value PointEquals(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    if (!p.IsObject())
        return Value(false);
    return Value(vm.StrictEquals(vm.GetProperty(self, "x"), vm.GetProperty(p.object, "x")) &&
                 vm.StrictEquals(vm.GetProperty(self, "y"), vm.GetProperty(p.object, "y")));
}

// Rescales in place to the wanted length: (3, 4) with 10 becomes (6, 8). A zero-length point (or a
// NaN length) is left untouched rather than divided by zero.
Value PointNormalize(Vm& vm, Object* self, Args& args)
{
    const double x = Get(vm, self, "x"), y = Get(vm, self, "y");
    const double length = std::hypot(x, y);
    const double want = vm.ToNumber(Arg(args, 0));
    if (length > 0) {
        Put(vm, self, "x", Value(x * want / length));
        Put(vm, self, "y", Value(y * want / length));
    }
    return Value();
}

// Writes numbers, whatever the fields held before.
Value PointOffset(Vm& vm, Object* self, Args& args)
{
    Put(vm, self, "x", Value(Get(vm, self, "x") + vm.ToNumber(Arg(args, 0))));
    Put(vm, self, "y", Value(Get(vm, self, "y") + vm.ToNumber(Arg(args, 1))));
    return Value();
}

// Uses each field's ToString text, as in "(x=3, y=4)".
Value PointToString(Vm& vm, Object* self, Args&)
{
    return Value("(x=" + Text(vm, self, "x") + ", y=" + Text(vm, self, "y") + ")");
}

// The static Point.distance; if either argument is not an object it gives undefined. (0, 0) and
// (3, 4) give 5.
Value PointDistance(Vm& vm, Object*, Args& args)
{
    const Value a = Arg(args, 0), b = Arg(args, 1);
    if (!a.IsObject() || !b.IsObject())
        return Value();
    return Value(std::hypot(Get(vm, a, "x") - Get(vm, b, "x"), Get(vm, a, "y") - Get(vm, b, "y")));
}

// Linear blend from b toward a. For example, a = (10, 0), b = (0, 0) and f = 0.25 give (2.5, 0).
Value PointInterpolate(Vm& vm, Object*, Args& args)
{
    const Value a = Arg(args, 0), b = Arg(args, 1);
    const double f = vm.ToNumber(Arg(args, 2));
    // f = 1 gives the first point, 0 the second
    return Value(NewPoint(vm, Get(vm, b, "x") + f * (Get(vm, a, "x") - Get(vm, b, "x")),
                          Get(vm, b, "y") + f * (Get(vm, a, "y") - Get(vm, b, "y"))));
}

// The angle is in radians: polar(2, 0) gives (2, 0).
Value PointPolar(Vm& vm, Object*, Args& args)
{
    const double length = vm.ToNumber(Arg(args, 0)), angle = vm.ToNumber(Arg(args, 1));
    return Value(NewPoint(vm, length * std::cos(angle), length * std::sin(angle)));
}

// ---- Rectangle

struct Box {
    // A numeric snapshot of a rectangle, used where the result is always numbers.
    double x, y, w, h;
};
// Each field goes through ToNumber, so string fields become numbers here.
Box BoxOf(Vm& vm, const Value& r)
{
    return {Get(vm, r, "x"), Get(vm, r, "y"), Get(vm, r, "width"), Get(vm, r, "height")};
}
Object* NewRectangle(Vm& vm, const Box& b)
{
    return Make(vm, "Rectangle", {Value(b.x), Value(b.y), Value(b.w), Value(b.h)});
}
void SetBox(Vm& vm, Object* o, const Box& b)
{
    Put(vm, o, "x", Value(b.x));
    Put(vm, o, "y", Value(b.y));
    Put(vm, o, "width", Value(b.w));
    Put(vm, o, "height", Value(b.h));
}

// The zeros apply only when no argument is given at all. Once any argument is passed, each of the
// four fields takes Arg at its position, unconverted.
Value RectangleCtor(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    const char* names[] = {"x", "y", "width", "height"};
    for (size_t i = 0; i < 4; ++i)
        Put(vm, self, names[i], args.empty() ? Value(0.0) : Arg(args, i));
    return Value();
}

Value RectLeft(Vm& vm, Object* self, Args&) { return vm.GetProperty(self, "x"); }
Value RectTop(Vm& vm, Object* self, Args&) { return vm.GetProperty(self, "y"); }
// right is x + width with the script's +. x 10 with width 5 gives 15, but x "10" gives "105".
// bottom works the same way.
Value RectRight(Vm& vm, Object* self, Args&) { return Plus(vm, vm.GetProperty(self, "x"), vm.GetProperty(self, "width")); }
Value RectBottom(Vm& vm, Object* self, Args&) { return Plus(vm, vm.GetProperty(self, "y"), vm.GetProperty(self, "height")); }
Value RectTopLeft(Vm& vm, Object* self, Args&)
{
    // Builds a new Point from the raw fields each time it is read, so changing the Point does not
    // move the rectangle.
    return Value(Make(vm, "Point", {vm.GetProperty(self, "x"), vm.GetProperty(self, "y")}));
}
Value RectBottomRight(Vm& vm, Object* self, Args& a)
{
    // The Point's coordinates are the right and bottom getters' results, strings included.
    return Value(Make(vm, "Point", {RectRight(vm, self, a), RectBottom(vm, self, a)}));
}
Value RectSize(Vm& vm, Object* self, Args&)
{
    return Value(Make(vm, "Point", {vm.GetProperty(self, "width"), vm.GetProperty(self, "height")}));
}

// The left and top edges move the rectangle's corner and keep its opposite edge.
Value SetLeft(Vm& vm, Object* self, Args& args)
{
    // width + (x - left), the sum as the script's + makes it: a width that is text stays text
    const double v = vm.ToNumber(Arg(args, 0));
    // Computed before x is overwritten, because the new width needs the old x. Example: x 10,
    // width 20, left set to 4 gives width 26 and x 4, so the right edge stays at 30. x keeps the
    // argument as given.
    Put(vm, self, "width", Plus(vm, vm.GetProperty(self, "width"), Value(Get(vm, self, "x") - v)));
    Put(vm, self, "x", Arg(args, 0));
    return Value();
}
Value SetTop(Vm& vm, Object* self, Args& args)
{
    const double v = vm.ToNumber(Arg(args, 0));
    // The same as SetLeft on the vertical axis: height grows by how far top moves up.
    Put(vm, self, "height", Plus(vm, vm.GetProperty(self, "height"), Value(Get(vm, self, "y") - v)));
    Put(vm, self, "y", Arg(args, 0));
    return Value();
}
Value SetRight(Vm& vm, Object* self, Args& args)
{
    // The left edge stays and only the width changes. For example, x 10 with right set to 25 gives
    // width 15, always as a number.
    Put(vm, self, "width", Value(vm.ToNumber(Arg(args, 0)) - Get(vm, self, "x")));
    return Value();
}
Value SetBottom(Vm& vm, Object* self, Args& args)
{
    Put(vm, self, "height", Value(vm.ToNumber(Arg(args, 0)) - Get(vm, self, "y")));
    return Value();
}
Value SetTopLeft(Vm& vm, Object* self, Args& args)
{
    // Runs the left setter, then the top setter, each with a one-element argument list taken from
    // the Point's x and y.
    const Value p = Arg(args, 0);
    Args x{vm.Get(p, "x")}, y{vm.Get(p, "y")};
    SetLeft(vm, self, x);
    SetTop(vm, self, y);
    return Value();
}
Value SetBottomRight(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    // Splits the point into the right and bottom setters, which change only width and height.
    Args x{vm.Get(p, "x")}, y{vm.Get(p, "y")};
    SetRight(vm, self, x);
    SetBottom(vm, self, y);
    return Value();
}
Value SetSize(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    // size is written from the point's x and y unconverted; x and y stay as they are.
    Put(vm, self, "width", vm.Get(p, "x"));
    Put(vm, self, "height", vm.Get(p, "y"));
    return Value();
}

Value RectClone(Vm& vm, Object* self, Args&)
{
    // Goes through Make so the constructor sees the four raw values, strings included.
    return Value(Make(vm, "Rectangle", {vm.GetProperty(self, "x"), vm.GetProperty(self, "y"),
                                        vm.GetProperty(self, "width"), vm.GetProperty(self, "height")}));
}

// `x >= this.x && x < this.x + this.width && y >= this.y && y < this.y + this.height` as a script
// runs it: + joins strings, < compares two strings by their characters and is undefined when a side
// is NaN, >= is the negation of <, and && stops at (and gives) the first false value. Each side
// is turned into a primitive as often as the expression reads it.
Value Contains(Vm& vm, Object* self, const Value& x, const Value& y)
{
    // Stays true if every comparison passes. Example: (0, 0, 10, 10) with (5, 5) passes all four
    // tests and gives true. With (15, 5), 15 < 10 fails and that false comes back. When a second
    // test meets NaN, Less's undefined is returned as is, not false.
    Value last(true);
    for (const auto& [v, at, size] : {std::tuple{&x, "x", "width"}, std::tuple{&y, "y", "height"}}) {
        last = Value(!vm.ToBoolean(vm.Less(*v, vm.GetProperty(self, at))));
        if (!vm.ToBoolean(last))
            return last;
        last = vm.Less(*v, Plus(vm, vm.GetProperty(self, at), vm.GetProperty(self, size)));
        if (!vm.ToBoolean(last))
            return last;
    }
    return last;
}

Value RectContains(Vm& vm, Object* self, Args& args) { return Contains(vm, self, Arg(args, 0), Arg(args, 1)); }

Value RectContainsPoint(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    // Reads the point's x and y once each, then tests them as contains does.
    return Contains(vm, self, vm.Get(p, "x"), vm.Get(p, "y"));
}

Value RectContainsRectangle(Vm& vm, Object* self, Args& args)
{
    const Value r = Arg(args, 0);
    // A non-object argument gives undefined. Edges count as inside, so a rectangle contains an
    // equal copy of itself.
    if (!r.IsObject())
        return Value();
    const Box a = BoxOf(vm, Value(self)), b = BoxOf(vm, r);
    return Value(b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h);
}

Value RectEquals(Vm& vm, Object* self, Args& args)
{
    const Value r = Arg(args, 0);
    // The other object must be an instance of this one's constructor, and then each of the four
    // raw values must be strictly equal, so "1" and 1 differ.
    if (!r.IsObject() || !vm.InstanceOf(r.object, vm.GetProperty(self, "constructor").object))
        return Value(false);
    for (const char* name : {"x", "y", "width", "height"})
        if (!vm.StrictEquals(vm.GetProperty(self, name), vm.GetProperty(r.object, name)))
            return Value(false);
    return Value(true);
}

Value RectInflate(Vm& vm, Object* self, Args& args)
{
    // Grows by dx on both sides. (0, 0, 10, 10).inflate(2, 3) becomes (-2, -3, 14, 16). x and y
    // become numbers, while width and height go through the script's + and can stay text.
    const double dx = vm.ToNumber(Arg(args, 0)), dy = vm.ToNumber(Arg(args, 1));
    Put(vm, self, "x", Value(Get(vm, self, "x") - dx));
    Put(vm, self, "y", Value(Get(vm, self, "y") - dy));
    Put(vm, self, "width", Plus(vm, vm.GetProperty(self, "width"), Value(2 * dx)));
    Put(vm, self, "height", Plus(vm, vm.GetProperty(self, "height"), Value(2 * dy)));
    return Value();
}

Value RectInflatePoint(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    // Passes the point's coordinates unconverted; inflate converts them.
    Args d{vm.Get(p, "x"), vm.Get(p, "y")};
    return RectInflate(vm, self, d);
}

// Written as negations so that a NaN width or height counts as empty.
bool Empty(const Box& b) { return !(b.w > 0) || !(b.h > 0); }

// `this.width <= 0 || this.height <= 0` as a script runs it: a side that is NaN (an object whose
// valueOf gives no number) counts as empty.
Value RectIsEmpty(Vm& vm, Object* self, Args&)
{
    // Tests 0 < size and reads each field afresh. A false or undefined result (NaN) means empty.
    for (const char* size : {"width", "height"})
        if (!vm.ToBoolean(vm.Less(Value(0.0), vm.GetProperty(self, size))))
            return Value(true);
    return Value(false);
}

Box Intersection(const Box& a, const Box& b)
{
    // The overlap of the two spans on each axis. (0, 0, 10, 10) and (5, 5, 10, 10) overlap in (5,
    // 5, 5, 5).
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Boxes that only touch (x1 equals x0), are apart, or hold NaN give the all-zero box.
    if (!(x1 > x0) || !(y1 > y0))
        return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

Value RectIntersection(Vm& vm, Object* self, Args& args)
{
    return Value(NewRectangle(vm, Intersection(BoxOf(vm, Value(self)), BoxOf(vm, Arg(args, 0)))));
}

Value RectIntersects(Vm& vm, Object* self, Args& args)
{
    // True only when the overlap has positive width and height, so touching edges do not count.
    return Value(!Empty(Intersection(BoxOf(vm, Value(self)), BoxOf(vm, Arg(args, 0)))));
}

Value RectUnion(Vm& vm, Object* self, Args& args)
{
    // An empty side adds nothing: the result is a copy of the other one. Otherwise it is the
    // bounding box, so (0, 0, 10, 10) and (20, 0, 5, 5) give (0, 0, 25, 10).
    const Box a = BoxOf(vm, Value(self)), b = BoxOf(vm, Arg(args, 0));
    if (Empty(a))
        return Value(NewRectangle(vm, b));
    if (Empty(b))
        return Value(NewRectangle(vm, a));
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return Value(NewRectangle(vm, {x0, y0, x1 - x0, y1 - y0}));
}

Value RectOffset(Vm& vm, Object* self, Args& args)
{
    // The arguments are added unconverted with the script's +, so x 1 offset by "5" becomes "15".
    Put(vm, self, "x", Plus(vm, vm.GetProperty(self, "x"), Arg(args, 0)));
    Put(vm, self, "y", Plus(vm, vm.GetProperty(self, "y"), Arg(args, 1)));
    return Value();
}

Value RectOffsetPoint(Vm& vm, Object* self, Args& args)
{
    const Value p = Arg(args, 0);
    Args d{vm.Get(p, "x"), vm.Get(p, "y")};
    return RectOffset(vm, self, d);
}

Value RectSetEmpty(Vm& vm, Object* self, Args&)
{
    // Writes numeric zeros to all four fields.
    SetBox(vm, self, {0, 0, 0, 0});
    return Value();
}

Value RectToString(Vm& vm, Object* self, Args&)
{
    return Value("(x=" + Text(vm, self, "x") + ", y=" + Text(vm, self, "y") + ", w=" + Text(vm, self, "width") +
                 ", h=" + Text(vm, self, "height") + ")");
}

// ---- Matrix: (a, b, c, d, tx, ty) maps (x, y) to (a x + c y + tx, b x + d y + ty).

struct Affine {
    // The defaults are the identity, used both for an argument-less Matrix and as the fallback for
    // a clip with no placement matrix.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
// The order matches Affine's fields and the Matrix constructor's arguments, so loops over indices
// line up with both.
const char* const kMatrixNames[] = {"a", "b", "c", "d", "tx", "ty"};

Affine AffineOf(Vm& vm, const Value& m)
{
    return {Get(vm, m, "a"), Get(vm, m, "b"), Get(vm, m, "c"), Get(vm, m, "d"), Get(vm, m, "tx"), Get(vm, m, "ty")};
}
void SetAffine(Vm& vm, Object* o, const Affine& m)
{
    const double v[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (size_t i = 0; i < 6; ++i)
        Put(vm, o, kMatrixNames[i], Value(v[i]));
}
// first, then second
Affine Then(const Affine& first, const Affine& second)
{
    // Composes so that a point goes through first and then through second. For example, first
    // translating by tx 5 and then scaling by 2 gives a 2 and tx 10.
    return {second.a * first.a + second.c * first.b, second.b * first.a + second.d * first.b,
            second.a * first.c + second.c * first.d, second.b * first.c + second.d * first.d,
            second.a * first.tx + second.c * first.ty + second.tx, second.b * first.tx + second.d * first.ty + second.ty};
}
Object* NewMatrix(Vm& vm, const Affine& m)
{
    return Make(vm, "Matrix", {Value(m.a), Value(m.b), Value(m.c), Value(m.d), Value(m.tx), Value(m.ty)});
}

Value MatrixCtor(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    // Without arguments the fields are identity numbers; with any, the six arguments are stored as
    // given.
    if (args.empty()) {
        SetAffine(vm, self, {});
        return Value();
    }
    for (size_t i = 0; i < 6; ++i)
        Put(vm, self, kMatrixNames[i], Arg(args, i));
    return Value();
}

Value MatrixClone(Vm& vm, Object* self, Args&)
{
    Args values;
    // Reads the raw values, so the copy can hold strings just as the original does.
    for (const char* name : kMatrixNames)
        values.push_back(vm.GetProperty(self, name));
    return Value(Make(vm, "Matrix", values));
}

Value MatrixConcat(Vm& vm, Object* self, Args& args)
{
    const Value other = Arg(args, 0);
    // This matrix applies first, then the other; a non-object argument leaves it unchanged. After
    // the call all six fields are numbers.
    if (other.IsObject())
        SetAffine(vm, self, Then(AffineOf(vm, Value(self)), AffineOf(vm, other)));
    return Value();
}

Affine BoxMatrix(double sx, double sy, double rotation, double tx, double ty)
{
    // With rotation 0 this is the plain scale and shift {sx, 0, 0, sy, tx, ty}.
    const double cos = std::cos(rotation), sin = std::sin(rotation);
    return {sx * cos, sy * sin, -sx * sin, sy * cos, tx, ty};
}

Value MatrixCreateBox(Vm& vm, Object* self, Args& args)
{
    const double sx = vm.ToNumber(Arg(args, 0)), sy = vm.ToNumber(Arg(args, 1));
    // Rotation and translation default to 0 only when their arguments are absent; the scales
    // always go through ToNumber.
    const double r = args.size() > 2 ? vm.ToNumber(args[2]) : 0;
    const double tx = args.size() > 3 ? vm.ToNumber(args[3]) : 0, ty = args.size() > 4 ? vm.ToNumber(args[4]) : 0;
    SetAffine(vm, self, BoxMatrix(sx, sy, r, tx, ty));
    return Value();
}

// A gradient's square of 1638.4 units (-819.2 .. 819.2) fitted to the box.
Value MatrixCreateGradientBox(Vm& vm, Object* self, Args& args)
{
    const double w = vm.ToNumber(Arg(args, 0)), h = vm.ToNumber(Arg(args, 1));
    const double r = args.size() > 2 ? vm.ToNumber(args[2]) : 0;
    const double tx = args.size() > 3 ? vm.ToNumber(args[3]) : 0, ty = args.size() > 4 ? vm.ToNumber(args[4]) : 0;
    // The square's centre lands on the box's centre. For example, w 200 and h 100 give a ≈ 0.122
    // and tx 100, so the half-width of 819.2 × 0.122 reaches 100 units from the centre.
    SetAffine(vm, self, BoxMatrix(w / 1638.4, h / 1638.4, r, tx + w / 2, ty + h / 2));
    return Value();
}

Value MatrixTransformPoint(Vm& vm, Object* self, Args& args)
{
    const Affine m = AffineOf(vm, Value(self));
    const Value p = Arg(args, 0);
    const double x = Get(vm, p, "x"), y = Get(vm, p, "y");
    // For example, a matrix {2, 0, 0, 2, 5, 0} maps (1, 1) to (7, 2).
    return Value(NewPoint(vm, m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty));
}

Value MatrixDeltaTransformPoint(Vm& vm, Object* self, Args& args)
{
    const Affine m = AffineOf(vm, Value(self));
    const Value p = Arg(args, 0);
    const double x = Get(vm, p, "x"), y = Get(vm, p, "y");
    // The same as transformPoint without tx and ty, so only scale, rotation and skew apply.
    return Value(NewPoint(vm, m.a * x + m.c * y, m.b * x + m.d * y));
}

Value MatrixIdentity(Vm& vm, Object* self, Args&)
{
    SetAffine(vm, self, {});
    return Value();
}

Value MatrixInvert(Vm& vm, Object* self, Args&)
{
    const Affine m = AffineOf(vm, Value(self));
    // The determinant of the 2×2 part. A NaN field makes it non-finite, which is also treated as
    // flat.
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det)) {
        // a matrix that squeezes the plane flat has no inverse: the player makes it the identity
        SetAffine(vm, self, {});
        return Value();
    }
    Affine r;
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    // The inverse's own a to d undo the shift. {2, 0, 0, 4, 10, 20} inverts to {0.5, 0, 0, 0.25,
    // -5, -5}.
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    SetAffine(vm, self, r);
    return Value();
}

Value MatrixRotate(Vm& vm, Object* self, Args& args)
{
    const double r = vm.ToNumber(Arg(args, 0));
    // The rotation is in radians and applies after the current transform, so the translation turns
    // too.
    SetAffine(vm, self, Then(AffineOf(vm, Value(self)), {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0}));
    return Value();
}

Value MatrixScale(Vm& vm, Object* self, Args& args)
{
    const double sx = vm.ToNumber(Arg(args, 0)), sy = vm.ToNumber(Arg(args, 1));
    // Applied after the current transform, so tx and ty are scaled as well: tx 5 scaled by 2
    // becomes 10.
    SetAffine(vm, self, Then(AffineOf(vm, Value(self)), {sx, 0, 0, sy, 0, 0}));
    return Value();
}

Value MatrixTranslate(Vm& vm, Object* self, Args& args)
{
    // Only tx and ty move; a to d are untouched.
    Put(vm, self, "tx", Value(Get(vm, self, "tx") + vm.ToNumber(Arg(args, 0))));
    Put(vm, self, "ty", Value(Get(vm, self, "ty") + vm.ToNumber(Arg(args, 1))));
    return Value();
}

Value MatrixToString(Vm& vm, Object* self, Args&)
{
    std::string out = "(";
    for (size_t i = 0; i < 6; ++i)
        out += std::string(i ? ", " : "") + kMatrixNames[i] + "=" + Text(vm, self, kMatrixNames[i]);
    return Value(out + ")");
}

// ---- ColorTransform: multipliers (1 = as drawn) and offsets.

const char* const kColorNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

Value ColorTransformCtor(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    // Without arguments the multipliers are 1 and the offsets 0; with any, all eight arguments are
    // stored as given.
    for (size_t i = 0; i < 8; ++i)
        Put(vm, self, kColorNames[i], args.empty() ? Value(i < 4 ? 1.0 : 0.0) : Arg(args, i));
    return Value();
}

std::array<double, 8> ColorsOf(Vm& vm, const Value& o)
{
    std::array<double, 8> v{};
    for (size_t i = 0; i < 8; ++i)
        v[i] = Get(vm, o, kColorNames[i]);
    return v;
}

Object* NewColorTransform(Vm& vm, const std::array<double, 8>& v)
{
    Args args;
    for (double d : v)
        args.push_back(Value(d));
    // Goes through Make, so the constructor receives the eight numbers in kColorNames order.
    return Make(vm, "ColorTransform", args);
}

Value ColorRgb(Vm& vm, Object* self, Args&)
{
    // Each offset goes through ToInt32 and keeps its low byte, so 300 reads as 44. Offsets 255,
    // 128 and 0 give 16744448.
    const auto part = [&](const char* name) { return uint32_t(ToInt32(Get(vm, self, name))) & 0xFF; };
    return Value(double((part("redOffset") << 16) | (part("greenOffset") << 8) | part("blueOffset")));
}

Value SetColorRgb(Vm& vm, Object* self, Args& args)
{
    // ToUint32 wraps negatives: -1 gives 255 in each channel. The alpha multiplier and offset are
    // left as they are.
    const uint32_t rgb = ToUint32(vm.ToNumber(Arg(args, 0)));
    Put(vm, self, "redMultiplier", Value(0.0));
    Put(vm, self, "greenMultiplier", Value(0.0));
    Put(vm, self, "blueMultiplier", Value(0.0));
    Put(vm, self, "redOffset", Value(double((rgb >> 16) & 0xFF)));
    Put(vm, self, "greenOffset", Value(double((rgb >> 8) & 0xFF)));
    Put(vm, self, "blueOffset", Value(double(rgb & 0xFF)));
    return Value();
}

// this, then second: offsets of this go through second's multipliers
std::array<double, 8> ThenColors(const std::array<double, 8>& first, const std::array<double, 8>& second)
{
    // Example: first multiplier 0.5 with offset 10, then second multiplier 2 with offset 5, gives
    // multiplier 1 and offset 25.
    std::array<double, 8> r{};
    for (size_t i = 0; i < 4; ++i) {
        r[i] = first[i] * second[i];
        r[i + 4] = first[i + 4] * second[i] + second[i + 4];
    }
    return r;
}

Value ColorConcat(Vm& vm, Object* self, Args& args)
{
    const Value second = Arg(args, 0);
    // A non-object argument changes nothing; afterwards all eight fields are numbers.
    if (!second.IsObject())
        return Value();
    // second applies first, this after it
    const auto r = ThenColors(ColorsOf(vm, second), ColorsOf(vm, Value(self)));
    for (size_t i = 0; i < 8; ++i)
        Put(vm, self, kColorNames[i], Value(r[i]));
    return Value();
}

Value ColorToString(Vm& vm, Object* self, Args&)
{
    std::string out = "(";
    for (size_t i = 0; i < 8; ++i)
        out += std::string(i ? ", " : "") + kColorNames[i] + "=" + Text(vm, self, kColorNames[i]);
    return Value(out + ")");
}

// ---- Transform: the clip it was made for, kept as its object.

ActionTimeline* TransformTarget(Vm& vm, Object* self)
{
    // internals[0] holds the clip object that TransformCtor stored. Anything else there means the
    // Transform has no target.
    if (!self || self->internals.empty() || !self->internals[0].IsObject())
        return nullptr;
    return vm.TimelineOf(self->internals[0].object);
}

Value TransformCtor(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    const Value clip = Arg(args, 0);
    // Only a clip object is kept; for anything else the slot holds undefined, and every accessor
    // then finds no target.
    self->internals = {clip.IsObject() && clip.object->kind == Object::Kind::Clip ? clip : Value()};
    return Value();
}

// The placement stores its translation in twentieths of a pixel, so tx 200 reads as 10.
Affine FromPlacement(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx / 20.0, m.ty / 20.0}; }

std::array<double, 8> FromColors(const ColorTransform& c)
{
    // The multipliers are 8.8 fixed point (256 is 1.0); the offsets are used as they are.
    return {c.rMul / 256.0, c.gMul / 256.0, c.bMul / 256.0, c.aMul / 256.0,
            double(c.rAdd), double(c.gAdd), double(c.bAdd), double(c.aAdd)};
}

Value TransformMatrix(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = TransformTarget(vm, self);
    if (!t)
        return Value();
    // A clip without a placement matrix reads as the identity.
    Matrix* m = t->PlacementMatrix();
    return Value(NewMatrix(vm, m ? FromPlacement(*m) : Affine{}));
}

Value SetTransformMatrix(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = TransformTarget(vm, self);
    Matrix* m = t ? t->PlacementMatrix() : nullptr;
    const Value v = Arg(args, 0);
    if (!m || !v.IsObject())
        return Value();
    const Affine a = AffineOf(vm, v);
    // Non-finite values become 0. The translation is turned into twentieths, rounded and clamped
    // to this bound before the int32 cast, so 10.03 is stored as 201.
    const double limit = 107374182.0;
    const auto finite = [](double d) { return std::isfinite(d) ? d : 0.0; };
    // the placement keeps its scale and skew as single precision
    Matrix placed = *m;
    placed.a = float(finite(a.a));
    placed.b = float(finite(a.b));
    placed.c = float(finite(a.c));
    placed.d = float(finite(a.d));
    placed.tx = int32_t(std::lround(std::clamp(finite(a.tx) * 20, -limit, limit)));
    placed.ty = int32_t(std::lround(std::clamp(finite(a.ty) * 20, -limit, limit)));
    // A copy with the new values is handed back, keeping any Matrix fields not written here.
    t->SetPlacementMatrix(placed);
    return Value();
}

Value TransformColors(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = TransformTarget(vm, self);
    if (!t)
        return Value();
    ColorTransform* c = t->Colors();
    // A clip without a colour transform reads as a default ColorTransform record, converted like
    // any other.
    return Value(NewColorTransform(vm, FromColors(c ? *c : ColorTransform{})));
}

Value SetTransformColors(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = TransformTarget(vm, self);
    ColorTransform* c = t ? t->Colors() : nullptr;
    const Value v = Arg(args, 0);
    if (!c || !v.IsObject())
        return Value();
    // Read as numbers in kColorNames order, so x[0..3] are multipliers and x[4..7] offsets.
    const auto x = ColorsOf(vm, v);
    // 16-bit fields: a value out of their range becomes the lowest, as in the player
    const auto wrap = [](double d) {
        if (!std::isfinite(d))
            return int16_t(0);
        d = std::trunc(d);
        return d < -32768 || d > 32767 ? int16_t(-32768) : int16_t(d);
    };
    // Multipliers go back to 8.8: 0.5 becomes 128, 1.001 truncates to 256, and 200 is out of range
    // and becomes -32768.
    const auto fixed = [&](double d) { return wrap(d * 256); };
    const auto offset = [&](double d) { return wrap(d); };
    // Written in place through the clip's own record.
    c->rMul = fixed(x[0]);
    c->gMul = fixed(x[1]);
    c->bMul = fixed(x[2]);
    c->aMul = fixed(x[3]);
    c->rAdd = offset(x[4]);
    c->gAdd = offset(x[5]);
    c->bAdd = offset(x[6]);
    c->aAdd = offset(x[7]);
    return Value();
}

Value TransformConcatenatedMatrix(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = TransformTarget(vm, self);
    // The clip's placement combined up to the stage, with the translation converted to pixels;
    // without a target this gives undefined.
    return t ? Value(NewMatrix(vm, FromPlacement(t->ToStage()))) : Value();
}

Value TransformConcatenatedColors(Vm& vm, Object* self, Args&)
{
    std::array<double, 8> out = {1, 1, 1, 1, 0, 0, 0, 0};
    ActionTimeline* t = TransformTarget(vm, self);
    if (!t)
        return Value();
    // Starts at the clip and walks up at most 64 parents, applying each ancestor's colours after
    // the ones gathered so far. Ancestors without a colour transform are skipped.
    for (int n = 0; t && n < 64; t = t->Parent(), ++n)
        if (ColorTransform* c = t->Colors())
            out = ThenColors(out, FromColors(*c));
    return Value(NewColorTransform(vm, out));
}

Value TransformPixelBounds(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = TransformTarget(vm, self);
    if (!t)
        return Value();
    double b[4] = {0, 0, 0, 0};
    // A clip whose Bounds reports nothing gets the empty rectangle (0, 0, 0, 0).
    if (!t->Bounds(b))
        return Value(NewRectangle(vm, {0, 0, 0, 0}));
    // Bounds are in the parent's pixels; the stage's are wanted
    const Affine toStage = t->Parent() ? FromPlacement(t->Parent()->ToStage()) : Affine{};
    // The four corners go through the parent's stage matrix, and their extremes form the box.
    // Under a parent with a = d = 2 and tx 5, bounds (0, 0, 10, 20) become (5, 0, 20, 40).
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (double x : {b[0], b[2]})
        for (double y : {b[1], b[3]}) {
            const double sx = toStage.a * x + toStage.c * y + toStage.tx, sy = toStage.b * x + toStage.d * y + toStage.ty;
            x0 = std::min(x0, sx);
            y0 = std::min(y0, sy);
            x1 = std::max(x1, sx);
            y1 = std::max(y1, sy);
        }
    return Value(NewRectangle(vm, {x0, y0, x1 - x0, y1 - y0}));
}

Object* Class(Vm& vm, Object* package, const char* name, NativeFunction ctor, const std::vector<Declaration>& methods)
{
    // The prototype is registered under the class's bare name, which Make and the Accessor calls
    // in InstallGeom look up. The constructor is returned so static functions can be declared on
    // it.
    Object* proto = vm.NewObject();
    Object* c = vm.NewNative(ctor, proto);
    Declare(vm, proto, methods);
    vm.Define(package, name, Value(c));
    vm.builtinProtos[name] = proto;
    return c;
}

} // namespace

// MovieClip.transform: a new Transform of the clip each time it is read; a Transform written
// to it gives the clip its matrix and colours.
Value ClipTransform(Vm& vm, Object* self, Args&)
{
    // A new Transform is made on each read, so two reads never give the same object; a self that
    // is not a timeline gives undefined.
    if (!vm.TimelineOf(self))
        return Value();
    return Value(Make(vm, "Transform", {Value(self)}));
}

Value SetClipTransform(Vm& vm, Object* self, Args& args)
{
    const Value v = Arg(args, 0);
    if (!v.IsObject() || !vm.TimelineOf(self))
        return Value();
    // Applies the given object's matrix and colorTransform through a Transform of this clip,
    // matrix first. A part that is not an object leaves that part of the clip unchanged.
    Object* own = Make(vm, "Transform", {Value(self)});
    Args m{vm.GetProperty(v.object, "matrix")}, c{vm.GetProperty(v.object, "colorTransform")};
    SetTransformMatrix(vm, own, m);
    SetTransformColors(vm, own, c);
    return Value();
}

// A Rectangle with these values, for the clip properties that hand one out.
Value MakeRectangle(Vm& vm, double x, double y, double w, double h) { return Value(NewRectangle(vm, {x, y, w, h})); }
// Before geom is installed, Make gives a bare object, and the Point has no x or y.
Value MakePoint(Vm& vm, double x, double y) { return Value(NewPoint(vm, x, y)); }

void InstallGeom(Vm& vm)
{
    // the package is there for version 8 movies and later
    if (vm.version < 8)
        return;
    Object* geom = vm.NewObject();
    // Package gives the flash object on the global one, where geom is defined.
    vm.Define(Package(vm, vm.global, "flash"), "geom", Value(geom));

    Object* point = Class(vm, geom, "Point", PointCtor,
                          {{"add", PointAdd}, {"subtract", PointSubtract}, {"clone", PointClone},
                           {"equals", PointEquals}, {"normalize", PointNormalize}, {"offset", PointOffset},
                           {"toString", PointToString}});
    // length has no setter, and the static functions go on the constructor, not the prototype.
    Accessor(vm, vm.builtinProtos["Point"], "length", PointLength, nullptr);
    Declare(vm, point, {{"distance", PointDistance}, {"interpolate", PointInterpolate}, {"polar", PointPolar}});

    Class(vm, geom, "Rectangle", RectangleCtor,
          {{"clone", RectClone}, {"contains", RectContains}, {"containsPoint", RectContainsPoint},
           {"containsRectangle", RectContainsRectangle}, {"equals", RectEquals}, {"inflate", RectInflate},
           {"inflatePoint", RectInflatePoint}, {"intersection", RectIntersection}, {"intersects", RectIntersects},
           {"isEmpty", RectIsEmpty}, {"offset", RectOffset}, {"offsetPoint", RectOffsetPoint},
           {"setEmpty", RectSetEmpty}, {"toString", RectToString}, {"union", RectUnion}});
    Object* rect = vm.builtinProtos["Rectangle"];
    // These accessors must come before the loop below, which also clears the DontEnum that
    // Accessor sets on them.
    Accessor(vm, rect, "left", RectLeft, SetLeft);
    Accessor(vm, rect, "top", RectTop, SetTop);
    Accessor(vm, rect, "right", RectRight, SetRight);
    Accessor(vm, rect, "bottom", RectBottom, SetBottom);
    Accessor(vm, rect, "topLeft", RectTopLeft, SetTopLeft);
    Accessor(vm, rect, "bottomRight", RectBottomRight, SetBottomRight);
    Accessor(vm, rect, "size", RectSize, SetSize);
    // the class is the player's own script, its members enumerable like any script's
    for (auto& [key, p] : rect->properties)
        if (p.name != "constructor" && p.name != "__proto__")
            p.flags &= ~DontEnum;

    Class(vm, geom, "Matrix", MatrixCtor,
          {{"clone", MatrixClone}, {"concat", MatrixConcat}, {"createBox", MatrixCreateBox},
           {"createGradientBox", MatrixCreateGradientBox}, {"deltaTransformPoint", MatrixDeltaTransformPoint},
           {"identity", MatrixIdentity}, {"invert", MatrixInvert}, {"rotate", MatrixRotate}, {"scale", MatrixScale},
           {"toString", MatrixToString}, {"transformPoint", MatrixTransformPoint}, {"translate", MatrixTranslate}});

    Class(vm, geom, "ColorTransform", ColorTransformCtor, {{"concat", ColorConcat}, {"toString", ColorToString}});
    // rgb reads and writes the offsets and RGB multipliers through the getter and setter above.
    Accessor(vm, vm.builtinProtos["ColorTransform"], "rgb", ColorRgb, SetColorRgb);

    Class(vm, geom, "Transform", TransformCtor, {});
    Object* transform = vm.builtinProtos["Transform"];
    // matrix and colorTransform write through to the target clip. The last three accessors have no
    // setter and only read the clip's state.
    Accessor(vm, transform, "matrix", TransformMatrix, SetTransformMatrix);
    Accessor(vm, transform, "colorTransform", TransformColors, SetTransformColors);
    Accessor(vm, transform, "concatenatedMatrix", TransformConcatenatedMatrix, nullptr);
    Accessor(vm, transform, "concatenatedColorTransform", TransformConcatenatedColors, nullptr);
    Accessor(vm, transform, "pixelBounds", TransformPixelBounds, nullptr);
}

} // namespace swf::script
