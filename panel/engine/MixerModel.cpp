/*
 * Answers questions about the mixer's fixed layout: the sources of a strip, the destinations of a
 * monitor target, the sources lost at high sample rates and the text of a combo item. The
 * functions share no state; what ties their tables together is the common numbering of sources,
 * destinations and targets.
 */
#include "MixerModel.h"

#include <algorithm>

bool getStripSources(int strip, int& left, int& right)
{
    // A mono strip has the same source in both tables; strip 5 gives 2 and 3, which are DAW 3 and
    // DAW 4.
    static const int leftSources[MixerSize::strips] = {4, 5, 6, 7, 0, 2, 8, 10};
    static const int rightSources[MixerSize::strips] = {4, 5, 6, 7, 1, 3, 9, 11};

    if (strip < 0 || strip >= MixerSize::strips)
        return false;

    left = leftSources[strip];
    right = rightSources[strip];
    return true;
}

DestinationPair getTargetOutputPair(int target)
{
    static const DestinationPair pairs[MixerSize::targets] = {{4, 5}, {6, 7}, {0, 1}, {2, 3}};

    // The (0, 0) returned here has equal sides, which no valid target has.
    if (target < 0 || target >= MixerSize::targets)
        return {};

    return pairs[target];
}

void updateSourceUnavailable(bool (&unavailable)[MixerSize::targets][MixerSize::sources], double sampleRate)
{
    // Only the HP2 target loses sources, and only at the highest rates.
    constexpr int hp2Target = 3;
    // The row is cleared first, so the sources come back when the rate drops.
    auto& row = unavailable[hp2Target];
    std::fill(std::begin(row), std::end(row), false);

    if (sampleRate > 196000.0)
        for (int source : {6, 7, 8, 9})
            row[source] = true;
}

bool Vantork6Mixer::TargetFlags::operator==(const TargetFlags& other) const
{
    const auto same = [](const auto& a, const auto& b)
    { return std::equal(std::begin(a), std::end(a), std::begin(b)); };

    if (!same(targetStereoMon12, other.targetStereoMon12) ||
        !same(targetStereoMon34, other.targetStereoMon34))
        return false;

    // The flags are compared row by row, since == on two whole rows would compare their addresses.
    for (int pair = 0; pair < MixerSize::playbackPairs; ++pair)
        if (!same(targetPBVCMono[pair], other.targetPBVCMono[pair]))
            return false;

    return true;
}

juce::String getComboItemText(int itemId)
{
    switch (itemId)
    {
    case comboItemLine:
        return "LINE";
    case comboItemHiZ:
        return "HI-Z";
    case comboItemMic:
        return "MIC";
    case comboItemLineA:
        return "Line A";
    case comboItemLineB:
        return "Line B";
    case comboItemHP1:
        return "HP 1";
    case comboItemHP2:
        return "HP 2";
    default:
        return {};
    }
}
