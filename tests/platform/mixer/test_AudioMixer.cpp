// The ALSA mixer's level scaling, its behaviour without a sound device, and the factory
// through which the window gets its mixer.
#include "platform/audio/OutputMixer.h"
#include "platform/mixer/AlsaMixer.h"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    long minimum, maximum, raw;
    int level;
};

// Ranges as sound cards report them: small, large, negative (dB-like) and degenerate.
const ScaleCase ScaleCases[] = {
    {0, 31, 0, 0},
    {0, 31, 31, 65536},
    {0, 31, 16, 33825},        // 16 * 65536 / 31, rounded
    {0, 255, 128, 32897},     // 32896.5 rounds up
    {-10239, 400, 400, 65536},
    {-10239, 400, -10239, 0},
    {0, 65536, 256, 256},      // identity range
    {0, 31, 40, 65536},        // out-of-range raw values are clamped
    {0, 31, -5, 0},
    {5, 5, 5, 0},              // a control without a range
};

TEST(AlsaMixerScale, RawValuesMapOntoTheLevelRange)
{
    for (const ScaleCase& c : ScaleCases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " raw " << c.raw);
        EXPECT_EQ(MixerLevelFromRaw(c.raw, c.minimum, c.maximum), c.level);
    }
}

TEST(AlsaMixerScale, LevelsMapBackOntoRawValues)
{
    EXPECT_EQ(MixerRawFromLevel(0, 0, 31), 0);
    EXPECT_EQ(MixerRawFromLevel(65536, 0, 31), 31);
    EXPECT_EQ(MixerRawFromLevel(65536, -10239, 400), 400);
    EXPECT_EQ(MixerRawFromLevel(70000, 0, 31), 31);    // clamped
    EXPECT_EQ(MixerRawFromLevel(-1, 0, 31), 0);
    EXPECT_EQ(MixerRawFromLevel(1000, 7, 7), 7);
}

TEST(AlsaMixerScale, EveryRawValueSurvivesTheRoundTrip)
{
    // Volume up and down read the level back and write it again: a step must not drift.
    const std::pair<long, long> ranges[] = {{0, 31}, {0, 127}, {0, 255}, {-9999, 0}, {0, 87}};
    for (const auto& [lo, hi] : ranges)
        for (long raw = lo; raw <= hi; ++raw)
            ASSERT_EQ(MixerRawFromLevel(MixerLevelFromRaw(raw, lo, hi), lo, hi), raw) << lo << ".." << hi;
}

TEST(AlsaMixer, MissingDeviceGivesNoMixerAndRefusesCalls)
{
    TAlsaMixer mixer("no-such-mixer-device");
    EXPECT_EQ(mixer.MixerCount(), 0);
    EXPECT_EQ(mixer.DestinationCount(), 0);
    EXPECT_EQ(mixer.ConnectionCount(0), 0);
    TMixerLine line;
    line.Volume = 1234;
    EXPECT_FALSE(mixer.GetVolume(0, line));
    EXPECT_EQ(line.Volume, 1234) << "a failed read leaves the line alone";
    EXPECT_FALSE(mixer.SetVolume(0, 100, 100, false));
}

TEST(AlsaMixer, DefaultDeviceOpensOrReportsNone)
{
    // This machine may have no sound at all; either way the mixer must answer consistently.
    TAlsaMixer mixer;
    if (mixer.DestinationCount() == 0) {
        TMixerLine line;
        EXPECT_FALSE(mixer.GetVolume(0, line));
    } else {
        EXPECT_EQ(mixer.MixerCount(), 1);
        EXPECT_GE(mixer.ConnectionCount(0), 1);
    }
    EXPECT_EQ(mixer.ConnectionCount(1), 0) << "there is only destination 0";
}

class StubMixer : public TAudioMixer {
public:
    int MixerCount() const override { return 7; }
    int DestinationCount() const override { return 0; }
    int ConnectionCount(int) const override { return 0; }
    bool GetVolume(int, TMixerLine&) override { return false; }
    bool SetVolume(int, int, int, bool) override { return false; }
};

TEST(AudioMixerFactory, ReplacedAndRestored)
{
    const TAudioMixerFactory old = SetAudioMixerFactory([] { return std::make_unique<StubMixer>(); });
    EXPECT_EQ(CreateAudioMixer()->MixerCount(), 7);
    SetAudioMixerFactory(old);
    // The system's mixer device, or, where there is none, the programs' own sound output.
    const auto restored = CreateAudioMixer();
    if (TAlsaMixer().MixerCount() > 0)
        EXPECT_NE(dynamic_cast<TAlsaMixer*>(restored.get()), nullptr);
    else
        EXPECT_NE(dynamic_cast<TOutputMixer*>(restored.get()), nullptr);
}

} // namespace
