/*
 * Looks up target and source flags to decide whether a strip or an input pair is out of reach for
 * one target or a whole selection; an index out of range reads as available.
 */
#include "ControlAvailability.h"

namespace ControlAvailability
{
namespace
{
bool isUnavailable(const Table& unavailable, int target, int source)
{
    return target >= 0 && target < MixerSize::targets && source >= 0 && source < MixerSize::sources &&
           unavailable[target][source];
}
} // namespace

bool isStripUnavailable(const Table& unavailable, int target, int leftSource, int rightSource)
{
    if (!isUnavailable(unavailable, target, leftSource))
        return false;

    // With sources 3 and 3 the first flag has already decided; with 2 and 3 both must be set.
    return leftSource == rightSource || isUnavailable(unavailable, target, rightSource);
}

bool isStripOff(const Table& unavailable, const juce::Array<int>& selection, int leftSource, int rightSource)
{
    // The loop finds no objection in an empty selection and would report the strip as off.
    if (selection.isEmpty())
        return false;

    for (int target : selection)
        if (!isStripUnavailable(unavailable, target, leftSource, rightSource))
            return false;

    return true;
}

bool isInputPairOff(const Table& unavailable, const juce::Array<int>& selection, int leftSource,
                    int rightSource)
{
    if (selection.isEmpty())
        return false;

    // One target that hears either input settles the answer.
    for (int target : selection)
        if (!isUnavailable(unavailable, target, leftSource) ||
            !isUnavailable(unavailable, target, rightSource))
            return false;

    return true;
}
} // namespace ControlAvailability
