// Where the edges of placed shapes land on pixel centres: a child of a scaled sprite is moved to
// the nearest whole twip of the sprite's space, so two tiles of a scaled grid can overlap by a row
// and a lone tile can lose one; a text field's glyphs advance by whole twips, and its caret sits
// on whole pixels.
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <QSize>

#include <ostream>
#include <string>

using namespace swftest;

namespace {

constexpr QRgb White = 0xFFFFFF, Black = 0x000000, Red = 0xFF0000;

Bytes Sprite(uint16_t id, const Bytes& tags)
{
    Bytes frame = tags;
    PutBytes(frame, Tag(1, {}));
    return Tag(39, DefineSpriteBody(id, 1, frame));
}

struct TileCase {
    const char* name;
    bool horizontal; // tiles side by side, scaled in x; else stacked and scaled in y
    double scale;    // the holding sprite's scale along the axis (a 16.16 value)
    int blackAt, blackExtent, redAt, redExtent; // along the axis, twips of the sprite's space
    int size;        // the picture's side in pixels (the stage is 100 px)
    int probe;       // row or column looked at, in the middle of the other axis
    QRgb expected;
};

void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class TileEdges : public testing::TestWithParam<TileCase> {};

// A black tile and a red one (drawn later) inside a sprite scaled along one axis, each a shape at
// the origin placed at its offset, as a grid of tiles is built.
TEST_P(TileEdges, ChildTranslationIsWholeTwips)
{
    const TileCase& c = GetParam();
    const auto tile = [&](uint16_t id, int extent, std::array<uint8_t, 3> rgb) {
        return c.horizontal ? SquareShape(id, 0, 0, extent, 2000, rgb) : SquareShape(id, 0, 0, 2000, extent, rgb);
    };
    const auto at = [&](int offset) { return c.horizontal ? TranslateMatrix(offset, 0) : TranslateMatrix(0, offset); };
    Bytes tags = tile(1, c.blackExtent, {0, 0, 0});
    PutBytes(tags, tile(2, c.redExtent, {255, 0, 0}));
    Bytes inner = Place(1, 1, at(c.blackAt));
    PutBytes(inner, Place(2, 2, at(c.redAt)));
    PutBytes(tags, Sprite(3, inner));
    MatrixValues m;
    m.hasScale = true;
    (c.horizontal ? m.a : m.d) = c.scale;
    PutBytes(tags, Place(1, 3, MatrixBytes(m)));

    swf::Player player(Movie(tags));
    swf::RenderOptions o;
    o.quality = swf::Quality::Low;
    const QImage img = swf::RenderFrameImage(player, QSize(c.size, c.size), o);
    ASSERT_EQ(img.size(), QSize(c.size, c.size));
    const int across = c.size / 2;
    const QRgb got = c.horizontal ? At(img, c.probe, across) : At(img, across, c.probe);
    EXPECT_EQ(got, c.expected) << std::hex << "got " << got << " expected " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TileEdges,
    testing::Values(
        // 0.75 * 1347 = 1010.25 twips: the black tile's far edge passes row 50's centre (1010), and
        // the red tile's near edge, rounded to 1010, reaches it too; the later red wins the row
        TileCase{"OverlapOnRoundedTwip", false, 0.75, 0, 1347, 1347, 400, 100, 50, Red},
        TileCase{"OverlapOnRoundedTwipAcross", true, 0.75, 0, 1347, 1347, 400, 100, 50, Red},
        // 0.75 * 1348 = 1011: the red tile starts below the centre; the black one holds the row
        TileCase{"NoOverlapOnWholeTwip", false, 0.75, 0, 1347, 1348, 400, 100, 50, Black},
        // offset 3 -> 2.25, rounded to 2; 2 + 0.75 * 1344 = 1010 ends on the centre, which it
        // does not cover (1010.25 unrounded would)
        TileCase{"LoneTileLosesItsLastRow", false, 0.75, 3, 1344, 1600, 400, 100, 50, White},
        TileCase{"LoneTileLosesItsLastColumn", true, 0.75, 3, 1344, 1600, 400, 100, 50, White},
        // unscaled: edges on a centre belong to the tile below, nothing moves
        TileCase{"UnscaledMeetOnCentre", false, 1.0, 0, 1010, 1010, 400, 100, 50, Red},
        TileCase{"UnscaledMeetAboveCentre", false, 1.0, 0, 1011, 1011, 400, 100, 50, Black},
        // at twice the stage's size row 100's centre is 1005 twips: 0.5625 * 1787 = 1005.1875 is
        // rounded in twips (to 1005, covering it), not in pixels (100.52 would become 101)
        TileCase{"RoundedInTwipsNotPixels", false, 0.5625, 0, 1787, 1787, 400, 200, 100, Red}),
    [](const testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// ---- a field's glyphs, selection and caret

enum class FieldState { Plain, AllSelected, CaretAtEnd };

struct FieldCase {
    const char* name;
    int glyphs;        // that many 'a's
    FieldState state;
    swf::Quality quality;
    int x;             // column looked at, on the glyphs' line
    QRgb expected;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldEdges : public testing::TestWithParam<FieldCase> {};

// Glyph 'a' is a square half its advance of 440 units (of 1024) wide; at 10 px text an advance is
// 85.9375 twips, laid out as 85. The field starts at the stage's corner, its text 2 px in.
TEST_P(FieldEdges, GlyphsAdvanceByWholeTwipsAndTheCaretSitsOnWholePixels)
{
    const FieldCase& c = GetParam();
    const Bytes glyph = SquareGlyph(0, -800, 220, 800);
    Bytes tags = Tag(48, DefineFont2Body(1, 48, "Halves", {{glyph, uint16_t('a'), 440}}, false, 800, 224));
    EditTextSpec field;
    field.bounds = Rect(0, 2000, 0, 600);
    field.fontId = 1;
    field.height = 200;
    field.useOutlines = true;
    field.readOnly = false;
    field.color = std::vector<uint8_t>{0, 0, 0, 255};
    field.text = std::string(size_t(c.glyphs), 'a');
    PutBytes(tags, Tag(37, DefineEditTextBody(2, field)));
    PutBytes(tags, Place(1, 2));

    swf::Player player(Movie(tags, 6));
    if (c.state != FieldState::Plain) {
        player.KeyDown(9, 9); // the tab focuses the field, its text all selected
        ASSERT_TRUE(player.TextFocused());
        if (c.state == FieldState::CaretAtEnd)
            player.TextControl(swf::Player::TextCommand::End);
    }
    swf::RenderOptions o;
    o.quality = c.quality;
    const QImage img = swf::RenderFrameImage(player, QSize(100, 100), o);
    ASSERT_EQ(img.size(), QSize(100, 100));
    // the glyphs' squares and the line run from 2 px down to 9.8 px
    const QRgb got = At(img, c.x, 5);
    EXPECT_EQ(got, c.expected) << std::hex << "got " << got << " expected " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FieldEdges,
    testing::Values(
        // the tenth glyph starts at 40 + 9 * 85 = 805 twips (40.25 px), over column 40's centre;
        // by the exact advance it would start at 813.4, past it
        FieldCase{"TenthGlyphStartsOnWholeTwips", 10, FieldState::Plain, swf::Quality::Low, 40, Black},
        FieldCase{"NinthGlyphEndsAtHalfItsAdvance", 9, FieldState::Plain, swf::Quality::Low, 38, White},
        // the selection of nine runs to 805 twips, short of column 40's centre (813.4 would cover it)
        FieldCase{"SelectionEndsOnWholeTwips", 9, FieldState::AllSelected, swf::Quality::Low, 40, White},
        FieldCase{"SelectionBeforeItsEnd", 9, FieldState::AllSelected, swf::Quality::Low, 39, Black},
        // the caret after nine, at 40.25 px, is the whole pixel 39 (not three quarters of 39 and a
        // quarter of 40), in all four samples of a pixel
        FieldCase{"CaretFillsOneWholePixel", 9, FieldState::CaretAtEnd, swf::Quality::High, 39, Black},
        FieldCase{"CaretLeavesTheNextPixel", 9, FieldState::CaretAtEnd, swf::Quality::High, 40, White}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

} // namespace
