// Where a text field's lines sit: an embedded font's ascent and descent at the field's size count
// in whole twips, cut down, so a quarter twip of ascent does not move a glyph edge across a pixel
// centre (the edges of text used as a mask show it most).
#include "engine/render/Renderer.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using swftest::At;
using swftest::Bytes;
using swftest::Draw;
using swftest::Movie;
using swftest::Place;
using swftest::Tag;

namespace {

enum : uint16_t { kDefineEditText = 37, kDefineFont2 = 48, kDefineFont3 = 75 };

} // namespace

TEST(TextLayout, EmbeddedAscentCountsInWholeTwips)
{
    // 636 twips high, ascent 900/1024: 558.98 twips, cut to 558, so the baseline is at 40 + 558.
    // 'A' is 819/1024 em tall (508.68 twips): its top at 89.32 twips takes in pixel row 4 (centre
    // 90); from the unrounded ascent it would start at 90.31 and leave the row open.
    for (auto [code, unit] : {std::pair{kDefineFont2, 1}, std::pair{kDefineFont3, 20}}) {
        const std::string name = code == kDefineFont3 ? "DefineFont3" : "DefineFont2";
        std::vector<swftest::FontGlyph> glyphs{
            {swftest::SquareGlyph(0, -819 * unit, 512 * unit, 819 * unit), 'A', int16_t(614 * unit)}};
        Bytes tags = Tag(code, swftest::DefineFont2Body(1, code, "Square", glyphs, false, 900 * unit, 200 * unit));
        swftest::EditTextSpec field;
        field.bounds = swftest::Rect(0, 2000, 0, 2000);
        field.fontId = 1;
        field.height = 636;
        field.useOutlines = true;
        field.color = std::vector<uint8_t>{0, 0, 0, 255};
        field.text = "A";
        swftest::PutBytes(tags, Tag(kDefineEditText, swftest::DefineEditTextBody(2, field)));
        swftest::PutBytes(tags, Place(1, 2));
        const QImage img = Draw(Movie(tags));
        EXPECT_EQ(At(img, 8, 3), 0xFFFFFFu) << name;
        EXPECT_EQ(At(img, 8, 4), 0x000000u) << name << ": the glyph's top row";
        EXPECT_EQ(At(img, 8, 29), 0x000000u) << name << ": the row above the baseline";
        EXPECT_EQ(At(img, 8, 30), 0xFFFFFFu) << name << ": under the baseline";
    }
}
