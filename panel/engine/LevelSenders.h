#pragma once

#include "MixerModel.h"
#include "MixerProtocol.h"
#include "PanLaw.h"

#include <optional>

/** The level messages the panel sends, built from its model. Every function
    checks its source, destination and output numbers before it reads an array
    or encodes a number, so a wrong number is dropped instead of addressing
    another crosspoint or command. */
namespace LevelSenders
{
using SourceLevels = double[MixerSize::sources][MixerSize::destinations];
using SourceFlags = bool[MixerSize::sources][MixerSize::destinations];
using OutputLevels = double[MixerSize::destinations];
using OutputFlags = bool[MixerSize::destinations];

constexpr bool isSource(int source)
{
    return source >= 0 && source < MixerSize::sources;
}
constexpr bool isDestination(int destination)
{
    return destination >= 0 && destination < MixerSize::destinations;
}

/** The crosspoint matrix the sender keeps in step with what it sent. */
struct CrosspointModel
{
    SourceLevels& volume;
    SourceFlags& mute; // effective mute of the last send
    SourceFlags& solo; // solo flag of the last send
};

/** One crosspoint: the level word of dB, muted when mute is set and solo is
    not. Writes the level as the device will read it, the effective mute and
    the solo flag back into the model. Nothing (and no write) for a source
    above 11, a destination above 7 or a level that is not a number. */
std::optional<juce::MidiMessage> crosspointMessage(CrosspointModel& model, int source, int destination,
                                                   double dB, bool mute, bool solo);

/** One output level; nothing for an output above 7 or a level that is not a number. */
std::optional<juce::MidiMessage> outputMessage(int output, double dB, bool mute);

/** The mute an output is sent with: while any output is soloed (and mute-all
    is off), exactly the outputs without solo are muted; otherwise the
    output's own mute holds, which mute-all has set. */
bool effectiveOutputMute(int output, bool ownMute, const OutputFlags& solo, bool muteAllOn);

bool anySolo(const OutputFlags& solo);

/** The controls of one output group: level fader (0 dB and the surface floor
    when the group has none) and balance. */
struct GroupControls
{
    double level = 0.0;
    double floor = faderFloorDb;
    double balance = 0.0;
};

/** The group's two output levels by the pan law. */
PanLaw::LeftRight groupLevels(const GroupControls& controls);

} // namespace LevelSenders
