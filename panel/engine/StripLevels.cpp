/*
 * Turns one move of a strip control into a list of crosspoint sends. editTargets names the targets
 * and whether the move is pointed; a send builder then handles one target. It looks up the
 * target's output pair, picks the pan, lets the pan law give one level per side and appends the
 * results to the caller's list through add. The model is only read here, so a pointed move takes
 * its pan from the levels the model holds at that moment.
 */
#include "StripLevels.h"

namespace StripLevels
{
EditTargets editTargets(const juce::Array<int>& selectedTargets,
                        const juce::Array<juce::Array<int>>& outputGroups, int miniMixer)
{
    if (miniMixer < 0 || miniMixer >= MixerSize::targets || selectedTargets.contains(miniMixer))
        return {selectedTargets, false};

    // With groups {0} and {1, 2} and only target 0 selected, the slider of target 2 edits 1 and 2,
    // both pointed.
    for (const auto& group : outputGroups)
        if (group.contains(miniMixer))
            return {group, true};

    return {{miniMixer}, true};
}

int playbackPairOf(int leftSource)
{
    // Only left sources are listed; a right source or an input (4-7) gives -1, which playbackSends
    // takes as no mono sum.
    switch (leftSource)
    {
    case 0:
        return 0;
    case 2:
        return 1;
    case 8:
        return 2;
    case 10:
        return 3;
    default:
        return -1;
    }
}

bool isStereoLinked(const Vantork6Mixer::TargetFlags& flags, int source, int target)
{
    if (target < 0 || target >= MixerSize::targets)
        return false;
    if (source == 4 || source == 5)
        return flags.targetStereoMon12[target] != 0;
    if (source == 6 || source == 7)
        return flags.targetStereoMon34[target] != 0;
    return false;
}

bool isSourceUnavailable(const Model& model, int target, int source)
{
    return target >= 0 && target < MixerSize::targets && LevelSenders::isSource(source) &&
           model.unavailable[target][source];
}

bool isPairUnavailable(const Model& model, int target, int leftSource, int rightSource)
{
    // One side that can still be heard keeps the strip available, and a target out of range counts
    // as available.
    return isSourceUnavailable(model, target, leftSource) && isSourceUnavailable(model, target, rightSource);
}

namespace
{
double levelAt(const Model& model, int source, int destination)
{
    return LevelSenders::isSource(source) && LevelSenders::isDestination(destination)
               ? model.volume[source][destination]
               : faderFloorDb;
}

/** The pan of the target: the slider's in selection mode, the inverse of the
    pan law on the target's own levels when another target is edited. */
double panFor(const Model& model, bool pointed, int leftSource, int rightSource, DestinationPair pair,
              const StripControls& controls)
{
    if (!pointed)
        return controls.pan;

    // Levels of -45 left and 0 right over a floor of -90 give (-45 - 0) / -90 = 0.5, so a new
    // fader level keeps the target's placement. A mono input passes its source twice and so
    // compares its own two sends.
    return PanLaw::derivePan(levelAt(model, leftSource, pair.left), levelAt(model, rightSource, pair.right),
                             controls.floor);
}

/** Adds a crosspoint. A target that is not selected keeps the mutes it has:
    the strip buttons show the selected target's. */
void add(const Model& model, bool pointed, int source, int destination, double dB,
         const StripControls& controls, SendList& sends)
{
    if (!LevelSenders::isSource(source) || !LevelSenders::isDestination(destination))
        return;

    // The mute is read per crosspoint, so the two sides may differ; solo goes out as off.
    if (pointed)
        sends.push_back({source, destination, dB, model.mute[source][destination], false});
    else
        sends.push_back({source, destination, dB, controls.mute, controls.solo});
}
} // namespace

void playbackSends(const Model& model, int target, bool pointed, int leftSource, int rightSource,
                   const StripControls& controls, SendList& sends)
{
    const auto pair = getTargetOutputPair(target);
    const auto sides = PanLaw::apply(controls.level, controls.floor,
                                     panFor(model, pointed, leftSource, rightSource, pair, controls));

    const int playbackPair = playbackPairOf(leftSource);
    const bool monoSum = target >= 0 && target < MixerSize::targets && playbackPair >= 0 &&
                         model.flags.targetPBVCMono[playbackPair][target] != 0;

    add(model, pointed, leftSource, pair.left, sides.left, controls, sends);
    // At level -6, pan 0.5 and floor -90 the sides are -51 and -6. Without the mono sum both cross
    // feeds go out at -90; with it the left source also feeds the right side at -6 and the right
    // source the left side at -51.
    add(model, pointed, leftSource, pair.right, monoSum ? sides.right : faderFloorDb, controls, sends);
    add(model, pointed, rightSource, pair.left, monoSum ? sides.left : faderFloorDb, controls, sends);
    add(model, pointed, rightSource, pair.right, sides.right, controls, sends);
}

void monoInputSends(const Model& model, int target, bool pointed, int source, const StripControls& controls,
                    SendList& sends)
{
    const auto pair = getTargetOutputPair(target);
    const auto sides =
        PanLaw::apply(controls.level, controls.floor, panFor(model, pointed, source, source, pair, controls));

    add(model, pointed, source, pair.left, sides.left, controls, sends);
    add(model, pointed, source, pair.right, sides.right, controls, sends);
}

void stereoInputSends(const Model& model, int target, bool pointed, int leftSource, int rightSource,
                      const StripControls& controls, SendList& sends)
{
    const auto pair = getTargetOutputPair(target);
    const auto sides = PanLaw::apply(controls.level, controls.floor,
                                     panFor(model, pointed, leftSource, rightSource, pair, controls));

    // A linked pair has no mono sum: the cross feeds stay off.
    add(model, pointed, leftSource, pair.left, sides.left, controls, sends);
    // The floor is sent rather than left out, because monoInputSends may have raised this
    // crosspoint while the pair was unlinked.
    add(model, pointed, leftSource, pair.right, faderFloorDb, controls, sends);
    add(model, pointed, rightSource, pair.left, faderFloorDb, controls, sends);
    add(model, pointed, rightSource, pair.right, sides.right, controls, sends);
}
} // namespace StripLevels
