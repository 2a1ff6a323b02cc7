// The finer points of input: buttons and clips hit by their shapes rather than their boxes, key
// presses of buttons and clips, text field listeners, double clicks on words and a field that
// scrolls to its caret.
#include "engine/swf/ButtonRecords.h"
#include "tests/support/HitMovies.h"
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
using swftest::HitTestScript;
using swftest::SetHandler;
using swftest::Traces;
using swftest::Type;
using swftest::FieldTags;

namespace {

Bytes TraceBody(const std::string& text)
{
    ActionBuilder a;
    a.PushString(text).Op(swftest::aTrace);
    return a.Body();
}

// `object.method(arg)` with an object (by variable) as its one argument, result dropped.
void CallWith(ActionBuilder& a, const std::string& object, const std::string& method, const std::string& arg)
{
    a.PushString(arg).Op(swftest::aGetVariable).PushInt(1).PushString(object).Op(swftest::aGetVariable);
    a.PushString(method).Op(swftest::aCallMethod).Op(swftest::aPop);
}

// Shapes 60 px across, solid red, in twips: a square ring with a 20 px hole, a right triangle whose
// empty corner is the bottom right, and a square whose outline comes in three open pieces.
enum class Outline { Ring, Triangle, PiecedSquare };

Bytes OutlineShape(uint16_t id, Outline outline)
{
    swftest::ShapeBuilder sb(3, 1, 0);
    switch (outline) {
    case Outline::Ring:
        sb.Rectangle(0, 0, 1200, 1200, -1, 1);
        sb.Rectangle(400, 400, 400, 400, 1, 0);
        break;
    case Outline::Triangle:
        sb.Change(0, 1, -1, true, 0, 0).Line(1200, 0).Line(-1200, 1200).Line(0, -1200);
        break;
    case Outline::PiecedSquare:
        sb.Change(0, 1, -1, true, 0, 0).Line(1200, 0);
        sb.Change(-1, -1, -1, true, 1200, 0).Line(0, 1200).Line(-1200, 0);
        sb.Change(-1, -1, -1, true, 0, 1200).Line(0, -1200);
        break;
    }
    return swftest::Tag(32, swftest::DefineShapeBody(id, 3, swftest::Rect(0, 1200, 0, 1200),
                                                    {swftest::SolidFill(255, 0, 0, 255, 3)}, {}, 1, 0, sb.Finish()));
}

// Shape 1 drawn as `outline`; a DefineButton (20) whose up and hit state it is, tracing "button" when
// clicked, at (0, 0); a clip "c" (21) showing it at (0, 0) with an onPress tracing "clip"; and
// the script `hit` function tracing c.hitTest(x, y, true) for the stage point it is given.
Bytes HitMovieTags(Outline outline, bool asClip)
{
    Bytes tags = OutlineShape(1, outline);
    if (asClip) {
        swftest::PutBytes(tags, swftest::ClipCTags(21, 1));
        ActionBuilder a;
        SetHandler(a, "c", "onPress", TraceBody("clip"));
        swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    } else {
        swftest::PutBytes(tags, swftest::TracingButtonTags(20, 1));
    }
    return tags;
}

void Click(Player& p, double x, double y)
{
    p.MouseMove(x, y);
    p.MouseDown(x, y);
    p.MouseUp(x, y);
}

} // namespace

TEST(InputHitShapes, ButtonsAndClipsAreHitByTheirShapesNotTheirBoxes)
{
    struct Case { const char* name; Outline outline; double x, y; bool hit; };
    const Case cases[] = {
        {"on the ring", Outline::Ring, 10, 10, true},
        {"in the ring's hole", Outline::Ring, 30, 30, false},
        {"the ring's far side", Outline::Ring, 50, 30, true},
        {"inside the triangle", Outline::Triangle, 15, 15, true},
        {"the triangle's empty corner", Outline::Triangle, 50, 50, false},
        {"a square outlined in pieces, near its corner", Outline::PiecedSquare, 15, 15, true},
        {"a square outlined in pieces, across", Outline::PiecedSquare, 50, 50, true},
        {"beside every box", Outline::Ring, 80, 80, false},
    };
    for (const Case& c : cases)
        for (bool asClip : {false, true}) {
            const std::string name = std::string(c.name) + (asClip ? " (clip)" : " (button)");
            Player p(swftest::Movie(HitMovieTags(c.outline, asClip), 6));
            p.MouseMove(c.x, c.y);
            EXPECT_EQ(p.HandCursor(), c.hit) << name;
            Click(p, c.x, c.y);
            EXPECT_EQ(Traces(p), c.hit ? (asClip ? "clip" : "button") : "") << name;
        }
}

TEST(InputHitShapes, HitTestWithTheShapeFlagFollowsTheShape)
{
    struct Case { const char* name; Outline outline; int x, y; const char* shape; const char* box; };
    const Case cases[] = {
        {"ring", Outline::Ring, 10, 10, "true", "true"},
        {"ring's hole", Outline::Ring, 30, 30, "false", "true"},
        {"triangle's empty corner", Outline::Triangle, 50, 50, "false", "true"},
        {"pieced square", Outline::PiecedSquare, 15, 15, "true", "true"},
        {"outside", Outline::Triangle, 70, 10, "false", "false"},
    };
    for (const Case& c : cases) {
        Bytes tags = HitMovieTags(c.outline, true);
        swftest::PutBytes(tags, HitTestScript(c.x, c.y, true));
        swftest::PutBytes(tags, HitTestScript(c.x, c.y, false));
        Player p(swftest::Movie(tags, 6));
        EXPECT_EQ(Traces(p), std::string(c.shape) + "|" + c.box) << c.name;
    }
}

namespace {

// A clip "k" with on (keyPress ...) handlers for <Left>, <Enter> and "x", tracing their key, as
// PlaceObject2's clip actions (version 6); and a DefineButton2 whose key conditions are <Home>
// and "y".
Bytes KeyPressTags()
{
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(5, 1, Concat({swftest::Place(1, 1), swftest::Tag(1, {})}))));
    Bytes body;
    body.push_back(0xA6); // clip actions, name, matrix, character
    swftest::PutU16(body, 1);
    swftest::PutU16(body, 5);
    swftest::PutBytes(body, swftest::IdentityMatrix());
    body.push_back('k');
    body.push_back(0);
    swftest::PutU16(body, 0);
    swftest::PutU32(body, 0x20000);
    for (const auto& [key, text] : {std::pair<uint8_t, const char*>{1, "clip left"}, {13, "clip enter"}, {'x', "clip x"}}) {
        ActionBuilder a;
        a.PushString(text).Op(swftest::aTrace);
        const Bytes actions = a.Finish();
        swftest::PutU32(body, 0x20000);
        swftest::PutU32(body, uint32_t(actions.size() + 1));
        body.push_back(key);
        swftest::PutBytes(body, actions);
    }
    swftest::PutU32(body, 0);
    swftest::PutBytes(tags, swftest::Tag(26, body));

    Bytes button = swftest::DefineButtonBody(10, 2, {{0x09, 1, 1, swftest::TranslateMatrix(1000, 0), {}}});
    const size_t offsetField = 3;
    const size_t actionsAt = button.size();
    button[offsetField] = uint8_t(actionsAt - offsetField);
    button[offsetField + 1] = 0;
    const struct { uint16_t key; const char* text; } conds[] = {{3, "button home"}, {'y', "button y"}};
    for (size_t i = 0; i < std::size(conds); ++i) {
        ActionBuilder a;
        a.PushString(conds[i].text).Op(swftest::aTrace);
        const Bytes actions = a.Finish();
        swftest::PutU16(button, i + 1 == std::size(conds) ? 0 : uint16_t(4 + actions.size()));
        swftest::PutU16(button, uint16_t(conds[i].key << 9));
        swftest::PutBytes(button, actions);
    }
    swftest::PutBytes(tags, swftest::Tag(34, button));
    swftest::PutBytes(tags, swftest::Place(2, 10));
    return tags;
}

} // namespace

TEST(InputKeyPress, KeyPressHandlersOfClipsAndButtonsAnswerTheirKeyOnly)
{
    const auto movie = swftest::Movie(KeyPressTags(), 6);
    struct Case { const char* name; int code, ascii; const char* trace; };
    const Case cases[] = {
        {"<Left>", 37, 0, "clip left"},
        {"<Enter>", 13, 13, "clip enter"},
        {"a character", 'X', 'x', "clip x"},
        {"a character of the button", 'Y', 'y', "button y"},
        {"<Home> of the button", 36, 0, "button home"},
        {"a capital is another character", 'X', 'X', ""},
        {"<Right> is no handler's", 39, 0, ""},
    };
    for (const Case& c : cases) {
        Player p(movie);
        p.KeyDown(c.code, c.ascii);
        p.KeyUp(c.code, c.ascii);
        EXPECT_EQ(Traces(p), c.trace) << c.name;
    }
}

namespace {

// The movie on screen once: the renderer lays text out, and tells the player where its
// characters are.
void Show(Player& p)
{
    RenderOptions o;
    o.quality = Quality::Low;
    RenderFrameImage(p, QSize(100, 100), o);
}

const EditTextCharacter* Field(const Player& p)
{
    const auto it = p.Root().find(1);
    if (it == p.Root().end() || !it->second.character || it->second.character->kind != Character::Kind::EditText)
        return nullptr;
    return static_cast<const EditTextCharacter*>(it->second.character.get());
}

// `l = {}; l.onChanged = function (t) { trace("heard " + t._name) }; f.addListener(l)`, and the
// same for onScroller with the field's scroll.
Bytes ListenerScript()
{
    ActionBuilder a;
    a.PushString("l").PushInt(0).Op(0x43).Op(swftest::aSetVariable);
    ActionBuilder changed, scroller;
    changed.PushString("heard ").PushString("v").Op(swftest::aGetVariable).Op(swftest::aAdd2).Op(swftest::aTrace);
    scroller.PushString("scroll ").PushString("f").Op(swftest::aGetVariable).PushString("scroll").Op(swftest::aGetMember);
    scroller.Op(swftest::aAdd2).Op(swftest::aTrace);
    SetHandler(a, "l", "onChanged", changed.Body());
    SetHandler(a, "l", "onScroller", scroller.Body());
    CallWith(a, "f", "addListener", "l");
    return swftest::Tag(12, a.Finish());
}

} // namespace

TEST(TextFieldListeners, ListenersHearChangesAndScrollingUntilRemoved)
{
    Bytes tags = FieldTags("", {.multiline = true});
    swftest::PutBytes(tags, ListenerScript());
    Player p(swftest::Movie(tags, 6));
    Show(p);
    Click(p, 10, 10);
    Type(p, "a");
    p.KeyDown(13, 13); // a second line: below the one shown, so the field scrolls
    p.KeyUp(13, 13);
    EXPECT_EQ(Traces(p), "heard a|heard a\r|scroll 2");
    ASSERT_NE(Field(p), nullptr);
    EXPECT_EQ(Field(p)->scroll, 2u);
    p.KeyDown(37, 0); // back to the first line's end: the field scrolls back
    EXPECT_EQ(Field(p)->scroll, 1u);
    EXPECT_EQ(Traces(p), "heard a|heard a\r|scroll 2|scroll 1");

    Bytes removed = FieldTags("");
    swftest::PutBytes(removed, ListenerScript());
    ActionBuilder remove;
    CallWith(remove, "f", "removeListener", "l");
    swftest::PutBytes(removed, swftest::Tag(12, remove.Finish()));
    Player q(swftest::Movie(removed, 6));
    Show(q);
    Click(q, 10, 10);
    Type(q, "a");
    EXPECT_EQ(Traces(q), "");
    EXPECT_EQ(q.Variable("v"), "a");
}

TEST(TextFieldScrolling, TheCaretStaysInSightAsItMoves)
{
    // five one-letter lines in a field that shows one
    Player p(swftest::Movie(FieldTags("a\rb\rc\ra\rb", {.multiline = true}), 6));
    Show(p);
    Click(p, 5, 10);
    ASSERT_TRUE(p.TextFocused());
    ASSERT_NE(Field(p), nullptr);
    EXPECT_EQ(Field(p)->scroll, 1u);
    // characters: a \r b \r c \r a \r b, a line each two
    using C = Player::TextCommand;
    const std::pair<C, uint32_t> steps[] = {
        {C::End, 1}, {C::Right, 2}, {C::Right, 2}, {C::Right, 3}, {C::Left, 2}, {C::Left, 2}, {C::Left, 1},
    };
    int n = 0;
    for (const auto& [command, scroll] : steps) {
        p.TextControl(command);
        EXPECT_EQ(Field(p)->scroll, scroll) << "step " << n++;
    }
    // typing at the end of the last line brings it into sight
    p.TextControl(Player::TextCommand::SelectAll);
    p.TextControl(Player::TextCommand::Right);
    EXPECT_EQ(Field(p)->scroll, 5u);
    Type(p, "c");
    EXPECT_EQ(Field(p)->scroll, 5u);
    EXPECT_EQ(p.Variable("v"), "a\rb\rc\ra\rbc");
    // a long text: its last line comes into sight, and its first again
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += i ? "\ra" : "a";
    Player l(swftest::Movie(FieldTags(lines, {.multiline = true}), 6));
    Show(l);
    Click(l, 5, 10);
    l.TextControl(Player::TextCommand::SelectAll);
    l.TextControl(Player::TextCommand::Right);
    EXPECT_EQ(Field(l)->scroll, 2000u);
    l.TextControl(Player::TextCommand::SelectAll);
    l.TextControl(Player::TextCommand::Left);
    EXPECT_EQ(Field(l)->scroll, 1u);
    // a field taller than its text never scrolls
    Player q(swftest::Movie(FieldTags("ab", {.multiline = true}), 6));
    Show(q);
    Click(q, 5, 10);
    q.TextControl(Player::TextCommand::End);
    EXPECT_EQ(Field(q)->scroll, 1u);
}

TEST(TextInput, DoubleClickSelectsTheWordUnderThePointer)
{
    // letters 10 px wide from 2 px: a b * c a b
    struct Case { const char* name; bool input; double x; const char* selected; };
    const Case cases[] = {
        {"the first word", true, 7, "ab"},
        {"the second word", true, 45, "cab"},
        {"the second word at its last letter", true, 58, "cab"},
        {"in a dynamic field", false, 35, "cab"},
        {"past the text's end", true, 90, "cab"},
    };
    for (const Case& c : cases) {
        Player p(swftest::Movie(FieldTags("ab*cab", {.input = c.input}), 6));
        Show(p);
        p.MouseMove(c.x, 10);
        p.MouseDown(c.x, 10);
        p.MouseUp(c.x, 10);
        p.MouseDoubleClick(c.x, 10);
        p.MouseMove(c.x + 15, 10); // a drag after the double click keeps the word
        p.MouseUp(c.x + 15, 10);
        EXPECT_EQ(p.SelectedText(), c.selected) << c.name;
    }
    // typing replaces the word
    Player p(swftest::Movie(FieldTags("ab*cab"), 6));
    Show(p);
    p.MouseDown(45, 10);
    p.MouseUp(45, 10);
    p.MouseDoubleClick(45, 10);
    p.MouseUp(45, 10);
    Type(p, "b");
    EXPECT_EQ(p.Variable("v"), "ab*b");
    // a double click outside every field selects nothing and takes no focus
    Player q(swftest::Movie(FieldTags("ab*cab"), 6));
    q.MouseDoubleClick(50, 80);
    EXPECT_FALSE(q.TextFocused());
}
