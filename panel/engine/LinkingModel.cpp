/*
 * Keeps linked slider values equal and works out which sliders belong together. buildLinkGroups
 * turns the selection and the stereo flags into lists of property ids. Once such lists are added
 * as link groups, a change of one property of sliderTree runs the listener, which copies the value
 * to everything reachable through the groups. Adding a group copies nothing by itself: its values
 * meet at the next change.
 */
#include "LinkingModel.h"

LinkingModel::LinkingModel()
    : sliderTree("Sliders")
{
    // Every property gets its value before the listener is attached, so filling the tree runs no
    // propagation.
    for (int prefix = 0; prefix < numPrefixes; ++prefix)
        for (int strip = 0; strip < numStrips; ++strip)
            sliderTree.setProperty(propertyId(prefix, strip), 0.0, nullptr);

    sliderTree.addListener(this);
}

LinkingModel::~LinkingModel()
{
    sliderTree.removeListener(this);
}

void LinkingModel::addLinkGroup(const juce::Array<juce::Identifier>& ids)
{
    linkGroups.add({ids});
}

void LinkingModel::clearLinkGroups()
{
    for (int i = linkGroups.size(); --i >= 0;)
        linkGroups.remove(i);
}

juce::Identifier LinkingModel::propertyId(int prefixIndex, int strip)
{
    // A wrong prefix asserts in a debug build and is clamped otherwise, so 7 gives Main; strip is
    // not checked. Prefix 2 with strip 3 gives HP13.
    jassert(prefixIndex >= 0 && prefixIndex < numPrefixes);
    return juce::String(linkingGroupNames[juce::jlimit(0, numPrefixes - 1, prefixIndex)]) +
           juce::String(strip);
}

void LinkingModel::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    // Setting the linked properties below comes back here: those changes are
    // the propagation itself and go no further.
    if (isPropagating)
        return;

    const double value = tree.getProperty(property, 0.0);
    const auto wasPropagating = isPropagating;
    isPropagating = true;

    // Breadth first over the groups, so a property linked through another
    // group is reached as well.
    juce::Array<juce::Identifier> visited, queue{property};

    // With the groups {Main0, LineA0} and {LineA0, LineB0}, a change of Main0 queues LineA0, which
    // in turn queues LineB0. Skipping ids already visited or queued ends the loop even when groups
    // form a circle.
    while (!queue.isEmpty())
    {
        const auto name = queue.removeAndReturn(0);
        visited.addIfNotAlreadyThere(name);

        for (const auto& group : linkGroups)
        {
            if (!group.propertyIds.contains(name))
                continue;

            for (const auto& id : group.propertyIds)
                if (!visited.contains(id) && !queue.contains(id))
                    queue.add(id);
        }
    }

    for (const auto& id : visited)
        if (id != property)
            tree.setProperty(id, value, nullptr); // no message when the value is unchanged

    isPropagating = wasPropagating;
}

juce::Array<juce::Array<juce::Identifier>> buildLinkGroups(const juce::Array<int>& selectedTargets,
                                                           const juce::Array<juce::Array<int>>& outputGroups,
                                                           const int (&stereo12)[4], const int (&stereo34)[4])
{
    using Ids = juce::Array<juce::Identifier>;
    const auto id = LinkingModel::propertyId;
    const auto isTarget = [](int t) { return t >= 0 && t < 4; };
    juce::Array<Ids> groups;

    for (int strip = 0; strip < LinkingModel::numStrips; ++strip)
    {
        Ids group{id(LinkingModel::mainPrefix, strip)};
        for (int t : selectedTargets)
            if (isTarget(t))
                group.add(id(t, strip));
        groups.add(group);
    }

    for (const auto& members : outputGroups)
    {
        // Equality depends on order: {1, 0} is not skipped for a selection of {0, 1}, but its
        // groups only repeat links made above.
        if (members.size() < 2 || members == selectedTargets)
            continue;

        for (int strip = 0; strip < LinkingModel::numStrips; ++strip)
        {
            Ids group;
            for (int m : members)
                if (isTarget(m))
                    group.add(id(m, strip));
            groups.add(group);
        }
    }

    const auto stereoPair = [&](const int(&flags)[4], int firstStrip)
    {
        Ids group{id(LinkingModel::mainPrefix, firstStrip), id(LinkingModel::mainPrefix, firstStrip + 1)};
        bool contributed = false;

        for (int t = 0; t < 4; ++t)
            if (selectedTargets.contains(t) && flags[t] != 0)
            {
                group.add(id(t, firstStrip));
                group.add(id(t, firstStrip + 1));
                contributed = true;
            }

        // One stereo target is enough to tie both strips for the whole selection, because the
        // strip groups join the main faders to the other selected targets.
        if (contributed)
            groups.add(group);
    };

    stereoPair(stereo12, 0);
    stereoPair(stereo34, 2);

    for (int t = 0; t < 4; ++t)
    {
        // Selected targets were handled by stereoPair; the pairs below leave the strip faders out.
        if (selectedTargets.contains(t))
            continue;
        if (stereo12[t] != 0)
            groups.add(Ids{id(t, 0), id(t, 1)});
        if (stereo34[t] != 0)
            groups.add(Ids{id(t, 2), id(t, 3)});
    }

    return groups;
}
