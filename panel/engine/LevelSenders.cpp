/*
 * Turns a level in dB with its mute and solo into a MIDI message, and works out which outputs a
 * solo silences. Both message builders check the numbers first, then the level, and return nothing
 * at the first failure. Only the crosspoint path writes to a model; outputMessage sends the mute
 * as given, so solo and mute-all must be resolved before it is called.
 */
#include "LevelSenders.h"

#include <algorithm>
#include <cmath>

namespace LevelSenders
{
std::optional<juce::MidiMessage> crosspointMessage(CrosspointModel& model, int source, int destination,
                                                   double dB, bool mute, bool solo)
{
    if (!isSource(source) || !isDestination(destination))
        return std::nullopt;

    const auto level = MixerSysEx::decibelsToLevel(dB);
    if (!level)
        return std::nullopt;

    // Solo wins: with both flags set the send is unmuted and the model holds mute false, so the
    // mute asked for cannot be read back from it.
    const bool muted = mute && !solo;
    model.volume[source][destination] = MixerSysEx::levelToDecibels(*level);
    model.mute[source][destination] = muted;
    model.solo[source][destination] = solo;
    return MixerSysEx::makeCrosspointMessage(source, destination, *level, muted);
}

std::optional<juce::MidiMessage> outputMessage(int output, double dB, bool mute)
{
    if (!isDestination(output))
        return std::nullopt;

    const auto level = MixerSysEx::decibelsToLevel(dB);
    if (!level)
        return std::nullopt;

    return MixerSysEx::makeOutputLevelMessage(output, *level, mute);
}

bool anySolo(const OutputFlags& solo)
{
    return std::any_of(std::begin(solo), std::end(solo), [](bool s) { return s; });
}

bool effectiveOutputMute(int output, bool ownMute, const OutputFlags& solo, bool muteAllOn)
{
    if (!isDestination(output))
        return false;
    // While mute-all holds everything muted, a solo lifts none of it; an
    // output the user un-muted meanwhile plays.
    if (anySolo(solo) && !muteAllOn)
        return !solo[output];
    return ownMute;
}

PanLaw::LeftRight groupLevels(const GroupControls& controls)
{
    return PanLaw::apply(controls.level, controls.floor, controls.balance);
}

} // namespace LevelSenders
