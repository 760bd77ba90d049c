/*
 * Exercises the level, mute and device-message logic of a mixer panel with GoogleTest, without a
 * window or a connected device. Levels supplies the arrays that the tested code reads and writes,
 * and Incoming extends it with the state that device reports change. For outgoing edits, a strip
 * function fills a send list, the crosspoint sender turns it into MIDI messages, and the values
 * sent are written back into the same arrays for the next edit to read. For incoming data, raw
 * bytes are applied to a model built over those arrays, and the tests check the changed state, the
 * returned action and the refresh flags.
 */
#include "DeviceMessages.h"
#include "LevelSenders.h"
#include "MuteAll.h"
#include "PanLaw.h"
#include "StripLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<int>;

// Widens the raw bytes to int, so a failed comparison prints numbers instead of characters. The
// pair of pointers selects the vector's range constructor, since pointers cannot be list elements
// of type int.
Bytes bytesOf(const juce::MidiMessage& message)
{
    return {message.getRawData(), message.getRawData() + message.getRawDataSize()};
}

juce::MidiMessage message(const Bytes& bytes)
{
    // Narrows the ints back to bytes. The buffer may die on return, because juce::MidiMessage
    // copies the data it is given.
    std::vector<juce::uint8> data(bytes.begin(), bytes.end());
    return juce::MidiMessage(data.data(), (int)data.size());
}

// Gives the last count bytes including the closing 0xF7. The count must not exceed the message
// size, or the range would start before the vector.
Bytes tail(const juce::MidiMessage& m, int count)
{
    const auto all = bytesOf(m);
    return {all.end() - count, all.end()};
}

const double silentDb = MixerSysEx::levelToDecibels(1); // -90.309

/** The panel's level and mute arrays as the main component holds them. */
struct Levels
{
    // Fills just the two arrays that have no member initialiser. The copy takes 96 doubles, so the
    // default array must hold at least that many in the same source-by-destination order.
    Levels()
    {
        std::memcpy(volume, static_default_volume_array_VC, sizeof volume);
        std::fill(std::begin(outputVolume), std::end(outputVolume), defaultOutputLevelDb);
    }

    // The model refers to the arrays of this object, so a send through it shows up in volume, mute
    // and solo. The Levels object must outlive it.
    LevelSenders::CrosspointModel crosspoints() { return {volume, mute, solo}; }
    StripLevels::Model strips() const { return {volume, mute, unavailable, flags}; }
    MuteAllArrays muteAll() { return {mute, outputMute, muteBackup, outputMuteBackup, muteBackupValid}; }

    /** Sends a plan as the main component does: each crosspoint through the
        sender, which writes back what it sent. */
    std::vector<juce::MidiMessage> send(const StripLevels::SendList& sends)
    {
        // A refused send adds no message, so the size checks in the tests also catch a crosspoint
        // that was turned down.
        std::vector<juce::MidiMessage> sent;
        auto model = crosspoints();
        for (const auto& s : sends)
            if (auto m =
                    LevelSenders::crosspointMessage(model, s.source, s.destination, s.dB, s.mute, s.solo))
                sent.push_back(*m);
        return sent;
    }

    // Indexed by source, then destination. The tests use sources 0 and 1 as DAW 1/2, 4 as In 1 and
    // 8 to 11 as the VC outputs; destinations 4 and 5 are Out 1/2, and 0 and 1 belong to HP1.
    double volume[12][8];
    bool mute[12][8]{};
    bool solo[12][8]{};
    bool muteBackup[12][8]{};
    double outputVolume[8];
    bool outputMute[8]{};
    bool outputSolo[8]{};
    bool outputMuteBackup[8]{};
    bool muteBackupValid = false;
    bool unavailable[4][12]{};
    Vantork6Mixer::TargetFlags flags;
};
} // namespace

//==============================================================================
TEST(PanLaw, LevelsFromFaderAndPan)
{
    struct Case
    {
        double level, pan, left, right;
    };
    // Pan lowers the opposite side by its share of the 90 dB fader range and leaves the other side
    // at the fader level. At -10 dB and pan 0.5 the left side drops by 0.5 * 90 = 45 to -55. At
    // -50 dB and pan 1.0 it would reach -140, so it stops at the floor, -90.
    const Case cases[] = {
        {-10.0, 0.0, -10.0, -10.0},  {0.0, -1.0, 0.0, -90.0},     {0.0, 1.0, -90.0, 0.0},
        {-10.0, 0.5, -55.0, -10.0},  {-10.0, -0.5, -10.0, -55.0}, {-90.0, 0.7, -90.0, -90.0},
        {-90.0, -0.2, -90.0, -90.0}, {-50.0, 1.0, -90.0, -50.0},
    };

    for (const auto& c : cases)
    {
        const auto sides = PanLaw::apply(c.level, faderFloorDb, c.pan);
        EXPECT_DOUBLE_EQ(sides.left, c.left) << c.level << " " << c.pan;
        EXPECT_DOUBLE_EQ(sides.right, c.right) << c.level << " " << c.pan;
    }
}

TEST(PanLaw, DerivedPanIsTheInverse)
{
    for (double level : {0.0, -6.0, -30.0})
        for (double pan : {-0.6, -0.25, 0.0, 0.1, 0.6})
        {
            const auto sides = PanLaw::apply(level, faderFloorDb, pan);
            EXPECT_NEAR(PanLaw::derivePan(sides.left, sides.right, faderFloorDb), pan, 1e-12)
                << level << " " << pan;
        }

    // With both sides at or below the floor there is no pan left to read, so the result is centre
    // despite the 5 dB difference.
    EXPECT_EQ(PanLaw::derivePan(-90.0, -95.0, faderFloorDb), 0.0);
    // The difference between the sides is divided by the full range: 6 / 90, negative because the
    // left side is louder.
    EXPECT_NEAR(PanLaw::derivePan(-6.0, -12.0, faderFloorDb), -6.0 / 90.0, 1e-12);
}

// Turning a stored pair back into a fader level and a balance is ambiguous once a side sits on the
// floor. The balance currently shown is therefore kept if it reproduces the pair, and derived from
// the two levels otherwise.
TEST(PanLaw, LevelAndBalanceForStoredLevels)
{
    struct Case
    {
        double left, right, current, level, balance;
    };
    // In the first row pan -1.0 puts the right side at -100, cut to -90, so it matches and stays;
    // deriving it would give -80 / 90 and make the knob jump. The level is that of the louder
    // side, raised to the floor if it lies below.
    const Case cases[] = {
        {-10.0, -90.0, -1.0, -10.0, -1.0},        // the current balance still gives the pair
        {-10.0, -90.0, 0.3, -10.0, -80.0 / 90.0}, // it does not: derived
        {-6.0, -12.0, 0.5, -6.0, -6.0 / 90.0},    // both sides above the floor: always derived
        {-90.0, -90.0, 0.8, -90.0, 0.0},          // both on the floor: centred
        {-95.0, -91.0, -0.4, -90.0, 0.0},         // below the floor (device reports)
        {-90.309, -5.0, 1.0, -5.0, 1.0},          // the floor as the device reports it
    };

    for (const auto& c : cases)
    {
        const auto result = PanLaw::levelAndBalanceFor(c.left, c.right, faderFloorDb, c.current);
        EXPECT_DOUBLE_EQ(result.level, c.level) << c.left << " " << c.right;
        EXPECT_NEAR(result.balance, c.balance, 1e-12) << c.left << " " << c.right;
    }
}

TEST(PanLaw, FloorWithoutDepthNeverDividesByIt)
{
    // A floor of 0 leaves a range of zero, which as a divisor would turn the 15 dB difference into
    // infinity. A floor of 6 covers a range with the wrong sign.
    for (double floor : {0.0, 6.0})
        for (double pan : {-1.0, 0.0, 0.5})
        {
            const auto result = PanLaw::levelAndBalanceFor(-3.0, 12.0, floor, pan);
            EXPECT_TRUE(std::isfinite(result.balance)) << floor;
            // Whatever the floor, the balance must stay within the range a pan control can show.
            EXPECT_GE(result.balance, -1.0);
            EXPECT_LE(result.balance, 1.0);
            EXPECT_TRUE(std::isfinite(PanLaw::derivePan(-3.0, 12.0, floor)));
            const auto sides = PanLaw::apply(0.0, floor, pan);
            EXPECT_TRUE(std::isfinite(sides.left) && std::isfinite(sides.right));
        }
}

TEST(PanLaw, PopupText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The text rounds to the nearest ten percent, with halves going away from zero: 0.05 becomes
    // 10% and 0.75 becomes 80%. The centre text depends on the rounded value, which is why -0.049
    // still reads as centre.
    const Case cases[] = {{-0.34, "Pan: 30% Left"}, {0.34, "Pan: 30% Right"}, {0.04, "Pan: Center"},
                          {0.05, "Pan: 10% Right"}, {-0.049, "Pan: Center"},  {-1.0, "Pan: 100% Left"},
                          {0.75, "Pan: 80% Right"}};

    for (const auto& c : cases)
        EXPECT_EQ(PanLaw::valueText(c.value, "Pan: "), c.text) << c.value;
}

//==============================================================================
TEST(LevelSenders, CrosspointMessagesByteForByte)
{
    struct Case
    {
        int source, destination;
        double dB;
        bool mute, solo;
        Bytes bytes;
        bool storedMute;
    };
    // The sixth byte is destination * 8 plus the low three bits of the source, and the next one
    // carries 0x20 for sources from 8, 0x40 for mute and the top bit of the level. Source 9 to
    // destination 5 gives 5 * 8 + 1 = 0x29, then 0x20 + 0x01 = 0x21. The level is linear with 0 dB
    // at 32767: -20 dB is 3277, split into 0x19 and 0x4D. In the second row solo overrides mute,
    // both in the bytes and in the stored state.
    const Case cases[] = {
        {4, 4, 0.0, false, false, {0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x7F, 0x7F, 0xF7}, false},
        {4, 4, 0.0, true, true, {0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x7F, 0x7F, 0xF7}, false},
        {8, 0, -90.0, true, false, {0xF0, 0x00, 0x20, 0x54, 0x34, 0x00, 0x60, 0x00, 0x01, 0xF7}, true},
        {9, 5, -6.0, false, false, {0xF0, 0x00, 0x20, 0x54, 0x34, 0x29, 0x21, 0x00, 0x26, 0xF7}, false},
        {11, 7, -20.0, true, false, {0xF0, 0x00, 0x20, 0x54, 0x34, 0x3B, 0x60, 0x19, 0x4D, 0xF7}, true},
    };

    for (const auto& c : cases)
    {
        Levels levels;
        auto model = levels.crosspoints();
        const auto sent =
            LevelSenders::crosspointMessage(model, c.source, c.destination, c.dB, c.mute, c.solo);
        ASSERT_TRUE(sent);
        EXPECT_EQ(bytesOf(*sent), c.bytes) << c.source << " -> " << c.destination;
        EXPECT_EQ(levels.mute[c.source][c.destination], c.storedMute);
        EXPECT_EQ(levels.solo[c.source][c.destination], c.solo);
        // What is stored is the decibel value of the whole-number level that was sent, not the
        // value asked for, so the panel agrees with what the device was told.
        EXPECT_DOUBLE_EQ(levels.volume[c.source][c.destination],
                         MixerSysEx::levelToDecibels(*MixerSysEx::decibelsToLevel(c.dB)));
    }

    // A request for the fader floor goes out as level 1, so the array ends up slightly below -90.
    // Code that compares stored levels with the floor has to expect this.
    Levels levels;
    auto model = levels.crosspoints();
    LevelSenders::crosspointMessage(model, 8, 0, -90.0, false, false);
    EXPECT_NEAR(levels.volume[8][0], -90.309, 0.001);
}

TEST(LevelSenders, OutOfRangeNumbersSendAndStoreNothing)
{
    Levels levels;
    // A second default object serves as the snapshot; the two start with identical arrays.
    const Levels before;
    auto model = levels.crosspoints();

    for (auto [source, destination] : {std::pair{12, 0}, {-1, 0}, {0, 8}, {0, -1}, {255, 255}})
        EXPECT_FALSE(LevelSenders::crosspointMessage(model, source, destination, 0.0, true, false));
    // The crosspoint itself is valid here, so only the level that is not a number can cause the
    // refusal.
    EXPECT_FALSE(LevelSenders::crosspointMessage(model, 0, 4, std::nan(""), true, false));
    // Comparing the whole arrays also catches a write that landed in a neighbouring cell, as an
    // unchecked column index would cause.
    EXPECT_EQ(std::memcmp(levels.volume, before.volume, sizeof before.volume), 0);
    EXPECT_EQ(std::memcmp(levels.mute, before.mute, sizeof before.mute), 0);

    for (int output : {-1, 8, 15, 127})
        EXPECT_FALSE(LevelSenders::outputMessage(output, 0.0, false)) << output;
    EXPECT_FALSE(LevelSenders::outputMessage(4, std::nan(""), false));
    // The byte after 0x67 is output * 8, plus 4 when muted: 5 * 8 + 4 = 0x2C. Here the level is
    // -20 dB, as in the crosspoint rows.
    EXPECT_EQ(bytesOf(*LevelSenders::outputMessage(5, -20.0, true)),
              (Bytes{0xF0, 0x00, 0x20, 0x54, 0x34, 0x67, 0x2C, 0x19, 0x4D, 0xF7}));
}

// The arguments are the output, its own mute, the solo states of the eight outputs and whether
// mute-all is on. Without a solo or mute-all, the own mute decides alone.
TEST(LevelSenders, EffectiveOutputMute)
{
    bool noSolo[8]{};
    bool outs12Solo[8]{};
    outs12Solo[4] = outs12Solo[5] = true;

    for (int output = 0; output < 8; ++output)
    {
        EXPECT_FALSE(LevelSenders::effectiveOutputMute(output, false, noSolo, false));
        EXPECT_TRUE(LevelSenders::effectiveOutputMute(output, true, noSolo, false));
        // A solo decides whatever the own mute says.
        const bool soloed = output == 4 || output == 5;
        EXPECT_EQ(LevelSenders::effectiveOutputMute(output, true, outs12Solo, false), !soloed) << output;
        EXPECT_EQ(LevelSenders::effectiveOutputMute(output, false, outs12Solo, false), !soloed) << output;
        // While mute-all is on a solo lifts no mute; what the user un-muted meanwhile plays.
        EXPECT_TRUE(LevelSenders::effectiveOutputMute(output, true, outs12Solo, true)) << output;
        EXPECT_FALSE(LevelSenders::effectiveOutputMute(output, false, outs12Solo, true)) << output;
    }
}

//==============================================================================
TEST(StripLevels, EditTargets)
{
    juce::Array<juce::Array<int>> ownGroups, joined;
    for (int t = 0; t < 4; ++t)
        ownGroups.add(juce::Array<int>{t});
    // After joining, a position in the list is no longer a target number: target 3 sits in the
    // second group. The group has to be found by its content, not by index.
    joined.add(juce::Array<int>{0});
    joined.add(juce::Array<int>{1, 3});
    joined.add(juce::Array<int>{2});

    struct Case
    {
        juce::Array<int> selected;
        const juce::Array<juce::Array<int>>* groups;
        int miniMixer;
        juce::Array<int> targets;
        bool pointed;
    };
    // The number in the third column is the target whose mini mixer was moved, or -1 for a strip
    // control. The pointed result tells the caller that the edit goes to a target outside the
    // selection, whose own stored pan and mutes must then be used.
    const Case cases[] = {
        {{0}, &ownGroups, -1, {0}, false}, // a strip control edits the selection
        {{0, 2}, &ownGroups, -1, {0, 2}, false},
        {{0}, &ownGroups, 2, {2}, true},        // another target's mini mixer edits that target
        {{0}, &joined, 3, {1, 3}, true},        // ... with its output group
        {{0, 2}, &ownGroups, 2, {0, 2}, false}, // a selected target's mini mixer edits the selection
        {{}, &ownGroups, 5, {}, false},
    };

    for (const auto& c : cases)
    {
        const auto result = StripLevels::editTargets(c.selected, *c.groups, c.miniMixer);
        EXPECT_EQ(result.targets, c.targets) << c.miniMixer;
        EXPECT_EQ(result.pointed, c.pointed) << c.miniMixer;
    }
}

// Target 0 is the pair of destinations 4 and 5; the later tests show 6 and 7 for target 1, 0 and 1
// for target 2, and 3 as the right side of target 3.
TEST(StripLevels, FaderToMinus6OnTarget0)
{
    Levels levels;
    StripLevels::StripControls fader{-6.0, faderFloorDb, 0.0, false, false};
    // The first of these bytes also has room for the source and mute bits. It is a plain 0x01 only
    // because the sources used are below 8 and unmuted.
    const Bytes minus6{0x01, 0x00, 0x26, 0xF7};

    StripLevels::SendList mono;
    // A mono input goes to both sides of the target, so one fader move yields two sends, left
    // first. At centre pan both carry the full fader level.
    StripLevels::monoInputSends(levels.strips(), 0, false, 4, fader, mono);
    const auto monoSent = levels.send(mono);
    ASSERT_EQ(monoSent.size(), 2u);
    EXPECT_EQ(bytesOf(monoSent[0]), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x00, 0x26, 0xF7}));
    EXPECT_EQ(bytesOf(monoSent[1]), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x34, 0x2C, 0x01, 0x00, 0x26, 0xF7}));

    StripLevels::SendList stereo;
    // A stereo pair yields four sends in a fixed order: first source to left and right, then
    // second source to left and right. Entries 1 and 2 are the cross feeds, and they are sent at
    // the floor so the device switches them off.
    StripLevels::playbackSends(levels.strips(), 0, false, 0, 1, fader, stereo);
    const auto stereoSent = levels.send(stereo);
    ASSERT_EQ(stereoSent.size(), 4u);
    EXPECT_EQ(tail(stereoSent[0], 4), minus6);
    EXPECT_EQ(tail(stereoSent[1], 4), (Bytes{0x00, 0x00, 0x01, 0xF7})); // DAW 1 -> Out 2 off
    EXPECT_EQ(tail(stereoSent[2], 4), (Bytes{0x00, 0x00, 0x01, 0xF7})); // DAW 2 -> Out 1 off
    EXPECT_EQ(tail(stereoSent[3], 4), minus6);
    EXPECT_EQ(bytesOf(stereoSent[3])[5], 0x29); // DAW 2 -> Out 2
}

TEST(StripLevels, PlaybackStripCrossFeeds)
{
    Levels levels;
    const StripLevels::StripControls controls{-10.0, faderFloorDb, 0.5, true, false};

    // Mono sum of DAW 1/2 on target 0: both sources feed both sides.
    levels.flags.targetPBVCMono[0][0] = 1;
    StripLevels::SendList summed;
    StripLevels::playbackSends(levels.strips(), 0, false, 0, 1, controls, summed);
    // With the mono sum on, a cross feed takes the level of the side it feeds. Pan 0.5 puts the
    // left side at -10 - 45 = -55, the same for both sources, and leaves the right side at -10.
    const StripLevels::SendList expected{{0, 4, -55.0, true, false},
                                         {0, 5, -10.0, true, false},
                                         {1, 4, -55.0, true, false},
                                         {1, 5, -10.0, true, false}};
    EXPECT_EQ(summed, expected);

    // Target 1 has no mono sum: cross feeds at the floor. VC 3/4 on HP2 uses pair 3.
    StripLevels::SendList plain;
    StripLevels::playbackSends(levels.strips(), 1, false, 0, 1, controls, plain);
    EXPECT_EQ(plain[1].dB, faderFloorDb);
    EXPECT_EQ(plain[2].dB, faderFloorDb);

    // Halving source 10 would give pair 5, but the flags count playback pairs only and skip the
    // input sources 4 to 7, which gives index 3.
    levels.flags.targetPBVCMono[3][3] = 1;
    StripLevels::SendList vc;
    StripLevels::playbackSends(levels.strips(), 3, false, 10, 11, controls, vc);
    // Entry 1 is the cross feed from source 10 to the right side. It is at -10 rather than the
    // floor, so the flag was found under that index.
    EXPECT_EQ(vc[1], (StripLevels::CrosspointSend{10, 3, -10.0, true, false}));
}

TEST(StripLevels, StereoLinkedInputPairHasNoCrossFeeds)
{
    Levels levels;
    levels.flags.targetStereoMon12[2] = 1;
    // The link depends on both the input pair and the target: the flag set for target 2 covers
    // source 5, but neither source 6 there nor source 4 on target 1.
    EXPECT_TRUE(StripLevels::isStereoLinked(levels.flags, 5, 2));
    EXPECT_FALSE(StripLevels::isStereoLinked(levels.flags, 6, 2));
    EXPECT_FALSE(StripLevels::isStereoLinked(levels.flags, 4, 1));

    StripLevels::SendList sends;
    StripLevels::stereoInputSends(levels.strips(), 2, false, 4, 5, {-3.0, faderFloorDb, -1.0, false, true},
                                  sends);
    // Pan -1.0 keeps the left side at -3 and sends the right one to the floor. The third entry is
    // the telling one: a cross feed from source 5 would carry the left level of -3 instead of -90.
    // Solo is passed on to the four sends.
    const StripLevels::SendList expected{{4, 0, -3.0, false, true},
                                         {4, 1, -90.0, false, true},
                                         {5, 0, -90.0, false, true},
                                         {5, 1, -90.0, false, true}};
    EXPECT_EQ(sends, expected);
}

TEST(StripLevels, AnotherTargetIsEditedWithItsOwnPanAndMutes)
{
    Levels levels;
    // Target 2 (HP1): In 1 at -10 left, -55 right (pan 0.5), its right side muted.
    auto model = levels.crosspoints();
    LevelSenders::crosspointMessage(model, 4, 0, -55.0, false, false);
    LevelSenders::crosspointMessage(model, 4, 1, -10.0, true, false);

    // The strip buttons show target 0's state: unmuted, soloed.
    const StripLevels::StripControls slider{-20.0, faderFloorDb, -0.9, false, true};
    StripLevels::SendList sends;
    StripLevels::monoInputSends(levels.strips(), 2, true, 4, slider, sends);
    ASSERT_EQ(sends.size(), 2u);
    // The stored pair gives pan 0.5, so moving the fader to -20 keeps the 45 dB gap: -65 and -20.
    // The tolerance absorbs the rounding of stored levels to whole device steps.
    EXPECT_NEAR(sends[0].dB, -65.0, 0.1);
    EXPECT_NEAR(sends[1].dB, -20.0, 0.1);
    EXPECT_FALSE(sends[0].mute);
    // This mute comes from the stored state of target 2, since the controls passed in say unmuted.
    EXPECT_TRUE(sends[1].mute);
    EXPECT_FALSE(sends[0].solo || sends[1].solo);
}

TEST(StripLevels, DraggingAnotherTargetsSliderKeepsItsPan)
{
    Levels levels;
    auto model = levels.crosspoints();
    // DAW 1/2 on target 1 (Out 3/4) panned 0.3 at -12 dB.
    const auto start = PanLaw::apply(-12.0, faderFloorDb, 0.3);
    // Only the two straight crosspoints are set up, the left source to the left side and the right
    // source to the right, because the pan is read from these.
    LevelSenders::crosspointMessage(model, 0, 6, start.left, false, false);
    LevelSenders::crosspointMessage(model, 1, 7, start.right, false, false);

    // A drag delivers many value changes; each derives the pan from what the last one sent.
    for (int step = 0; step < 200; ++step)
    {
        StripLevels::SendList sends;
        // The level swings between -18 and -6 dB. At its lowest the left side is at about -18 - 27
        // = -45, well clear of the floor, so the pan is not lost by clamping and only rounding
        // error can build up over the 200 steps.
        const double level = -12.0 + 6.0 * std::sin(step * 0.1);
        StripLevels::playbackSends(levels.strips(), 1, true, 0, 1, {level, faderFloorDb, 0.0, false, false},
                                   sends);
        // Writing the sent levels back is what makes the next step start from rounded values, so a
        // drift would show.
        levels.send(sends);
    }

    const double left = levels.volume[0][6], right = levels.volume[1][7];
    EXPECT_NEAR(PanLaw::derivePan(left, right, faderFloorDb), 0.3, 0.01);
    EXPECT_GT(left, -90.0);
}

//==============================================================================
TEST(MuteAll, SwitchingOnAndOff)
{
    Levels levels;
    auto muteAll = levels.muteAll();
    // "muteIn4" was on: DAW 1/2 into Out 1/2 muted; Out 3 muted.
    for (int s : {0, 1})
        for (int d : {4, 5})
            levels.mute[s][d] = true;
    levels.outputMute[6] = true;

    muteAll.setMuteAll(true);
    EXPECT_TRUE(levels.muteBackupValid);
    for (auto& row : levels.mute)
        for (bool m : row)
            EXPECT_TRUE(m);
    for (bool m : levels.outputMute)
        EXPECT_TRUE(m);
    // While mute-all is on, the live arrays say muted everywhere, and the user's own state can be
    // read only from the copy.
    EXPECT_TRUE(muteAll.storedSourceMute(0, 4));
    EXPECT_FALSE(muteAll.storedSourceMute(2, 6));
    EXPECT_TRUE(muteAll.storedOutputMute(6));
    EXPECT_FALSE(muteAll.storedOutputMute(7));

    // The user un-mutes DAW 2 -> Out 2 meanwhile; a second switch-on keeps the first copy.
    levels.mute[1][5] = false;
    muteAll.setMuteAll(true);
    // Cleared again so that this crosspoint is surely un-muted just before the switch-off. Had the
    // second switch-on copied the live arrays, nearly everything would stay muted afterwards.
    levels.mute[1][5] = false;

    muteAll.setMuteAll(false);
    EXPECT_FALSE(levels.muteBackupValid);
    // A mute survives only if it was set before mute-all and was not lifted meanwhile. Source 0 to
    // destination 4 stays muted, source 1 to destination 5 was lifted by the user, and the rest
    // was muted by mute-all alone.
    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(levels.mute[s][d], s < 2 && d >= 4 && d <= 5 && !(s == 1 && d == 5)) << s << " " << d;
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(levels.outputMute[o], o == 6) << o;
}

TEST(MuteAll, LoadedMutesWaitInTheCopyWhileOn)
{
    Levels levels;
    auto muteAll = levels.muteAll();
    levels.mute[3][7] = true;

    // Off: loads go straight in.
    muteAll.loadSourceMute(3, 7, false);
    muteAll.loadOutputMute(2, true);
    EXPECT_FALSE(levels.mute[3][7]);
    EXPECT_TRUE(levels.outputMute[2]);

    muteAll.setMuteAll(true);
    // This crosspoint was not muted before either, so the load must change neither the copy nor
    // the live mute. Output 2 below is the opposite case: its copied mute is replaced by the load.
    muteAll.loadSourceMute(0, 4, false);
    muteAll.loadSourceMute(5, 1, true);
    muteAll.loadOutputMute(2, false);
    muteAll.loadOutputMute(3, true);
    muteAll.loadSourceMute(12, 0, true); // ignored
    muteAll.loadOutputMute(8, true);

    // What is sent stays muted ...
    EXPECT_TRUE(levels.mute[0][4]);
    EXPECT_TRUE(levels.outputMute[2]);
    // ... and switching off gives the loaded state.
    muteAll.setMuteAll(false);
    EXPECT_FALSE(levels.mute[0][4]);
    EXPECT_TRUE(levels.mute[5][1]);
    EXPECT_FALSE(levels.outputMute[2]);
    EXPECT_TRUE(levels.outputMute[3]);

    // A reset forgets the copy: a later switch-on copies afresh.
    muteAll.setMuteAll(true);
    muteAll.discard();
    // Clears the 12 * 8 = 96 cells as one run, so the fresh copy holds no mutes. If the old copy
    // were still in use, source 5 to destination 1 would come back muted.
    std::fill(&levels.mute[0][0], &levels.mute[0][0] + 96, false);
    muteAll.setMuteAll(true);
    muteAll.setMuteAll(false);
    EXPECT_FALSE(levels.mute[5][1]);
}

//==============================================================================
namespace
{
// Adds to the level arrays what reports from the device can change, along with the conditions that
// decide whether a report is taken over.
struct Incoming : Levels
{
    DeviceMessages::Model model()
    {
        // The members are filled by position, so this list must keep the order of the fields in
        // DeviceMessages::Model.
        return {volume,        outputVolume, outputMute, outputSolo, meters, mixer,
                encoderTarget, ignoreLevels, muteAllOn,  &echoes,    nowMs};
    }

    // Builds a new model for each message, so a test may change flags or the clock between two
    // calls. The refresh flags live in this object and carry over from one call to the next.
    DeviceMessages::Action apply(const Bytes& bytes)
    {
        auto m = model();
        return DeviceMessages::apply(message(bytes), m, refresh);
    }

    // Starts at 255, which no MIDI data byte can reach, so an untouched meter differs from one
    // reported as 0.
    std::uint8_t meters[22];
    Vantork6Mixer mixer;
    int encoderTarget = 0;
    bool ignoreLevels = false;
    bool muteAllOn = false;
    DeviceMessages::Refresh refresh;
    DeviceMessages::SentEchoes echoes;
    // A clock set by hand, so a test can let sent messages expire without waiting.
    juce::uint32 nowMs = 1000;

    Incoming() { std::fill(std::begin(meters), std::end(meters), (std::uint8_t)255); }
};

// Wraps a command and its data in the mixer's header and the closing 0xF7. The command thus lands
// at index 5, where the sender tests see the crosspoint byte.
Bytes mixer(std::initializer_list<int> commandAndData)
{
    Bytes b{0xF0, 0x00, 0x20, 0x54, 0x34};
    b.insert(b.end(), commandAndData);
    b.push_back(0xF7);
    return b;
}
} // namespace

TEST(DeviceMessages, ReportsChangeTheModel)
{
    Incoming in;

    in.apply(mixer({0x24, 0x01, 0x00, 0x26})); // In 1 -> Out 1, -6 dB
    EXPECT_NEAR(in.volume[4][4], -6.0, 0.01);
    // Level 0 has no finite decibel value, so it is stored as the same -90.309 that level 1 gives.
    in.apply(mixer({0x29, 0x20, 0x00, 0x00})); // VC out 2 -> Out 2, level 0
    EXPECT_NEAR(in.volume[9][5], -90.309, 0.001);
    in.apply(mixer({0x00, 0x61, 0x7F, 0x7F})); // VC out 1 -> HP1 L at 0 dB, muted flag ignored
    EXPECT_EQ(in.volume[8][0], 0.0);
    EXPECT_TRUE(in.refresh.controls);
    EXPECT_FALSE(in.refresh.outputs);

    in.apply(mixer({0x67, 0x2C, 0x19, 0x4D})); // Out 2, -20 dB, muted
    EXPECT_NEAR(in.outputVolume[5], -20.0, 0.01);
    EXPECT_TRUE(in.outputMute[5]);
    EXPECT_TRUE(in.refresh.outputs);

    // 21 is the last valid index of the 22 meters; 22 is among the refused messages further down.
    in.apply(mixer({0x70, 21, 0x33, 0x00}));
    EXPECT_EQ(in.meters[21], 0x33);
    EXPECT_TRUE(in.refresh.meters[21]);

    in.apply(mixer({0x60, 0x26}));
    in.apply(mixer({0x60, 0x11}));
    // The second status replaces the mode of the first, 0x02 by 0x01, while the remaining bits add
    // up: 0x24 from the first and 0x10 from the second.
    EXPECT_EQ(in.mixer.midiModeBits, 0x01);
    EXPECT_EQ(in.mixer.midiFlags, 0x24 | 0x10);

    in.apply(mixer({0x6C, 0x01, 0x02, 0x00}));
    EXPECT_EQ(in.encoderTarget, 2);
    in.apply(mixer({0x6C, 0x00, 0x03, 0x00})); // not a selector report
    EXPECT_EQ(in.encoderTarget, 2);

    // The serial number ends at the zero byte, so the X behind it must not appear.
    in.apply(mixer({0x78, 'K', '6', 0x00, 'X'}));
    EXPECT_EQ(in.mixer.serialNumber, "K6");
    in.apply(mixer({0x79, '0', '2', '0', '0'}));
    in.apply(mixer({0x7A, '0', '2', '0', 'e'}));
    // The last three characters are packed into one number and the leading one is dropped: '2',
    // '0', '0' become 0x32, 0x30, 0x30. The text is not parsed as a number, so the letter in the
    // other version is accepted too.
    EXPECT_EQ(in.mixer.stcFirmwareVersion, 0x323030);
    EXPECT_EQ(in.mixer.dxpFirmwareVersion, 0x323065);
}

TEST(DeviceMessages, ActionsForTheControls)
{
    Incoming in;
    struct Case
    {
        Bytes bytes;
        DeviceMessages::Action::Kind kind;
        int input;
        int bits;
    };
    // For the input types the low digit of the command selects the input. The encoder report has
    // three data bytes, and only the last one becomes the bits of the action.
    const Case cases[] = {
        {mixer({0x40, 0x0B}), DeviceMessages::Action::inputType, 0, 0x0B},
        {mixer({0x41, 0x04}), DeviceMessages::Action::inputType, 1, 0x04},
        {mixer({0x62, 0x02}), DeviceMessages::Action::routing, 0, 0x02},
        {mixer({0x7B, 0x00, 0x00, 0x45}), DeviceMessages::Action::mixEncoder, 0, 0x45},
    };

    for (const auto& c : cases)
    {
        const auto action = in.apply(c.bytes);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.input, c.input);
        EXPECT_EQ(action.bits, c.bits);
    }
    EXPECT_FALSE(in.refresh.controls); // input types ask for no refresh

    for (const auto& refreshOnly :
         {mixer({0x50}), mixer({0x5F, 0x01, 0x02}), mixer({0x64, 0x00}), mixer({0x65, 0x04})})
    {
        // A new object for each message, since the refresh flags add up and an earlier message
        // could otherwise hide a missing one.
        Incoming fresh;
        EXPECT_EQ(fresh.apply(refreshOnly).kind, DeviceMessages::Action::none);
        EXPECT_TRUE(fresh.refresh.controls);
    }
}

TEST(DeviceMessages, MalformedAndOutOfRangeMessagesChangeNothing)
{
    const Bytes cases[] = {
        {0x90, 0x40, 0x7F},                                                 // not system exclusive
        {0xF0, 0x00, 0x20, 0x54, 0xF7},                                     // no command
        {0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x00, 0xF7},             // crosspoint one byte short
        {0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x00, 0x26, 0x00, 0xF7}, // one byte long
        mixer({0x2C, 0x20, 0x7F, 0x7F}),                                    // source 12
        mixer({0x3F, 0x20, 0x7F, 0x7F}),                                    // source 15
        mixer({0x67, 0x44, 0x7F, 0x7F}),                                    // output 8
        mixer({0x67, 0x7C, 0x7F}),                                          // output report short
        mixer({0x70, 22, 0x10, 0x00}),                                      // meter 22
        mixer({0x70, 3, 0x10}),                                             // meter short
        mixer({0x60}),                                                      // MIDI status without data
        mixer({0x7F, 0x7F}),                                                // ping reply
        mixer({0x79, '0', '2'}),                                            // version short
        mixer({0x78}),                                                      // serial without characters
        mixer({0x6C, 0x01}),
        mixer({0x6C, 0x01, 0xF0, 0x00}), // a status byte among the data
        mixer({0x66, 0x01}),
        mixer({0x7E, 0x01}), // no meaning here
    };

    for (const auto& bytes : cases)
    {
        Incoming in;
        // An untouched twin of the object gives the values to compare with.
        const Incoming before;
        const auto action = in.apply(bytes);
        EXPECT_EQ(action.kind, DeviceMessages::Action::none)
            << juce::String::toHexString(bytes.data(), (int)bytes.size());
        EXPECT_EQ(std::memcmp(in.volume, before.volume, sizeof in.volume), 0);
        EXPECT_EQ(std::memcmp(in.outputVolume, before.outputVolume, sizeof in.outputVolume), 0);
        EXPECT_EQ(std::memcmp(in.outputMute, before.outputMute, sizeof in.outputMute), 0);
        EXPECT_EQ(std::memcmp(in.meters, before.meters, sizeof in.meters), 0);
        EXPECT_EQ(in.mixer.serialNumber, "");
        // Combining the values with OR gives 0 only if none of them has a bit set, so one check
        // covers the three.
        EXPECT_EQ(in.mixer.midiFlags | in.mixer.stcFirmwareVersion | in.encoderTarget, 0);
        EXPECT_FALSE(in.refresh.controls || in.refresh.outputs || in.refresh.meters.any());
    }

    // Another family with a known command reads like a mixer message.
    Incoming in;
    // The fifth byte is 0x7D instead of 0x34, yet the meter report is applied: the family byte
    // does not filter messages.
    in.apply({0xF0, 0x00, 0x20, 0x54, 0x7D, 0x70, 0x02, 0x40, 0x00, 0xF7});
    EXPECT_EQ(in.meters[2], 0x40);
}

TEST(DeviceMessages, LevelsWaitForTheRestoreAndMutesForSoloAndMuteAll)
{
    Incoming in;
    in.ignoreLevels = true;
    // The crosspoint report is dropped while levels are ignored, so the default of -90 remains and
    // no refresh is asked for. The output report that follows is still taken over with level and
    // mute.
    in.apply(mixer({0x24, 0x01, 0x7F, 0x7F}));
    in.apply(mixer({0x67, 0x24, 0x19, 0x4D})); // Out 1 (output 4), -20 dB, muted
    EXPECT_EQ(in.volume[4][4], -90.0);
    EXPECT_FALSE(in.refresh.controls);
    EXPECT_NEAR(in.outputVolume[4], -20.0, 0.01);
    EXPECT_TRUE(in.outputMute[4]);

    Incoming soloed;
    // With a solo on outputs 6 and 7 the device reports output 4 as muted because of the solo.
    // Storing that would overwrite the user's own mute, so only the level is taken.
    soloed.outputSolo[6] = soloed.outputSolo[7] = true;
    soloed.apply(mixer({0x67, 0x24, 0x19, 0x4D}));
    EXPECT_NEAR(soloed.outputVolume[4], -20.0, 0.01);
    EXPECT_FALSE(soloed.outputMute[4]);

    Incoming allMuted;
    allMuted.muteAllOn = true;
    allMuted.outputMute[4] = true;
    // 0x20 is output 4 without the mute bit. While mute-all is on, the report must not lift the
    // mute held in the model.
    allMuted.apply(mixer({0x67, 0x20, 0x19, 0x4D})); // reports unmuted
    EXPECT_TRUE(allMuted.outputMute[4]);
}

// Echoes of the panel's own sends come back late: applied, the echo of an
// older send would take a newer one back.
TEST(DeviceMessages, EchoesOfTheSendsChangeNothing)
{
    Incoming in;
    const Bytes older = mixer({0x24, 0x01, 0x00, 0x26}), newer = mixer({0x24, 0x01, 0x19, 0x4D});
    const Bytes output = mixer({0x67, 0x24, 0x19, 0x4D}), routing = mixer({0x62, 0x01});
    // The meter message is recorded like the others, to show further down that it is not matched
    // as an echo.
    for (const auto& sent : {older, newer, output, routing, mixer({0x70, 0, 0x10, 0x00})})
        in.echoes.sent(message(sent), in.nowMs);
    // Decoding the message itself gives exactly the value a send would have stored, so the
    // comparisons below can be exact.
    const double newerDb = MixerSysEx::levelToDecibels(MixerSysEx::decodeCrosspoint(message(newer))->level);
    in.volume[4][4] = newerDb; // as the newer send left it
    in.outputMute[4] = false;

    // Applied as a report, this would set the crosspoint back from -20 to -6 dB.
    in.apply(older);
    EXPECT_EQ(in.volume[4][4], newerDb);
    EXPECT_TRUE(in.refresh.controls); // the surface is still shown as the model is
    in.apply(output);
    EXPECT_FALSE(in.outputMute[4]);
    EXPECT_TRUE(in.refresh.outputs);
    EXPECT_EQ(in.apply(routing).kind, DeviceMessages::Action::none);

    // Each send is echoed once: the same bytes again are the interface's own
    // report, and so is anything after the sends expired unechoed.
    in.apply(older);
    EXPECT_NE(in.volume[4][4], newerDb);
    // The newer send has had no echo yet and would still swallow a matching message. One
    // millisecond past the limit, the same bytes count as a report and are applied.
    in.nowMs += DeviceMessages::SentEchoes::expiryMs + 1;
    in.apply(newer);
    EXPECT_EQ(in.volume[4][4], newerDb);
    EXPECT_EQ(in.apply(routing).kind, DeviceMessages::Action::routing);

    // Meters are never taken for echoes.
    in.echoes.sent(message(mixer({0x70, 0, 0x10, 0x00})), in.nowMs);
    in.apply(mixer({0x70, 0, 0x10, 0x00}));
    EXPECT_EQ(in.meters[0], 0x10);
}

TEST(DeviceMessages, QueuedBatchInArrivalOrder)
{
    juce::CriticalSection lock;
    juce::Array<juce::MidiMessage> queue;
    for (const auto& bytes :
         {mixer({0x24, 0x01, 0x00, 0x26}), mixer({0x70, 0, 0x10, 0x00}), mixer({0x24, 0x00, 0x19, 0x4D}),
          mixer({0x70, 0, 0x20, 0x00}), mixer({0x70, 5, 0x30, 0x00})})
        queue.add(message(bytes));

    // Takes the waiting messages out in one go under the given lock, leaving the queue empty for
    // the next arrivals.
    const auto taken = DeviceMessages::takeQueue(lock, queue);
    EXPECT_TRUE(queue.isEmpty());
    ASSERT_EQ(taken.size(), 5);

    Incoming in;
    DeviceMessages::Refresh pass;
    for (const auto& m : taken)
    {
        // Flags are collected per message and merged, so one refresh at the end can cover the
        // batch. A later message without flags must not clear those set earlier.
        DeviceMessages::Refresh one;
        auto model = in.model();
        DeviceMessages::apply(m, model, one);
        pass |= one;
    }

    EXPECT_NEAR(in.volume[4][4], -20.0, 0.01); // the later report wins
    EXPECT_EQ(in.meters[0], 0x20);
    EXPECT_TRUE(pass.controls);
    // Meters 0 and 5 are marked; the two reports for meter 0 count once.
    EXPECT_EQ(pass.meters.count(), 2u);
}
