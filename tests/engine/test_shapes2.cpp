// Shape drawing details matched to the player's pictures: morph colours at a ratio.
#include "engine/swf/MorphRecords.h"

#include <gtest/gtest.h>

using namespace swf;

namespace {

void RedToBlue(MorphShapeCharacter& m)
{
    MorphFillStyle f;
    f.startColor = {255, 0, 0, 255};
    f.endColor = {0, 0, 255, 0};
    m.fills.push_back(f);
    MorphLineStyle l;
    l.startWidth = 20;
    l.endWidth = 20;
    l.startColor = {0, 255, 0, 255};
    l.endColor = {255, 0, 0, 128};
    m.lines.push_back(l);
}

} // namespace

// The fraction of a blended channel is dropped, not rounded, for fills and lines alike.
TEST(Shapes2, MorphColoursTruncateAtTheRatio)
{
    MorphShapeCharacter m(1, 46);
    RedToBlue(m);
    struct Case { int ratio; Rgba fill, line; };
    for (const Case& c : {Case{0, {255, 0, 0, 255}, {0, 255, 0, 255}},
                          Case{21845, {170, 0, 85, 170}, {85, 170, 0, 212}},   // a third: exact values
                          Case{32768, {127, 0, 127, 127}, {127, 127, 0, 191}}, // just past half
                          Case{43691, {84, 0, 170, 84}, {170, 84, 0, 170}},    // two thirds: 84.998 -> 84
                          Case{65535, {0, 0, 255, 0}, {255, 0, 0, 128}}}) {
        const Shape s = MorphShapeAt(m, c.ratio / 65535.0);
        ASSERT_EQ(s.styles.fills.size(), 1u);
        ASSERT_EQ(s.styles.lines.size(), 1u);
        EXPECT_EQ(s.styles.fills[0].color, c.fill) << c.ratio;
        EXPECT_EQ(s.styles.lines[0].color, c.line) << c.ratio;
    }
}
