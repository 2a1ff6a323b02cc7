// Text fields from script, through small movies and their trace output: variable bindings by
// path, TextFormat over ranges, scrolling and auto-sizing.
#include "engine/display/Player.h"
#include "engine/swf/TextRecords.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfDefinitions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <map>

using namespace swf;
using swftest::Bytes;
using swftest::Traces;

namespace {

// Scripts in postfix: 'text' pushes a string (spaces allowed), numbers, true, false, null and
// undef push values; the other words are actions.
Bytes Script(const std::string& text)
{
    // Each action word maps to the one action byte that ActionBuilder::Op writes. The table is
    // only consulted after the literal words below have been ruled out.
    static const std::map<std::string, uint8_t> ops = {
        {"get", 0x1C}, {"set", 0x1D},  {"getm", 0x4E},  {"setm", 0x4F}, {"callm", 0x52}, {"callf", 0x3D},
        {"new", 0x40}, {"trace", 0x26}, {"pop", 0x17}, {"add", 0x47},  {"obj", 0x43},   {"stop", 0x07},
    };
    swftest::ActionBuilder a;
    // Tokens are split on single spaces only, so a quoted string keeps its spaces and any other
    // characters in it, such as the carriage returns the scroll tests put between lines.
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // A quoted string runs to the next quote, so the string cannot itself hold a quote.
        // Scanning resumes just past the closing quote.
        if (text[i] == '\'') {
            const size_t end = text.find('\'', i + 1);
            a.PushString(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        const std::string t = text.substr(i, end - i);
        i = end;
        // Literals are checked before the action table, and numbers come last. Any other word goes
        // to std::stod, so '-4' and '2.5' push doubles.
        if (t == "true" || t == "false")
            a.PushBool(t == "true");
        else if (t == "null")
            a.PushNull();
        else if (t == "undef")
            a.PushUndefined();
        else if (auto op = ops.find(t); op != ops.end())
            a.Op(op->second);
        else
            a.PushDouble(std::stod(t));
    }
    return a.Finish();
}

swftest::Place2 Placement(uint16_t depth, uint16_t id, const std::string& name)
{
    swftest::Place2 p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = swftest::IdentityMatrix();
    p.name = name;
    return p;
}

// A movie of one frame: the definitions, then the script.
std::unique_ptr<Player> Play(const Bytes& definitions, const std::string& script, int version = 6)
{
    swftest::SwfWriter w(version);
    w.FrameCount(1);
    // The definitions come before the DoAction tag of the same frame, so the placed instances
    // already exist when the script looks them up by name.
    w.RawTagBytes(definitions);
    w.RawTagBytes(swftest::Tag(12, Script(script)));
    w.ShowFrame().End();
    // The tests read traces straight after this, without advancing, so they count on the first
    // frame's script having run by the time the Player is built.
    return std::make_unique<Player>(DecodeMovie(w.Build()));
}

const EditTextCharacter* FieldIn(const DisplayList& list, const std::string& name)
{
    // A linear scan of one display list by instance name, taking only edit-text characters, and
    // nullptr when no such field is there. The tests read the character's initialText as the
    // field's current text.
    for (const auto& [depth, obj] : list)
        if (obj.name == name && obj.character && obj.character->kind == Character::Kind::EditText)
            return static_cast<const EditTextCharacter*>(obj.character.get());
    return nullptr;
}

// A field "field" on the root, 100 by 50 px, 12 px text.
Bytes RootField(const std::string& text, bool html = false, uint16_t heightTwips = 1000)
{
    // Bounds are in twips: 2000 wide is 100 px, the default 1000 high is 50 px and 400 is 20 px.
    // Multiline lets carriage returns start new lines.
    swftest::EditTextSpec spec;
    spec.bounds = swftest::Rect(0, 2000, 0, heightTwips);
    spec.text = text;
    spec.html = html;
    spec.multiline = true;
    // Tag 37 defines the field as character 1, and tag 26 places it at depth 1 under the name
    // 'field' that every script uses.
    Bytes defs = swftest::Tag(37, swftest::DefineEditTextBody(1, spec));
    swftest::PutBytes(defs, swftest::Tag(26, swftest::PlaceObject2Body(Placement(1, 1, "field"))));
    return defs;
}

} // namespace

TEST(TextFieldScript, VariableBindingsByPath)
{
    // A sprite "instance1" holding a field bound to "Text1", and a root field bound to a path into
    // the sprite: the root writes through dotted and slash paths, the fields show the values.
    swftest::EditTextSpec inner;
    // The sprite's field is character 1 within its own tags. It is bound to 'Text1' and starts as
    // 'Broken', which is what the first case traces.
    inner.bounds = swftest::Rect(0, 2000, 0, 400);
    inner.variable = "Text1";
    inner.text = "Broken";
    Bytes spriteTags = swftest::Tag(37, swftest::DefineEditTextBody(1, inner));
    swftest::PutBytes(spriteTags, swftest::Tag(26, swftest::PlaceObject2Body(Placement(1, 1, "label"))));
    // A ShowFrame then an End close the sprite's own tag list as one frame, matching the frame
    // count of 1 given to DefineSpriteBody.
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    swftest::PutBytes(spriteTags, swftest::TagHeader(0, 0));
    Bytes defs = swftest::Tag(39, swftest::DefineSpriteBody(2, 1, spriteTags));
    swftest::PutBytes(defs, swftest::Tag(26, swftest::PlaceObject2Body(Placement(1, 2, "instance1"))));
    swftest::EditTextSpec outer;
    outer.bounds = swftest::Rect(0, 2000, 0, 400);
    // The root field is bound to a variable inside the sprite rather than on the root. A write to
    // instance1.score shows here, and writing this field's text sets instance1.score.
    outer.variable = "_root.instance1.score";
    swftest::PutBytes(defs, swftest::Tag(37, swftest::DefineEditTextBody(3, outer)));
    swftest::PutBytes(defs, swftest::Tag(26, swftest::PlaceObject2Body(Placement(2, 3, "total"))));

    struct Case {
        const char* name;
        const char* script;
        const char* trace;
        const char* label; // the text of instance1's field afterwards
        const char* total; // the text of the root's field afterwards
    };
    // Worked case: 'instance1' get 'score' 42 setm stores 42 in the sprite's score, so after the
    // tick the root field reads '42' while the sprite's own field keeps 'Broken'.
    const Case cases[] = {
        {"TheFieldGivesItsVariableItsText", "'instance1' get 'Text1' getm trace", "Broken", "Broken", ""},
        {"LevelPath", "'_level0.instance1.Text1' 'Working' set", "", "Working", ""},
        {"SlashPath", "'/instance1:Text1' 'Slash' set", "", "Slash", ""},
        {"MemberOfTheClip", "'instance1' get 'Text1' 'Member' setm", "", "Member", ""},
        {"RootFieldBoundIntoTheSprite", "'instance1' get 'score' 42 setm", "", "Broken", "42"},
        {"WritingTheFieldSetsThePathVariable",
         "'total' get 'text' 'typed' setm 'instance1' get 'score' getm trace", "typed", "Broken", "typed"},
        {"NumbersShowAsText", "'_level0.instance1.Text1' 2.5 set", "", "2.5", ""},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh player from the same definitions, so one case's writes never
        // reach the next.
        auto p = Play(defs, c.script);
        p->Advance(true); // bound fields follow their variables on the tick
        EXPECT_EQ(Traces(*p), c.trace) << c.name;
        const EditTextCharacter* total = FieldIn(p->Root(), "total");
        ASSERT_NE(total, nullptr) << c.name;
        // value_or("") lets a field that never had text, such as 'total' in most cases, compare as
        // empty.
        EXPECT_EQ(total->initialText.value_or(""), c.total) << c.name;
        const DisplayObject* sprite = nullptr;
        for (const auto& [depth, obj] : p->Root())
            if (obj.name == "instance1")
                sprite = &obj;
        ASSERT_TRUE(sprite && sprite->sprite) << c.name;
        const EditTextCharacter* label = FieldIn(sprite->sprite->List(), "label");
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->initialText.value_or(""), c.label) << c.name;
    }
}

TEST(TextFieldScript, TextFormatOverRanges)
{
    // "abcdef" in a field of 12 px black text; 'b' is a bold red TextFormat made by each script.
    const std::string bold = "'b' 0 'TextFormat' new set 'b' get 'bold' true setm 'b' get 'color' 16711680 setm ";
    // RangeClampedToTheText calls setTextFormat(3, 99, b), which bolds 'def' because the end is
    // cut to the six characters. ConstructorArguments builds TextFormat('Arial', 14, 255, true),
    // leaving italic null.
    struct Case {
        const char* name;
        std::string script;
        const char* trace;
    };
    // Arguments are pushed last to first, then their count, the object and the method name before
    // callm. In OneCharacter, 'b' get 2 2 makes setTextFormat(2, b), bolding only 'c'.
    // getTextFormat(2) then reads true, (3) reads false, and the whole mixed text reads null. In
    // RangeAndMixedQuery, setTextFormat(1, 4, b) turns 'bcd' red: (1, 4) reads red, (3, 5) is
    // mixed and reads null, and (4, 6) reads black, 0.
    const Case cases[] = {
        {"WholeField", bold + "'b' get 1 'field' get 'setTextFormat' callm pop "
                              "0 'field' get 'getTextFormat' callm 'bold' getm trace "
                              "0 'field' get 'getTextFormat' callm 'color' getm trace",
         "true|16711680"},
        {"OneCharacter", bold + "'b' get 2 2 'field' get 'setTextFormat' callm pop "
                                "2 1 'field' get 'getTextFormat' callm 'bold' getm trace "
                                "3 1 'field' get 'getTextFormat' callm 'bold' getm trace "
                                "0 'field' get 'getTextFormat' callm 'bold' getm trace",
         "true|false|null"},
        {"RangeAndMixedQuery", bold + "'b' get 4 1 3 'field' get 'setTextFormat' callm pop "
                                      "4 1 2 'field' get 'getTextFormat' callm 'color' getm trace "
                                      "5 3 2 'field' get 'getTextFormat' callm 'color' getm trace "
                                      "6 4 2 'field' get 'getTextFormat' callm 'color' getm trace "
                                      "'field' get 'text' getm trace",
         "16711680|null|0|abcdef"},
        {"RangeClampedToTheText", bold + "'b' get 99 3 3 'field' get 'setTextFormat' callm pop "
                                         "6 5 2 'field' get 'getTextFormat' callm 'bold' getm trace "
                                         "1 0 2 'field' get 'getTextFormat' callm 'bold' getm trace",
         "true|false"},
        {"NewTextTakesTheNewTextFormatNotTheOld",
         bold + "'b' get 1 'field' get 'setTextFormat' callm pop 'field' get 'text' 'xyz' setm "
                "0 'field' get 'getTextFormat' callm 'bold' getm trace",
         "false"},
        {"NewTextFormatLeavesTheTextThere",
         bold + "'b' get 1 'field' get 'setNewTextFormat' callm pop "
                "0 'field' get 'getTextFormat' callm 'bold' getm trace "
                "0 'field' get 'getNewTextFormat' callm 'bold' getm trace "
                "'field' get 'text' 'xyz' setm 0 'field' get 'getTextFormat' callm 'color' getm trace",
         "false|true|16711680"},
        {"SizeAndAlign", "'s' 0 'TextFormat' new set 's' get 'size' 20 setm 's' get 'align' 'center' setm "
                         "'s' get 1 'field' get 'setTextFormat' callm pop "
                         "0 'field' get 'getTextFormat' callm 'size' getm trace "
                         "0 'field' get 'getTextFormat' callm 'align' getm trace "
                         "0 'field' get 'getNewTextFormat' callm 'size' getm trace",
         "20|center|12"},
        {"NullPropertiesChangeNothing",
         "'n' 0 'TextFormat' new set 'n' get 1 'field' get 'setTextFormat' callm pop "
         "0 'field' get 'getTextFormat' callm 'size' getm trace 0 'field' get 'getTextFormat' callm 'bold' getm trace",
         "12|false"},
        {"ConstructorArguments", "'f' true 255 14 'Arial' 4 'TextFormat' new set 'f' get 'font' getm trace "
                                 "'f' get 'size' getm trace 'f' get 'color' getm trace 'f' get 'bold' getm trace "
                                 "'f' get 'italic' getm trace",
         "Arial|14|255|true|null"},
        {"NoFormatObjectChangesNothing", "2 1 'field' get 'setTextFormat' callm pop "
                                         "0 'field' get 'getTextFormat' callm 'size' getm trace",
         "12"},
    };
    // Every case starts from a fresh field holding 'abcdef', so the indices in the scripts count
    // into that text.
    for (const Case& c : cases) {
        auto p = Play(RootField("abcdef"), c.script);
        EXPECT_EQ(Traces(*p), c.trace) << c.name;
    }
}

TEST(TextFieldScript, HtmlTextRoundTrip)
{
    struct Case {
        const char* name;
        bool html;
        std::string script;
        const char* trace;
    };
    const std::string bold = "'b' 0 'TextFormat' new set 'b' get 'bold' true setm ";
    // FormatShowsInTheMarkup calls setTextFormat(0, 4, b), so 'abcd' comes back inside B within
    // its own FONT run and 'ef' in a second run. The two paragraphs read back as one, a carriage
    // return and two: seven characters.
    const Case cases[] = {
        {"SetAndReadBack", true,
         "'field' get 'htmlText' '<p><b>bold</b> plain</p>' setm 'field' get 'htmlText' getm trace "
         "'field' get 'text' getm trace",
         "<p><b>bold</b> plain</p>|bold plain"},
        {"FormatShowsInTheMarkup", true,
         bold + "'b' get 4 0 3 'field' get 'setTextFormat' callm pop 'field' get 'htmlText' getm trace "
                "'field' get 'text' getm trace",
         "<P ALIGN=\"LEFT\"><FONT SIZE=\"12\" COLOR=\"#000000\"><B>abcd</B></FONT><FONT SIZE=\"12\" "
         "COLOR=\"#000000\">ef</FONT></P>|abcdef"},
        {"PlainFieldGivesItsText", false,
         bold + "'b' get 1 'field' get 'setTextFormat' callm pop 'field' get 'htmlText' getm trace "
                "'field' get 'length' getm trace",
         "abcdef|6"},
        {"PlainFieldShowsMarkupAsText", false,
         "'field' get 'htmlText' '<b>x</b>' setm 'field' get 'text' getm trace", "<b>x</b>"},
        {"ParagraphsJoinWithReturns", true,
         "'field' get 'htmlText' '<p>one</p><p>two</p>' setm 'field' get 'text' getm 'length' getm trace", "7"},
    };
    for (const Case& c : cases) {
        auto p = Play(RootField("abcdef", c.html), c.script);
        EXPECT_EQ(Traces(*p), c.trace) << c.name;
    }
}

TEST(TextFieldScript, ScrollAndMaxScroll)
{
    // 12 px lines in a field 50 px high: three lines show; one 20 px high shows one.
    struct Case {
        const char* name;
        uint16_t height; // twips
        std::string script;
        const char* trace;
    };
    const std::string five = "'field' get 'text' 'one\rtwo\rthree\rfour\rfive' setm ";
    const Case cases[] = {
        {"OneLineDoesNotScroll", 1000, "'field' get 'scroll' getm trace 'field' get 'maxscroll' getm trace", "1|1"},
        {"FiveLinesThreeShown", 1000,
         five + "'field' get 'maxscroll' getm trace 'field' get 'bottomScroll' getm trace", "3|3"},
        {"ScrollSetAndClamped", 1000,
         five + "'field' get 'scroll' 2 setm 'field' get 'scroll' getm trace 'field' get 'bottomScroll' getm trace "
                "'field' get 'scroll' 99 setm 'field' get 'scroll' getm trace "
                "'field' get 'scroll' -4 setm 'field' get 'scroll' getm trace",
         "2|4|3|1"},
        {"ShorterTextPullsScrollBack", 1000,
         five + "'field' get 'scroll' 3 setm 'field' get 'text' 'one\rtwo' setm 'field' get 'scroll' getm trace",
         "1"},
        {"MaxScrollIsReadOnly", 1000,
         five + "'field' get 'maxscroll' 1 setm 'field' get 'maxscroll' getm trace", "3"},
        {"SmallFieldShowsOneLine", 400, five + "'field' get 'maxscroll' getm trace", "5"},
        {"NotANumberLeavesScroll", 1000,
         five + "'field' get 'scroll' 2 setm 'field' get 'scroll' 'x' setm 'field' get 'scroll' getm trace", "2"},
    };
    for (const Case& c : cases) {
        auto p = Play(RootField("one", false, c.height), c.script);
        EXPECT_EQ(Traces(*p), c.trace) << c.name;
    }
    // the scrolled field is drawn from the line shown first
    auto p = Play(RootField("one", false, 1000), five + "'field' get 'scroll' 2 setm");
    const EditTextCharacter* field = FieldIn(p->Root(), "field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->scroll, 2u);
}

TEST(TextFieldScript, AutoSizeFitsTheText)
{
    // A created field 100 by 20 px; each case sets autoSize then text, and the field's bounds
    // afterwards are compared with the ones it had.
    struct Case {
        const char* name;
        std::string script;
        const char* trace;
        int keep; // 0: nothing moves; 1: left edge stays; 2: right edge stays; 3: centre stays; 4: width stays
        bool grows; // the text is wider or taller than the field was
    };
    // The six arguments are pushed last to first before their count, giving createTextField('f',
    // 1, 10, 10, 100, 20). That is a 100 by 20 px field, the 2000 by 400 twip box the cases
    // compare against.
    const std::string make = "20 100 10 10 1 'f' 6 '_root' get 'createTextField' callm pop ";
    const std::string longText = "'f' get 'text' 'a text much wider than the hundred pixels of the field' setm ";
    // With wordWrap set, the width is held and the height grows instead. 'ab' is narrower than 100
    // px, so the left-sized field shrinks.
    const Case cases[] = {
        {"NoneKeepsTheSize", make + "'f' get 'autoSize' 'none' setm " + longText + "'f' get 'autoSize' getm trace",
         "none", 0, false},
        {"Left", make + "'f' get 'autoSize' 'left' setm " + longText + "'f' get 'autoSize' getm trace", "left", 1,
         true},
        {"TrueIsLeft", make + "'f' get 'autoSize' true setm " + longText + "'f' get 'autoSize' getm trace", "left", 1,
         true},
        {"Right", make + "'f' get 'autoSize' 'right' setm " + longText + "'f' get 'autoSize' getm trace", "right", 2,
         true},
        {"Center", make + "'f' get 'autoSize' 'center' setm " + longText + "'f' get 'autoSize' getm trace", "center",
         3, true},
        {"WrappingKeepsTheWidth",
         make + "'f' get 'wordWrap' true setm 'f' get 'autoSize' 'left' setm " + longText + "'f' get 'autoSize' getm trace",
         "left", 4, true},
        {"FalseIsNone", make + "'f' get 'autoSize' false setm " + longText + "'f' get 'autoSize' getm trace", "none",
         0, false},
        {"ShortTextShrinks", make + "'f' get 'autoSize' 'left' setm 'f' get 'text' 'ab' setm 'f' get 'autoSize' getm trace",
         "left", 1, false},
    };
    for (const Case& c : cases) {
        auto p = Play({}, c.script, 8);
        EXPECT_EQ(Traces(*p), c.trace) << c.name;
        const EditTextCharacter* f = FieldIn(p->Root(), "f");
        ASSERT_NE(f, nullptr) << c.name;
        // The expected starting box has its origin at 0, not at the 10 px position given to
        // createTextField.
        const Rect was{0, 2000, 0, 400};
        const Rect& b = f->bounds;
        switch (c.keep) {
        case 0: EXPECT_EQ(b, was) << c.name; break;
        case 1: EXPECT_EQ(b.xMin, was.xMin) << c.name; break;
        case 2: EXPECT_EQ(b.xMax, was.xMax) << c.name; break;
        // Centred growth is checked on xMin + xMax, twice the centre, with one twip of allowance
        // so that an odd growth need not split into equal halves.
        case 3: EXPECT_NEAR(b.xMin + b.xMax, was.xMin + was.xMax, 1) << c.name; break;
        case 4:
            EXPECT_EQ(b.xMin, was.xMin) << c.name;
            EXPECT_EQ(b.xMax, was.xMax) << c.name;
            EXPECT_GT(b.yMax - b.yMin, was.yMax - was.yMin) << c.name; // wrapped onto more lines
            break;
        }
        // Width is checked only for left, right and centre sizing: case 0 has already compared the
        // whole box, and case 4 holds the width.
        if (c.keep != 0 && c.keep != 4) {
            if (c.grows)
                EXPECT_GT(b.xMax - b.xMin, was.xMax - was.xMin) << c.name;
            else
                EXPECT_LT(b.xMax - b.xMin, was.xMax - was.xMin) << c.name;
        }
        EXPECT_EQ(b.yMin, was.yMin) << c.name; // fields grow downwards
    }
}
