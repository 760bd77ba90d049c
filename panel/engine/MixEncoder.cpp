/*
 * Answers a move of the mix knob with the position to keep and the fader group to shift. Above
 * largestStep, decide derives the position from the loudest fader of each group; otherwise it
 * keeps the new position and lets the selector and the room left pick the group. No fader is
 * changed here, the shift is only returned.
 */
#include "MixEncoder.h"

#include <cstdlib>

namespace MixEncoder
{
namespace
{
constexpr double floorDb = -90.0, topDb = 0.0;

double loudest(const Group& group)
{
    double level = floorDb;
    for (const auto& fader : group)
        level = juce::jmax(level, fader.value);
    return level;
}

bool hasRoom(const Group& group, double delta)
{
    for (const auto& fader : group)
        if (fader.enabled && (fader.value + delta < floorDb || fader.value + delta > topDb))
            return false;
    return true;
}
} // namespace

Decision decide(juce::uint8 oldPosition, juce::uint8 position, int selector, const Group& inputFaders,
                const Group& playbackFaders)
{
    Decision decision;
    const int distance = std::abs((int)oldPosition - (int)position);

    if (distance > largestStep)
    {
        // With the loudest input at -30 dB and the loudest playback at -10 dB the position is 61 *
        // -30 / -40 = 45.75, cut to 45.
        const double maxIn = loudest(inputFaders), maxPlayback = loudest(playbackFaders);
        // Both maxima lie at or below 0 dB, so the sum is 0 only when both are.
        decision.position = maxIn == 0.0 && maxPlayback == 0.0
                                ? juce::uint8(0)
                                : (juce::uint8)(int)(topPosition * maxIn / (maxIn + maxPlayback));
        return decision;
    }

    decision.position = position;
    const double delta = distance;

    if (selector == 0)
    {
        // From position 10 to 12 delta is 2; an enabled playback fader at -1 dB would reach 1 dB,
        // so the inputs get -2 instead.
        decision.move = hasRoom(playbackFaders, delta) ? Decision::playback : Decision::inputs;
        decision.delta = decision.move == Decision::playback ? delta : -delta;
    }
    else if (selector == 1)
    {
        decision.move = hasRoom(inputFaders, delta) ? Decision::inputs : Decision::playback;
        decision.delta = decision.move == Decision::inputs ? delta : -delta;
    }

    return decision;
}
} // namespace MixEncoder
