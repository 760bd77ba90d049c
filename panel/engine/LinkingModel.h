#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The values of the sliders that move together: every such slider keeps its
    value in a named property of one value tree, and a change of a property is
    copied to every property linked to it, directly or through other groups.
    The bound sliders then follow asynchronously and without notifying, so only
    the slider the user moved sends anything. Message thread only. */
class LinkingModel : private juce::ValueTree::Listener
{
public:
    struct LinkGroup
    {
        juce::Array<juce::Identifier> propertyIds;
    };

    LinkingModel();
    ~LinkingModel() override;

    void addLinkGroup(const juce::Array<juce::Identifier>& ids);
    /** Removes every link group, the last first. */
    void clearLinkGroups();

    /** The property of strip 0-7 under a prefix of linkingGroupNames. */
    static juce::Identifier propertyId(int prefixIndex, int strip);

    static constexpr int numPrefixes = 5;
    static constexpr int mainPrefix = 4; // the strip faders; 0-3 are the monitor targets
    static constexpr int numStrips = 8;

    juce::ValueTree sliderTree;
    juce::Array<LinkGroup> linkGroups;
    bool isPropagating = false;

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    JUCE_DECLARE_NON_COPYABLE(LinkingModel)
};

/** Property prefixes: monitor targets 0-3, then the strip faders. */
inline constexpr const char* linkingGroupNames[LinkingModel::numPrefixes] = {"LineA", "LineB", "HP1", "HP2",
                                                                             "Main"};

/** The link groups for a selection, the output groups and the per-target
    stereo flags, in the order they are added: one group per strip (the strip
    fader and the selected targets' mini-mixer sliders), the strips of every
    other output group of two or more, the stereo input pairs of the selected
    targets, then those of stereo targets that are not selected. */
juce::Array<juce::Array<juce::Identifier>> buildLinkGroups(const juce::Array<int>& selectedTargets,
                                                           const juce::Array<juce::Array<int>>& outputGroups,
                                                           const int (&stereo12)[4],
                                                           const int (&stereo34)[4]);
