// A text field's background and border on whole pixels, wherever the field is placed, and font
// advances past 32767 font units.
#include "engine/render/Renderer.h"
#include "engine/swf/FontRecords.h"
#include "engine/swf/TextRecords.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using namespace swf;
using swftest::Bytes;

namespace {

constexpr uint16_t kDefineEditText = 37, kDefineFont2 = 48;

// A 10 px (200 twip) field with a red background, or a black border, placed by matrix.
QImage DrawField(const Bytes& matrix, bool border, int version, Quality quality)
{
    swftest::EditTextSpec spec;
    spec.bounds = swftest::Rect(0, 200, 0, 200);
    spec.border = border;
    Bytes tags = swftest::Tag(kDefineEditText, swftest::DefineEditTextBody(1, spec));
    swftest::PutBytes(tags, swftest::Place(1, 1, matrix));
    return swftest::Draw(swftest::Movie(tags, version, {0, 0, 255}), quality);
}

Bytes Placed(int32_t tx, int32_t ty, double scale = 1)
{
    swftest::MatrixValues m;
    m.tx = tx;
    m.ty = ty;
    m.a = m.d = scale;
    m.hasScale = scale != 1;
    return swftest::MatrixBytes(m);
}

} // namespace

TEST(FieldBox, EdgesOnWholePixelsAtAnyPosition)
{
    // Each edge goes to the pixel whose centre it passes or reaches: the box covers pixels
    // [first, last] fully, nothing around it is touched, smoothed or not.
    struct Case {
        const char* name;
        Bytes matrix;
        int first, last; // columns (and rows: the placements are square)
    };
    const Case cases[] = {
        {"WholePixels", Placed(100, 100), 5, 14},
        {"QuarterPixel", Placed(105, 105), 5, 14},
        {"HalfPixelRoundsDown", Placed(410, 410), 20, 29},
        {"ThreeQuarters", Placed(115, 115), 6, 15},
        {"Scaled", Placed(764, 764, 1.365), 38, 51},
    };
    for (const Case& c : cases)
        for (Quality q : {Quality::Low, Quality::High}) {
            const QImage img = DrawField(c.matrix, true, 8, q);
            const std::string at = std::string(c.name) + (q == Quality::Low ? " low" : " high");
            // inside: white; the frame's top row and left column: black; outside: the stage
            EXPECT_EQ(swftest::At(img, c.first + 3, c.first + 3), 0xFFFFFFu) << at;
            EXPECT_EQ(swftest::At(img, c.first, c.first + 3), 0x000000u) << at;
            EXPECT_EQ(swftest::At(img, c.first + 3, c.first), 0x000000u) << at;
            EXPECT_EQ(swftest::At(img, c.first - 1, c.first + 3), 0x0000FFu) << at;
            EXPECT_EQ(swftest::At(img, c.first + 3, c.first - 1), 0x0000FFu) << at;
            // the right and bottom sides lie just past the last column and row
            EXPECT_EQ(swftest::At(img, c.last + 1, c.first + 3), 0x000000u) << at;
            EXPECT_EQ(swftest::At(img, c.first + 3, c.last + 1), 0x000000u) << at;
            EXPECT_EQ(swftest::At(img, c.last, c.first + 3), 0xFFFFFFu) << at;
            EXPECT_EQ(swftest::At(img, c.last + 2, c.first + 3), 0x0000FFu) << at;
            EXPECT_EQ(swftest::At(img, c.first + 3, c.last + 2), 0x0000FFu) << at;
            // version 8: the corner where they meet stays open
            EXPECT_EQ(swftest::At(img, c.last + 1, c.last + 1), 0x0000FFu) << at;
        }
}

TEST(FieldBox, TurnedFieldStillDrawsItsBox)
{
    swftest::MatrixValues m;
    m.a = m.d = 0.7071;
    m.b = 0.7071;
    m.c = -0.7071;
    m.hasScale = m.hasRotate = true;
    m.tx = 1000;
    m.ty = 600;
    const QImage img = DrawField(swftest::MatrixBytes(m), true, 8, Quality::Low);
    EXPECT_EQ(swftest::At(img, 50, 37), 0xFFFFFFu); // the turned square's middle: its background
    EXPECT_EQ(swftest::At(img, 5, 5), 0x0000FFu);
}

TEST(FontRecords, AdvancesAreUnsigned)
{
    // 40000 font units do not turn into a step back
    std::vector<swftest::FontGlyph> glyphs{{swftest::SquareGlyph(0, -800, 500, 800), 'a', int16_t(uint16_t(40000))},
                                           {swftest::SquareGlyph(0, -800, 500, 800), 'b', 600}};
    const Bytes tags = swftest::Tag(kDefineFont2, swftest::DefineFont2Body(1, kDefineFont2, "Wide", glyphs, false));
    auto movie = swftest::Movie(tags);
    const FontCharacter* font = swftest::Find<FontCharacter>(*movie, 1, Character::Kind::Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->advances, (std::vector<uint16_t>{40000, 600}));
}
