// Where a markup field's device-font text sits against a plain field's: the reference pictures put
// its baseline one descent (in whole pixels) higher and keep the distance between lines.
#include "engine/render/Renderer.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <vector>

using swftest::At;
using swftest::Bytes;
using swftest::Draw;
using swftest::Movie;
using swftest::Place;
using swftest::Tag;

namespace {

// The first row of each band of rows with ink in it.
std::vector<int> InkBandTops(const QImage& img)
{
    std::vector<int> tops;
    bool inBand = false;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = At(img, x, y) != 0xFFFFFFu;
        if (ink && !inBand)
            tops.push_back(y);
        inBand = ink;
    }
    return tops;
}

// A field of black text in the installed sans face, placed at depth 1.
swftest::EditTextSpec DeviceField(int height, const char* text)
{
    swftest::EditTextSpec field;
    field.bounds = swftest::Rect(0, 2000, 0, 2000);
    field.fontId = 1;
    field.height = height;
    field.layout = true;
    field.color = std::vector<uint8_t>{0, 0, 0, 255};
    field.text = text;
    return field;
}

QImage DrawField(const swftest::EditTextSpec& field, const Bytes& matrix = swftest::IdentityMatrix())
{
    // DefineFont3 with a name and no glyphs: an installed font
    const Bytes font = {1, 0, 0, 0, 6, '_', 's', 'a', 'n', 's', 0, 0, 0};
    Bytes tags = Tag(75, font);
    swftest::PutBytes(tags, Tag(37, swftest::DefineEditTextBody(2, field)));
    swftest::PutBytes(tags, Place(1, 2, matrix));
    return Draw(Movie(tags));
}

std::vector<int> FieldInk(bool html, const char* text)
{
    // a device-font field of 29 px text (580 twips) with 2 px of leading, as the corpus movies set it
    swftest::EditTextSpec field = DeviceField(580, text);
    field.multiline = true;
    field.html = html;
    field.leading = 40;
    return InkBandTops(DrawField(field));
}

} // namespace

TEST(TextRender3, MarkupDeviceTextSitsOneDescentHigherWithTheSameLinePitch)
{
    ASSERT_TRUE(QFontDatabase::hasFamily("Noto Sans")) << "fonts-noto-core is in the setup list";
    const std::vector<int> plain = FieldInk(false, "HH\rHH");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_GE(plain[0], 8); // the raise below must not push the text out of the field
    struct Case {
        const char* name;
        const char* text;
        size_t lines;
    };
    const Case cases[] = {
        {"a paragraph with a font tag", "<p align=\"left\"><font face=\"Times New Roman\" size=\"29\">HH</font></p>", 1},
        {"markup with no tags", "HH", 1},
        {"two paragraphs", "<p>HH</p><p>HH</p>", 2},
        {"a break", "HH<br>HH", 2},
    };
    for (const Case& c : cases) {
        const std::vector<int> html = FieldInk(true, c.text);
        ASSERT_EQ(html.size(), c.lines) << c.name;
        // Noto Sans at 29 px descends 8.5 px: 8 whole pixels higher
        EXPECT_EQ(html[0], plain[0] - 8) << c.name;
        if (c.lines == 2) {
            EXPECT_EQ(html[1] - html[0], plain[1] - plain[0]) << c.name;
        }
    }
}

TEST(TextRender3, DeviceTextBaselineLiesAWholeTwipBelowTheLineTop)
{
    // Noto Sans at 680 twips rises 726.92 twips above its baseline, and the top of its "I" lies
    // 485.52 twips above the baseline. With the ascent cut down to whole twips the top edge lies
    // 240.48 twips below the line's top, else 241.40; the field sits so that the centres of
    // pixel row 20 lie 241 twips below it: the row is ink only when the ascent is cut down.
    ASSERT_TRUE(QFontDatabase::hasFamily("Noto Sans")) << "fonts-noto-core is in the setup list";
    // the line's top: 129 + the 40-twip gutter = 169; row 20's centres at 410 = 169 + 241
    const QImage img = DrawField(DeviceField(680, "I"), swftest::TranslateMatrix(100, 129));
    // the serif bar on top spans 8.4 to 17.1 px: columns 9 to 16 lie wholly under it
    for (int x = 9; x <= 16; ++x) {
        EXPECT_EQ(At(img, x, 19), 0xFFFFFFu) << "column " << x;
        EXPECT_EQ(At(img, x, 20), 0x000000u) << "column " << x;
        EXPECT_EQ(At(img, x, 21), 0x000000u) << "column " << x;
    }
}
