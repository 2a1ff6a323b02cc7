// Buttons: DefineButton and DefineButton2 records written by the test writer and read back, the
// up state they make, DefineButtonCxform, and the pixels of the up state.
#include "engine/swf/ButtonRecords.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using namespace swf;
using swftest::Bytes;

namespace {

// The tag codes of DefineButton, DefineButtonCxform and DefineButton2.
enum : uint16_t { kDefineButton = 7, kDefineButtonCxform = 23, kDefineButton2 = 34 };

} // namespace

TEST(ButtonRecords, RecordsAndUpState)
{
    swftest::MatrixValues shifted;
    shifted.tx = 100;
    shifted.ty = 200;
    // The red multiplier is 128 out of 256 (half) and 64 is added to blue.
    const int16_t mul[4] = {128, 256, 256, 256}, add[4] = {0, 0, 64, 0};
    const Bytes halfRed = swftest::CxFormBytes(mul, add, true);
    // Red is multiplied by 0 and green gets 255 added, turning red into green.
    const int16_t mulCx[4] = {0, 256, 256, 256}, addCx[4] = {0, 255, 0, 0};
    const Bytes greenCx = swftest::CxFormBytes(mulCx, addCx, false);
    // Each record is its state flags (0x01 up, 0x02 over, 0x04 down, 0x08 hit test), character id,
    // depth, matrix and colour transform. 0x0D is 0x01 + 0x04 + 0x08.
    const std::vector<swftest::ButtonRecordSpec> written{
        {0x01, 1, 1, swftest::MatrixBytes(shifted), halfRed}, // up
        {0x02, 2, 2, {}, {}},                                 // over only
        {0x0D, 3, 3, {}, {}},                                 // up, down and hit test
        {0x08, 4, 4, {}, {}},                                 // hit test only
    };
    struct Case { const char* name; int version; bool cxformTag; };
    for (const Case& c : {Case{"DefineButton", 1, false}, Case{"DefineButton2", 2, false},
                          Case{"DefineButtonWithCxform", 1, true}}) {
        const uint16_t code = c.version == 2 ? kDefineButton2 : kDefineButton;
        Bytes tags = swftest::Tag(code, swftest::DefineButtonBody(9, c.version, written));
        // A DefineButtonCxform body is button id 9 followed by the transform, placed after the
        // button it refers to.
        if (c.cxformTag) {
            Bytes body;
            swftest::PutU16(body, 9);
            swftest::PutBytes(body, greenCx);
            swftest::PutBytes(tags, swftest::Tag(kDefineButtonCxform, body));
        }
        auto movie = swftest::Movie(tags);
        // gtest builds the message only when the expectation fails, that is when warnings is not
        // empty, so front() has an element.
        EXPECT_TRUE(movie->warnings.empty()) << c.name << ": " << movie->warnings.front();
        const ButtonCharacter* button = swftest::Find<ButtonCharacter>(*movie, 9, Character::Kind::Button);
        ASSERT_NE(button, nullptr) << c.name;
        const ButtonCharacter& b = *button;
        EXPECT_EQ(b.buttonVersion, c.version) << c.name;
        ASSERT_EQ(b.records.size(), 4u) << c.name;
        EXPECT_TRUE(b.records[0].up && !b.records[0].over && !b.records[0].down && !b.records[0].hitTest) << c.name;
        EXPECT_TRUE(b.records[1].over && !b.records[1].up) << c.name;
        EXPECT_TRUE(b.records[2].up && b.records[2].down && b.records[2].hitTest && !b.records[2].over) << c.name;
        EXPECT_TRUE(b.records[3].hitTest && !b.records[3].up) << c.name;
        EXPECT_EQ(b.records[0].matrix.tx, 100) << c.name;
        EXPECT_EQ(b.records[0].matrix.ty, 200) << c.name;
        const ColorTransform halfRedCx{128, 256, 256, 256, 0, 0, 64, 0};
        // The record's colour transform comes back only for DefineButton2. A DefineButton record
        // keeps the default transform.
        EXPECT_EQ(b.records[0].colorTransform, c.version == 2 ? halfRedCx : ColorTransform{}) << c.name;

        // the up state places the up records only, in their depths
        ASSERT_EQ(b.upState.frames.size(), 1u) << c.name;
        // Only the PlaceObject tags of the up state's single frame are kept.
        std::vector<PlaceObject> placed;
        for (const ControlTag& tag : b.upState.frames[0].tags)
            if (const auto* p = std::get_if<PlaceObject>(&tag))
                placed.push_back(*p);
        // Records 0 and 2 carry the up flag, so two placements come out, at depths 1 and 3.
        ASSERT_EQ(placed.size(), 2u) << c.name;
        EXPECT_EQ(placed[0].depth, 1) << c.name;
        EXPECT_EQ(placed[0].characterId, std::optional<uint16_t>(1)) << c.name;
        ASSERT_TRUE(placed[0].matrix) << c.name;
        EXPECT_EQ(placed[0].matrix->tx, 100) << c.name;
        EXPECT_EQ(placed[1].depth, 3) << c.name;
        EXPECT_EQ(placed[1].characterId, std::optional<uint16_t>(3)) << c.name;
        const ColorTransform green{0, 256, 256, 256, 0, 255, 0, 0};
        // With DefineButtonCxform, the button's transform is stored and applied to the up
        // placement at depth 3. Otherwise only DefineButton2 passes its record's transform on, and
        // DefineButton passes none.
        if (c.cxformTag) {
            EXPECT_EQ(b.buttonCxform, std::optional<ColorTransform>(green)) << c.name;
            EXPECT_EQ(placed[1].colorTransform, std::optional<ColorTransform>(green)) << c.name;
        } else if (c.version == 2) {
            EXPECT_EQ(placed[0].colorTransform, std::optional<ColorTransform>(halfRedCx)) << c.name;
            EXPECT_FALSE(placed[1].colorTransform) << c.name;
        } else {
            EXPECT_FALSE(placed[0].colorTransform || placed[1].colorTransform) << c.name;
        }
    }
}

TEST(ButtonRender, DrawnInItsUpState)
{
    // red square up (0..50 px), blue square over and down only (50..100 px)
    const int16_t mul[4] = {0, 256, 256, 256}, add[4] = {0, 255, 0, 0};
    // The cxform tag body: button id 3 followed by the transform.
    Bytes cxform;
    swftest::PutU16(cxform, 3);
    swftest::PutBytes(cxform, swftest::CxFormBytes(mul, add, false));
    struct Case { const char* name; int version; bool cxformTag; QRgb up; };
    for (const Case& c : {Case{"DefineButton", 1, false, 0xFF0000}, Case{"DefineButton2", 2, false, 0xFF0000},
                          Case{"DefineButtonCxform", 1, true, 0x00FF00}}) {
        // Squares of 1000 twips, 50 px each: shape 1 at the origin, and shape 2 in blue at 1000
        // twips (50 px).
        Bytes tags = swftest::SquareShape(1, 0, 0, 1000, 1000);
        swftest::PutBytes(tags, swftest::SquareShape(2, 1000, 1000, 1000, 1000, {0, 0, 255}));
        const uint16_t code = c.version == 2 ? kDefineButton2 : kDefineButton;
        // Button 3 shows shape 1 at depth 1 when up; 0x06 shows shape 2 when over or down only.
        const Bytes button = swftest::DefineButtonBody(3, c.version, {{0x01, 1, 1, {}, {}}, {0x06, 2, 2, {}, {}}});
        swftest::PutBytes(tags, swftest::Tag(code, button));
        if (c.cxformTag)
            swftest::PutBytes(tags, swftest::Tag(kDefineButtonCxform, cxform));
        // 200 twips moves the button 10 px right, so the red square spans x 10 to 59.
        swftest::PutBytes(tags, swftest::Place(1, 3, swftest::TranslateMatrix(200, 0)));
        QImage img = swftest::Draw(swftest::Movie(tags));
        EXPECT_EQ(swftest::At(img, 11, 25), c.up) << c.name;
        EXPECT_EQ(swftest::At(img, 59, 25), c.up) << c.name;
        // Column 9 is just left of the moved square.
        EXPECT_EQ(swftest::At(img, 9, 25), 0xFFFFFFu) << c.name; // moved by the placement
        // (75,75) is where the over and down square would be, so it stays white in the up state.
        EXPECT_EQ(swftest::At(img, 75, 75), 0xFFFFFFu) << c.name;
    }
}
