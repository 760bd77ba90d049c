#pragma once

#include "MixerModel.h"

#include <array>

/** Monitor targets and the output groups that share one mix: the lists the
    target buttons edit. Every target stays in exactly one group, and a group
    that becomes empty goes. */
namespace TargetGroups
{
using Groups = juce::Array<juce::Array<int>>;

/** Position of the first group holding the target, -1 when none does. */
int groupIndexOf(const Groups& groups, int target);

/** The selection becomes a copy of the target's group; false (and nothing
    changed) when no group holds the target. */
bool selectGroupOf(const Groups& groups, juce::Array<int>& selection, int target);

/** What an alt-click on a target button did to the lists. */
struct GroupEdit
{
    enum Kind
    {
        none,
        left,  // the target left the selected group and stands alone at the end
        joined // the target joined the selected group; it takes copyFrom's mix
    };

    Kind kind = none;
    int copyFrom = -1;
};

/** An alt-click on the target's button: a target of the selected group leaves
    it (unless it is the group's only member); any other target joins it. The
    selection then holds the selected group's members. */
GroupEdit editGroup(Groups& groups, juce::Array<int>& selection, int target);

/** Everything a target that joins a group takes from the group's first member. */
struct TargetMix
{
    double (&volume)[MixerSize::sources][MixerSize::destinations];
    bool (&mute)[MixerSize::sources][MixerSize::destinations];
    bool (&muteAllCopy)[MixerSize::sources][MixerSize::destinations]; // mute-all's copy of mute
    Vantork6Mixer::TargetFlags& flags;
    juce::uint8 (&copyState)[MixerSize::targets][4];
};

/** Copies the crosspoint levels and mutes of from's destination pair into to's
    (left into left, right into right; solos stay), mute-all's copy of the
    mutes with them, and from's copy state and its six stereo and mono-sum
    flags. */
void copyTargetMix(TargetMix mix, int from, int to);

/** Groups from one id per target (equal ids share a group, in the order the
    first target bearing each id comes); members of a group take its first
    member's mono-sum flags. */
Groups groupsFromIds(const int* groupIds, Vantork6Mixer::TargetFlags& flags);

/** The glow (0-3) each target's button carries, -1 for a target alone in its
    group: the k-th group of more than one member glows with colour k. */
std::array<int, MixerSize::targets> glowOfTargets(const Groups& groups);

/** Whether any of the targets (0-3) has its per-target flag set: a switch
    shows on when any selected target has it on. */
bool anyHasFlag(const juce::Array<int>& targets, const std::int32_t (&flags)[MixerSize::targets]);

/** The targets a mono-sum switch acts on: the whole group of every selected
    target, each target once, in the order met. */
juce::Array<int> expandToGroups(const Groups& groups, const juce::Array<int>& selection);
} // namespace TargetGroups
