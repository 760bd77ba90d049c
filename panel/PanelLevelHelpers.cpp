/*
 * Reads strip and group controls into plain values, has them turned into levels and mutes, and
 * passes the results on for sending. A stereo input pair goes from its controls through the strip
 * model to a list of crosspoints, target by target. An output group is stored in the panel's
 * arrays first and sent afterwards, with solos and mute-all applied. In the other direction, the
 * arrays are shown on the mini mixers and on the groups' mute and solo buttons. Mute-all changes
 * the arrays at once and leaves the sending to two timers.
 */
#include "PanelLevelHelpers.h"

#include "MainTimerId.h"
#include "MuteAll.h"

namespace PanelLevels
{
StripLevels::StripControls readStripControls(const juce::Slider* level, const juce::Slider* pan,
                                             const juce::Button* mute, const juce::Button* solo)
{
    // A missing slider leaves its fields at the struct's defaults and a missing button counts as
    // off, so callers may pass null for controls they lack.
    StripLevels::StripControls controls;
    if (level != nullptr)
    {
        controls.level = level->getValue();
        controls.floor = level->getMinimum();
    }
    if (pan != nullptr)
        controls.pan = pan->getValue();
    controls.mute = mute != nullptr && mute->getToggleState();
    controls.solo = solo != nullptr && solo->getToggleState();
    return controls;
}

LevelSenders::GroupControls readGroupControls(const juce::Slider* level, const juce::Slider* balance)
{
    const auto strip = readStripControls(level, balance, nullptr, nullptr);
    // The braces fill by position: level, floor, then the pan value as the balance.
    return {strip.level, strip.floor, strip.pan};
}

StripLevels::Model stripModel(const MainComponent& panel)
{
    return {panel.m_sourceVolumeArray, panel.m_sourceMuteArray, panel.m_sourceUnavailable,
            panel.m_mixer.targetFlags};
}

bool isMuteAllOn(const MainComponent& panel)
{
    // Mute-all counts as on exactly as long as its backup is valid; there is no separate flag to
    // keep in step here.
    return panel.m_muteBackupValid;
}

bool outputMuteToSend(const MainComponent& panel, int output, bool ownMute)
{
    return LevelSenders::effectiveOutputMute(output, ownMute, panel.m_outputSoloArray, isMuteAllOn(panel));
}

void sendCrosspoints(MainComponent& panel, const StripLevels::SendList& sends)
{
    for (const auto& send : sends)
        panel.sendVolumeFromInputToSelectedOutputs(
            (unsigned char)send.source, (unsigned char)send.destination, send.dB, send.mute, send.solo);
}

void sendOutputGroup(MainComponent& panel, const juce::Slider* level, const juce::Slider* balance, int group,
                     const juce::Button* mute, bool storeMute)
{
    if (group < 0 || group >= MixerSize::targets)
        return;

    const auto sides = LevelSenders::groupLevels(readGroupControls(level, balance));
    const auto pair = getTargetOutputPair(group);
    const bool muted = mute != nullptr && mute->getToggleState();

    // Both sides are stored before either is sent, so the arrays hold the whole pair by then. With
    // storeMute off, the button's mute still goes into the sending but the stored one stays.
    for (auto [output, dB] : {std::pair{pair.left, sides.left}, std::pair{pair.right, sides.right}})
    {
        panel.m_outputVolumeArray[output] = dB;
        if (storeMute)
            panel.m_outputMuteArray[output] = muted;
    }

    // Sent once, with the solos applied: an output a solo silences stays silent.
    for (auto [output, dB] : {std::pair{pair.left, sides.left}, std::pair{pair.right, sides.right}})
        panel.sendOutputVolume((char)output, dB, outputMuteToSend(panel, output, muted));
}

void refreshMiniMixers(MainComponent& panel, bool moveSliders)
{
    for (int target = 0; target < MixerSize::targets; ++target)
    {
        const auto pair = getTargetOutputPair(target);
        panel.m_miniMixers[target].setMiniMixerSliderValues(panel.m_sourceVolumeArray, pair.left, pair.right,
                                                            &panel.m_mixer, moveSliders);
    }
}

void setOutputGroupButtonsFromArrays(MainComponent& panel)
{
    for (int group = 0; group < MixerSize::targets; ++group)
    {
        // The left output speaks for the pair; sendOutputGroup stores the same mute on both sides.
        const int output = getTargetOutputPair(group).left;
        if (auto* mute = panel.m_muteOutButtons[group])
            mute->setToggleState(panel.m_outputMuteArray[output], juce::dontSendNotification);
        if (auto* solo = panel.m_soloOutButtons[group])
            solo->setToggleState(panel.m_outputSoloArray[output], juce::dontSendNotification);
    }
}

void sendStereoInputPair(MainComponent& panel, const juce::Array<int>& targets, bool pointed,
                         const juce::Slider* level, const juce::Slider* balance, int leftSource,
                         int rightSource, const juce::Button* mute, const juce::Button* solo)
{
    const auto controls = readStripControls(level, balance, mute, solo);
    for (int target : targets)
    {
        // A fresh list for each target, otherwise the crosspoints of earlier targets would be sent
        // again. The controls were read once, so all targets get the same positions.
        StripLevels::SendList sends;
        StripLevels::stereoInputSends(stripModel(panel), target, pointed, leftSource, rightSource, controls,
                                      sends);
        sendCrosspoints(panel, sends);
    }
}

void muteAllClicked(MainComponent& panel)
{
    const bool on = panel.m_muteAllButton.getToggleState();
    MuteAllArrays{panel.m_sourceMuteArray, panel.m_outputMuteArray, panel.m_sourceMuteBackup,
                  panel.m_outputMuteBackup, panel.m_muteBackupValid}
        .setMuteAll(on);

    const auto& intervals = panel.m_timerIntervals;
    const auto order =
        muteAllSendOrder(on, intervals(intervals.muteAllFirstMs), intervals(intervals.muteAllSecondMs));
    // Starting a running timer resets it, so a second click before it fires leads to one send,
    // made from the state the arrays have by then.
    panel.startTimer(sendOutputLevelsTimer, order.outputsDelayMs);
    panel.startTimer(sendSourceLevelsTimer, order.sourcesDelayMs);
}
} // namespace PanelLevels
