/*
 * Keeps the lists of monitor targets that share one mix and carries the mix from one target to
 * another. editGroup changes only the groups and the selection; when it reports joined, its
 * copyFrom names the target whose mix the newcomer takes, which is the work of copyTargetMix.
 * Lookups stop at the first group that holds a target, so the lists must keep each target in one
 * group. groupsFromIds builds such lists from stored ids.
 */
#include "TargetGroups.h"

namespace TargetGroups
{
namespace
{
bool isTarget(int target)
{
    return target >= 0 && target < MixerSize::targets;
}
} // namespace

int groupIndexOf(const Groups& groups, int target)
{
    for (int i = 0; i < groups.size(); ++i)
        if (groups.getReference(i).contains(target))
            return i;

    return -1;
}

bool selectGroupOf(const Groups& groups, juce::Array<int>& selection, int target)
{
    const int index = groupIndexOf(groups, target);
    if (index < 0)
        return false;

    selection = groups[index];
    return true;
}

GroupEdit editGroup(Groups& groups, juce::Array<int>& selection, int target)
{
    if (selection.isEmpty() || groups.isEmpty())
        return {};

    // The first selected target decides which group counts as the selected one.
    const int current = groupIndexOf(groups, selection.getFirst());
    const int clicked = groupIndexOf(groups, target);
    if (current < 0 || clicked < 0)
        return {};

    if (clicked == current)
    {
        auto& members = groups.getReference(current);
        if (members.size() < 2)
            return {};

        members.removeFirstMatchingValue(target);
        // The selection is copied before groups.add, which can move the storage that members
        // refers to.
        selection = members;
        groups.add({target});
        return {GroupEdit::left, -1};
    }

    groups.getReference(clicked).removeFirstMatchingValue(target);
    auto& members = groups.getReference(current);
    const int leader = members.getFirst();
    members.add(target);
    selection = members;

    // Removal comes last because it shifts later groups down: with clicked 0 and current 1,
    // neither the index nor the reference members would fit any longer.
    if (groups.getReference(clicked).isEmpty())
        groups.remove(clicked);

    return {GroupEdit::joined, leader};
}

void copyTargetMix(TargetMix mix, int from, int to)
{
    // mix is passed by value but holds references, so the writes below land in the caller's
    // arrays.
    if (!isTarget(from) || !isTarget(to) || from == to)
        return;

    const auto source = getTargetOutputPair(from);
    const auto destination = getTargetOutputPair(to);

    for (int s = 0; s < MixerSize::sources; ++s)
    {
        mix.volume[s][destination.left] = mix.volume[s][source.left];
        mix.volume[s][destination.right] = mix.volume[s][source.right];
        mix.mute[s][destination.left] = mix.mute[s][source.left];
        mix.mute[s][destination.right] = mix.mute[s][source.right];
        mix.muteAllCopy[s][destination.left] = mix.muteAllCopy[s][source.left];
        mix.muteAllCopy[s][destination.right] = mix.muteAllCopy[s][source.right];
    }

    std::copy(std::begin(mix.copyState[from]), std::end(mix.copyState[from]), std::begin(mix.copyState[to]));

    auto& flags = mix.flags;
    flags.targetStereoMon12[to] = flags.targetStereoMon12[from];
    flags.targetStereoMon34[to] = flags.targetStereoMon34[from];
    for (auto& pair : flags.targetPBVCMono)
        pair[to] = pair[from];
}

Groups groupsFromIds(const int* groupIds, Vantork6Mixer::TargetFlags& flags)
{
    Groups groups;
    juce::Array<int> ids;

    for (int t = 0; t < MixerSize::targets; ++t)
    {
        // ids runs parallel to groups, position i holding the id of group i. Ids 7, 3, 7, 5 give
        // the groups {0, 2}, {1} and {3}.
        const int known = ids.indexOf(groupIds[t]);
        if (known >= 0)
            groups.getReference(known).add(t);
        else
        {
            groups.add({t});
            ids.add(groupIds[t]);
        }
    }

    for (const auto& members : groups)
    {
        if (members.size() < 2 || !isTarget(members.getFirst()))
            continue;

        // Members may come with different mono-sum flags; the first member's value wins, and the
        // caller's flags are changed.
        for (auto& pair : flags.targetPBVCMono)
            for (int m : members)
                pair[m] = pair[members.getFirst()];
    }

    return groups;
}

std::array<int, MixerSize::targets> glowOfTargets(const Groups& groups)
{
    std::array<int, MixerSize::targets> glow;
    glow.fill(-1);
    int k = 0;

    for (const auto& members : groups)
    {
        // A group of one takes no number, so {0}, {1, 2} gives glow 0 to targets 1 and 2 and
        // leaves target 0 at -1.
        if (members.size() < 2)
            continue;

        for (int m : members)
            if (isTarget(m))
                glow[(size_t)m] = k % 4;
        ++k;
    }

    return glow;
}

bool anyHasFlag(const juce::Array<int>& targets, const std::int32_t (&flags)[MixerSize::targets])
{
    for (int t : targets)
        if (isTarget(t) && flags[t] != 0)
            return true;
    return false;
}

juce::Array<int> expandToGroups(const Groups& groups, const juce::Array<int>& selection)
{
    juce::Array<int> targets;

    for (int t : selection)
    {
        if (!isTarget(t))
            continue;

        const int index = groupIndexOf(groups, t);
        // A selected target in no group still counts by itself. The duplicate test matters when
        // two selected targets share a group.
        if (index < 0)
            targets.addIfNotAlreadyThere(t);
        else
            for (int m : groups.getReference(index))
                targets.addIfNotAlreadyThere(m);
    }

    return targets;
}
} // namespace TargetGroups
