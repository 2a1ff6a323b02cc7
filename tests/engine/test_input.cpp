// Mouse and keyboard through the player: small movies, a scripted sequence of events, and the
// trace output and pixels that follow.
#include "engine/swf/ButtonRecords.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;
using swftest::Concat;
using swftest::SetHandler;
using swftest::Traces;

namespace {

// Pixel colours compared at (25, 25), inside the red square: the DefineButton2's up, over and down
// shapes in that order.
constexpr QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Actions that trace one text.
Bytes TraceBody(const std::string& text)
{
    // The finished list stands on its own as a button's actions, unlike the bare bodies that
    // SetHandler wraps further down.
    ActionBuilder a;
    a.PushString(text).Op(swftest::aTrace);
    return a.Finish();
}

// DefineButton2 (id 10): up red, over green, down blue, hit test the red square (0..50 px), with
// condition actions tracing their transition; and DefineButton (id 11) whose one action traces.
Bytes ButtonTags()
{
    Bytes tags;
    swftest::PutBytes(tags, swftest::SquareShape(1, 0, 0, 1000, 1000, {255, 0, 0}));
    swftest::PutBytes(tags, swftest::SquareShape(2, 0, 0, 1000, 1000, {0, 255, 0}));
    swftest::PutBytes(tags, swftest::SquareShape(3, 0, 0, 1000, 1000, {0, 0, 255}));
    // The state flags follow the SWF button record layout: 0x09 is up plus hit test for shape 1,
    // 0x02 over for shape 2 and 0x04 down for shape 3, so all three states share the red square's
    // 0..50 px area as their hit area.
    Bytes body = swftest::DefineButtonBody(10, 2, {{0x09, 1, 1, {}, {}}, {0x02, 2, 2, {}, {}}, {0x04, 3, 3, {}, {}}});
    // patch in the offset of the condition actions (from the offset field itself)
    const size_t offsetField = 3;
    // The condition records go right after the button records, so the body's size so far is where
    // they begin.
    const size_t actionsAt = body.size();
    // Little-endian, low byte first; the offset counts from the field's own position at byte 3, so
    // a body 40 bytes long so far stores 37.
    body[offsetField] = uint8_t((actionsAt - offsetField) & 0xFF);
    body[offsetField + 1] = uint8_t((actionsAt - offsetField) >> 8);
    // The key condition puts the character code in the top seven bits of the condition word: 'a',
    // 97, shifted by 9 gives 49664, with no mouse transition bits set.
    const struct { uint16_t conditions; const char* text; } conds[] = {
        {CondIdleToOverUp, "over"}, {CondOverUpToIdle, "out"}, {CondOverUpToOverDown, "press"},
        {CondOverDownToOverUp, "release"}, {CondOutDownToIdle, "releaseOutside"},
        {CondOverDownToOutDown, "dragOut"}, {uint16_t('a' << 9), "key a"}};
    for (size_t i = 0; i < std::size(conds); ++i) {
        const Bytes actions = TraceBody(conds[i].text);
        const bool last = i + 1 == std::size(conds);
        // Each record's size counts its own two-byte size field and two-byte condition word along
        // with its actions, hence 4 + the action bytes; 0 marks the last record, so the reader
        // stops there.
        swftest::PutU16(body, last ? 0 : uint16_t(4 + actions.size()));
        swftest::PutU16(body, conds[i].conditions);
        swftest::PutBytes(body, actions);
    }
    swftest::PutBytes(tags, swftest::Tag(34, body));
    swftest::PutBytes(tags, swftest::Place(1, 10));

    // a DefineButton at 60..80 px: its actions run on release
    Bytes b1 = swftest::DefineButtonBody(11, 1, {{0x0F, 1, 1, swftest::TranslateMatrix(1200, 1200), {}}});
    // The body's last byte closes its empty action list; dropping it lets the traced, finished
    // list take its place.
    b1.pop_back(); // its empty action list
    swftest::PutBytes(b1, TraceBody("clicked"));
    swftest::PutBytes(tags, swftest::Tag(7, b1));
    swftest::PutBytes(tags, swftest::Place(2, 11));
    return tags;
}

using Events = std::function<void(Player&)>;

} // namespace

TEST(InputButtons, StatesAndConditionActionsFollowTheMouseAndKeys)
{
    const auto movie = swftest::Movie(ButtonTags());
    struct Case { const char* name; Events events; const char* trace; QRgb colour; };
    const std::vector<Case> cases{
        {"nothing", [](Player&) {}, "", kRed},
        {"roll over", [](Player& p) { p.MouseMove(10, 10); }, "over", kGreen},
        {"roll over and out", [](Player& p) { p.MouseMove(10, 10); p.MouseMove(90, 10); }, "over|out", kRed},
        {"press", [](Player& p) { p.MouseMove(10, 10); p.MouseDown(10, 10); }, "over|press", kBlue},
        {"click", [](Player& p) { p.MouseMove(10, 10); p.MouseDown(10, 10); p.MouseUp(10, 10); },
         "over|press|release", kGreen},
        {"released outside",
         [](Player& p) { p.MouseMove(10, 10); p.MouseDown(10, 10); p.MouseMove(90, 5); p.MouseUp(90, 5); },
         "over|press|dragOut|releaseOutside", kRed},
        {"pressed elsewhere and dragged over", [](Player& p) { p.MouseDown(90, 5); p.MouseMove(10, 10); }, "", kRed},
        {"key press", [](Player& p) { p.KeyDown('A', 'a'); p.KeyUp('A', 'a'); }, "key a", kRed},
        {"other key", [](Player& p) { p.KeyDown('B', 'b'); }, "", kRed},
        {"DefineButton click", [](Player& p) { p.MouseMove(70, 70); p.MouseDown(70, 70); p.MouseUp(70, 70); },
         "clicked", kRed},
        {"DefineButton pressed, released outside",
         [](Player& p) { p.MouseMove(70, 70); p.MouseDown(70, 70); p.MouseUp(30, 95); }, "", kRed},
    };
    // Each case gets a fresh player from the one shared movie, so no rollover, press or key state
    // carries into the next; Traces joins a case's traces with "|".
    for (const Case& c : cases) {
        Player p(movie);
        c.events(p);
        EXPECT_EQ(Traces(p), c.trace) << c.name;
        RenderOptions o;
        o.quality = Quality::Low;
        const QImage img = RenderFrameImage(p, QSize(100, 100), o);
        // The colour shows which state the button was left in: "released outside" ends idle and
        // red, while "click" ends over and green.
        EXPECT_EQ(swftest::At(img, 25, 25), c.colour) << c.name;
    }
    // the hand shows over a button only
    Player p(movie);
    // (90, 10) misses both buttons: the first ends at 50 px and the second starts at 60 px down
    // the page.
    p.MouseMove(90, 10);
    EXPECT_FALSE(p.HandCursor());
    p.MouseMove(10, 10);
    EXPECT_TRUE(p.HandCursor());
}

namespace {

// `trace(Object.method(args...))` with number arguments
Bytes TraceCall(const std::string& object, const std::string& method, const std::vector<int>& args)
{
    ActionBuilder a;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.PushInt(*it);
    a.PushInt(int(args.size())).PushString(object).Op(swftest::aGetVariable).PushString(method);
    a.Op(swftest::aCallMethod).Op(swftest::aTrace);
    // A body, not a finished list, because SetHandler builds the handler function around it.
    return a.Body();
}

Bytes TraceText(const std::string& text)
{
    ActionBuilder a;
    a.PushString(text).Op(swftest::aTrace);
    return a.Body();
}

Bytes TraceMember(const std::string& object, const std::string& member)
{
    ActionBuilder a;
    a.PushString(object).Op(swftest::aGetVariable).PushString(member).Op(swftest::aGetMember).Op(swftest::aTrace);
    return a.Body();
}

// A sprite "c" at (20, 20) px showing a 20 px red square, with handlers set by the frame script.
std::shared_ptr<const MovieDefinition> ClipMovie()
{
    // 400 twips is 20 px, the square's side; the clip is moved by the same 400 twips, so it covers
    // 20..40 px.
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(5, 1, Concat({swftest::Place(1, 1),
                                                                               swftest::Tag(1, {})}))));
    swftest::Place2 place;
    place.depth = 1;
    place.characterId = 5;
    place.matrix = swftest::TranslateMatrix(400, 400);
    place.name = "c";
    swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(place)));

    ActionBuilder a;
    SetHandler(a, "c", "onPress", TraceText("press"));
    SetHandler(a, "c", "onRelease", TraceText("release"));
    SetHandler(a, "c", "onRollOut", TraceText("rollOut"));
    // onMouseUp runs on any release, hit or not, and traces the pointer in the clip's own space:
    // stage x 30 minus the clip's 20 gives 10, and 60 gives 40.
    SetHandler(a, "c", "onMouseUp", TraceMember("c", "_xmouse"));
    // Key listener: the root traces the code, whether it is down, and the character
    SetHandler(a, "_root", "onKeyDown", Concat({TraceCall("Key", "getCode", {}), TraceCall("Key", "isDown", {65}),
                                                TraceCall("Key", "getAscii", {})}));
    SetHandler(a, "_root", "onKeyUp", TraceCall("Key", "isDown", {65}));
    // Key.addListener(_root)
    a.PushString("_root").Op(swftest::aGetVariable).PushInt(1).PushString("Key").Op(swftest::aGetVariable);
    a.PushString("addListener").Op(swftest::aCallMethod).Op(swftest::aPop);
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    return swftest::Movie(tags, 6);
}

} // namespace

TEST(InputClips, HandlersTurnAClipIntoAButtonAndKeysReachListeners)
{
    const auto movie = ClipMovie();
    struct Case { const char* name; Events events; const char* trace; };
    // On the clip, onMouseUp's 10 is traced between press and release, so the order in the
    // expected text is part of what is tested.
    const std::vector<Case> cases{
        {"click on the clip", [](Player& p) { p.MouseMove(30, 30); p.MouseDown(30, 30); p.MouseUp(30, 30); },
         "press|10|release"},
        {"click beside it", [](Player& p) { p.MouseMove(60, 30); p.MouseDown(60, 30); p.MouseUp(60, 30); }, "40"},
        {"roll out", [](Player& p) { p.MouseMove(30, 30); p.MouseMove(90, 90); }, "rollOut"},
        {"key down and up", [](Player& p) { p.KeyDown(65, 'a'); p.KeyUp(65, 'a'); }, "65|true|97|false"},
    };
    for (const Case& c : cases) {
        Player p(movie);
        c.events(p);
        EXPECT_EQ(Traces(p), c.trace) << c.name;
    }
}

namespace {

// The clip "c" at (20, 20) px: pressed, it starts dragging with these arguments; released, it stops.
std::shared_ptr<const MovieDefinition> DragMovie(bool lockCenter, bool bounded)
{
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(5, 1, Concat({swftest::Place(1, 1),
                                                                               swftest::Tag(1, {})}))));
    swftest::Place2 place;
    place.depth = 1;
    place.characterId = 5;
    place.matrix = swftest::TranslateMatrix(400, 400);
    place.name = "c";
    swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(place)));
    ActionBuilder start;
    if (bounded)
        start.PushInt(30).PushInt(50).PushInt(0).PushInt(0); // left 0, top 0, right 50, bottom 30
    // The count is 5 with bounds (the lock flag plus four edges), otherwise 1 for the lock flag
    // alone.
    start.PushBool(lockCenter).PushInt(bounded ? 5 : 1).PushString("this").Op(swftest::aGetVariable);
    start.PushString("startDrag").Op(swftest::aCallMethod).Op(swftest::aPop);
    ActionBuilder stop;
    stop.PushInt(0).PushString("this").Op(swftest::aGetVariable).PushString("stopDrag").Op(swftest::aCallMethod);
    stop.Op(swftest::aPop);
    ActionBuilder a;
    SetHandler(a, "c", "onPress", start.Body());
    SetHandler(a, "c", "onRelease", stop.Body());
    // A release outside the clip must stop the drag too, or it would go on following the pointer.
    SetHandler(a, "c", "onReleaseOutside", stop.Body());
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    return swftest::Movie(tags, 6);
}

} // namespace

TEST(InputDrag, StartDragFollowsTheMouseWithinItsBoundsUntilStopDrag)
{
    // Pressed at (30, 30) on a clip at (20, 20), the clip keeps an offset of 10 px: dragged to
    // (60, 40) its origin goes to (50, 30) unlocked and to (60, 40) locked; bounds of right 50 and
    // bottom 30 clamp the locked (60, 40) to (50, 30) and leave (50, 30) as it is.
    struct Case { const char* name; bool lock, bounded; double x, y; };
    // pressed at (30, 30), dragged to (60, 40), released, then the mouse goes on to (10, 90)
    const Case cases[] = {
        {"keeps its distance from the mouse", false, false, 50, 30},
        {"its origin on the mouse", true, false, 60, 40},
        {"within its bounds", false, true, 50, 30},
        {"origin on the mouse, within bounds", true, true, 50, 30},
    };
    for (const Case& c : cases) {
        Player p(DragMovie(c.lock, c.bounded));
        p.MouseMove(30, 30);
        p.MouseDown(30, 30);
        p.MouseMove(60, 40);
        p.MouseUp(60, 40);
        // A move after the release must not shift the clip: this checks that stopDrag took effect.
        p.MouseMove(10, 90);
        const auto it = p.Root().find(1);
        ASSERT_NE(it, p.Root().end()) << c.name;
        // The placement's translation is in twips, so dividing by 20 gives the stage pixels the
        // cases give.
        EXPECT_DOUBLE_EQ(it->second.matrix.tx / 20.0, c.x) << c.name;
        EXPECT_DOUBLE_EQ(it->second.matrix.ty / 20.0, c.y) << c.name;
    }
}
