// The panel's target, group, linking, option, availability and mix-encoder
// rules, headless.
#include "ControlAvailability.h"
#include "LinkingModel.h"
#include "MixEncoder.h"
#include "MixerOptions.h"
#include "TargetGroups.h"
#include "TargetStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using Groups = TargetGroups::Groups;

// Prefixes 0 to 3 stand for the targets of the same number, as the linking cases below use them;
// the strip is the fader's place on that target.
juce::Identifier prop(int prefix, int strip)
{
    return LinkingModel::propertyId(prefix, strip);
}

// The prefix of the strip faders. They belong to no fixed target: they are linked to whichever
// targets are selected, and to none when the selection is empty.
constexpr int mainFaders = LinkingModel::mainPrefix;

/** The properties that changed after one was set: the propagation's reach. */
struct LinkFixture
{
    // Builds a model linked for one panel state. The stereo lists name the targets whose pair is
    // linked and are turned into the one-flag-per-target arrays that buildLinkGroups takes, so {3}
    // becomes {0, 0, 0, 1}. Target numbers must lie in 0 to 3, as they index those arrays
    // unchecked.
    LinkFixture(const juce::Array<int>& selection, const Groups& groups,
                std::initializer_list<int> stereo12 = {}, std::initializer_list<int> stereo34 = {})
    {
        int s12[4]{}, s34[4]{};
        for (int t : stereo12)
            s12[t] = 1;
        for (int t : stereo34)
            s34[t] = 1;

        for (const auto& ids : buildLinkGroups(selection, groups, s12, s34))
            model.addLinkGroup(ids);
    }

    // Returns the properties whose value differs after the set, including the one set, in prefix
    // and then strip order. The value must differ from what the property holds, or nothing counts
    // as moved: a new fixture starts at 0.0, so 0.0 would report an empty list.
    juce::Array<juce::Identifier> moved(const juce::Identifier& property, double value)
    {
        juce::Array<juce::Identifier> changed;
        for (int p = 0; p < LinkingModel::numPrefixes; ++p)
            for (int s = 0; s < LinkingModel::numStrips; ++s)
                before.set(prop(p, s), model.sliderTree.getProperty(prop(p, s)));

        // ValueTree calls its listeners before setProperty returns, so the whole propagation is
        // over when the loop below compares, with no need to run the message loop.
        model.sliderTree.setProperty(property, value, nullptr);

        for (int p = 0; p < LinkingModel::numPrefixes; ++p)
            for (int s = 0; s < LinkingModel::numStrips; ++s)
                if (model.sliderTree.getProperty(prop(p, s)) != before[prop(p, s)])
                    changed.add(prop(p, s));
        return changed;
    }

    LinkingModel model;
    // Values from just before the latest set; each call to moved overwrites them.
    juce::NamedValueSet before;
};

// Keeps the order of groups and members as written. The comparisons depend on it, since
// juce::Array equality is by position and a group's first member is its leader.
Groups groups(std::initializer_list<std::initializer_list<int>> lists)
{
    Groups result;
    for (auto list : lists)
        result.add(juce::Array<int>(list));
    return result;
}
} // namespace

// The count is a product of prefixes and strips. A name is the prefix followed by the strip, so
// "HP23" is strip 3 of HP2 and not a strip 23.
TEST(LinkingModel, StartsWithFortyZeroPropertiesAndNoGroups)
{
    LinkingModel model;
    EXPECT_EQ(model.sliderTree.getType().toString(), "Sliders");
    EXPECT_EQ(model.sliderTree.getNumProperties(), 40);
    EXPECT_TRUE(model.sliderTree.hasProperty("LineA0"));
    EXPECT_TRUE(model.sliderTree.hasProperty("Main7"));
    EXPECT_EQ((double)model.sliderTree.getProperty("HP23"), 0.0);
    EXPECT_TRUE(model.linkGroups.isEmpty());
}

TEST(LinkingModel, ChangesReachLinkedPropertiesThroughOtherGroups)
{
    LinkingModel model;
    model.addLinkGroup({"Main0", "LineA0"});
    model.addLinkGroup({"LineA0", "HP10"});
    model.addLinkGroup({"HP23", "HP22"});

    // Main0 shares a group only with LineA0, and LineA0 is also in the second group, so -12.5 gets
    // to HP10 in two hops. HP22 has no member in common with either group and keeps 0.0.
    model.sliderTree.setProperty("Main0", -12.5, nullptr);
    EXPECT_EQ((double)model.sliderTree["LineA0"], -12.5);
    EXPECT_EQ((double)model.sliderTree["HP10"], -12.5);
    EXPECT_EQ((double)model.sliderTree["HP22"], 0.0);
    // The flag has to be down again once the outermost set returns, after the nested changes as
    // well.
    EXPECT_FALSE(model.isPropagating);

    // A property in no group stays alone.
    model.sliderTree.setProperty("LineB4", -3.0, nullptr);
    EXPECT_EQ((double)model.sliderTree["Main4"], 0.0);

    // Clearing cuts the links but resets no value: LineA0 still holds the -12.5 it received while
    // Main0 moves on to -1.0.
    model.clearLinkGroups();
    model.sliderTree.setProperty("Main0", -1.0, nullptr);
    EXPECT_EQ((double)model.sliderTree["LineA0"], -12.5);
}

// The first set already brings LineB1 to -6.0. Repeating it must therefore end without a callback
// on LineB1, or a bound slider would be notified for nothing.
TEST(LinkingModel, AValueAlreadyHeldSendsNoChangeToBoundValues)
{
    LinkingModel model;
    model.addLinkGroup({"Main1", "LineB1"});
    model.sliderTree.setProperty("Main1", -6.0, nullptr);

    struct Counter : juce::Value::Listener
    {
        void valueChanged(juce::Value&) override { ++changes; }
        int changes = 0;
    } counter;

    // The last argument asks for synchronous updates. The listener is added only after the first
    // set, so the change from 0.0 to -6.0 is not counted, and it hears changes only while this
    // Value object lives.
    auto bound = model.sliderTree.getPropertyAsValue("LineB1", nullptr, true);
    bound.addListener(&counter);
    model.sliderTree.setProperty("Main1", -6.0, nullptr);
    // Gives a callback posted to the message queue 20 ms to arrive. Without this, a count of 0
    // could merely mean that delivery was still pending.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(counter.changes, 0);
}

TEST(LinkingModel, GroupsFollowSelectionOutputGroupsAndStereoLinks)
{
    // One panel state, the property set in it and every property expected to change, the set one
    // included. The initializer_list members only point to their arrays; these last as long as the
    // cases because Case is an aggregate, and adding a constructor that takes such lists would
    // leave them dangling.
    struct Case
    {
        const char* what;
        juce::Array<int> selection;
        Groups outputGroups;
        std::initializer_list<int> stereo12, stereo34;
        juce::Identifier moved;
        juce::Array<juce::Identifier> expected;
    };

    // clang-format off
    const Case cases[] = {
        {"strip fader moves the selected targets' sliders", {0, 2}, groups({{0, 2}, {1}, {3}}), {}, {}, prop(mainFaders, 2), {prop(0, 2), prop(2, 2), prop(mainFaders, 2)}},
        {"stereo input pair moves both faders", {0}, groups({{0}, {1}, {2}, {3}}), {0}, {}, prop(mainFaders, 1), {prop(0, 0), prop(0, 1), prop(mainFaders, 0), prop(mainFaders, 1)}},
        {"unselected output group moves together", {0}, groups({{0}, {1, 3}, {2}}), {}, {}, prop(1, 5), {prop(1, 5), prop(3, 5)}},
        {"unselected stereo target links its own pair", {0}, groups({{0}, {1}, {2}, {3}}), {}, {3}, prop(3, 2), {prop(3, 2), prop(3, 3)}},
        {"no selection: the fader is alone", {}, groups({{0}, {1}, {2}, {3}}), {}, {}, prop(mainFaders, 0), {prop(mainFaders, 0)}},
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // A new fixture for each case puts all properties back to 0.0; with a shared one, a
        // property left at -33.0 by an earlier case would look unmoved.
        LinkFixture fixture(c.selection, c.outputGroups, c.stereo12, c.stereo34);
        auto changed = fixture.moved(c.moved, -33.0);
        auto expected = c.expected;
        // Both lists are sorted by name because only the set of moved properties matters, while
        // moved reports them in prefix order and the cases list them as they read best.
        std::sort(changed.begin(), changed.end(),
                  [](auto& a, auto& b) { return a.toString() < b.toString(); });
        std::sort(expected.begin(), expected.end(),
                  [](auto& a, auto& b) { return a.toString() < b.toString(); });
        EXPECT_EQ(changed, expected) << c.what;
    }
}

//==============================================================================
TEST(TargetGroups, AltClicksLeaveOrJoinTheSelectedGroup)
{
    // A group edit with the state before and after. The expected order is part of the check: a
    // target that leaves gets a group of its own at the end, so {0, 1} without 0 gives {1}, {2},
    // {3}, {0}, while a joining target goes last in the selected group.
    struct Case
    {
        const char* what;
        Groups groups;
        juce::Array<int> selection;
        // The target that was ALT-clicked. It leaves if it is in the selected group and joins
        // otherwise; 7 stands in no group and must change nothing.
        int clicked;
        Groups expectedGroups;
        juce::Array<int> expectedSelection;
        TargetGroups::GroupEdit::Kind kind;
        // The target whose mix the joining one has to take over, which is the leader of the
        // selected group, or -1 when there is nothing to copy.
        int copyFrom;
    };

    using Edit = TargetGroups::GroupEdit;
    // clang-format off
    const Case cases[] = {
        {"leave a two-member group", groups({{0, 1}, {2}, {3}}), {0, 1}, 0, groups({{1}, {2}, {3}, {0}}), {1}, Edit::left, -1},
        {"only member stays", groups({{0}, {1}, {2}, {3}}), {0}, 0, groups({{0}, {1}, {2}, {3}}), {0}, Edit::none, -1},
        {"join takes the leader's mix", groups({{0}, {1}, {2}, {3}}), {0}, 2, groups({{0, 2}, {1}, {3}}), {0, 2}, Edit::joined, 0},
        {"leader leaves, the other leads", groups({{0, 2}, {1}, {3}}), {0, 2}, 0, groups({{2}, {1}, {3}, {0}}), {2}, Edit::left, -1},
        {"join from another group of two", groups({{0}, {1, 3}, {2}}), {0}, 3, groups({{0, 3}, {1}, {2}}), {0, 3}, Edit::joined, 0},
        {"empty selection changes nothing", groups({{0}, {1}, {2}, {3}}), {}, 1, groups({{0}, {1}, {2}, {3}}), {}, Edit::none, -1},
        {"unknown target changes nothing", groups({{0}, {1}, {2}, {3}}), {0}, 7, groups({{0}, {1}, {2}, {3}}), {0}, Edit::none, -1},
    };
    // clang-format on

    for (const auto& c : cases)
    {
        auto g = c.groups;
        auto selection = c.selection;
        // Edits both arguments in place, hence the copies above. Joining 3 to {0} from {1, 3}
        // removes it there first, giving {0, 3}, {1}, {2}, so a target is never in two groups.
        const auto edit = TargetGroups::editGroup(g, selection, c.clicked);
        EXPECT_EQ(g, c.expectedGroups) << c.what;
        EXPECT_EQ(selection, c.expectedSelection) << c.what;
        EXPECT_EQ(edit.kind, c.kind) << c.what;
        EXPECT_EQ(edit.copyFrom, c.copyFrom) << c.what;
    }
}

// A target that no group holds, such as 5, returns false and leaves the earlier selection standing
// instead of emptying it.
TEST(TargetGroups, SelectingATargetSelectsItsGroup)
{
    const auto g = groups({{0}, {1, 3}, {2}});
    juce::Array<int> selection{0};
    EXPECT_TRUE(TargetGroups::selectGroupOf(g, selection, 3));
    EXPECT_EQ(selection, juce::Array<int>({1, 3}));
    EXPECT_FALSE(TargetGroups::selectGroupOf(g, selection, 5));
    EXPECT_EQ(selection, juce::Array<int>({1, 3}));
}

// The ids are listed by target, and targets with equal ids form a group. Groups are ordered by
// their first member, not by id, so id 2 on target 0 comes before id 1 on target 1; -1 means
// ungrouped.
TEST(TargetGroups, GroupsFromStoredIdsShareMonoSumFlags)
{
    Vantork6Mixer::TargetFlags flags;
    const int allSame[] = {7, 7, 7, 7};
    EXPECT_EQ(TargetGroups::groupsFromIds(allSame, flags), groups({{0, 1, 2, 3}}));

    // The second index is the target. Targets 0 and 2 become a group below, so the flag set here
    // for target 0 must turn up on target 2 but not on target 1.
    flags.targetPBVCMono[1][0] = 1;
    flags.targetStereoMon12[0] = 1;
    const int mixed[] = {2, 1, 2, -1};
    EXPECT_EQ(TargetGroups::groupsFromIds(mixed, flags), groups({{0, 2}, {1}, {3}}));
    EXPECT_EQ(flags.targetPBVCMono[1][2], 1);
    EXPECT_EQ(flags.targetPBVCMono[1][1], 0);
    EXPECT_EQ(flags.targetStereoMon12[2], 0); // stereo links are not shared here
}

// The result has one entry per target: the colour number of its group, or -1 for a target on its
// own. Groups of one use up no number, so {1, 3} gets colour 0 although {2} stands before it.
TEST(TargetGroups, GlowColoursGoByTheOrderOfTheGroupsOfTwoOrMore)
{
    EXPECT_EQ(TargetGroups::glowOfTargets(groups({{2}, {1, 3}, {0}})), (std::array<int, 4>{-1, 0, -1, 0}));
    EXPECT_EQ(TargetGroups::glowOfTargets(groups({{3, 2}, {0, 1}})), (std::array<int, 4>{1, 1, 0, 0}));
}

TEST(TargetGroups, AJoiningTargetTakesTheLeadersColumnsMutesAndFlags)
{
    // Indexed by source, then destination. Target 0 owns columns 4 and 5, target 2 columns 0 and
    // 1, and HP2 columns 2 and 3, so a target's number is not its column.
    double volume[12][8];
    bool mute[12][8]{};
    bool muteAllCopy[12][8]{};
    // Here the first index is the target, unlike targetPBVCMono, where it is the second: the 9 in
    // row 0 has to appear in row 2.
    juce::uint8 copyState[4][4]{};
    Vantork6Mixer::TargetFlags flags;
    std::memcpy(volume, static_default_volume_array_VC, sizeof(volume));

    volume[4][4] = -6.0;  // In 1 -> Out 1 on target 0
    volume[9][5] = -20.0; // VC out 2 -> Out 2
    mute[0][4] = true;
    muteAllCopy[1][5] = true;
    flags.targetStereoMon34[0] = 1;
    flags.targetPBVCMono[2][0] = 1;
    copyState[0][2] = 9;

    // The braces bundle the local arrays and flags, which are edited through the bundle. The
    // mute-all copy has to be among them, or switching mute-all off would bring back the joining
    // target's old mutes.
    TargetGroups::copyTargetMix({volume, mute, muteAllCopy, flags, copyState}, 0, 2);

    for (int s = 0; s < 12; ++s)
    {
        EXPECT_EQ(volume[s][0], volume[s][4]) << s;
        EXPECT_EQ(volume[s][1], volume[s][5]) << s;
        EXPECT_EQ(mute[s][0], mute[s][4]) << s;
        EXPECT_EQ(muteAllCopy[s][1], muteAllCopy[s][5]) << s; // the mutes mute-all gives back
    }
    // This route is 0.0 in the default matrix, so -90.0 shows that the leader's silence is copied
    // too and not just its audible levels.
    EXPECT_EQ(volume[8][0], -90.0); // VC out 1's own HP1 route was replaced
    EXPECT_EQ(volume[10][2], 0.0);  // other targets keep theirs
    EXPECT_EQ(flags.targetStereoMon34[2], 1);
    EXPECT_EQ(flags.targetPBVCMono[2][2], 1);
    EXPECT_EQ(copyState[2][2], 9);
}

// Each selected target is replaced by its whole group in group order, so 2 brings in 0 and 2
// before 1 follows. Target 3 is in neither group and stands for itself; 9 is no target and is
// dropped.
TEST(TargetGroups, MonoSumReachesEveryMemberOfASelectedTargetsGroup)
{
    EXPECT_EQ(TargetGroups::expandToGroups(groups({{0, 2}, {1}, {3}}), {2, 1}), juce::Array<int>({0, 2, 1}));
    EXPECT_EQ(TargetGroups::expandToGroups(groups({{0}, {1}}), {3, 9}), juce::Array<int>({3}));
}

//==============================================================================
TEST(TargetStrips, DerivesFaderAndPanFromTwoLevels)
{
    // The fader takes the louder side and the pan is right minus left over 90 dB: (-12 + 6) / 90 =
    // -0.0667, negative towards the left.
    const auto strip = TargetStrips::derive(-6.0, -12.0);
    EXPECT_EQ(strip.stripMaster, -6.0);
    EXPECT_NEAR(strip.stripPan, -0.0667, 1e-4);

    // Silence is floored at -90.0 and centred. The plain formula would give a pan of 0.309 / 90, a
    // slight offset on a strip nobody hears.
    const auto silent = TargetStrips::derive(-90.309, -90.0);
    EXPECT_EQ(silent.stripMaster, -90.0);
    EXPECT_EQ(silent.stripPan, 0.0);
}

TEST(TargetStrips, KeepsStoredPositionsWhileTheyStillGiveTheLevels)
{
    double volume[12][8];
    std::memcpy(volume, static_default_volume_array_VC, sizeof(volume));
    volume[4][4] = -90.309; // In 1 on target 0: left at the lowest level the device reports
    volume[4][5] = -10.0;

    TargetUIState state;
    // From the levels alone the pan is (-10 + 90.309) / 90 = 0.892. Full right cannot be recovered
    // from the matrix, which is why stored positions are worth keeping.
    TargetStrips::deriveFromMatrix(volume, 0, state);
    EXPECT_NEAR(state.strips[0].stripPan, 0.892, 1e-3);

    // Pan 1.0 puts the left side at -10 - 90 = -100 dB, below the lowest level. The matrix shows
    // -90.309 there, and this must count as a match.
    state.strips[0] = {-10.0, 1.0}; // what the user had set: full right
    state.strips[1] = {-40.0, -0.5};
    Vantork6Mixer::TargetFlags flags;
    TargetStrips::correctFromMatrix(volume, flags, 0, state);
    EXPECT_EQ(state.strips[0].stripMaster, -10.0);
    EXPECT_EQ(state.strips[0].stripPan, 1.0);
    // In 2 is silent on target 0: its stale position is derived anew.
    EXPECT_EQ(state.strips[1].stripMaster, -90.0);
    EXPECT_EQ(state.strips[1].stripPan, 0.0);
}

// With the pair linked, the matrix is compared with one shared fader and the balance stripSPan12.
// The strips' own pans of 0.7 and -0.3 would not give -9.0 on both sides, yet they must not be
// taken as stale.
TEST(TargetStrips, ALinkedPairIsCheckedWithItsBalance)
{
    double volume[12][8];
    std::memcpy(volume, static_default_volume_array_VC, sizeof(volume));
    volume[4][6] = -9.0; // In 1 -> Out 3, In 2 -> Out 4 on target 1
    volume[5][7] = -9.0;

    Vantork6Mixer::TargetFlags flags;
    flags.targetStereoMon12[1] = 1;
    TargetUIState state;
    state.strips[0] = {-9.0, 0.7};
    state.strips[1] = {-9.0, -0.3};
    state.stripSPan12 = 0.0;
    TargetStrips::correctFromMatrix(volume, flags, 1, state);
    EXPECT_EQ(state.strips[0].stripPan, 0.7); // the strips' own pans wait for the unlink
    EXPECT_EQ(state.strips[1].stripPan, -0.3);

    // Now the balance no longer fits: the louder side, -9.0, becomes the fader of both strips, and
    // the balance is (-21 + 9) / 90 = -0.133.
    volume[5][7] = -21.0;
    TargetStrips::correctFromMatrix(volume, flags, 1, state);
    EXPECT_EQ(state.strips[0].stripMaster, -9.0);
    EXPECT_EQ(state.strips[1].stripMaster, -9.0);
    EXPECT_NEAR(state.stripSPan12, -12.0 / 90.0, 1e-9);
}

//==============================================================================
namespace
{
// All the state a routing switch and mute-all work on. Every instance starts the same, so a second
// one serves as the untouched original or as a reference run.
struct RoutingFixture
{
    RoutingFixture()
    {
        for (int s = 0; s < 12; ++s)
            for (int d = 0; d < 8; ++d)
            {
                volume[s][d] = -s - 0.25 * d; // every entry differs
                // The columns that routing exchanges or copies get different mute patterns: column
                // 4 is muted for sources 2, 5, 8 and 11, column 6 for 0, 3, 6 and 9. Mutes left in
                // the wrong column therefore show up.
                mute[s][d] = (s + d) % 3 == 0;
            }
        volume[0][4] = 4.5; // levels reach above 0 dB
    }

    // This and the next two methods hand out short-lived bundles that refer to the fixture's
    // members. What a call changes through one bundle, the valid flag included, is there for the
    // next.
    MixerOptions::RoutingABBackup ab() { return {abLevels, abMutes, abValid}; }
    MixerOptions::Routing34Backup r34() { return {r34Levels, r34Mutes, r34Valid}; }
    MuteAllArrays mutes() { return {mute, outputMute, muteAllCopy, outputMuteAllCopy, muteAllOn}; }

    double volume[12][8];
    bool mute[12][8];
    bool muteAllCopy[12][8]{};
    bool outputMute[8]{}, outputMuteAllCopy[8]{};
    bool muteAllOn = false;
    // Turned round from the matrix: one row per output column with its twelve sources. Exchanging
    // the outputs touches the four columns 4 to 7, while Routing 3/4 replaces only HP2's two.
    double abLevels[4][12]{};
    bool abMutes[4][12]{};
    // False means there is nothing to give back, and switching the mode off then leaves the matrix
    // alone.
    bool abValid = false;
    double r34Levels[2][12]{};
    bool r34Mutes[2][12]{};
    bool r34Valid = false;
};
} // namespace

TEST(MixerOptions, RoutingABExchangesTheOutputsAndOffRestoresThemExactly)
{
    RoutingFixture f;
    RoutingFixture original;

    // Columns 4 and 5 change places with 6 and 7; column 0 is checked as one that must stay where
    // it is.
    MixerOptions::routingABOn(f.volume, f.mutes(), f.ab());
    for (int s = 0; s < 12; ++s)
    {
        EXPECT_EQ(f.volume[s][6], original.volume[s][4]);
        EXPECT_EQ(f.volume[s][5], original.volume[s][7]);
        EXPECT_EQ(f.mute[s][4], original.mute[s][6]);
        EXPECT_EQ(f.volume[s][0], original.volume[s][0]);
    }

    // Off writes the backup back and does not exchange the columns a second time, which would
    // carry the -50.0 over to column 7 of this source.
    f.volume[3][5] = -50.0; // edits while on are given up
    MixerOptions::routingABOff(f.volume, f.mutes(), f.ab());
    EXPECT_EQ(std::memcmp(f.volume, original.volume, sizeof(f.volume)), 0);
    EXPECT_EQ(std::memcmp(f.mute, original.mute, sizeof(f.mute)), 0);
    // The backup is used up, so switching off once more finds nothing to restore.
    EXPECT_FALSE(f.abValid);
}

TEST(MixerOptions, RoutingOffWithoutABackupChangesNothing)
{
    RoutingFixture f;
    RoutingFixture original;
    MixerOptions::routingABOff(f.volume, f.mutes(), f.ab());
    MixerOptions::routing34Off(f.volume, f.mutes(), f.r34());
    EXPECT_EQ(std::memcmp(f.volume, original.volume, sizeof(f.volume)), 0);
    EXPECT_EQ(std::memcmp(f.mute, original.mute, sizeof(f.mute)), 0);
}

TEST(MixerOptions, Routing34GivesHP2TheOut34MixUntilSwitchedOff)
{
    RoutingFixture f;
    RoutingFixture original;

    // A copy in one direction: HP2's columns 2 and 3 take columns 6 and 7. HP2's own mix survives
    // only in the backup, from which off brings it back bit for bit.
    MixerOptions::routing34On(f.volume, f.mutes(), f.r34());
    for (int s = 0; s < 12; ++s)
    {
        EXPECT_EQ(f.volume[s][2], original.volume[s][6]);
        EXPECT_EQ(f.volume[s][3], original.volume[s][7]);
        EXPECT_EQ(f.mute[s][3], original.mute[s][7]);
    }

    MixerOptions::routing34Off(f.volume, f.mutes(), f.r34());
    EXPECT_EQ(std::memcmp(f.volume, original.volume, sizeof(f.volume)), 0);
    EXPECT_EQ(std::memcmp(f.mute, original.mute, sizeof(f.mute)), 0);
}

// Mute-all switched on and off around a routing mode: the mutes end as the
// routing mode alone leaves them, and nothing is unmuted while mute-all is on.
TEST(MixerOptions, RoutingUnderMuteAllEndsAsWithoutIt)
{
    // These are the steps of a sequence. The enumerator muteAllOn is not the fixture's member of
    // the same name, which tells whether mute-all is on at the moment.
    enum Step
    {
        muteAllOn,
        muteAllOff,
        routingOn,
        routingOff
    };

    // Every sequence leaves mute-all off at its end, so the mutes compared are those it gave back.
    // The fourth is the subtle one: the backup is taken before mute-all and restored during it, so
    // its open mutes must go to the copy and not into the matrix.
    const std::vector<Step> sequences[] = {
        {muteAllOn, routingOn, muteAllOff},
        {muteAllOn, routingOn, muteAllOff, routingOff},
        {muteAllOn, routingOn, routingOff, muteAllOff},
        {routingOn, muteAllOn, routingOff, muteAllOff},
        {routingOn, muteAllOn, muteAllOff},
    };

    for (const bool ab : {true, false})
        for (size_t n = 0; n < std::size(sequences); ++n)
        {
            const auto& sequence = sequences[n];
            // The second fixture gets only the routing steps and so holds the result that f must
            // reach.
            RoutingFixture f, alone;
            const auto route = [ab](RoutingFixture& r, bool on)
            {
                if (ab)
                {
                    (on ? MixerOptions::routingABOn : MixerOptions::routingABOff)(r.volume, r.mutes(),
                                                                                  r.ab());
                }
                else
                {
                    (on ? MixerOptions::routing34On : MixerOptions::routing34Off)(r.volume, r.mutes(),
                                                                                  r.r34());
                }
            };

            for (const auto step : sequence)
            {
                if (step == routingOn || step == routingOff)
                {
                    route(f, step == routingOn);
                    route(alone, step == routingOn);
                }
                else
                {
                    f.mutes().setMuteAll(step == muteAllOn);
                }

                // The 12 by 8 matrix is walked as 96 values in a row. A routing step during
                // mute-all may change the copy of the mutes, but must leave each crosspoint itself
                // muted.
                if (f.muteAllOn)
                    EXPECT_TRUE(std::all_of(&f.mute[0][0], &f.mute[0][0] + 96, [](bool m) { return m; }));
            }

            const auto trace = ::testing::Message() << (ab ? "AB" : "3/4") << ", sequence " << n;
            EXPECT_EQ(std::memcmp(f.mute, alone.mute, sizeof(f.mute)), 0) << trace;
            EXPECT_EQ(std::memcmp(f.volume, alone.volume, sizeof(f.volume)), 0) << trace;
        }
}

TEST(MixerOptions, LinkingAnInputPairMeetsInTheMiddleAndUnlinkingTakesTheLouder)
{
    double volume[12][8];
    bool mute[12][8]{};
    std::memcpy(volume, static_default_volume_array_VC, sizeof(volume));
    volume[4][4] = -6.0;
    volume[5][5] = -12.0;
    // A mute on a cross feed that linking silences anyway: it has to be carried into that send,
    // and into no other.
    mute[5][4] = true;

    using Send = StripLevels::CrosspointSend;
    // The level is the mean in dB, (-6 - 12) / 2 = -9. It goes to the straight crosspoints 4 to 4
    // and 5 to 5, and the cross feeds get -90.0.
    const auto linked = MixerOptions::stereoLinkSends(volume, mute, 0, 4, true);
    EXPECT_EQ(linked.level, -9.0);
    EXPECT_EQ(linked.sends, (StripLevels::SendList{{4, 4, -9.0, false, false},
                                                   {4, 5, -90.0, false, false},
                                                   {5, 4, -90.0, true, false},
                                                   {5, 5, -9.0, false, false}}));

    // Computed from the same unchanged matrix, as making the list stores nothing. The louder of
    // -6.0 and -12.0 goes to all four crosspoints, which centres both inputs.
    const auto unlinked = MixerOptions::stereoLinkSends(volume, mute, 0, 4, false);
    EXPECT_EQ(unlinked.level, -6.0);
    for (const Send& send : unlinked.sends)
        EXPECT_EQ(send.dB, -6.0);
}

TEST(MixerOptions, MonoSumFeedsEachSideTheOtherSourcesLevel)
{
    double volume[12][8];
    std::memcpy(volume, static_default_volume_array_VC, sizeof(volume));
    volume[9][1] = -20.0; // VC out 2 -> HP1 R

    // On target 2 the left column is 0 and the right one 1. Source 8 is sent to the right at
    // source 9's level there, -20.0, and source 9 to the left at source 8's, 0.0. Switched off,
    // both cross feeds go to -90.0.
    EXPECT_EQ(MixerOptions::monoSumSends(volume, 2, 8, 9, true, true, false),
              (StripLevels::SendList{{8, 1, -20.0, true, false}, {9, 0, 0.0, true, false}}));
    EXPECT_EQ(MixerOptions::monoSumSends(volume, 2, 8, 9, false, false, true),
              (StripLevels::SendList{{8, 1, -90.0, false, true}, {9, 0, -90.0, false, true}}));
}

//==============================================================================
TEST(ControlAvailability, HighRatesFadeHP2sMissingSourcesOnlyWhereNoSelectedTargetHearsThem)
{
    // Indexed by target, then source. The same array is filled twice, so the second update must
    // overwrite the first one's result.
    bool unavailable[4][12]{};
    updateSourceUnavailable(unavailable, 192000.0);
    EXPECT_FALSE(ControlAvailability::isStripOff(unavailable, {3}, 6, 6));

    updateSourceUnavailable(unavailable, 384000.0);

    // A selection, the strip's two sources and whether it should be off. A strip with a single
    // source gives it as both left and right. Adding target 0 to the selection brings source 6
    // back, since one selected target that hears it is enough; an empty selection turns nothing
    // off.
    struct Case
    {
        juce::Array<int> selection;
        int left, right;
        bool off;
    };
    // clang-format off
    const Case cases[] = {
        {{3}, 6, 6, true},    {{3}, 7, 7, true},  {{3}, 8, 9, true},     {{3}, 4, 4, false}, {{3}, 10, 11, false},
        {{3}, 0, 1, false},   {{0, 3}, 6, 6, false}, {{}, 6, 6, false},  {{2}, 8, 9, false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ControlAvailability::isStripOff(unavailable, c.selection, c.left, c.right), c.off)
            << c.left << " on " << c.selection.size();

    // The same rule for the controls of an input pair, which go off only if the selection is not
    // empty and the pair is missing on it.
    EXPECT_TRUE(ControlAvailability::isInputPairOff(unavailable, {3}, 6, 7));
    EXPECT_FALSE(ControlAvailability::isInputPairOff(unavailable, {3}, 4, 5));
    EXPECT_FALSE(ControlAvailability::isInputPairOff(unavailable, {}, 6, 7));
    // Asks about one given target and takes no selection, as needed for a control that belongs to
    // a fixed target.
    EXPECT_TRUE(ControlAvailability::isStripUnavailable(unavailable, 3, 8, 9));
    EXPECT_FALSE(ControlAvailability::isStripUnavailable(unavailable, 2, 8, 9));
}

//==============================================================================
TEST(MixEncoder, SmallTurnsStepAGroupAndJumpsPlaceTheKnob)
{
    using D = MixEncoder::Decision;
    // Four faders with their level and whether they are enabled. Only the first can be disabled,
    // which is enough to test that a disabled fader is left out when the loudest is sought.
    const auto group = [](double a, double b, double c, double d, bool firstEnabled = true) {
        return MixEncoder::Group{{{a, firstEnabled}, {b, true}, {c, true}, {d, true}}};
    };

    struct Case
    {
        const char* what;
        // A turn is the difference between the two positions. In these cases up to 3 steps move
        // the faders, and 10 or more count as a jump.
        int old, position, selector;
        MixEncoder::Group inputs, playback;
        // After a small turn this is the reported position. After a jump the numbers fit 61 * i /
        // (i + p), rounded down, with i and p the distances of the loudest input and playback
        // fader below 0 dB: 30 and 10 give 45, 20 and 20 give 30. With both at 0 dB there is no
        // ratio, and 0 is expected.
        int expectedPosition;
        D::Move move;
        // The dB to add to the group named by move. Turning from 40 to 42 raises playback by 2,
        // but with its loudest fader at -1 that would pass 0 dB, so the inputs get -2 instead.
        // Selector 1 counts the other way: 41 to 38 raises the inputs by 3.
        double delta;
    };

    // clang-format off
    const Case cases[] = {
        {"no turn", 40, 40, 0, group(-30, -30, -30, -30), group(-10, -20, -90, -90), 40, D::playback, 0.0},
        {"raise playback", 40, 42, 0, group(-30, -30, -30, -30), group(-10, -20, -90, -90), 42, D::playback, 2.0},
        {"no room: lower inputs", 40, 42, 0, group(-30, -30, -30, -30), group(-1, -20, -90, -90), 42, D::inputs, -2.0},
        {"disabled fader has no say", 40, 42, 0, group(-30, -30, -30, -30), group(-1, -20, -90, -90, false), 42, D::playback, 2.0},
        {"selector 1 raises inputs", 41, 38, 1, group(-30, -30, -30, -30), group(-1, -1, -1, -1), 38, D::inputs, 3.0},
        {"selector 1 without room", 41, 38, 1, group(-1, -30, -30, -30), group(-1, -1, -1, -1), 38, D::playback, -3.0},
        {"other selectors move nothing", 40, 41, 2, group(-30, -30, -30, -30), group(-30, -30, -30, -30), 41, D::none, 0.0},
        {"jump places the knob", 40, 50, 0, group(-30, -40, -90, -90), group(-10, -20, -90, -90), 45, D::none, 0.0},
        {"jump with all at 0 dB", 61, 10, 0, group(0, 0, 0, 0), group(0, 0, 0, 0), 0, D::none, 0.0},
        {"jump: inputs loud", 0, 30, 0, group(0, -90, -90, -90), group(-90, -90, -90, -90), 0, D::none, 0.0},
        {"jump: playback loud", 0, 30, 0, group(-90, -90, -90, -90), group(0, -90, -90, -90), 61, D::none, 0.0},
        {"jump: equally loud", 0, 10, 0, group(-20, -90, -90, -90), group(-20, -90, -90, -90), 30, D::none, 0.0},
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto decision =
            MixEncoder::decide((juce::uint8)c.old, (juce::uint8)c.position, c.selector, c.inputs, c.playback);
        EXPECT_EQ(decision.position, c.expectedPosition) << c.what;
        EXPECT_EQ(decision.move, c.move) << c.what;
        EXPECT_EQ(decision.delta, c.delta) << c.what;
    }
}
