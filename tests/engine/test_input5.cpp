// Input fields too narrow for their lines scroll sideways to keep the caret in sight, and clicks
// land on the characters as they are shown.
#include "tests/support/HitMovies.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SquareFontField.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// The square-font field, as a long-line field: 96 px of it for text from x = 2.
Bytes FieldTags(const std::string& text, bool multiline = false, bool wordWrap = false)
{
    // Forwards to the shared builder with only the multiline and word wrap options set.
    return swftest::FieldTags(text, {.multiline = multiline, .wordWrap = wordWrap});
}

QImage Show(Player& p)
{
    RenderOptions o;
    o.quality = Quality::Low;
    // Each step renders before its scroll is read, as the layout made here is what positions the
    // lines.
    return RenderFrameImage(p, QSize(100, 100), o);
}

const EditTextCharacter& Field(const Player& p)
{
    // A static default field, so that after ADD_FAILURE a reference can still be returned and the
    // test's comparisons fail instead of crashing.
    static const EditTextCharacter none(0);
    const auto it = p.Root().find(1);
    // Depth 1 must hold a character of the edit text kind before the static_cast is valid.
    if (it == p.Root().end() || !it->second.character || it->second.character->kind != Character::Kind::EditText) {
        ADD_FAILURE() << "no field at depth 1";
        return none;
    }
    return static_cast<const EditTextCharacter&>(*it->second.character);
}

void Click(Player& p, double x, double y)
{
    p.MouseMove(x, y);
    p.MouseDown(x, y);
    p.MouseUp(x, y);
}

void Type(Player& p, const std::string& keys)
{
    for (char c : keys) {
        // Lowercase letters only: the key code is the capital's, so 'a' sends code 65 with ascii
        // 97.
        p.KeyDown(c - 32, c);
        p.KeyUp(c - 32, c);
    }
}

} // namespace

TEST(FieldHScroll, TheCaretPastTheRightEdgeMovesTheLinesSideways)
{
    using C = Player::TextCommand;
    struct Step {
        const char* what;
        std::function<void(Player&)> act;
        uint32_t hscroll;
        uint32_t scroll;
    };
    struct Case {
        const char* name;
        std::string text;
        bool multiline, wordWrap;
        std::vector<Step> steps;
        const char* value; // the text at the end
    };
    // Letters are 10 px wide from x = 2 in 96 px of room, so the text may reach x = 98; twelve
    // letters end at 122. After Left puts the caret before the 'b', Backspace removes the eleventh
    // 'a', leaving 11 letters that end at 112, 14 px past.
    const std::string twelve(12, 'a'); // 120 px: 24 px past the text's room
    const Case cases[] = {
        {"typing past the edge", "", false, false,
         {{"nine letters fit", [](Player& p) { Type(p, "aaaaaaaaa"); }, 0, 1},
          {"the tenth's right side is past the edge by 4 px", [](Player& p) { Type(p, "a"); }, 4, 1},
          {"two more", [](Player& p) { Type(p, "ab"); }, 24, 1},
          {"Home brings the start back", [](Player& p) { p.TextControl(C::Home); }, 0, 1},
          {"End goes out again", [](Player& p) { p.TextControl(C::End); }, 24, 1},
          {"Left within the shown part keeps it", [](Player& p) { p.TextControl(C::Left); }, 24, 1},
          {"deleting brings the end back to the edge", [](Player& p) { p.TextControl(C::Backspace); }, 14, 1}},
         "aaaaaaaaaab"},
        {"a click maps through the scroll", twelve, false, false,
         {{"End", [](Player& p) { p.TextControl(C::End); }, 24, 1},
          // characters now start at 2 + 10 k - 24 px: x = 50 is nearest the gap before the eighth
          {"click and type", [](Player& p) { Click(p, 50, 10); Type(p, "b"); }, 24, 1}},
         "aaaaaaabaaaaa"},
        {"a multi-line field that does not wrap", "ab\r" + twelve, true, false,
         {{"the long second line's end", [](Player& p) { p.TextControl(C::SelectAll); p.TextControl(C::Right); }, 24, 2},
          {"back to the first line", [](Player& p) { p.TextControl(C::SelectAll); p.TextControl(C::Left); }, 0, 1}},
         "ab\raaaaaaaaaaaa"},
        {"a wrapping field never moves sideways", "aaaaaa aaaaaa", true, true,
         {{"End", [](Player& p) { p.TextControl(C::End); }, 0, 2}},
         "aaaaaa aaaaaa"},
    };
    for (const Case& c : cases) {
        Player p(swftest::Movie(FieldTags(c.text, c.multiline, c.wordWrap), 6));
        Show(p);
        // The click at (5, 10) gives the field focus; Home then starts each case with the caret at
        // the text's start.
        Click(p, 5, 10);
        ASSERT_TRUE(p.TextFocused()) << c.name;
        p.TextControl(C::Home);
        for (const Step& s : c.steps) {
            s.act(p);
            Show(p);
            EXPECT_EQ(Field(p).hscroll, s.hscroll) << c.name << ": " << s.what;
            EXPECT_EQ(Field(p).scroll, s.scroll) << c.name << ": " << s.what;
        }
        // The field's text is read through its variable "v", which the typing and deletions
        // update.
        EXPECT_EQ(p.Variable("v"), c.value) << c.name;
    }
}

TEST(FieldHScroll, ScrolledLinesAreDrawnMovedAndCutAtTheLeftEdge)
{
    Player p(swftest::Movie(FieldTags(std::string(12, 'a')), 6));
    Show(p);
    Click(p, 5, 10);
    p.TextControl(Player::TextCommand::End);
    ASSERT_EQ(Field(p).hscroll, 24u);
    // With the caret hidden, its stroke cannot turn a checked pixel black.
    p.SetCaretShown(false);
    const QImage img = Show(p);
    // the third letter straddles the text's left edge (x = -2..8) and is not drawn; the fourth
    // covers 8..18; the last ends at 98
    EXPECT_EQ(swftest::At(img, 4, 10), 0xFFFFFFu);
    EXPECT_EQ(swftest::At(img, 12, 10), 0x000000u);
    // x = 96 falls in the last letter, 88..98, at the far end of the 96 px of room once the lines
    // are moved 24 px.
    EXPECT_EQ(swftest::At(img, 96, 10), 0x000000u);
}

TEST(FieldHScroll, ScriptsReadAndSetTheSidewaysScroll)
{
    struct Case {
        const char* name;
        std::string text;
        bool wordWrap;
        std::string script; // run with f set up
        const char* trace;
    };
    const std::string twelve(12, 'a');
    // Traces hscroll, then maxhscroll, the width in pixels by which the longest line overflows, 0
    // when it fits or the field wraps.
    const std::string read = "'f' get 'hscroll' getm trace 'f' get 'maxhscroll' getm trace";
    // Out-of-range values are clamped to 0..max, a fraction is cut toward zero, a non-number
    // leaves the scroll as it was, and shortening the text to 11 letters lowers the maximum to 14
    // and pulls the scroll of 20 down with it.
    const Case cases[] = {
        {"a line that fits", "aaa", false, read, "0|0"},
        {"a long line", twelve, false, read, "0|24"},
        {"set within the range", twelve, false, "'f' get 'hscroll' 5 setm " + read, "5|24"},
        {"set past its end", twelve, false, "'f' get 'hscroll' 1000 setm " + read, "24|24"},
        {"set below zero", twelve, false, "'f' get 'hscroll' -3 setm " + read, "0|24"},
        {"not a number", twelve, false, "'f' get 'hscroll' 7 setm 'f' get 'hscroll' 'x' setm " + read, "7|24"},
        {"a fraction is cut", twelve, false, "'f' get 'hscroll' 2.7 setm " + read, "2|24"},
        {"a wrapping field", twelve, true, "'f' get 'hscroll' 5 setm " + read, "0|0"},
        {"shorter text brings the scroll back", twelve, false, "'f' get 'hscroll' 20 setm 'f' get 'text' 'aaaaaaaaaaa' setm " + read,
         "14|14"},
    };
    for (const Case& c : cases) {
        Bytes tags = FieldTags(c.text, false, c.wordWrap);
        swftest::PutBytes(tags, swftest::ScriptTokens(c.script));
        Player p(swftest::Movie(tags, 6));
        // The traces are read straight after the player is made, with no frame rendered, yet
        // maxhscroll already reflects the long line.
        EXPECT_EQ(swftest::Traces(p), c.trace) << c.name;
    }
}

namespace {

// Static text 1 in font 2: two letters, squares 10 px wide and 15.6 px high on a 50 px baseline,
// at x = 10 and x = 50 (a gap of 30 px between them), inside bounds 10..70 x 30..50 px.
Bytes StaticTextTags()
{
    // A glyph 512 by 800 units in DefineFont2's 1024-unit em, shown at the text's 20 px height, is
    // 10 px wide and 15.625 px high.
    std::vector<swftest::FontGlyph> glyphs{{swftest::SquareGlyph(0, -800, 512, 800), uint16_t('a'), 1024}};
    Bytes tags = swftest::Tag(48, swftest::DefineFont2Body(2, 48, "Squares", glyphs, false, 800, 224));
    // The record uses font 2 at 400 twips (20 px) from (200, 1000) twips, 10 px in on the 50 px
    // baseline; each glyph advances 800 twips, 40 px, so the second starts at 50 px. The bounds
    // rectangle is 10..70 by 30..50 px.
    swftest::PutBytes(tags, swftest::Tag(11, swftest::DefineTextBody(1, 1, swftest::Rect(200, 1400, 600, 1000),
                                                                    swftest::IdentityMatrix(), 8, 16,
                                                                    {{2, 400, std::vector<uint8_t>{0, 0, 0}, int16_t(200),
                                                                      int16_t(1000), {{0, 800}, {0, 800}}}})));
    return tags;
}

// The text as a button's up and hit state (tracing "button" when clicked), or in a clip "c" with an
// onPress tracing "clip".
Bytes TextHitMovie(bool asClip)
{
    Bytes tags = StaticTextTags();
    if (asClip) {
        swftest::PutBytes(tags, swftest::ClipCTags(21, 1));
        // Giving the clip an onPress makes it a target for the pointer, so the hand cursor
        // reflects its shape.
        swftest::PutBytes(tags, swftest::ScriptTokens("'c' get 'onPress' fn:f 'f' get setm"));
    } else {
        swftest::PutBytes(tags, swftest::TracingButtonTags(20, 1));
    }
    return tags;
}

} // namespace

TEST(StaticTextHits, TheGlyphsAreHitNotTheGapsBetweenThem)
{
    struct Case {
        const char* name;
        int x, y;
        bool shape; // a click, the hand cursor and hitTest with the shape flag
        bool box;   // hitTest by the bounds
    };
    // The glyph tops are at 50 - 15.625 = 34.375 px, so y = 32 is above a letter but still inside
    // the bounds, which start at 30.
    const Case cases[] = {
        {"the first letter", 15, 45, true, true},
        {"the second letter", 55, 40, true, true},
        {"between the letters", 35, 45, false, true},
        {"above a letter, inside the bounds", 15, 32, false, true},
        {"beside the text", 80, 45, false, false},
    };
    for (const Case& c : cases) {
        Player button(swftest::Movie(TextHitMovie(false), 6));
        button.MouseMove(c.x, c.y);
        // The pointer test runs before the click, and the click trace only says "button" when the
        // point is on a glyph.
        EXPECT_EQ(button.HandCursor(), c.shape) << c.name;
        Click(button, c.x, c.y);
        EXPECT_EQ(swftest::Traces(button), c.shape ? "button" : "") << c.name;

        Bytes tags = TextHitMovie(true);
        // Two scripts, shape flag first, so the clip traces the shape result, then the box result.
        for (bool shapeFlag : {true, false})
            swftest::PutBytes(tags, swftest::HitTestScript(c.x, c.y, shapeFlag));
        Player clip(swftest::Movie(tags, 6));
        EXPECT_EQ(swftest::Traces(clip), std::string(c.shape ? "true" : "false") + "|" + (c.box ? "true" : "false")) << c.name;
        clip.MouseMove(c.x, c.y);
        EXPECT_EQ(clip.HandCursor(), c.shape) << c.name << " (clip)";
    }
}
