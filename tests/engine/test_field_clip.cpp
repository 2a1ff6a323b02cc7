// A field's text is cut at the field's box: a line longer than a field that does not wrap, or
// lines below its bottom, stop at its edges instead of running over what lies beside it.
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using namespace swf;
using swftest::Bytes;

namespace {

// Font 1: 'a' a square half an em wide (10 px at 20 px); field 2 at depth 1 over 0..50 x 0..30 px.
Bytes NarrowField(const std::string& text, bool multiline)
{
    std::vector<swftest::FontGlyph> glyphs{{swftest::SquareGlyph(0, -800, 512, 800), uint16_t('a'), 512}};
    Bytes tags = swftest::Tag(48, swftest::DefineFont2Body(1, 48, "Squares", glyphs, false, 800, 224));
    swftest::EditTextSpec field;
    field.bounds = swftest::Rect(0, 1000, 0, 600);
    field.fontId = 1;
    field.height = 400;
    field.useOutlines = true;
    field.color = std::vector<uint8_t>{0, 0, 0, 255};
    field.multiline = multiline;
    field.readOnly = true;
    field.text = text;
    swftest::PutBytes(tags, swftest::Tag(37, swftest::DefineEditTextBody(2, field)));
    swftest::Place2 p;
    p.depth = 1;
    p.characterId = 2;
    swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(p)));
    return tags;
}

} // namespace

TEST(FieldClip, TextStopsAtTheFieldsBox)
{
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    struct Case {
        const char* name;
        std::string text;
        bool multiline;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // letters from x = 2, 10 px each, on a line from y = 2
        {"a short line is drawn whole", "aaa", false, {{5, 12, 0x000000}, {25, 12, 0x000000}, {40, 12, 0xFFFFFF}}},
        {"a long line stops at the right edge", std::string(12, 'a'), false,
         {{45, 12, 0x000000}, {60, 12, 0xFFFFFF}, {90, 12, 0xFFFFFF}}},
        {"a line below the bottom is cut there", "a\ra\ra", true, {{5, 12, 0x000000}, {5, 40, 0xFFFFFF}, {5, 55, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        Player p(swftest::Movie(NarrowField(c.text, c.multiline), 6));
        RenderOptions o;
        o.quality = Quality::Low;
        const QImage img = RenderFrameImage(p, QSize(100, 100), o);
        for (const Probe& at : c.probes)
            EXPECT_EQ(swftest::At(img, at.x, at.y), at.rgb) << c.name << " at " << at.x << "," << at.y;
    }
}
