// Fonts, static text and text fields: records written by the test writer and read back, the HTML
// subset of text fields, damaged tags (buttons' too), and the pixels that show placement, layout and
// colour.
#include "engine/render/Renderer.h"
#include "engine/render/TextRender.h"
#include "engine/swf/FontRecords.h"
#include "engine/swf/HtmlText.h"
#include "engine/swf/TagNames.h"
#include "engine/swf/TextRecords.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/ShapeExtent.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <array>

using namespace swf;
using swftest::Bytes;
using swftest::SwfWriter;
using swftest::At;
using swftest::Draw;
using swftest::Find;
using swftest::Movie;
using swftest::Place;
using swftest::SquareShape;
using swftest::Tag;

namespace {

// The codes are the SWF tag numbers the tests write tags with. The damaged-tag test also passes
// them to TagName to check which tag a warning names.
enum : uint16_t {
    kDefineButton = 7, kDefineFont = 10, kDefineText = 11, kDefineFontInfo = 13, kDefineText2 = 33,
    kDefineButton2 = 34, kDefineEditText = 37, kDefineFont2 = 48, kDefineFontInfo2 = 62, kDefineFont3 = 75
};

// One glyph for 'A' and one for 'B' in units of `unit` per 1/1024 em (20 for DefineFont3): 'A' is
// the left half of the em, 0.8 em tall; 'B' a smaller square; advances 0.6 em and 0.5 em.
Bytes TwoGlyphFont(uint16_t id, uint16_t code, int unit)
{
    // With unit 1, the values 512, 819 and 614 are 0.5, 0.8 and 0.6 of a 1024 em, rounded.
    // SquareGlyph takes x, y, width and height, so 'A' spans x 0..512 and y -819..0, which puts it
    // above the baseline.
    std::vector<swftest::FontGlyph> glyphs{
        {swftest::SquareGlyph(0, -819 * unit, 512 * unit, 819 * unit), 'A', int16_t(614 * unit)},
        {swftest::SquareGlyph(100 * unit, -400 * unit, 300 * unit, 400 * unit), 'B', int16_t(512 * unit)}};
    // The last two numbers are the ascent and descent. The field tests place their baselines from
    // the ascent: for example, 900/1024 of a 400-twip height is 351.6 twips.
    return Tag(code, swftest::DefineFont2Body(id, code, "Squares", glyphs, false, 900 * unit, 200 * unit));
}

// A field over the whole 100 px stage in font 1's outlines, 400 twips high, in colour rgba.
swftest::EditTextSpec OutlineField(std::vector<uint8_t> rgba)
{
    swftest::EditTextSpec field;
    // 0..2000 twips is 0..100 px at 20 twips a pixel.
    field.bounds = swftest::Rect(0, 2000, 0, 2000);
    field.fontId = 1;
    field.height = 400;
    // Outlines make the field draw font 1's square glyphs, so the pixels follow known shapes
    // instead of a device face.
    field.useOutlines = true;
    field.color = std::move(rgba);
    return field;
}

} // namespace

TEST(FontRecords, ReadBackFromTheWriter)
{
    // a20 is 'a' scaled by 20 for the DefineFont3 case. Its em square is 20 times larger, so the
    // glyph has the same size in em.
    const Bytes a = swftest::SquareGlyph(0, -800, 500, 800), b = swftest::SquareGlyph(100, -600, 300, 600);
    const Bytes a20 = swftest::SquareGlyph(0, -16000, 10000, 16000);
    // Every font built here has id 1 and the codes 0x41 and 0x20AC, so GlyphFor(0x20AC) must give
    // index 1. The ascent of -1 is passed in the case that expects no layout block, with ascent 0
    // and no advances.
    auto font2 = [&](uint16_t code, bool wide, int ascent, bool bold, bool italic, const Bytes& first, int16_t adv0) {
        std::vector<swftest::FontGlyph> glyphs{{first, 0x41, adv0}, {b, 0x20AC, 700}};
        return Tag(code, swftest::DefineFont2Body(1, code, "Squares", glyphs, wide, ascent, 200, bold, italic));
    };
    struct Case {
        const char* name;
        Bytes tags;
        int version;
        std::string fontName;
        std::vector<uint16_t> codes;
        std::vector<Rect> extents;
        bool layout, bold, italic;
        std::vector<uint16_t> advances;
        int ascent;
        uint8_t language;
        double em;
    };
    // DefineFont carries outlines only, so without an info tag the name and codes stay empty and
    // there is no layout.
    Bytes font1 = Tag(kDefineFont, swftest::DefineFontBody(1, {a, b}));
    // Both info variants start from a copy of the font tag, so each movie defines the font before
    // the info tag that refers to it.
    Bytes info1 = font1, info2 = font1;
    swftest::PutBytes(info1, Tag(kDefineFontInfo, swftest::DefineFontInfoBody(1, "Narrow", {'x', 'y'}, false)));
    // The 2, true, true become the language and the bold and italic flags that the DefineFontInfo2
    // case expects back.
    swftest::PutBytes(info2, Tag(kDefineFontInfo2, swftest::DefineFontInfo2Body(1, "Wide", {0x416, 0x20AC}, 2, true, true)));
    const std::vector<Rect> twoSquares{{0, 500, -800, 0}, {100, 400, -600, 0}};
    // The columns follow Case: name, tags, version, name, codes, glyph extents, layout, bold,
    // italic, advances, ascent, language and em square. The em is 1024 up to version 2, and 20 ×
    // 1024 = 20480 for DefineFont3.
    const Case cases[] = {
        {"DefineFontAlone", font1, 1, "", {}, twoSquares, false, false, false, {}, 0, 0, 1024},
        {"DefineFontInfo", info1, 1, "Narrow", {'x', 'y'}, twoSquares, false, false, false, {}, 0, 0, 1024},
        {"DefineFontInfo2", info2, 1, "Wide", {0x416, 0x20AC}, twoSquares, false, true, true, {}, 0, 2, 1024},
        {"Font2NarrowOffsetsLayout", font2(kDefineFont2, false, 900, true, false, a, 600), 2, "Squares", {0x41, 0x20AC},
         twoSquares, true, true, false, {600, 700}, 900, 0, 1024},
        {"Font2WideOffsetsNoLayout", font2(kDefineFont2, true, -1, false, true, a, 600), 2, "Squares", {0x41, 0x20AC},
         twoSquares, false, false, true, {}, 0, 0, 1024},
        {"Font3TwentyTimesFiner", font2(kDefineFont3, false, 18000, false, false, a20, 12000), 3, "Squares",
         {0x41, 0x20AC}, {{0, 10000, -16000, 0}, {100, 400, -600, 0}}, true, false, false, {12000, 700}, 18000, 0,
         20480},
    };
    for (const Case& c : cases) {
        auto movie = Movie(c.tags);
        // gtest evaluates the streamed message only when the expectation fails, so front() is read
        // only when a warning exists.
        EXPECT_TRUE(movie->warnings.empty()) << c.name << ": " << movie->warnings.front();
        const FontCharacter* font = Find<FontCharacter>(*movie, 1, Character::Kind::Font);
        ASSERT_NE(font, nullptr) << c.name;
        const FontCharacter& f = *font;
        EXPECT_EQ(f.fontVersion, c.version) << c.name;
        EXPECT_EQ(f.name, c.fontName) << c.name;
        EXPECT_EQ(f.codes, c.codes) << c.name;
        ASSERT_EQ(f.glyphs.size(), c.extents.size()) << c.name;
        for (size_t i = 0; i < f.glyphs.size(); ++i)
            EXPECT_EQ(swftest::ShapeExtent(f.glyphs[i]), c.extents[i]) << c.name << " glyph " << i;
        EXPECT_EQ(f.hasLayout, c.layout) << c.name;
        EXPECT_EQ(f.advances, c.advances) << c.name;
        EXPECT_EQ(f.ascent, c.ascent) << c.name;
        // The descent reads back as written (200) only with a layout block, and 0 otherwise.
        EXPECT_EQ(f.descent, c.layout ? 200 : 0) << c.name;
        EXPECT_EQ(f.bold, c.bold) << c.name;
        EXPECT_EQ(f.italic, c.italic) << c.name;
        EXPECT_EQ(f.language, c.language) << c.name;
        EXPECT_EQ(f.EmSquare(), c.em) << c.name;
        if (!c.codes.empty()) {
            // codes[1] is the second glyph's code, so it maps to index 1. 0x7E is in no code
            // table, so it gives -1.
            EXPECT_EQ(f.GlyphFor(c.codes[1]), 1) << c.name;
            EXPECT_EQ(f.GlyphFor(0x7E), -1) << c.name;
        }
    }
}

TEST(TextRecords, DefineTextReadBack)
{
    // Each case pairs a tag version with bit widths for glyph indices and advances. The version 1
    // case uses the narrowest widths the records fit: 2 bits for indices up to 3, and 10 signed
    // bits for advances from -512 to 511.
    struct Case { int version; int glyphBits, advanceBits; Rgba firstColor; };
    for (const Case& c : {Case{1, 2, 10, {255, 0, 0, 255}}, Case{2, 8, 16, {255, 0, 0, 128}}, Case{2, 32, 32, {255, 0, 0, 128}}}) {
        swftest::MatrixValues m;
        m.tx = 140;
        m.ty = -60;
        // Each record spec is a font id, height, colour, x and y offsets, and glyph entries. A -1
        // or nullopt leaves that part out, so the second record sets only a colour and the third
        // changes font without a colour.
        const std::vector<swftest::TextRecordSpec> records{
            {1, 400, std::vector<uint8_t>{255, 0, 0, 128}, int16_t(100), int16_t(500), {{0, 300}, {1, -20}}},
            {-1, 0, std::vector<uint8_t>{0, 255, 0, 255}, std::nullopt, std::nullopt, {{1, 0}}},
            {2, 120, std::nullopt, std::nullopt, int16_t(-40), {{3, 511}, {0, -512}, {2, 1}}},
        };
        // The bounds have negative edges so that the rectangle's signed fields are checked as they
        // read back.
        Bytes body = swftest::DefineTextBody(5, c.version, swftest::Rect(-20, 1800, -400, 600), swftest::MatrixBytes(m),
                                             c.glyphBits, c.advanceBits, records);
        // Version 2 is written as DefineText2, whose colours carry alpha, so its first colour
        // keeps alpha 128.
        auto movie = Movie(Tag(c.version == 2 ? kDefineText2 : kDefineText, body));
        EXPECT_TRUE(movie->warnings.empty()) << c.version << ": " << movie->warnings.front();
        const TextCharacter* text = Find<TextCharacter>(*movie, 5, Character::Kind::Text);
        ASSERT_NE(text, nullptr) << c.version;
        const TextCharacter& t = *text;
        const std::string name = "version " + std::to_string(c.version) + " bits " + std::to_string(c.glyphBits);
        EXPECT_EQ(t.textVersion, c.version) << name;
        EXPECT_EQ(t.bounds, (Rect{-20, 1800, -400, 600})) << name;
        EXPECT_EQ(t.matrix.tx, 140) << name;
        EXPECT_EQ(t.matrix.ty, -60) << name;
        ASSERT_EQ(t.records.size(), 3u) << name;
        const TextRecord& r0 = t.records[0];
        EXPECT_EQ(r0.fontId, std::optional<uint16_t>(1)) << name;
        EXPECT_EQ(r0.height, 400) << name;
        EXPECT_EQ(r0.color, std::optional<Rgba>(c.firstColor)) << name; // the first version has no alpha
        EXPECT_EQ(r0.xOffset, std::optional<int16_t>(100)) << name;
        EXPECT_EQ(r0.yOffset, std::optional<int16_t>(500)) << name;
        EXPECT_EQ(r0.glyphs, (std::vector<GlyphEntry>{{0, 300}, {1, -20}})) << name;
        const TextRecord& r1 = t.records[1];
        // The second record changes neither font nor position, so those parts read back unset.
        EXPECT_FALSE(r1.fontId) << name;
        EXPECT_EQ(r1.color, std::optional<Rgba>(Rgba{0, 255, 0, 255})) << name;
        EXPECT_FALSE(r1.xOffset || r1.yOffset) << name;
        EXPECT_EQ(r1.glyphs, (std::vector<GlyphEntry>{{1, 0}})) << name;
        const TextRecord& r2 = t.records[2];
        EXPECT_EQ(r2.fontId, std::optional<uint16_t>(2)) << name;
        EXPECT_EQ(r2.height, 120) << name;
        EXPECT_FALSE(r2.color) << name;
        EXPECT_FALSE(r2.xOffset) << name;
        EXPECT_EQ(r2.yOffset, std::optional<int16_t>(-40)) << name;
        EXPECT_EQ(r2.glyphs, (std::vector<GlyphEntry>{{3, 511}, {0, -512}, {2, 1}})) << name;
    }
}

TEST(TextRecords, DefineEditTextReadBack)
{
    // full fills every optional part: a font with a height, a colour, a maximum length, a layout,
    // a variable name and a text.
    swftest::EditTextSpec full;
    full.bounds = swftest::Rect(-40, 2000, 20, 400);
    full.wordWrap = full.multiline = full.border = true;
    full.readOnly = false;
    full.fontId = 3;
    full.height = 300;
    full.color = std::vector<uint8_t>{0, 0, 255, 200};
    full.maxLength = 20;
    full.layout = true;
    full.align = 2;
    full.leftMargin = 40;
    full.rightMargin = 60;
    full.indent = 80;
    // A negative leading checks that the layout's leading is read as signed.
    full.leading = -20;
    full.variable = "_root.name";
    full.text = "hello";

    swftest::EditTextSpec bare;
    bare.bounds = swftest::Rect(0, 100, 0, 100);
    // bare sets only flags, so its font, colour, maximum length, layout and text are left as the
    // spec's defaults.
    bare.password = bare.html = bare.useOutlines = bare.autoSize = bare.noSelect = true;

    // EmptyText differs from Bare only in having an empty text, which must read back as given.
    swftest::EditTextSpec emptyText = bare;
    emptyText.text = "";

    struct Case { const char* name; swftest::EditTextSpec written; Rect bounds; };
    for (const Case& c : {Case{"Full", full, {-40, 2000, 20, 400}}, Case{"Bare", bare, {0, 100, 0, 100}},
                          Case{"EmptyText", emptyText, {0, 100, 0, 100}}}) {
        const swftest::EditTextSpec& s = c.written;
        auto movie = Movie(Tag(kDefineEditText, swftest::DefineEditTextBody(4, s)));
        EXPECT_TRUE(movie->warnings.empty()) << c.name << ": " << movie->warnings.front();
        const EditTextCharacter* field = Find<EditTextCharacter>(*movie, 4, Character::Kind::EditText);
        ASSERT_NE(field, nullptr) << c.name;
        const EditTextCharacter& e = *field;
        EXPECT_EQ(e.bounds, c.bounds) << c.name;
        EXPECT_EQ(e.wordWrap, s.wordWrap) << c.name;
        EXPECT_EQ(e.multiline, s.multiline) << c.name;
        EXPECT_EQ(e.password, s.password) << c.name;
        EXPECT_EQ(e.readOnly, s.readOnly) << c.name;
        EXPECT_EQ(e.border, s.border) << c.name;
        EXPECT_EQ(e.html, s.html) << c.name;
        EXPECT_EQ(e.useOutlines, s.useOutlines) << c.name;
        EXPECT_EQ(e.autoSize, s.autoSize) << c.name;
        EXPECT_EQ(e.noSelect, s.noSelect) << c.name;
        // A negative fontId in the spec writes no font. The height is compared only when a font
        // was written.
        EXPECT_EQ(e.fontId.has_value(), s.fontId >= 0) << c.name;
        if (s.fontId >= 0) {
            EXPECT_EQ(*e.fontId, s.fontId) << c.name;
            EXPECT_EQ(e.height, s.height) << c.name;
        }
        // The spec keeps the colour as four bytes. They are turned into an Rgba to compare with
        // what was read, or into nullopt when no colour was written.
        const std::optional<Rgba> color =
            s.color ? std::optional<Rgba>(Rgba{(*s.color)[0], (*s.color)[1], (*s.color)[2], (*s.color)[3]}) : std::nullopt;
        EXPECT_EQ(e.color, color) << c.name;
        EXPECT_EQ(e.maxLength, s.maxLength) << c.name;
        EXPECT_EQ(e.hasLayout, s.layout) << c.name;
        EXPECT_EQ(int(e.align), s.align) << c.name;
        EXPECT_EQ(e.leftMargin, s.leftMargin) << c.name;
        EXPECT_EQ(e.rightMargin, s.rightMargin) << c.name;
        EXPECT_EQ(e.indent, s.indent) << c.name;
        EXPECT_EQ(e.leading, s.leading) << c.name;
        EXPECT_EQ(e.variableName, s.variable) << c.name;
        EXPECT_EQ(e.initialText, s.text) << c.name;
    }
}

TEST(TextRecords, HtmlSubsetOfAFieldsText)
{
    using A = TextParagraph::Align;
    // base is the format the parser starts from. Each expected run is base with at most a few
    // fields changed.
    TextFormat base;
    base.face = "Squares";
    base.size = 240;
    base.color = {0, 0, 0, 255};
    // with copies base and applies the lambda, so each named format differs from base only in the
    // fields the lambda sets.
    auto with = [&](auto change) { TextFormat f = base; change(f); return f; };
    const TextFormat bold = with([](TextFormat& f) { f.bold = true; });
    const TextFormat italic = with([](TextFormat& f) { f.italic = true; });
    const TextFormat underline = with([](TextFormat& f) { f.underline = true; });
    const TextFormat boldItalic = with([](TextFormat& f) { f.bold = f.italic = true; });
    // size="20" is in points and reads as 20 × 20 = 400 twips. color #FF0000 becomes opaque red.
    const TextFormat times = with([](TextFormat& f) { f.face = "Times"; f.size = 400; f.color = {255, 0, 0, 255}; });
    // Relative sizes move by points: "+2" gives 240 + 40 = 280 twips and "-2" gives 240 - 40 =
    // 200.
    const TextFormat bigger = with([](TextFormat& f) { f.size = 280; });
    const TextFormat smaller = with([](TextFormat& f) { f.size = 200; });
    struct Case { const char* html; std::vector<TextParagraph> paragraphs; };
    // The cases cover <p align> with either quote, <br> in any case or self-closed, nested styles,
    // font attributes, entities, and unknown tags that keep their text. They also cover an
    // unclosed tag that lasts to the end and a lone '<' that stays literal. Neighbouring text with
    // equal formats becomes one run, as "tu" and "a <b> &AB" show.
    const Case cases[] = {
        {"<p align=\"center\">a<b>b</b></p><p>c</p>",
         {{{{"a", base}, {"b", bold}}, A::Center}, {{{"c", base}}, A::Left}}},
        {"<p align='right'>r</p>", {{{{"r", base}}, A::Right}}},
        {"x<br>y<BR/>z", {{{{"x", base}}, A::Left}, {{{"y", base}}, A::Left}, {{{"z", base}}, A::Left}}},
        {"<i>i<b>bi</b></i><u>u</u>", {{{{"i", italic}, {"bi", boldItalic}, {"u", underline}}, A::Left}}},
        {"<font face=\"Times\" size=\"20\" color=\"#FF0000\">r</font>s", {{{{"r", times}, {"s", base}}, A::Left}}},
        {"<font size=\"+2\">up</font><font size=\"-2\">down</font>", {{{{"up", bigger}, {"down", smaller}}, A::Left}}},
        {"a &lt;b&gt; &amp;&#65;&#x42;", {{{{"a <b> &AB", base}}, A::Left}}},
        {"<span>t</span><textformat indent=\"4\">u</textformat>", {{{{"tu", base}}, A::Left}}},
        {"<b>open", {{{{"open", bold}}, A::Left}}},
        {"1 < 2", {{{{"1 < 2", base}}, A::Left}}},
    };
    for (const Case& c : cases) {
        // through the record: the field keeps the text as written
        swftest::EditTextSpec s;
        s.bounds = swftest::Rect(0, 2000, 0, 400);
        s.html = true;
        s.text = c.html;
        auto movie = Movie(Tag(kDefineEditText, swftest::DefineEditTextBody(1, s)));
        const EditTextCharacter* e = Find<EditTextCharacter>(*movie, 1, Character::Kind::EditText);
        ASSERT_TRUE(e && e->initialText) << c.html;
        EXPECT_TRUE(e->html);
        // A::Left is the alignment given to paragraphs whose markup sets none.
        EXPECT_EQ(HtmlTextParagraphs(*e->initialText, base, A::Left), c.paragraphs) << c.html;
    }
}

TEST(TextRecords, DamagedTagsGiveAnErrorNotACrash)
{
    const Bytes glyph = swftest::SquareGlyph(0, -800, 500, 800);
    const Bytes font2 = swftest::DefineFont2Body(1, kDefineFont2, "F", {{glyph, 'A', 600}, {glyph, 'B', 600}}, false);
    // the code table offset follows the two glyph offsets: name length 1, so it sits at 2+3+1+2+4
    Bytes farCodeTable = font2;
    // Written little-endian, the offset points far past the end of the body.
    farCodeTable[12] = 0xFF;
    farCodeTable[13] = 0x7F;
    Bytes manyGlyphs = font2;
    manyGlyphs[6] = 0xFF; // glyph count 0xFF02: offsets past the tag
    manyGlyphs[7] = 0xFF;
    Bytes hugeFirstOffset = swftest::DefineFontBody(1, {glyph});
    // DefineFont has no glyph count, and the offset table's length comes from the first offset. A
    // first offset of 0x4000 bytes therefore claims more offsets than the body holds.
    hugeFirstOffset[2] = 0x00;
    hugeFirstOffset[3] = 0x40; // 8192 offsets in a few bytes

    const Bytes text = swftest::DefineTextBody(1, 2, swftest::Rect(0, 100, 0, 100), swftest::IdentityMatrix(), 8, 16,
                                               {{1, 400, std::vector<uint8_t>{0, 0, 0, 255}, int16_t(0), int16_t(0),
                                                 {{0, 300}, {1, 300}, {0, 300}}}});
    Bytes wideGlyphBits = text;
    // The glyph-bits byte follows the 2-byte id, the bounds and the matrix. 40 is more than the 32
    // bits a field can hold.
    wideGlyphBits[2 + swftest::Rect(0, 100, 0, 100).size() + swftest::IdentityMatrix().size()] = 40;

    swftest::EditTextSpec field;
    field.bounds = swftest::Rect(0, 100, 0, 100);
    field.variable = "v";
    field.text = "t";
    const Bytes edit = swftest::DefineEditTextBody(1, field);
    Bytes unterminated = edit;
    // Dropping the last byte removes the end of the text string, which is the last part of the
    // body.
    unterminated.pop_back();

    const Bytes button2 = swftest::DefineButtonBody(1, 2, {{0x01, 2, 1, {}, {}}});
    const Bytes button1 = swftest::DefineButtonBody(1, 1, {{0x01, 2, 1, {}, {}}});

    // cut keeps the first keep bytes. For example, 10 bytes of font2 end inside the glyph offsets
    // that start at byte 8, and 3 bytes of text end inside the bounds after the 2-byte id.
    auto cut = [](const Bytes& b, size_t keep) { return Bytes(b.begin(), b.begin() + keep); };
    struct Case { const char* name; uint16_t code; Bytes body; };
    const Case cases[] = {
        {"Font2CodeTableOutside", kDefineFont2, farCodeTable},
        {"Font2CountPastTheTag", kDefineFont2, manyGlyphs},
        {"Font2CutInOffsets", kDefineFont2, cut(font2, 10)},
        {"Font3CutInCodes", kDefineFont3, cut(font2, 12 + 2 + 2 * glyph.size() + 1)},
        {"FontHugeFirstOffset", kDefineFont, hugeFirstOffset},
        {"TextCutInGlyphs", kDefineText2, cut(text, text.size() - 4)},
        {"TextGlyphBitsOver32", kDefineText2, wideGlyphBits},
        {"TextCutInBounds", kDefineText, cut(text, 3)},
        {"EditTextNoTerminator", kDefineEditText, unterminated},
        {"EditTextCutInFlags", kDefineEditText, cut(edit, 2 + swftest::Rect(0, 100, 0, 100).size() + 1)},
        {"Button2CutInRecord", kDefineButton2, cut(button2, button2.size() - 3)},
        {"ButtonNoEndFlag", kDefineButton, cut(button1, button1.size() - 2)},
    };
    for (const Case& c : cases) {
        // the damaged tag, then a good one that must still be read and drawn
        Bytes tags = Tag(c.code, c.body);
        // The square covers 0..1000 twips (0..50 px), so pixel 25,25 is red only if the tags after
        // the damaged one were read.
        swftest::PutBytes(tags, SquareShape(2, 0, 0, 1000, 1000));
        // Place takes the depth and then the character. Placing id 1, which the damaged tag did
        // not define, must not keep the frame from drawing.
        swftest::PutBytes(tags, Place(1, 1));
        swftest::PutBytes(tags, Place(2, 2));
        auto movie = Movie(tags);
        EXPECT_EQ(movie->FindCharacter(1), nullptr) << c.name;
        ASSERT_FALSE(movie->warnings.empty()) << c.name;
        // rfind with position 0 can match only at the start, so this checks that the first warning
        // begins with the tag's name.
        EXPECT_EQ(movie->warnings.front().rfind(TagName(c.code), 0), 0u) << c.name << ": " << movie->warnings.front();
        EXPECT_EQ(At(Draw(movie), 25, 25), 0xFF0000u) << c.name;
    }
}

TEST(TextRecords, TextOutsideItsFontDrawsWhatThereIs)
{
    // glyph indices past the font, a font id that is a shape, a missing font: no crash, no glyph
    Bytes tags = TwoGlyphFont(1, kDefineFont2, 1);
    // The square at 1500 twips covers 75..80 px. It is placed at depth 9 to show that the rest of
    // the frame still draws.
    swftest::PutBytes(tags, SquareShape(2, 1500, 1500, 100, 100));
    swftest::PutBytes(tags, Place(9, 2));
    // Text 3 uses font 1 with indices 200 and 5, both past its two glyphs. Text 4 names the shape
    // 2 as its font, and text 5 uses id 77, which nothing defines. 8 glyph bits are enough to hold
    // index 200.
    for (auto [id, font] : {std::pair{3, 1}, std::pair{4, 2}, std::pair{5, 77}}) {
        swftest::PutBytes(tags, Tag(kDefineText, swftest::DefineTextBody(uint16_t(id), 1, swftest::Rect(0, 2000, 0, 2000),
                                                                         swftest::IdentityMatrix(), 8, 12,
                                                                         {{font, 1000, std::nullopt, int16_t(0), int16_t(1000),
                                                                           {{200, 100}, {5, 100}}}})));
        swftest::PutBytes(tags, Place(uint16_t(id), id));
    }
    QImage img = Draw(Movie(tags));
    EXPECT_EQ(At(img, 77, 77), 0xFF0000u); // the rest of the frame is drawn
    // At a 1000-twip height on a baseline at 1000 twips, an 'A' would cover rows 10..50, so any
    // glyph that drew would show in this scanned grid.
    for (int y = 0; y < 70; y += 5)
        for (int x = 0; x < 100; x += 5)
            EXPECT_EQ(At(img, x, y), 0xFFFFFFu) << x << "," << y;
}

TEST(TextRender, StaticTextGlyphsAtTheirPlaceAndColour)
{
    // 'A' (index 0) is 0.5 em wide, 0.8 em tall on the baseline; at 1024 twips high: 512 x 819.
    // Record 1: red from x 200 (+ the text's matrix 100) on baseline 1000, advance 700;
    // record 2: green 'B' (100..400, -400..0 in em/1024) at the pen.
    for (auto [code, unit] : {std::pair{kDefineFont2, 1}, std::pair{kDefineFont3, 20}}) {
        // 1 glyph bit holds indices 0 and 1. 11 signed advance bits reach 1023, which covers 700.
        Bytes tags = TwoGlyphFont(1, code, unit);
        const std::vector<swftest::TextRecordSpec> records{
            {1, 1024, std::vector<uint8_t>{255, 0, 0}, int16_t(200), int16_t(1000), {{0, 700}}},
            {-1, 0, std::vector<uint8_t>{0, 160, 0}, std::nullopt, std::nullopt, {{1, 0}}},
        };
        swftest::PutBytes(tags, Tag(kDefineText, swftest::DefineTextBody(2, 1, swftest::Rect(0, 2000, 0, 2000),
                                                                         swftest::TranslateMatrix(100, 0), 1, 11, records)));
        swftest::PutBytes(tags, Place(1, 2));
        QImage img = Draw(Movie(tags));
        const std::string name = code == kDefineFont3 ? "DefineFont3" : "DefineFont2";
        // red: x 300..812, y 181..1000 twips = px 15..40, 9..50
        EXPECT_EQ(At(img, 16, 10), 0xFF0000u) << name;
        EXPECT_EQ(At(img, 39, 49), 0xFF0000u) << name;
        // 14 and 41 lie just outside the red span of 15..40.6 px.
        EXPECT_EQ(At(img, 14, 30), 0xFFFFFFu) << name;
        EXPECT_EQ(At(img, 41, 30), 0xFFFFFFu) << name;
        EXPECT_EQ(At(img, 20, 51), 0xFFFFFFu) << name; // below the baseline
        EXPECT_EQ(At(img, 20, 7), 0xFFFFFFu) << name;
        // green: pen 300 + 700 = 1000, glyph 1100..1400, 600..1000 twips = px 55..70, 30..50
        EXPECT_EQ(At(img, 56, 31), 0x00A000u) << name;
        EXPECT_EQ(At(img, 69, 49), 0x00A000u) << name;
        EXPECT_EQ(At(img, 53, 40), 0xFFFFFFu) << name;
        EXPECT_EQ(At(img, 62, 28), 0xFFFFFFu) << name;
    }
}

TEST(TextRender, EditTextWithEmbeddedFontFollowsAdvancesAndLayout)
{
    // 400 twips high: 'A' is 200 wide, 328 tall above a baseline at 40 + ascent (900/1024 * 400 =
    // 351.6); the pen moves 240 a letter. The text starts 40 twips (2 px) in from the left edge.
    struct Case { const char* name; bool layout; uint8_t align; uint16_t leftMargin, indent; std::vector<int> ink, paper; };
    // Ink and paper are x pixels on the letters and between them. For Left, the letters cover
    // 40..240 and 280..480 twips, which is 2..12 and 14..24 px. For Right, the 480-twip line ends
    // 40 twips from the right edge, at 74..84 and 86..96 px. For MarginAndIndent, 40 + 200 + 100 =
    // 340 twips puts the letters at 17..27 and 29..39 px.
    const Case cases[] = {
        {"Left", false, 0, 0, 0, {3, 11, 15, 23}, {1, 13, 25}},
        {"Right", true, 1, 0, 0, {75, 83, 87, 95}, {73, 85, 97}},
        {"MarginAndIndent", true, 0, 200, 100, {18, 26, 30, 38}, {16, 28, 40}},
    };
    // Both font versions must give the same pixels, even though DefineFont3 writes its coordinates
    // in units 20 times finer.
    for (auto [code, unit] : {std::pair{kDefineFont2, 1}, std::pair{kDefineFont3, 20}}) {
        for (const Case& c : cases) {
            swftest::EditTextSpec field = OutlineField({0, 0, 255, 255});
            // Left writes no layout block, so its alignment, margin and indent of 0 are never
            // written.
            field.layout = c.layout;
            field.align = c.align;
            field.leftMargin = c.leftMargin;
            field.indent = c.indent;
            field.text = "AA";
            Bytes tags = TwoGlyphFont(1, code, unit);
            swftest::PutBytes(tags, Tag(kDefineEditText, swftest::DefineEditTextBody(2, field)));
            swftest::PutBytes(tags, Place(1, 2));
            QImage img = Draw(Movie(tags));
            const std::string name = std::string(c.name) + (code == kDefineFont3 ? " DefineFont3" : " DefineFont2");
            // the glyphs cover y 1.2 .. 19.6 px
            for (int x : c.ink) {
                EXPECT_EQ(At(img, x, 5), 0x0000FFu) << name << " x " << x;
                EXPECT_EQ(At(img, x, 18), 0x0000FFu) << name << " x " << x;
            }
            for (int x : c.paper)
                EXPECT_EQ(At(img, x, 10), 0xFFFFFFu) << name << " x " << x;
            // The baseline at 391.6 twips is 19.6 px, so row 21 is under it.
            EXPECT_EQ(At(img, c.ink[0], 21), 0xFFFFFFu) << name; // under the baseline
        }
    }
}

TEST(TextRender, EditTextBorderAndBackground)
{
    // a bordered field from 20 to 80 px on a blue stage: white inside, a black one-pixel frame
    swftest::EditTextSpec field;
    field.bounds = swftest::Rect(400, 1600, 400, 1600);
    field.border = true;
    Bytes tags = Tag(kDefineEditText, swftest::DefineEditTextBody(1, field));
    swftest::PutBytes(tags, Place(1, 1));
    // Movie takes the tags, a version and a background: here version 8 and a blue stage for the
    // frame and fill to show against.
    QImage img = Draw(Movie(tags, 8, {0, 0, 255}));
    struct Probe { int x, y; QRgb rgb; };
    // The frame takes columns and rows 20 and 80. Without smoothing, pixel 80,80 stays blue, which
    // leaves the bottom right corner open.
    for (const Probe& p : {Probe{10, 50, 0x0000FF}, Probe{19, 50, 0x0000FF}, Probe{20, 50, 0x000000},
                           Probe{21, 50, 0xFFFFFF}, Probe{50, 50, 0xFFFFFF}, Probe{79, 50, 0xFFFFFF},
                           Probe{80, 50, 0x000000}, Probe{81, 50, 0x0000FF}, Probe{50, 19, 0x0000FF},
                           Probe{50, 20, 0x000000}, Probe{50, 21, 0xFFFFFF}, Probe{50, 80, 0x000000},
                           Probe{50, 81, 0x0000FF}, Probe{80, 80, 0x0000FF}})
        EXPECT_EQ(At(img, p.x, p.y), p.rgb) << p.x << "," << p.y;
    // smoothed, the frame's bottom right corner pixel stays open in a movie of version 8 and is
    // about half covered from version 9 on, as the players of those versions draw it
    EXPECT_EQ(Draw(Movie(tags, 8, {0, 0, 255}), Quality::High).pixel(80, 80) & 0xFFFFFF, 0x0000FFu);
    // Black over blue at about half coverage leaves blue near 128. The range 64..192 accepts that
    // and rejects an open or fully covered pixel.
    const int cornerBlue = qBlue(Draw(Movie(tags, 9, {0, 0, 255}), Quality::High).pixel(80, 80));
    EXPECT_GT(cornerBlue, 64);
    EXPECT_LT(cornerBlue, 192);

    // without the border flag the field has no background either
    field.border = false;
    tags = Tag(kDefineEditText, swftest::DefineEditTextBody(1, field));
    swftest::PutBytes(tags, Place(1, 1));
    img = Draw(Movie(tags, 8, {0, 0, 255}));
    EXPECT_EQ(At(img, 50, 50), 0x0000FFu);
    EXPECT_EQ(At(img, 20, 20), 0x0000FFu);
}

TEST(TextRender, GlyphEdgesKeepTheirFractionOfATwip)
{
    // 1015 twips high on a baseline at 1002: 'A' tops out at 1002 - 819/1024 * 1015 = 190.2 twips,
    // just under the centre of pixel row 9 (190). Rounded to whole twips the edge would sit on the
    // centre and take the row in.
    for (auto [code, unit] : {std::pair{kDefineFont2, 1}, std::pair{kDefineFont3, 20}}) {
        Bytes tags = TwoGlyphFont(1, code, unit);
        // One glyph, index 0 with advance 0, needs only 1 and 11 bits. The x offset of 200 twips
        // puts 'A' from 10 px to about 35 px, so column 20 lies inside it.
        swftest::PutBytes(tags, Tag(kDefineText, swftest::DefineTextBody(2, 1, swftest::Rect(0, 2000, 0, 2000),
                                                                         swftest::IdentityMatrix(), 1, 11,
                                                                         {{1, 1015, std::vector<uint8_t>{0, 0, 0},
                                                                           int16_t(200), int16_t(1002), {{0, 0}}}})));
        swftest::PutBytes(tags, Place(1, 2));
        QImage img = Draw(Movie(tags));
        const std::string name = code == kDefineFont3 ? "DefineFont3" : "DefineFont2";
        EXPECT_EQ(At(img, 20, 9), 0xFFFFFFu) << name;
        EXPECT_EQ(At(img, 20, 10), 0x000000u) << name;
    }
}

namespace {

// 'A' as in TwoGlyphFont (0.5 em wide, 0.8 em tall, advance 0.6 em) and an empty space of 0.3 em.
Bytes LetterAndSpaceFont(uint16_t id)
{
    std::vector<swftest::FontGlyph> glyphs{{swftest::SquareGlyph(0, -819, 512, 819), 'A', 614},
                                           {Bytes{0x10, 0x00}, ' ', 307}};
    // The ascent 900 and descent 200 set the line height that the wrapping test derives its rows
    // from.
    return Tag(kDefineFont2, swftest::DefineFont2Body(id, kDefineFont2, "Squares", glyphs, false, 900, 200));
}

} // namespace

TEST(TextRender, FieldLinesWrapAtWordsBreakAtNewlinesAndSpaceByLeading)
{
    // 400 twips high in a 100 px field: letters 12 px apart, words of three 42 px apart; the first
    // line's letters cover y 3.6 .. 19.6 px, the next line's 25.1 .. 41.1 px (ascent 17.6 px,
    // descent 3.9 px), 10 px lower with 200 twips of leading.
    struct Probe { int x, y; bool ink; };
    // The first line's rows follow from these numbers. At 400 twips the ascent is 351.6 twips
    // (17.6 px), and the baseline is 2 + 17.6 = 19.6 px. 'A' is 16 px tall, so it reaches up to
    // 3.6 px. The next line lies ascent plus descent (17.6 + 3.9 = 21.5 px) lower, at 25.1..41.1.
    struct Case {
        const char* name;
        bool wordWrap, multiline, html;
        int16_t leading;
        const char* text;
        std::vector<Probe> probes;
    };
    // Letters advance 240 twips (12 px) and a space 120 twips (6 px), so a word and its space take
    // 42 px. The third word starts at 2 + 84 = 86 px and ends at 120 px, past the field, which is
    // why wrapping moves it down.
    const Case cases[] = {
        {"one line runs on without word wrap", false, true, false, 0, "AAA AAA AAA",
         {{48, 10, true}, {90, 10, true}, {5, 33, false}, {48, 33, false}}},
        {"the word that does not fit starts the next line", true, true, false, 0, "AAA AAA AAA",
         {{48, 10, true}, {90, 10, false}, {5, 33, true}, {48, 33, false}}},
        {"a carriage return starts a line", false, true, false, 0, "A\rAAA",
         {{5, 10, true}, {17, 10, false}, {5, 33, true}, {29, 33, true}}},
        {"leading moves the next line down", false, true, false, 200, "A\rA",
         {{5, 10, true}, {5, 33, false}, {5, 45, true}}},
        {"html paragraphs and breaks", false, true, true, 0, "<p>A</p><p>A<br>A</p>",
         {{5, 10, true}, {5, 33, true}, {5, 55, true}, {17, 33, false}}},
    };
    for (const Case& c : cases) {
        swftest::EditTextSpec field = OutlineField({0, 0, 0, 255});
        field.wordWrap = c.wordWrap;
        field.multiline = c.multiline;
        field.html = c.html;
        // The leading is part of the layout block, so the layout is written only for the case that
        // sets a leading.
        field.layout = c.leading != 0;
        field.leading = c.leading;
        field.text = c.text;
        Bytes tags = LetterAndSpaceFont(1);
        swftest::PutBytes(tags, Tag(kDefineEditText, swftest::DefineEditTextBody(2, field)));
        swftest::PutBytes(tags, Place(1, 2));
        const QImage img = Draw(Movie(tags));
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(img, p.x, p.y), p.ink ? 0u : 0xFFFFFFu) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(TextRender, DeviceFontNamesMapToInstalledFaces)
{
    // every device name, generic or a Windows face, is drawn in Noto Sans, the face the
    // reference pictures show device text in
    ASSERT_TRUE(QFontDatabase::hasFamily("Noto Sans")) << "fonts-noto-core is in the setup list";
    // "Nonesuch" names no known face and must still map to the same installed family.
    for (const char* face : {"_sans", "_serif", "_typewriter", "Arial", "Times New Roman", "Courier New", "Nonesuch"}) {
        const QFontInfo info(DeviceFont(face, 240, false, false));
        EXPECT_EQ(info.family().toStdString(), "Noto Sans") << face;
        EXPECT_EQ(info.pixelSize(), 240) << face; // twips as pixels: the shape is scaled afterwards
    }

    // A field with no font draws its text in the default device font at 240 twips: capitals of
    // about 9 px on the first line, 2 px in from the field's top left corner (10, 10).
    swftest::EditTextSpec field;
    // The bounds are 10..90 px across and 10..50 px down.
    field.bounds = swftest::Rect(200, 1800, 200, 1000);
    field.color = std::vector<uint8_t>{0, 0, 0, 255};
    field.text = "HHHH";
    Bytes tags = Tag(kDefineEditText, swftest::DefineEditTextBody(1, field));
    swftest::PutBytes(tags, Place(1, 1));
    const QImage img = Draw(Movie(tags));
    // Non-white pixels are counted inside the box x 12..89, y 12..25, where the capitals are
    // expected, and outside it. Ink must be present there and nowhere else.
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (At(img, x, y) != 0xFFFFFFu)
                ++(x >= 12 && x < 90 && y >= 12 && y < 26 ? inside : outside);
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
}
