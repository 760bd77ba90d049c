/*
 * Checks the mixer's tables and lookup functions: default levels, strip sources, output pairs,
 * sources lost at high sample rates, the flag block and the combo texts. The tests share no state.
 * Lookups that take an index are also tried outside their range, to fix what a caller gets back
 * then.
 */
#include "MixerModel.h"

#include <gtest/gtest.h>

TEST(MixerModel, DefaultMatrixRoutesDawToOutputsAndVcToHeadphones)
{
    int unity = 0;
    for (int source = 0; source < MixerSize::sources; ++source)
        for (int destination = 0; destination < MixerSize::destinations; ++destination)
        {
            const double level = static_default_volume_array_VC[source][destination];
            // Sources 0 to 3 go to destinations 4 to 7, and sources 8 to 11 to destinations 0 to
            // 3: source 2 meets 6, source 9 meets 1. Sources 4 to 7 are routed nowhere.
            const bool routed =
                (source < 4 && destination == source + 4) || (source >= 8 && destination == source - 8);
            EXPECT_EQ(level, routed ? 0.0 : faderFloorDb)
                << sourceID_Name[source] << " -> " << destinationID_NameFull[destination];
            unity += level == 0.0 ? 1 : 0;
        }

    // Four routes from each group. The count also catches a floor of 0 dB, which the comparison
    // above would accept.
    EXPECT_EQ(unity, 8);
}

TEST(MixerModel, StripSources)
{
    const int expected[MixerSize::strips][2] = {{4, 4}, {5, 5}, {6, 6}, {7, 7},
                                                {0, 1}, {2, 3}, {8, 9}, {10, 11}};

    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        int left = -1, right = -1;
        EXPECT_TRUE(getStripSources(strip, left, right));
        EXPECT_EQ(left, expected[strip][0]) << strip;
        EXPECT_EQ(right, expected[strip][1]) << strip;
    }

    // A refused strip must leave the caller's variables alone, hence the markers 42 and 43, which
    // no strip yields.
    for (int strip : {-1, 8, 1000})
    {
        int left = 42, right = 43;
        EXPECT_FALSE(getStripSources(strip, left, right));
        EXPECT_EQ(left, 42);
        EXPECT_EQ(right, 43);
    }
}

TEST(MixerModel, TargetOutputPairs)
{
    EXPECT_EQ(getTargetOutputPair(0), (DestinationPair{4, 5}));
    EXPECT_EQ(getTargetOutputPair(1), (DestinationPair{6, 7}));
    EXPECT_EQ(getTargetOutputPair(2), (DestinationPair{0, 1}));
    EXPECT_EQ(getTargetOutputPair(3), (DestinationPair{2, 3}));
    // Outside 0 to 3 both halves are 0, a pair that no real target has.
    EXPECT_EQ(getTargetOutputPair(-1), (DestinationPair{0, 0}));
    EXPECT_EQ(getTargetOutputPair(4), (DestinationPair{0, 0}));
}

TEST(MixerModel, HighSampleRatesTakeFourSourcesFromHeadphones2Only)
{
    bool unavailable[MixerSize::targets][MixerSize::sources]{};

    // 196000 still blocks nothing, so the limit lies above it and no higher than 384000. A rate of
    // 0 blocks nothing either.
    for (double rate : {0.0, 44100.0, 192000.0, 196000.0})
    {
        updateSourceUnavailable(unavailable, rate);
        for (auto& row : unavailable)
            for (bool flag : row)
                EXPECT_FALSE(flag) << rate;
    }

    updateSourceUnavailable(unavailable, 384000.0);
    for (int target = 0; target < MixerSize::targets; ++target)
        for (int source = 0; source < MixerSize::sources; ++source)
            EXPECT_EQ(unavailable[target][source], target == 3 && source >= 6 && source <= 9)
                << target << "/" << source;

    // Dropping back to a normal rate makes them available again.
    updateSourceUnavailable(unavailable, 48000.0);
    for (bool flag : unavailable[3])
        EXPECT_FALSE(flag);
}

TEST(MixerModel, TargetFlagsCompareAndCopyAsOneBlock)
{
    Vantork6Mixer a, b;
    EXPECT_EQ(a.targetFlags, b.targetFlags);
    EXPECT_EQ(a.midiFlags, 0);
    EXPECT_TRUE(a.serialNumber.isEmpty());

    for (int t = 0; t < MixerSize::targets; ++t)
    {
        a.targetFlags.targetStereoMon12[t] = t;
        a.targetFlags.targetStereoMon34[t] = t + 10;
        for (int k = 0; k < MixerSize::playbackPairs; ++k)
            a.targetFlags.targetPBVCMono[k][t] = 100 + 4 * k + t;
    }

    EXPECT_NE(a.targetFlags, b.targetFlags);
    b.targetFlags = a.targetFlags;
    EXPECT_EQ(a.targetFlags, b.targetFlags);

    // One entry going from 115 to 0 is enough to make the blocks differ, and it shows that a kept
    // values of its own.
    b.targetFlags.targetPBVCMono[3][3] = 0;
    EXPECT_NE(a.targetFlags, b.targetFlags);
}

TEST(MixerModel, ComboItemTexts)
{
    const char* expected[] = {"", "LINE", "HI-Z", "MIC", "Line A", "Line B", "HP 1", "HP 2", ""};
    for (int id = 0; id <= 8; ++id)
        EXPECT_EQ(getComboItemText(id), juce::String(expected[id])) << id;
    EXPECT_EQ(getComboItemText(-1), juce::String());
}
