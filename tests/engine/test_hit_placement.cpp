// The mouse finds a child of a scaled clip where it is drawn: the child's translation lands on a
// whole twip of the stage, so a point between the exact and the rounded edge is inside or outside
// alike for the picture, the pointer and hitTest.
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfActions.h"

#include <gtest/gtest.h>

#include <string>

using namespace swf;
using swftest::Bytes;

namespace {

// Four pixels a twip: a stage of 100 x 50 twips drawn 400 x 200.
constexpr int PixelsPerTwip = 4;

// A red shape of 80 x 50 twips placed in a clip "c" at childTx twips, the clip placed on the stage
// at x = 40 twips scaled by scaleX (with an empty onPress, so the pointer hits it); then
// trace(c.hitTest(probe, 25, true)), the probe in stage pixels.
std::shared_ptr<const MovieDefinition> SeamMovie(double scaleX, int32_t childTx, double probeTwips)
{
    Bytes tags = swftest::SquareShape(1, 0, 0, 80, 50);
    const Bytes sprite = swftest::Concat({swftest::Place(1, 1, swftest::TranslateMatrix(childTx, 0)), swftest::Tag(1, {})});
    swftest::PutBytes(tags, swftest::Tag(39, swftest::DefineSpriteBody(2, 1, sprite)));
    swftest::Place2 place;
    place.depth = 1;
    place.characterId = 2;
    place.name = "c";
    place.matrix = swftest::MatrixBytes({.a = scaleX, .d = 1, .tx = 40, .ty = 0, .hasScale = true});
    swftest::PutBytes(tags, swftest::Tag(26, swftest::PlaceObject2Body(place)));
    swftest::PutBytes(tags, swftest::ScriptTokens("'c' get 'onPress' fn:f 'f' get setm"));
    swftest::ActionBuilder a;
    a.PushBool(true).PushDouble(25 / 20.0).PushDouble(probeTwips / 20).PushInt(3).PushString("c");
    a.Op(swftest::aGetVariable).PushString("hitTest").Op(swftest::aCallMethod).Op(swftest::aTrace);
    swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
    swftest::SwfWriter w{8};
    w.Stage(0, 100, 0, 50).FrameCount(1).SetBackgroundColor(255, 255, 255);
    w.RawTagBytes(tags).ShowFrame().End();
    return DecodeMovie(w.Build());
}

} // namespace

TEST(HitPlacement, APointOnAHalfTwipSeamHitsWhatIsDrawnThere)
{
    struct Case {
        const char* name;
        double scaleX;
        int32_t childTx;  // in the clip's twips
        double probe;     // stage twips, at a pixel's centre
        bool inside;      // where the child is drawn, its edge on a whole twip
    };
    const Case cases[] = {
        // 0.5 x 1 twip: the left edge at 40.5 exactly, drawn at 41; the right edge at 41 + 40
        {"half a twip right rounds right: left of the drawn edge", 0.5, 1, 40.625, false},
        {"half a twip right rounds right: right of the drawn edge", 0.5, 1, 41.125, true},
        {"half a twip right rounds right: past the exact right edge", 0.5, 1, 80.875, true},
        {"half a twip right rounds right: past the drawn right edge", 0.5, 1, 81.125, false},
        // 0.25 x 1 twip: at 40.25, drawn at 40
        {"a quarter twip rounds back", 0.25, 1, 40.125, true},
        // 0.5 x -1 twip: at 39.5, drawn at 40
        {"half a twip left rounds right", 0.5, -1, 39.625, false},
        {"half a twip left rounds right: inside", 0.5, -1, 40.125, true},
        // 1.5 x 1 twip: at 41.5, drawn at 42
        {"a scaled-up clip's half twip", 1.5, 1, 41.875, false},
        {"a scaled-up clip's half twip: inside", 1.5, 1, 42.125, true},
        // whole twips are kept as they are
        {"a whole twip: outside", 1.0, 3, 42.875, false},
        {"a whole twip: inside", 1.0, 3, 43.125, true},
    };
    for (const Case& c : cases) {
        Player p(SeamMovie(c.scaleX, c.childTx, c.probe));
        RenderOptions o;
        o.quality = Quality::Low;
        const QImage image = RenderFrameImage(p, QSize(100 * PixelsPerTwip, 50 * PixelsPerTwip), o);
        const int px = int(c.probe * PixelsPerTwip);
        ASSERT_DOUBLE_EQ(px + 0.5, c.probe * PixelsPerTwip) << c.name << ": the probe is a pixel's centre";
        EXPECT_EQ(swftest::At(image, px, 100) == 0xFF0000, c.inside) << c.name << " (drawn)";

        p.MouseMove(c.probe / 20, 25 / 20.0);
        EXPECT_EQ(p.HandCursor(), c.inside) << c.name << " (pointer)";
        EXPECT_EQ(swftest::Traces(p), c.inside ? "true" : "false") << c.name << " (hitTest)";
    }
}
