// Keyboard focus and editable text through the player: the Tab order, the yellow frame, Selection,
// the focus handlers, typing into an input field (restrict, maxChars, the variable, onChanged),
// the selection and caret as drawn, clip events of the mouse and keys, and _droptarget.
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/SquareFontField.h"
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
using swftest::Type;
using swftest::FieldTags;

namespace {

// Builds target.name = value for the action stack: the target's object is fetched by variable
// name, then the member name is pushed, then the value callback pushes its value. Op 0x4F then
// takes all three from the stack. The callback must push exactly one value, or the stack order
// breaks.
void SetMember(ActionBuilder& a, const std::string& target, const std::string& name, const std::function<void(ActionBuilder&)>& value)
{
    a.PushString(target).Op(swftest::aGetVariable).PushString(name);
    value(a);
    a.Op(0x4F);
}

// trace(Selection.method())
Bytes TraceSelection(const char* method)
{
    ActionBuilder a;
    // The 0 pushed first is the argument count for the method call, so the call runs with no
    // arguments. The trace after it prints whatever the method returned.
    a.PushInt(0).PushString("Selection").Op(swftest::aGetVariable).PushString(method).Op(swftest::aCallMethod);
    a.Op(swftest::aTrace);
    return a.Body();
}

// Selection.setFocus(target): an object by variable name, or a target path as a string
void SetFocus(ActionBuilder& a, const std::string& target, bool byPath)
{
    // Arguments go on the stack before the count (1 here), then the object and the method name, as
    // the call expects. With byPath the string stays a string; otherwise GetVariable turns the
    // name into the object it names.
    a.PushString(target);
    if (!byPath)
        a.Op(swftest::aGetVariable);
    a.PushInt(1).PushString("Selection").Op(swftest::aGetVariable).PushString("setFocus").Op(swftest::aCallMethod);
    // Traces setFocus's result, so the traces show whether the focus was accepted ("true" or
    // "false").
    a.Op(swftest::aTrace);
}

// Buttons "b1" .. "b3": 20 px squares whose hit area is the square, at the given places (px).
struct ButtonAt { const char* name; int x, y; int tabIndex; };

// Shape 1 is a 400 twip (20 px) square, used by button 10 as its picture and hit area. Each button
// gets its own depth, 1, 2, 3, in list order, so the place order that Tab falls back on is the
// list order. Positions are given in px and multiplied by 20 into twips, so (60, 10) becomes
// (1200, 200).
Bytes ButtonsTags(const std::vector<ButtonAt>& buttons)
{
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Tag(34, swftest::DefineButtonBody(10, 2, {{0x09, 1, 1, {}, {}}})));
    uint16_t depth = 1;
    for (const ButtonAt& b : buttons) {
        swftest::Place2 p;
        p.depth = depth++;
        p.characterId = 10;
        p.matrix = swftest::TranslateMatrix(b.x * 20, b.y * 20);
        p.name = b.name;
        swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(p)));
    }
    ActionBuilder a;
    // tabIndex is set only where it is above 0. A 0 entry stays unnumbered, and the Tab order then
    // leaves that button out once any button has a tabIndex.
    for (const ButtonAt& b : buttons)
        if (b.tabIndex > 0)
            SetMember(a, b.name, "tabIndex", [&](ActionBuilder& v) { v.PushInt(b.tabIndex); });
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    return tags;
}

// The focus frame's left and top edge in pixels, or -1 when none shows.
std::pair<int, int> FrameAt(const Player& p)
{
    // Twips back to px: a frame whose rect starts at xMin 200 gives 10. The (-1, -1) result marks
    // that FocusRect reported no frame.
    Rect r;
    if (!p.FocusRect(r))
        return {-1, -1};
    return {r.xMin / 20, r.yMin / 20};
}

} // namespace

// Each case presses Tab (key code 9, char 9), optionally inside a Shift press (code 16), and then
// checks where the frame went. Row by row: b2 (10, 10), then b1 (60, 10), then b3 (30, 60), and it
// wraps back to b2. In the tabIndex case, b2 (1) comes before b1 (2), and b3 is skipped, so the
// third Tab wraps back to b2.
TEST(FocusTab, TabGoesByPlaceOrByTabIndexAndShiftTabGoesBack)
{
    struct Case {
        const char* name;
        std::vector<ButtonAt> buttons;
        std::vector<std::pair<bool, std::pair<int, int>>> tabs; // backwards?, the frame after it
    };
    const std::vector<Case> cases{
        {"row by row, left to right",
         {{"b1", 60, 10, 0}, {"b2", 10, 10, 0}, {"b3", 30, 60, 0}},
         {{false, {10, 10}}, {false, {60, 10}}, {false, {30, 60}}, {false, {10, 10}}}},
        {"by tabIndex, the unnumbered left out",
         {{"b1", 10, 10, 2}, {"b2", 60, 10, 1}, {"b3", 30, 60, 0}},
         {{false, {60, 10}}, {false, {10, 10}}, {false, {60, 10}}}},
        {"shift+Tab backwards from the start",
         {{"b1", 60, 10, 0}, {"b2", 10, 10, 0}, {"b3", 30, 60, 0}},
         {{true, {30, 60}}, {true, {60, 10}}, {false, {30, 60}}}},
    };
    for (const Case& c : cases) {
        Player p(swftest::Movie(ButtonsTags(c.buttons), 6));
        EXPECT_EQ(FrameAt(p), std::make_pair(-1, -1)) << c.name << ": no frame before a key";
        int n = 0;
        for (const auto& [back, at] : c.tabs) {
            // Shift is held around the Tab press, so it is down when Tab arrives. Starting with no
            // focus, the first Shift+Tab lands on the last button, (30, 60).
            if (back)
                p.KeyDown(16, 0);
            p.KeyDown(9, 9);
            p.KeyUp(9, 9);
            if (back)
                p.KeyUp(16, 0);
            EXPECT_EQ(FrameAt(p), at) << c.name << ", Tab " << ++n;
        }
    }
}

TEST(FocusTab, TheYellowFrameIsDrawnOverEverythingAndGoesWithTheMouseOrFocusrect)
{
    // b1 at (10, 10) under a blue square covering (20..50, 20..50)
    Bytes tags = ButtonsTags({{"b1", 10, 10, 0}});
    // This square sits at depth 5, above the button at depth 1. The frame pixels over it prove
    // that the frame is drawn after the whole display list, not at the button's depth.
    swftest::PutBytes(tags, swftest::SquareShape(2, 400, 400, 600, 600, {0, 0, 255}));
    swftest::PutBytes(tags, swftest::Place(5, 2));
    const auto movie = swftest::Movie(tags, 6);
    {
        Player p(movie);
        p.KeyDown(9, 9);
        const QImage img = RenderFrameImage(p, QSize(100, 100), RenderOptions{ScaleMode::ShowAll, Quality::Low});
        EXPECT_EQ(swftest::At(img, 10, 10), 0xFFFF00u) << "the frame's corner";
        EXPECT_EQ(swftest::At(img, 12, 20), 0xFFFF00u) << "three pixels wide";
        EXPECT_EQ(swftest::At(img, 13, 20), 0xFF0000u) << "the button inside it";
        EXPECT_EQ(swftest::At(img, 29, 25), 0xFFFF00u) << "over the square above the button";
        EXPECT_EQ(swftest::At(img, 31, 25), 0x0000FFu);
        // A mouse move hides the frame while the focus itself is kept. The next Tab shows the
        // frame again, still on b1 at 10 px.
        p.MouseMove(90, 90);
        EXPECT_EQ(FrameAt(p).first, -1) << "moving the mouse hides the frame";
        p.KeyDown(9, 9);
        EXPECT_EQ(FrameAt(p).first, 10) << "Tab shows it again";
    }
    // _focusrect = false on the root: no frame, though the focus moves
    Bytes off = tags;
    ActionBuilder a;
    // Setting _focusrect to false is done in a second movie's frame actions, so the first player
    // is not affected by it.
    a.PushString("_focusrect").PushBool(false).Op(swftest::aSetVariable);
    swftest::PutBytes(off, swftest::Tag(12, a.Finish()));
    Player p(swftest::Movie(off, 6));
    p.KeyDown(9, 9);
    EXPECT_EQ(FrameAt(p).first, -1);
}

// Expected order: the listener traces "to" before setFocus's own "true" is traced. Moving from b1
// to b2 fires b1's onKillFocus before b2's onSetFocus. "plain" has no handlers and no
// focusEnabled, so setFocus returns false and the focus stays on b2. "fe" is reached by its path
// string. setFocus(null)'s result is popped, so only "to null" and the final getFocus "null"
// appear.
TEST(FocusSelection, SetFocusGetFocusAndTheFocusHandlers)
{
    Bytes tags = ButtonsTags({{"b1", 10, 10, 0}, {"b2", 60, 10, 0}});
    // a plain clip "plain" (no handlers, not focusable) and one with focusEnabled
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(20, 1, Concat({swftest::Place(1, 1), swftest::Tag(1, {})}))));
    // Both clips use the same sprite at 70 px down, away from the buttons. Only "fe" is made
    // focusable, through focusEnabled below.
    for (const auto& [name, depth] : {std::pair<const char*, uint16_t>{"plain", 8}, {"fe", 9}}) {
        swftest::Place2 p;
        p.depth = depth;
        p.characterId = 20;
        p.matrix = swftest::TranslateMatrix(0, 1400);
        p.name = name;
        swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(p)));
    }
    ActionBuilder a;
    SetMember(a, "fe", "focusEnabled", [](ActionBuilder& v) { v.PushBool(true); });
    ActionBuilder kill, set, listener;
    kill.PushString("kill").Op(swftest::aTrace);
    set.PushString("set").Op(swftest::aTrace);
    SetHandler(a, "b1", "onKillFocus", kill.Body());
    SetHandler(a, "b2", "onSetFocus", set.Body());
    // a Selection listener tracing where the focus went
    a.PushString("l").PushInt(0).PushString("Object").Op(0x40).Op(0x3C);
    ActionBuilder onSet;
    onSet.PushString("to ").PushString("newFocus").Op(swftest::aGetVariable).Op(swftest::aAdd2).Op(swftest::aTrace);
    // The handler takes (oldFocus, newFocus) and traces "to " plus newFocus. That is how "to null"
    // appears when the focus is cleared.
    SetMember(a, "l", "onSetFocus", [&](ActionBuilder& v) { v.Function("", {"oldFocus", "newFocus"}, onSet.Body()); });
    a.PushString("l").Op(swftest::aGetVariable).PushInt(1).PushString("Selection").Op(swftest::aGetVariable);
    a.PushString("addListener").Op(swftest::aCallMethod).Op(swftest::aPop);
    SetFocus(a, "b1", false);
    a.Raw(TraceSelection("getFocus"));
    SetFocus(a, "b2", false);
    a.Raw(TraceSelection("getFocus"));
    SetFocus(a, "plain", false);
    SetFocus(a, "fe", true);
    a.Raw(TraceSelection("getFocus"));
    // setFocus(null) clears the focus. Its result is popped instead of traced, so no "true" or
    // "false" follows "to null".
    a.PushNull().PushInt(1).PushString("Selection").Op(swftest::aGetVariable).PushString("setFocus").Op(swftest::aCallMethod);
    a.Op(swftest::aPop);
    a.Raw(TraceSelection("getFocus"));
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    Player p(swftest::Movie(tags, 6));
    EXPECT_EQ(Traces(p), "to _level0.b1|true|_level0.b1|kill|set|to _level0.b2|true|_level0.b2|false|"
                         "to _level0.fe|true|_level0.fe|to null|null");
    // Focus set by script or cleared: no Tab was pressed, so no frame shows.
    EXPECT_EQ(FrameAt(p).first, -1);
}

namespace {

std::string FieldText(const Player& p)
{
    // Reads back the field at root depth 1 through its character's initialText. The tests rely on
    // typing writing into that text. "(none)" marks a missing field or a character of another
    // kind.
    const auto it = p.Root().find(1);
    if (it == p.Root().end() || !it->second.character || it->second.character->kind != Character::Kind::EditText)
        return "(none)";
    return static_cast<const EditTextCharacter&>(*it->second.character).initialText.value_or("");
}

} // namespace

TEST(TextInput, TypingEditsTheFocusedFieldWithinItsLimits)
{
    using C = Player::TextCommand;
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Player&)> events;
        const char* expected;
    };
    // Letters are 10 px each from x = 2, so a occupies 2..12 and b 12..22. A click at 13 falls
    // left of b's middle (17), so the caret goes between a and b. A click at 90 lies past the
    // text, so the caret goes to the end.
    const std::vector<Case> cases{
        {"typed after a click at the end", "ab", [](Player& p) { p.MouseDown(90, 10); p.MouseUp(90, 10); Type(p, "cab"); }, "abcab"},
        {"a click between letters", "ab", [](Player& p) { p.MouseDown(13, 10); p.MouseUp(13, 10); Type(p, "c"); }, "acb"},
        {"Tab selects all, typing replaces it", "abc", [](Player& p) { p.KeyDown(9, 9); Type(p, "b"); }, "b"},
        {"backspace and delete", "abc",
         [](Player& p) {
             // Tab selects all and Home collapses the caret to the start. Right moves it after a.
             // Backspace then removes a, and Delete (code 46, char 127) removes b, leaving "c".
             p.KeyDown(9, 9);
             p.TextControl(C::Home);
             p.TextControl(C::Right);
             p.KeyDown(8, 8);
             p.KeyDown(46, 127);
         },
         "c"},
        {"shift+arrows select what typing replaces", "abc",
         [](Player& p) {
             // From the end, two Shift+Left presses select "bc". Typing "a" replaces that
             // selection, giving "aa".
             p.KeyDown(9, 9);
             p.TextControl(C::End);
             p.KeyDown(16, 0);
             p.KeyDown(37, 0);
             p.KeyDown(37, 0);
             p.KeyUp(16, 0);
             Type(p, "a");
         },
         "aa"},
        {"restrict keeps other characters out", "",
         [](Player& p) {
             // With restrict "b-z^c", b..z are allowed but c is excluded. Typing "abcab" therefore
             // keeps only the two b's.
             p.KeyDown(9, 9);
             Type(p, "abcab");
         },
         "bb"},
        {"a selection pasted over", "abc",
         [](Player& p) {
             // SelectRight from Home selects "a", which the paste replaces. The result "ccbc"
             // shows the pasted newline did not reach the field.
             p.KeyDown(9, 9);
             p.TextControl(C::Home);
             p.TextControl(C::SelectRight);
             p.ReplaceSelection("cc\nc");
         },
         "ccbc"},
    };
    for (const Case& c : cases) {
        Bytes tags = FieldTags(c.text);
        // A prefix match on the case name chooses where the restrict setter is added. Renaming
        // that case would drop the restrict.
        if (std::string(c.name).rfind("restrict", 0) == 0) {
            ActionBuilder a;
            SetMember(a, "f", "restrict", [](ActionBuilder& v) { v.PushString("b-z^c"); });
            swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
        }
        Player p(swftest::Movie(tags, 6));
        c.events(p);
        EXPECT_EQ(FieldText(p), c.expected) << c.name;
        EXPECT_EQ(p.Variable("v"), c.expected) << c.name << ": the variable follows the field";
        // Advancing a frame must not reset the field to its defined text or lose the typed result.
        p.Advance(true);
        EXPECT_EQ(FieldText(p), c.expected) << c.name << ": a frame later";
    }
}

TEST(TextInput, MaxCharsPasswordReadOnlyAndOnChanged)
{
    {
        // maxChars 3 on "ab": only the first typed character fits, so "abc" is the result.
        Player p(swftest::Movie(FieldTags("ab", {.maxChars = 3}), 6));
        p.KeyDown(9, 9);
        p.TextControl(Player::TextCommand::End);
        Type(p, "cab");
        EXPECT_EQ(FieldText(p), "abc") << "maxChars";
    }
    {
        Player p(swftest::Movie(FieldTags("abc", {.password = true}), 6));
        p.KeyDown(9, 9);
        EXPECT_EQ(p.SelectedText(), "") << "a password is never handed out";
    }
    {
        Player p(swftest::Movie(FieldTags("abc", {.input = false}), 6));
        p.MouseDown(5, 10);
        // Dragging from 5 to 20 px passes b's middle (17), so the selection covers "ab".
        p.MouseMove(20, 10); // past b's middle
        p.MouseUp(20, 10);
        EXPECT_TRUE(p.TextFocused());
        EXPECT_EQ(p.SelectedText(), "ab") << "a dynamic field's text is selected by dragging";
        Type(p, "c");
        EXPECT_EQ(FieldText(p), "abc") << "but not typed into";
    }
    Bytes tags = FieldTags("");
    ActionBuilder a, changed;
    changed.PushString("changed ").PushString("v").Op(swftest::aGetVariable).Op(swftest::aAdd2).Op(swftest::aTrace);
    SetHandler(a, "f", "onChanged", changed.Body());
    ActionBuilder setFocus, killFocus;
    setFocus.PushString("focus").Op(swftest::aTrace);
    killFocus.PushString("blur").Op(swftest::aTrace);
    SetHandler(a, "f", "onSetFocus", setFocus.Body());
    SetHandler(a, "f", "onKillFocus", killFocus.Body());
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    Player p(swftest::Movie(tags, 6));
    // The click gives the field focus ("focus"). onChanged then runs once per typed character, and
    // the variable v already holds the new text when it runs. A press outside the field takes the
    // focus away ("blur").
    p.MouseDown(10, 10);
    p.MouseUp(10, 10);
    Type(p, "ab");
    p.MouseDown(50, 80); // outside the field
    EXPECT_EQ(Traces(p), "focus|changed a|changed ab|blur");
    EXPECT_FALSE(p.TextFocused());
}

TEST(TextInput, TheSelectionDrawsInvertedAndTheCaretAtItsPlace)
{
    Player p(swftest::Movie(FieldTags("abc"), 6));
    auto draw = [&] { return RenderFrameImage(p, QSize(100, 100), RenderOptions{ScaleMode::ShowAll, Quality::Low}); };
    // letters: a at 2..12 px, b at 12..22, c at 22..32; the line 2..23 px high
    QImage img = draw();
    // Row 21 is inside the 2..23 px line but below the letter's square. It shows the selection's
    // background, separately from the glyph.
    EXPECT_EQ(swftest::At(img, 7, 10), 0x000000u) << "a, unselected";
    EXPECT_EQ(swftest::At(img, 7, 21), 0xFFFFFFu) << "below a's square";
    // Tab selects all, and Home collapses the selection. SelectRight then selects only "a", so b
    // stays unselected as a control.
    p.KeyDown(9, 9); // all selected
    p.TextControl(Player::TextCommand::Home);
    p.TextControl(Player::TextCommand::SelectRight);
    img = draw();
    EXPECT_EQ(swftest::At(img, 7, 10), 0xFFFFFFu) << "a, selected: white";
    EXPECT_EQ(swftest::At(img, 7, 21), 0x000000u) << "on the selection's black";
    EXPECT_EQ(swftest::At(img, 17, 10), 0x000000u) << "b, unselected";
    EXPECT_EQ(swftest::At(img, 17, 21), 0xFFFFFFu);
    p.TextControl(Player::TextCommand::End);
    img = draw();
    // The caret after c is drawn at column 31, just inside c's 22..32 span. Column 33 stays white.
    EXPECT_EQ(swftest::At(img, 31, 21), 0x000000u) << "the caret after c";
    EXPECT_EQ(swftest::At(img, 33, 21), 0xFFFFFFu);
    // With the caret hidden, the same pixel reverts to the background, proving the black came from
    // the caret.
    p.SetCaretShown(false);
    EXPECT_EQ(swftest::At(draw(), 31, 21), 0xFFFFFFu) << "blinked off";
}

namespace {

// A 20 px clip "c" at (0, 0) with onClipEvent(mouseDown, keyDown, keyUp) handlers tracing their
// event, as PlaceObject2's clip actions (version 6: four flag bytes).
Bytes ClipEventTags()
{
    // Sprite 5 shows the 20 px square. The PlaceObject2 body below places it at depth 1 as "c",
    // followed by its clip actions.
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(5, 1, Concat({swftest::Place(1, 1), swftest::Tag(1, {})}))));
    Bytes body;
    body.push_back(0xA6); // clip actions, name, matrix, character
    swftest::PutU16(body, 1);
    swftest::PutU16(body, 5);
    swftest::PutBytes(body, swftest::IdentityMatrix());
    body.push_back('c');
    body.push_back(0);
    // Clip actions begin with a reserved 16-bit 0, then the union of all event flags. Each record
    // follows as its flags, its byte length and its actions. A 32-bit 0 ends the list.
    swftest::PutU16(body, 0);
    swftest::PutU32(body, 0x10 | 0x40 | 0x80);
    for (const auto& [event, text] : {std::pair<uint32_t, const char*>{0x10, "mouseDown"}, {0x40, "keyDown"}, {0x80, "keyUp"}}) {
        ActionBuilder a;
        a.PushString(text).Op(swftest::aTrace);
        const Bytes actions = a.Finish();
        swftest::PutU32(body, event);
        swftest::PutU32(body, uint32_t(actions.size()));
        swftest::PutBytes(body, actions);
    }
    swftest::PutU32(body, 0);
    swftest::PutBytes(tags, swftest::Tag(26, body));
    return tags;
}

} // namespace

TEST(InputClipEvents, MouseAndKeyClipEventsRunOnEveryClip)
{
    Player p(swftest::Movie(ClipEventTags(), 6));
    // The press at (80, 80) lies far outside the 20 px clip, yet its mouseDown handler still runs.
    p.MouseDown(80, 80); // anywhere: clip events are not hit tested
    p.MouseUp(80, 80);
    p.KeyDown(65, 'a');
    p.KeyUp(65, 'a');
    EXPECT_EQ(Traces(p), "mouseDown|keyDown|keyUp");
}

TEST(InputDrag, DropTargetNamesTheClipUnderTheDroppedOne)
{
    // "c" (20 px at 0, 0) is dragged by its onPress onto "t" (a 40 px clip at 50, 50)
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::SquareShape(2, 0, 0, 800, 800, {0, 255, 0}));
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(5, 1, Concat({swftest::Place(1, 1), swftest::Tag(1, {})}))));
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(6, 1, Concat({swftest::Place(1, 2), swftest::Tag(1, {})}))));
    swftest::Place2 t;
    t.depth = 1;
    t.characterId = 6;
    t.matrix = swftest::TranslateMatrix(1000, 1000);
    t.name = "t";
    swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(t)));
    swftest::Place2 c;
    c.depth = 2;
    c.characterId = 5;
    c.name = "c";
    swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(c)));
    ActionBuilder start, stop, a;
    // startDrag(true): one argument, so c is dragged with its centre locked to the mouse.
    start.PushBool(true).PushInt(1).PushString("this").Op(swftest::aGetVariable).PushString("startDrag");
    start.Op(swftest::aCallMethod).Op(swftest::aPop);
    stop.PushInt(0).PushString("this").Op(swftest::aGetVariable).PushString("stopDrag").Op(swftest::aCallMethod).Op(swftest::aPop);
    // After stopDrag, _droptarget is traced. Releasing at (70, 70) falls inside t, which spans
    // 50..90 px, so it reads "/t" in slash syntax.
    stop.PushString("this").Op(swftest::aGetVariable).PushString("_droptarget").Op(swftest::aGetMember).Op(swftest::aTrace);
    SetHandler(a, "c", "onPress", start.Body());
    SetHandler(a, "c", "onRelease", stop.Body());
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    Player p(swftest::Movie(tags, 6));
    p.MouseMove(10, 10);
    p.MouseDown(10, 10);
    p.MouseMove(70, 70);
    p.MouseUp(70, 70);
    p.MouseMove(5, 95);
    // The second press is away from c, so neither onPress nor onRelease runs and no second trace
    // appears.
    p.MouseDown(5, 95); // pressed where c is not: no drag, nothing traced
    p.MouseUp(5, 95);
    EXPECT_EQ(Traces(p), "/t");
}

TEST(InputURL, GetURLAndFscommandAreHandedToTheHost)
{
    auto strings = [](std::initializer_list<std::string> parts) {
        Bytes out;
        for (const std::string& s : parts) {
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(0);
        }
        return out;
    };
    ActionBuilder a;
    // Both 0x83 entries carry a URL and a target as zero-ended strings. Only the first reaches the
    // host; the "_level1" target loads a movie instead.
    a.Op(0x83, strings({"http://example.org/", "_blank"}));
    a.Op(0x83, strings({"next.swf", "_level1"})); // loadMovieNum: not the host's
    // The mailto request keeps its empty target. The loadVariables call, marked by the 0x80 flag
    // byte, is not handed to the host.
    a.PushString("mailto:a@example.org").PushString("").Op(0x9A, Bytes{0});
    a.PushString("vars.txt").PushString("_root").Op(0x9A, Bytes{0x80}); // loadVariables
    // fscommand("fullscreen", "true") reaches the host as the URL "FSCommand:fullscreen" with
    // "true" in the target's place.
    a.PushString("true").PushString("fullscreen").PushInt(2).PushString("fscommand").Op(swftest::aCallFunction).Op(swftest::aPop);
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 6));
    using Requests = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(p.TakeURLRequests(), (Requests{{"http://example.org/", "_blank"}, {"mailto:a@example.org", ""},
                                             {"FSCommand:fullscreen", "true"}}));
    // TakeURLRequests empties the queue, so a second call returns nothing.
    EXPECT_TRUE(p.TakeURLRequests().empty()) << "taken once";
}
