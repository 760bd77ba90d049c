#pragma once

#include "MixerModel.h"

/** Which strips can be heard on which monitor targets: a strip whose sources
    the target cannot hear at the current sample rate is faded out. */
namespace ControlAvailability
{
using Table = bool[MixerSize::targets][MixerSize::sources];

/** A mono strip (left == right) needs its source, a stereo strip either of its
    two; a source number outside 0-11 counts as heard. */
bool isStripUnavailable(const Table& unavailable, int target, int leftSource, int rightSource);

/** A strip is off when targets are selected and none of them can hear it. */
bool isStripOff(const Table& unavailable, const juce::Array<int>& selection, int leftSource, int rightSource);

/** An input pair's link controls are off when targets are selected and none of
    them can hear either input of the pair. */
bool isInputPairOff(const Table& unavailable, const juce::Array<int>& selection, int leftSource,
                    int rightSource);
} // namespace ControlAvailability
