// _xscale, _yscale and _rotation read back as a script set them, as long as nothing else moved the
// clip's matrix, and _width and _height come in whole twips: self-checking movies compare them with
// the very numbers they wrote.
#include "engine/display/Player.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/ScriptTokens.h"

#include <gtest/gtest.h>

using namespace swf;

namespace {

std::string Traced(const std::string& script)
{
    // an empty clip "e" on the root, then the script
    Player p(swftest::Movie(swftest::ScriptTokens("1 'e' 2 '_root' get 'createEmptyMovieClip' callm put:e " + script), 8));
    return swftest::Traces(p);
}

} // namespace

TEST(ClipTransform, ScalesAndRotationReadAsSet)
{
    const struct {
        const char* name;
        const char* script;
        const char* trace;
    } cases[] = {
        // 0.601 * 100 is 60.099999999999994, which a movie's `_xscale == 60.1` must not see
        {"ScaleWithoutRoundingNoise", "'e' get '_xscale' 60.1 setm 'e' get '_xscale' getm 60.1 eq trace", "true"},
        {"OtherScaleKept", "'e' get '_xscale' 60.1 setm 'e' get '_yscale' 33.3 setm "
                           "'e' get '_xscale' getm 60.1 eq trace 'e' get '_yscale' getm trace",
         "true|33.3"},
        {"NegativeScaleKeepsItsSign", "'e' get '_yscale' -50 setm 'e' get '_yscale' getm trace", "-50"},
        {"RotationInHalfTurns", "'e' get '_rotation' 370 setm 'e' get '_rotation' getm trace "
                                "'e' get '_rotation' -190 setm 'e' get '_rotation' getm trace",
         "10|170"},
        {"ScaleKeptThroughRotation", "'e' get '_xscale' 60.1 setm 'e' get '_rotation' 30 setm "
                                     "'e' get '_xscale' getm 60.1 eq trace 'e' get '_rotation' getm trace",
         "true|30"},
        {"UnsetReadsTheMatrix", "'e' get '_xscale' getm trace 'e' get '_rotation' getm trace", "100|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Traced(c.script), c.trace) << c.name;
}

TEST(ClipTransform, SizesInWholeTwips)
{
    // a box 40 x 60.1 px drawn into "e", the clip at y 61.7: (1202 + 1234) / 20 - 1234 / 20 is
    // 60.099999999999994 in binary fractions
    const std::string script = "100 16711680 2 'e' get 'beginFill' callm pop 0 0 2 'e' get 'moveTo' callm pop "
                               "0 40 2 'e' get 'lineTo' callm pop 60.1 40 2 'e' get 'lineTo' callm pop "
                               "60.1 0 2 'e' get 'lineTo' callm pop 0 'e' get 'endFill' callm pop 'e' get '_y' 61.7 setm "
                               "'e' get '_height' getm 60.1 eq trace 'e' get '_width' getm trace";
    EXPECT_EQ(Traced(script), "true|40");
}
