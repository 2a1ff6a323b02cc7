// A field's text is cut at the field's box: a line longer than a field that does not wrap, or
// lines below its bottom, stop at its edges instead of running over what lies beside it.
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SquareFontField.h"

#include <gtest/gtest.h>

using namespace swf;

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
        // the square-font field, 50 px wide
        Player p(swftest::Movie(swftest::FieldTags(c.text, {.input = false, .multiline = c.multiline, .width = 1000}), 6));
        RenderOptions o;
        o.quality = Quality::Low;
        const QImage img = RenderFrameImage(p, QSize(100, 100), o);
        for (const Probe& at : c.probes)
            EXPECT_EQ(swftest::At(img, at.x, at.y), at.rgb) << c.name << " at " << at.x << "," << at.y;
    }
}
