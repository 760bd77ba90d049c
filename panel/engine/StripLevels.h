#pragma once

#include "LevelSenders.h"

#include <vector>

/** What a moved strip fader, pan or balance slider, mini-mixer slider or strip
    mute sends: the targets it edits and, per target, the crosspoints with
    their levels and mute flags. The main component sends the list. */
namespace StripLevels
{
/** The monitor targets a move edits. A mini-mixer slider of a target that is
    not selected edits that target's output group alone ("pointed" mode, the
    pan then comes from the target's own levels); everything else edits the
    selected targets. */
struct EditTargets
{
    juce::Array<int> targets;
    bool pointed = false;
};

/** miniMixer: the mini mixer (0-3) the moved slider belongs to, -1 for a
    strip control. */
EditTargets editTargets(const juce::Array<int>& selectedTargets,
                        const juce::Array<juce::Array<int>>& outputGroups, int miniMixer);

/** What the handlers read of the model. */
struct Model
{
    const LevelSenders::SourceLevels& volume;
    const LevelSenders::SourceFlags& mute;
    const bool (&unavailable)[MixerSize::targets][MixerSize::sources];
    const Vantork6Mixer::TargetFlags& flags;
};

/** The strip's controls as the handler reads them; level 0 dB and the surface
    floor when the handler has no level slider. */
struct StripControls
{
    double level = 0.0;
    double floor = faderFloorDb;
    double pan = 0.0;
    bool mute = false;
    bool solo = false;
};

struct CrosspointSend
{
    int source = 0;
    int destination = 0;
    double dB = 0.0;
    bool mute = false;
    bool solo = false;

    bool operator==(const CrosspointSend& other) const
    {
        return source == other.source && destination == other.destination && dB == other.dB &&
               mute == other.mute && solo == other.solo;
    }
};

using SendList = std::vector<CrosspointSend>;

/** The playback pair (0-3) whose left source this is, -1 for none. */
int playbackPairOf(int leftSource);

/** Whether the input pair of this input source (4-7) is linked as stereo on
    target t. */
bool isStereoLinked(const Vantork6Mixer::TargetFlags& flags, int source, int target);

/** Whether a stereo strip cannot be heard at all on the target. */
bool isPairUnavailable(const Model& model, int target, int leftSource, int rightSource);
bool isSourceUnavailable(const Model& model, int target, int source);

/** A stereo playback strip on one target: left source to left destination,
    right to right, the cross feeds at the floor unless the pair is summed to
    mono there, in which case each side also carries the other source. */
void playbackSends(const Model& model, int target, bool pointed, int leftSource, int rightSource,
                   const StripControls& controls, SendList& sends);

/** A mono input on one target: the source to both sides by the pan law. */
void monoInputSends(const Model& model, int target, bool pointed, int source, const StripControls& controls,
                    SendList& sends);

/** An input pair linked as stereo on one target: the left input to the left
    side and the right input to the right side only. */
void stereoInputSends(const Model& model, int target, bool pointed, int leftSource, int rightSource,
                      const StripControls& controls, SendList& sends);
} // namespace StripLevels
