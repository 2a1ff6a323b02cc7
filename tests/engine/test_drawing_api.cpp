// The MovieClip drawing methods through small movies: each case is a list of method calls made
// by frame 1's script, and pixels of the picture (a 100 x 100 px stage, low quality) they must
// give; then the drawing's bounds and hit tests as scripts read them.
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "tests/support/BitmapScripts.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// A value a call passes, as the actions that push it.
using Arg = std::function<void(ActionBuilder&)>;

// Each helper returns a closure that pushes one value when the script is assembled, so one
// argument list can be emitted into any ActionBuilder.
Arg N(double v) { return [v](ActionBuilder& a) { a.PushDouble(v); }; }
Arg S(std::string s) { return [s](ActionBuilder& a) { a.PushString(s); }; }
Arg B(bool b) { return [b](ActionBuilder& a) { a.PushBool(b); }; }
Arg U() { return [](ActionBuilder& a) { a.PushUndefined(); }; }
Arg Arr(std::vector<Arg> items)
{
    return [items](ActionBuilder& a) {
        // Items are pushed last to first so the first item ends up on top of the stack, which is
        // the order InitArray pops them after the count. For example, Arr({N(1), N(2)}) emits 2,
        // 1, then the count 2.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            (*it)(a);
        a.PushInt(int32_t(items.size())).Op(0x42); // InitArray
    };
}
Arg Obj(std::vector<std::pair<std::string, Arg>> fields)
{
    // Each field pushes its name and then its value, and the pair count follows. InitObject pops
    // that count and then that many value/name pairs. An empty list, as in Obj({}), builds an
    // empty object.
    return [fields](ActionBuilder& a) {
        for (const auto& [name, value] : fields) {
            a.PushString(name);
            value(a);
        }
        a.PushInt(int32_t(fields.size())).Op(0x43); // InitObject
    };
}
// flash.display.BitmapData.loadBitmap(name)
Arg LoadBitmap(std::string name)
{
    return [name](ActionBuilder& a) {
        // The stack, from bottom to top, is the argument name, the argument count 1, the object
        // flash.display.BitmapData and then the method name. That is the layout CallMethod pops,
        // and it leaves the loaded bitmap or whatever loadBitmap returns.
        a.PushString(name).PushInt(1).PushString("flash").Op(swftest::aGetVariable);
        a.PushString("display").Op(swftest::aGetMember).PushString("BitmapData").Op(swftest::aGetMember);
        a.PushString("loadBitmap").Op(swftest::aCallMethod);
    };
}

struct Call {
    // The target is read with GetVariable, so the cases also pass dotted paths such as "mc.child"
    // and "this" for the root.
    std::string target; // a variable naming a clip ("this": the root)
    std::string method;
    std::vector<Arg> args;
};

// target.name = value
struct SetMember {
    std::string target, name;
    // The value is always pushed as a number, so this step can only set numeric properties such as
    // _x or _xscale.
    double value;
};

// var name = new flash.geom.Matrix(); name.createGradientBox(args...)
struct GradientBox {
    // The name becomes a script variable holding the new Matrix, so a later Call can pass it with
    // Var(name).
    std::string name;
    std::vector<Arg> args;
};

using Step = std::variant<Call, SetMember, GradientBox>;

using Steps = std::vector<Step>;

// Pushes the current value of a script variable, such as the matrix made by a GradientBox step.
Arg Var(std::string name) { return [name](ActionBuilder& a) { a.PushString(name).Op(swftest::aGetVariable); }; }

// Assembles frame 1's DoAction tag: each step in order, then one trace per expression. Every step
// leaves the stack as it found it.
Bytes Script(const std::vector<Step>& steps, const std::vector<std::string>& traces = {})
{
    ActionBuilder a;
    for (const Step& step : steps) {
        if (const auto* c = std::get_if<Call>(&step)) {
            // Arguments go last to first, then the count, the target object and the method name.
            // That is the layout CallMethod pops.
            for (auto it = c->args.rbegin(); it != c->args.rend(); ++it)
                (*it)(a);
            a.PushInt(int32_t(c->args.size())).PushString(c->target).Op(swftest::aGetVariable);
            a.PushString(c->method).Op(swftest::aCallMethod);
            // The method's return value is discarded so nothing builds up on the stack from step
            // to step.
            a.Op(swftest::aPop);
        } else if (const auto* g = std::get_if<GradientBox>(&step)) {
            // The name is pushed first and waits under the new object for SetVariable. Op 0x53
            // constructs the member "Matrix" of flash.geom with zero arguments, from the count 0
            // pushed here.
            a.PushString(g->name).PushInt(0).PushString("flash").Op(swftest::aGetVariable);
            a.PushString("geom").Op(swftest::aGetMember).PushString("Matrix").Op(0x53).Op(swftest::aSetVariable);
            for (auto it = g->args.rbegin(); it != g->args.rend(); ++it)
                (*it)(a);
            a.PushInt(int32_t(g->args.size())).PushString(g->name).Op(swftest::aGetVariable);
            a.PushString("createGradientBox").Op(swftest::aCallMethod).Op(swftest::aPop);
        } else {
            const auto& s = std::get<SetMember>(step);
            // SetMember (0x4F) pops object, name and value and pushes nothing, so unlike a Call no
            // Pop follows.
            a.PushString(s.target).Op(swftest::aGetVariable).PushString(s.name).PushDouble(s.value).Op(0x4F);
        }
    }
    // each trace: an expression "clip.member" or "clip.hitTest(x,y,shape)"
    for (const std::string& t : traces) {
        // The clip is everything before the first dot and the rest is the member or call, so
        // "mc.getBounds().xMin" splits into "mc" and "getBounds().xMin".
        const size_t dot = t.find('.');
        const std::string clip = t.substr(0, dot), rest = t.substr(dot + 1);
        if (rest.rfind("hitTest(", 0) == 0) {
            double x = 0, y = 0;
            int shape = 0;
            // The numbers are read from the expression text. Fields that fail to parse keep their
            // zero defaults.
            std::sscanf(rest.c_str(), "hitTest(%lf,%lf,%d)", &x, &y, &shape);
            // The three arguments go in reverse (shape flag, y, x), then the count 3, so hitTest
            // receives (x, y, shape). A shape value of 0 gives false.
            a.PushBool(shape != 0).PushDouble(y).PushDouble(x).PushInt(3).PushString(clip).Op(swftest::aGetVariable);
            a.PushString("hitTest").Op(swftest::aCallMethod);
        } else if (rest.rfind("getBounds().", 0) == 0) {
            a.PushInt(0).PushString(clip).Op(swftest::aGetVariable).PushString("getBounds").Op(swftest::aCallMethod);
            // Twelve is the length of "getBounds().", so the remainder names the field of the
            // returned bounds object, such as "xMin".
            a.PushString(rest.substr(12)).Op(swftest::aGetMember);
        } else {
            a.PushString(clip).Op(swftest::aGetVariable).PushString(rest).Op(swftest::aGetMember);
        }
        // Each expression leaves exactly one value, which Trace pops and writes as one output
        // line.
        a.Op(swftest::aTrace);
    }
    // Tag code 12 is DoAction, so this script runs as part of the frame it is written into.
    return swftest::Tag(12, a.Finish());
}

std::shared_ptr<const MovieDefinition> Movie(const Bytes& script)
{
    // The SWF version is 8, and the stage spans 2000 twips each way. That is 100 px, so a 100 x
    // 100 picture maps one stage pixel to one image pixel.
    swftest::SwfWriter w{8};
    w.Stage(0, 2000, 0, 2000).FrameCount(1);
    // The bitmap tags are written ahead of the script tag in the single frame, followed by
    // ShowFrame and End.
    w.RawTagBytes(swftest::ExportedBitmap()).RawTagBytes(script).ShowFrame().End();
    return DecodeMovie(w.Build());
}

// Calls on a clip "mc" that the script makes first at depth 1.
std::vector<Step> OnClip(std::vector<Step> steps)
{
    // The clip is created before any of the given steps, so every step may target "mc". The depth
    // is 1.
    steps.insert(steps.begin(), Call{"this", "createEmptyMovieClip", {S("mc"), N(1)}});
    return steps;
}

Call On(const char* method, std::vector<Arg> args) { return Call{"mc", method, std::move(args)}; }

// The calls of a rectangle path.
std::vector<Step> Rect(double x0, double y0, double x1, double y1, const char* clip = "mc")
{
    // The path ends with an explicit lineTo back to its start, so its outline is closed even
    // without endFill.
    return {Call{clip, "moveTo", {N(x0), N(y0)}}, Call{clip, "lineTo", {N(x1), N(y0)}},
            Call{clip, "lineTo", {N(x1), N(y1)}}, Call{clip, "lineTo", {N(x0), N(y1)}},
            Call{clip, "lineTo", {N(x0), N(y0)}}};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    // The left list is taken by value and extended, so neither operand given by the caller is
    // changed.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Pixel {
    int x, y;
    // Only the 24-bit colour is given. The test compares the red, green and blue channels and
    // ignores alpha.
    QRgb rgb;
};

struct DrawCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Pixel> pixels;
    // The largest difference allowed in any single channel. Zero demands the exact colour.
    int tolerance = 0;
};

// The colours have no alpha byte, matching the channel-only comparison.
constexpr QRgb White = 0xFFFFFF, Black = 0x000000, Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF;

// Without an alpha argument, beginFill uses its default alpha.
std::vector<Step> Fill(QRgb c) { return {On("beginFill", {N(double(c))})}; }
std::vector<Step> Line(double width, QRgb c, std::vector<Arg> more = {})
{
    // The arguments are thickness, colour and alpha 100. Any extra arguments follow in lineStyle's
    // order: pixel hinting, scale mode, caps, joints and miter limit.
    std::vector<Arg> args{N(width), N(double(c)), N(100)};
    args.insert(args.end(), more.begin(), more.end());
    return {On("lineStyle", args)};
}
std::vector<Step> Path(std::vector<std::pair<double, double>> points)
{
    // The list must hold at least one point: the first is a moveTo and every later one a lineTo
    // from the pen.
    std::vector<Step> out{On("moveTo", {N(points[0].first), N(points[0].second)})};
    for (size_t i = 1; i < points.size(); ++i)
        out.push_back(On("lineTo", {N(points[i].first), N(points[i].second)}));
    return out;
}
std::vector<Step> End() { return {On("endFill", {})}; }

// A gradient box over the whole stage.
Arg StageBox() { return Obj({{"matrixType", S("box")}, {"x", N(0)}, {"y", N(0)}, {"w", N(100)}, {"h", N(100)}, {"r", N(0)}}); }

// A miter corner pointing up at (50, 20): its tip reaches y = 8.8 with a 10 px line.
std::vector<Step> Corner(const char* join, double limit)
{
    // With legs rising 60 px over 30 px, the corner's half angle has a sine of about 0.447. The
    // miter tip therefore lies 5 / 0.447 ≈ 11.18 px above (50, 20), and the limit 3 cases expect
    // it drawn. A round join tops out at y 15. A bevel's edge joins the offset ends at y ≈ 17.76,
    // so (50, 16) is white and (50, 19) is black.
    return OnClip(Line(10, Black, {B(false), S("normal"), S("none"), S(join), N(limit)}) +
                  Path({{20, 80}, {50, 20}, {80, 80}}));
}

// A few worked expectations: 50% blue over white gives 0x7F7FFF within 1. A gradient matrix scale
// of 100 / 1638.4 shrinks the 32768-twip gradient square to 100 px centred at (50, 50), so (50,
// 25) sits halfway out and shows the mid colour 0x80007F. Beyond the radius, pad keeps the last
// colour. A box 50 px wide with reflect runs back to red at x 97.
const std::vector<DrawCase> kCases = {
    {"SolidFill", OnClip(Fill(Red) + Rect(10, 10, 50, 50) + End()), {{30, 30, Red}, {11, 11, Red}, {60, 60, White}, {5, 30, White}}},
    {"FillWithoutEndFillShowsClosed", OnClip(Fill(Green) + Path({{10, 10}, {90, 10}, {90, 90}})),
     {{80, 20, Green}, {20, 80, White}}},
    {"FillAlpha", OnClip(Steps{On("beginFill", {N(double(Blue)), N(50)})} + Rect(0, 0, 100, 100) + End()),
     {{50, 50, 0x7F7FFF}}, 1},
    {"NoFillArgumentsMeansNoFill", OnClip(Steps{On("beginFill", {})} + Rect(10, 10, 90, 90) + End()), {{50, 50, White}}},
    {"LineOnly", OnClip(Line(4, Blue) + Path({{10, 50}, {90, 50}})), {{50, 50, Blue}, {50, 49, Blue}, {50, 40, White}}},
    {"LineStyleWithoutThicknessStopsLines",
     OnClip(Line(4, Red) + Path({{10, 20}, {90, 20}}) + std::vector<Step>{On("lineStyle", {})} + Path({{10, 60}, {90, 60}})),
     {{50, 20, Red}, {50, 60, White}}},
    {"NewLineStyleGoesOnFromThePen",
     OnClip(Line(2, Red) + Path({{10, 20}, {50, 20}}) + Line(2, Green) + std::vector<Step>{On("lineTo", {N(90), N(20)})}),
     {{30, 20, Red}, {70, 20, Green}}},
    {"CurveTo", OnClip(Fill(Black) + std::vector<Step>{On("moveTo", {N(10), N(90)}), On("curveTo", {N(50), N(-30), N(90), N(90)})} + End()),
     {{50, 40, Black}, {50, 25, White}, {15, 40, White}}},
    {"ClearRemovesTheDrawingAndTheLineStyle",
     OnClip(Line(4, Red) + Fill(Red) + Rect(0, 0, 100, 100) + End() + std::vector<Step>{On("clear", {})} +
            Path({{0, 10}, {100, 10}}) + Fill(Blue) + Rect(60, 60, 90, 90) + End()),
     {{30, 30, White}, {50, 10, White}, {70, 70, Blue}}},
    {"EndFillClosesWithTheLineInForce",
     OnClip(Line(2, Blue) + Fill(0xFFFF00) + Path({{10, 10}, {90, 10}, {90, 90}}) + End()),
     {{50, 50, Blue}, {70, 30, 0xFFFF00}, {30, 70, White}}},
    {"LaterFillCoversEarlierLine", OnClip(Line(10, Black) + Path({{0, 50}, {100, 50}}) + Fill(Red) + Rect(30, 30, 70, 70) + End()),
     {{50, 50, Red}, {10, 50, Black}}},
    {"DrawingBelowChildren",
     OnClip(Fill(Red) + Rect(0, 0, 100, 100) + End() +
            std::vector<Step>{Call{"mc", "createEmptyMovieClip", {S("child"), N(1)}}, Call{"mc.child", "beginFill", {N(double(Green))}}} +
            Rect(40, 40, 60, 60, "mc.child") + std::vector<Step>{Call{"mc.child", "endFill", {}}} +
            // drawn after the child was made, still below it
            Fill(Blue) + Rect(45, 0, 55, 100) + End()),
     {{50, 50, Green}, {10, 10, Red}, {50, 10, Blue}}},
    {"LaterSiblingAbove",
     OnClip(Fill(Red) + Rect(0, 0, 100, 100) + End() +
            std::vector<Step>{Call{"this", "createEmptyMovieClip", {S("top"), N(2)}}, Call{"top", "beginFill", {N(double(Green))}}} +
            Rect(40, 40, 60, 60, "top") + std::vector<Step>{Call{"top", "endFill", {}}} + Fill(Blue) + Rect(0, 0, 100, 100) + End()),
     {{50, 50, Green}, {10, 10, Blue}}},
    {"LinearGradientBox",
     OnClip(Steps{On("beginGradientFill", {S("linear"), Arr({N(double(Red)), N(double(Blue))}), Arr({N(100), N(100)}),
                                      Arr({N(0), N(255)}), StageBox()})} + Rect(0, 0, 100, 100) + End()),
     {{1, 50, 0xFC0003}, {98, 50, 0x0300FC}, {50, 50, 0x80007F}}, 3},
    {"RadialGradientMatrixObject",
     OnClip(Steps{On("beginGradientFill", {S("radial"), Arr({N(double(Red)), N(double(Blue))}), Arr({N(100), N(100)}),
                                      Arr({N(0), N(255)}),
                                      Obj({{"a", N(100 / 1638.4)}, {"b", N(0)}, {"c", N(0)}, {"d", N(100 / 1638.4)},
                                           {"tx", N(50)}, {"ty", N(50)}})})} +
            Rect(0, 0, 100, 100) + End()),
     {{50, 50, Red}, {50, 25, 0x80007F}, {2, 2, Blue}}, 4},
    {"GradientSpreadReflect",
     OnClip(Steps{On("beginGradientFill", {S("linear"), Arr({N(double(Red)), N(double(Blue))}), Arr({N(100), N(100)}),
                                      Arr({N(0), N(255)}),
                                      Obj({{"matrixType", S("box")}, {"x", N(0)}, {"y", N(0)}, {"w", N(50)}, {"h", N(100)}, {"r", N(0)}}),
                                      S("reflect")})} +
            Rect(0, 0, 100, 100) + End()),
     {{2, 50, 0xF2000D}, {49, 50, 0x0500FA}, {97, 50, 0xF2000D}}, 3},
    {"GradientSpreadPad",
     OnClip(Steps{On("beginGradientFill", {S("linear"), Arr({N(double(Red)), N(double(Blue))}), Arr({N(100), N(100)}),
                                      Arr({N(0), N(255)}),
                                      Obj({{"matrixType", S("box")}, {"x", N(0)}, {"y", N(0)}, {"w", N(50)}, {"h", N(100)}, {"r", N(0)}}),
                                      S("pad")})} +
            Rect(0, 0, 100, 100) + End()),
     {{2, 50, 0xF2000D}, {97, 50, Blue}}, 3},
    {"GradientWithoutColoursStartsNoFill",
     OnClip(Steps{On("beginGradientFill", {S("linear"), Arr({}), Arr({}), Arr({}), StageBox()})} + Rect(0, 0, 100, 100) + End()),
     {{50, 50, White}}},
    {"GeomMatrixGradientBox",
     OnClip(std::vector<Step>{GradientBox{"m", {N(50), N(100), N(0), N(50), N(0)}},
                              On("beginGradientFill", {S("linear"), Arr({N(double(Red)), N(double(Blue))}), Arr({N(100), N(100)}),
                                                       Arr({N(0), N(255)}), Var("m")})} +
            Rect(0, 0, 100, 100) + End()),
     {{2, 50, Red}, {51, 50, Red}, {75, 50, 0x80007F}, {98, 50, Blue}}, 8},
    {"BitmapFillRepeats",
     OnClip(Steps{On("beginBitmapFill", {LoadBitmap("tex"), Obj({{"a", N(10)}, {"b", N(0)}, {"c", N(0)}, {"d", N(10)}, {"tx", N(0)}, {"ty", N(0)}}),
                                    B(true), B(false)})} +
            Rect(0, 0, 100, 100) + End()),
     {{5, 5, Red}, {15, 5, Green}, {5, 15, Blue}, {15, 15, Black}, {25, 5, Red}}},
    {"BitmapFillClipped",
     OnClip(Steps{On("beginBitmapFill", {LoadBitmap("tex"), Obj({{"a", N(10)}, {"b", N(0)}, {"c", N(0)}, {"d", N(10)}, {"tx", N(0)}, {"ty", N(0)}}),
                                    B(false), B(false)})} +
            Rect(0, 0, 100, 100) + End()),
     {{5, 5, Red}, {45, 5, Green}, {45, 45, Black}}},
    {"BitmapFillOfAMissingBitmapStartsNoFill",
     OnClip(Steps{On("beginBitmapFill", {LoadBitmap("nothing")})} + Rect(0, 0, 100, 100) + End()), {{50, 50, White}}},
    {"CapsRound", OnClip(Line(10, Black) + Path({{30, 50}, {70, 50}})), {{27, 50, Black}, {73, 50, Black}}},
    {"CapsNone", OnClip(Line(10, Black, {B(false), S("normal"), S("none")}) + Path({{30, 50}, {70, 50}})),
     {{27, 50, White}, {73, 50, White}, {31, 50, Black}}},
    {"CapsSquare", OnClip(Line(10, Black, {B(false), S("normal"), S("square")}) + Path({{30, 50}, {70, 50}})),
     {{26, 46, Black}, {74, 54, Black}}},
    {"JoinMiter", Corner("miter", 3), {{50, 11, Black}}},
    {"JoinMiterPastItsLimitBevels", Corner("miter", 1), {{50, 11, White}, {50, 16, White}, {50, 19, Black}}},
    {"JoinRound", Corner("round", 3), {{50, 12, White}, {50, 16, Black}}},
    {"JoinBevel", Corner("bevel", 3), {{50, 12, White}, {50, 16, White}, {50, 19, Black}}},
    {"ScaledClipScalesItsLines",
     OnClip(std::vector<Step>{SetMember{"mc", "_xscale", 400}} + Line(2, Black) + Path({{10, 0}, {10, 100}})),
     {{37, 50, Black}, {42, 50, Black}}},
    {"NoScaleNoneKeepsTheWidth",
     OnClip(std::vector<Step>{SetMember{"mc", "_xscale", 400}} + Line(2, Black, {B(false), S("none")}) + Path({{10, 0}, {10, 100}})),
     {{37, 50, White}, {40, 50, Black}, {42, 50, White}}},
    {"NoScaleVerticalStillScalesHorizontally",
     OnClip(std::vector<Step>{SetMember{"mc", "_xscale", 400}} + Line(2, Black, {B(false), S("vertical")}) + Path({{10, 0}, {10, 100}})),
     {{37, 50, Black}, {42, 50, Black}}},
    {"RootDraws", Steps{Call{"this", "beginFill", {N(double(Green))}}} + Rect(20, 20, 80, 80, "this") + std::vector<Step>{Call{"this", "endFill", {}}},
     {{50, 50, Green}, {10, 10, White}}},
    {"HostileNumbersDrawNothingWrong",
     OnClip(Fill(Red) + Rect(10, 10, 50, 50) + End() + std::vector<Step>{On("lineStyle", {N(1e9), N(double(Blue)), N(0), B(true), S("x"), S("y"), S("z"), N(-5)})} +
            std::vector<Step>{On("moveTo", {N(NAN), N(INFINITY)}), On("lineTo", {N(-1e300), N(1e300)}),
                              On("curveTo", {N(1)}), On("lineTo", {S("a"), U()}),
                              On("beginGradientFill", {S("radial"), N(3), S("x"), Obj({})})}),
     {{30, 30, Red}}},
};

// Each case in kCases becomes one instance of this test.
class Drawing : public testing::TestWithParam<DrawCase> {};

TEST_P(Drawing, Pixels)
{
    const DrawCase& c = GetParam();
    // No trace expressions are passed, so only the drawing steps run.
    Player player(Movie(Script(c.steps)));
    RenderOptions o;
    // The expected colours of the cases are set for low quality, so changing it can change edge
    // pixels.
    o.quality = Quality::Low;
    const QImage image = RenderFrameImage(player, QSize(100, 100), o);
    for (const Pixel& p : c.pixels) {
        // QImage::pixel returns ARGB. Only the colour channels are compared below, and the alpha
        // is masked out of the failure message.
        const QRgb got = image.pixel(p.x, p.y);
        // The per-channel absolute differences are compared against the case's tolerance through
        // their maximum.
        const int dr = std::abs(qRed(got) - qRed(p.rgb)), dg = std::abs(qGreen(got) - qGreen(p.rgb)),
                  db = std::abs(qBlue(got) - qBlue(p.rgb));
        EXPECT_LE(std::max({dr, dg, db}), c.tolerance)
            << "at " << p.x << "," << p.y << ": " << std::hex << (got & 0xFFFFFF) << " instead of " << p.rgb;
    }
}

// Each test is named from its case name, so the names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(DrawingApi, Drawing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

std::string Traced(const std::vector<Step>& steps, const std::vector<std::string>& traces)
{
    // The trace output is read right after the Player is built, so these tests expect frame 1's
    // actions to have run by then.
    Player player(Movie(Script(steps, traces)));
    std::string out;
    for (const std::string& line : player.TraceOutput())
        out += (out.empty() ? "" : " ") + line;
    return out;
}

TEST(DrawingApiBounds, IncludeTheDrawingAndItsLines)
{
    // The rectangle from (10, 20) to (50, 80) gives a width of 40 and a height of 60, with bounds
    // xMin 10 and yMax 80.
    EXPECT_EQ(Traced(OnClip(Fill(Red) + Rect(10, 20, 50, 80) + End()),
                     {"mc._width", "mc._height", "mc.getBounds().xMin", "mc.getBounds().yMax"}),
              "40 60 10 80");
    // a drawing's bounds take a 4 px line's whole width on each side
    EXPECT_EQ(Traced(OnClip(Line(4, Red) + Rect(10, 20, 50, 80)), {"mc._width", "mc.getBounds().xMin"}), "48 6");
    // the parent's bounds hold its child's drawing, placed
    EXPECT_EQ(Traced(OnClip(std::vector<Step>{Call{"mc", "createEmptyMovieClip", {S("child"), N(1)}},
                                              SetMember{"mc.child", "_x", 30}} +
                            Fill(Red) + Rect(0, 0, 10, 10) + End() +
                            std::vector<Step>{Call{"mc.child", "beginFill", {N(0)}}} + Rect(0, 0, 10, 10, "mc.child") +
                            std::vector<Step>{Call{"mc.child", "endFill", {}}}),
                     {"mc._width"}),
              "40");
    // cleared: nothing to measure
    EXPECT_EQ(Traced(OnClip(Fill(Red) + Rect(10, 20, 50, 80) + End() + std::vector<Step>{On("clear", {})}), {"mc._width"}), "0");
}

TEST(DrawingApiHitTest, ShapeFlagFollowsTheDrawing)
{
    // a triangle over the top right half of its box
    const auto triangle = OnClip(Fill(Green) + Path({{10, 10}, {90, 10}, {90, 90}}) + End());
    // (80, 20) lies inside the triangle. (20, 80) is outside it but inside its 10..90 box, so it
    // is false with the shape flag and true without it. (95, 50) lies outside the box as well.
    EXPECT_EQ(Traced(triangle, {"mc.hitTest(80,20,1)", "mc.hitTest(20,80,1)", "mc.hitTest(20,80,0)", "mc.hitTest(95,50,1)"}),
              "true false true false");
    // lines count as far as they reach
    const auto line = OnClip(Line(10, Black) + Path({{10, 50}, {90, 50}}));
    // A 10 px line along y 50 covers 45 to 55, so (50, 53) is inside and (50, 60) is outside.
    EXPECT_EQ(Traced(line, {"mc.hitTest(50,53,1)", "mc.hitTest(50,60,1)"}), "true false");
    // through a moved parent
    const auto moved = OnClip(std::vector<Step>{SetMember{"mc", "_x", 20}} + Fill(Green) + Rect(0, 0, 10, 10) + End());
    // Moved 20 px right, the 0..10 square covers stage x 20 to 30. hitTest takes stage points, so
    // (25, 5) hits and (5, 5) does not.
    EXPECT_EQ(Traced(moved, {"mc.hitTest(25,5,1)", "mc.hitTest(5,5,1)"}), "true false");
}

} // namespace

namespace {

// A clip drawn by script and nothing else answers the mouse where its drawing is.
TEST(DrawingApiInput, DrawnClipTakesPresses)
{
    ActionBuilder handler;
    handler.PushString("pressed").Op(swftest::aTrace);
    ActionBuilder script;
    // OnClip of a fill, a rectangle and endFill yields only Call steps, so std::get cannot throw
    // here.
    for (const Step& step : OnClip(Fill(Red) + Rect(20, 20, 60, 60) + End())) {
        const auto& c = std::get<Call>(step);
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it)
            (*it)(script);
        script.PushInt(int32_t(c.args.size())).PushString(c.target).Op(swftest::aGetVariable);
        script.PushString(c.method).Op(swftest::aCallMethod).Op(swftest::aPop);
    }
    script.PushString("mc").Op(swftest::aGetVariable).PushString("onPress");
    // The handler is an anonymous function with no parameters whose body traces "pressed".
    // SetMember stores it as mc.onPress.
    script.Function("", {}, handler.Body()).Op(0x4F); // SetMember
    Player player(Movie(swftest::Tag(12, script.Finish())));
    // (80, 80) lies outside the drawn square from 20 to 60, so this press must not reach the
    // handler.
    player.MouseMove(80, 80);
    player.MouseDown(80, 80);
    player.MouseUp(80, 80);
    EXPECT_TRUE(player.TraceOutput().empty());
    // (40, 40) lies inside the square, so this press should trace exactly once.
    player.MouseMove(40, 40);
    player.MouseDown(40, 40);
    player.MouseUp(40, 40);
    ASSERT_EQ(player.TraceOutput().size(), 1u);
    EXPECT_EQ(player.TraceOutput()[0], "pressed");
}

} // namespace
