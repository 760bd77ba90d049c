// Monitor targets and output groups, and the strip positions each target
// keeps: which targets the strips edit, how targets share one mix, and how
// the model is put back onto the controls. Controls are set here without
// notification, so nothing is sent by a refresh.
#include "MainComponent.h"

#include "PanelLevelHelpers.h"
#include "TargetGroups.h"
#include "TargetStrips.h"
#include "VantorSettingsWindow.h"

namespace
{
bool isTarget(int target)
{
    // Tested before a number indexes m_targetUIStates: -1 and MixerSize::targets itself are both
    // refused.
    return target >= 0 && target < MixerSize::targets;
}

void showSelectionOnTargetButtons(MainComponent& panel)
{
    for (int t = 0; t < panel.m_targetButtons.size(); ++t)
        panel.m_targetButtons[t]->setToggleState(panel.m_selectedTargets.contains(t),
                                                 juce::dontSendNotification);
}

/** The strip that shows a source: 0-3 the inputs, 4-7 the playback pairs. */
int stripOfSource(int source)
{
    // Asks getStripSources for each strip's pair and takes the first match, so the layout stays
    // defined in one place. A source that no strip shows gives -1, which must be tested before
    // indexing.
    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        int left = 0, right = 0;
        getStripSources(strip, left, right);
        if (source == left || source == right)
            return strip;
    }
    return -1;
}
} // namespace

void MainComponent::wireTargetControls()
{
    // Only a click on a target button reads the ALT key: the routing switches
    // and the interface's reports edit groups on purpose or not at all.
    for (int t = 0; t < m_targetButtons.size(); ++t)
        m_targetButtons[t]->onClick = [this, t]
        { setTargetOutput(t, juce::ModifierKeys::currentModifiers.isAltDown()); };

    m_routingABButton.onClick = [this] { setRoutingModeAB(&m_routingABButton); };
    m_routing34Button.onClick = [this] { setRoutingMode34(&m_routing34Button); };

    // Both buttons of a pair hand over the stereo button, so the handler gets the same argument
    // whichever was clicked.
    m_mono12.onClick = [this] { setInputChannelMonoStereo(&m_stereo12); };
    m_stereo12.onClick = [this] { setInputChannelMonoStereo(&m_stereo12); };
    m_mono34.onClick = [this] { setInputChannelMonoStereo(&m_stereo34); };
    m_stereo34.onClick = [this] { setInputChannelMonoStereo(&m_stereo34); };

    for (auto* button : m_pbvcMonoButtons)
        button->onClick = [this, button] { setPBVCMonoMode(button); };

    for (auto* button : m_loopbackButtons)
        button->onClick = [this]
        {
            // The callback does not know which button was clicked: it takes the first one that is
            // on. With none on, the combo keeps its choice.
            for (int i = 0; i < m_loopbackButtons.size(); ++i)
                if (m_loopbackButtons[i]->getToggleState())
                {
                    // Button order must match the combo's item ids: button 2 selects
                    // comboItemLineA + 2. The synchronous notification runs the combo's own change
                    // handler before the click returns.
                    m_loopbackSourceCombo.setSelectedId(comboItemLineA + i, juce::sendNotificationSync);
                    return;
                }
        };
}

//==============================================================================
void MainComponent::selectGroupOf(int target)
{
    if (!TargetGroups::selectGroupOf(m_outputGroups, m_selectedTargets, target))
        return;

    showSelectionOnTargetButtons(*this);
    applyChannelGreyOut();
}

void MainComponent::setTargetOutput(int target, bool groupEdit)
{
    // Has to come before the flag goes up: captureUIStateToTargets returns at once while
    // m_switchingTarget is set, and the latest positions of the targets being left would be lost.
    captureUIStateToTargets();
    // The old value is put back at the end, so a call made inside another switch does not lower
    // the flag for the outer one. While it is up, calls further down cannot save the old strip
    // positions under the new selection.
    const bool wasSwitching = m_switchingTarget;
    m_switchingTarget = true;

    if (groupEdit)
    {
        const auto edit = TargetGroups::editGroup(m_outputGroups, m_selectedTargets, target);

        // The joining target's part of the volume, mute, backup and flag data is filled from
        // copyFrom, so that the group starts out with one common mix.
        if (edit.kind == TargetGroups::GroupEdit::joined)
        {
            TargetGroups::copyTargetMix({m_sourceVolumeArray, m_sourceMuteArray, m_sourceMuteBackup,
                                         m_mixer.targetFlags, m_targetCopyState},
                                        edit.copyFrom, target);
            PanelLevels::refreshMiniMixers(*this);
        }

        if (edit.kind != TargetGroups::GroupEdit::none)
        {
            updateOutputGroupButtonColours();
            showSelectionOnTargetButtons(*this);
            applyChannelGreyOut();
        }
    }
    else
    {
        selectGroupOf(target);
    }

    // Needed on every path: selectGroupOf skips the buttons when it returns false, and an edit of
    // kind none skips them above.
    showSelectionOnTargetButtons(*this);

    const auto& targetFlags = m_mixer.targetFlags;
    m_stereo12.setToggleState(false, juce::dontSendNotification);
    m_stereo34.setToggleState(false, juce::dontSendNotification);
    m_stereo12.setToggleState(TargetGroups::anyHasFlag(m_selectedTargets, targetFlags.targetStereoMon12),
                              juce::dontSendNotification);
    m_stereo34.setToggleState(TargetGroups::anyHasFlag(m_selectedTargets, targetFlags.targetStereoMon34),
                              juce::dontSendNotification);
    // The toggles were set silently, so the handlers that a click would run are called by hand,
    // after both toggles have their new state.
    setInputChannelMonoStereo(&m_stereo12);
    setInputChannelMonoStereo(&m_stereo34);

    for (int pair = 0; pair < m_pbvcMonoButtons.size() && pair < MixerSize::playbackPairs; ++pair)
        m_pbvcMonoButtons[pair]->setToggleState(
            TargetGroups::anyHasFlag(m_selectedTargets, targetFlags.targetPBVCMono[pair]),
            juce::dontSendNotification);

    if (!m_selectedTargets.isEmpty())
    {
        // The strips can show one target only, and the first selected one stands for the group. An
        // empty selection leaves the strips where they were.
        applyUIStateFromTarget(m_selectedTargets.getFirst());
        restoreInputMuteButtonsFromArray(m_selectedTargets.getFirst());
    }

    PanelLevels::refreshMiniMixers(*this, true);
    // A join copied whole columns: the interface gets every level again.
    sendAllSourceLevelsDownToHW(true);
    applyChannelGreyOut();

    m_switchingTarget = wasSwitching;
}

void MainComponent::setOutputGroupsFromIds(const int* groupIds)
{
    if (groupIds == nullptr)
        return;

    m_outputGroups = TargetGroups::groupsFromIds(groupIds, m_mixer.targetFlags);
    updateOutputGroupButtonColours();
}

void MainComponent::updateOutputGroupButtonColours()
{
    static const juce::Colour palette[] = {juce::Colours::orange, juce::Colours::magenta,
                                           juce::Colours::limegreen, juce::Colours::cyan};
    // One entry per target: negative for no glow, otherwise an index into both palette and
    // m_outputGroupGlows, so it must stay below the four colours.
    const auto glows = TargetGroups::glowOfTargets(m_outputGroups);

    for (int t = 0; t < m_targetButtons.size() && t < MixerSize::targets; ++t)
    {
        const int glow = glows[(size_t)t];
        juce::GlowEffect* glowEffect = nullptr;

        if (glow >= 0)
        {
            // Targets with the same glow index share one effect object. The button stores only the
            // pointer, so the effects must live as long as the buttons use them.
            glowEffect = &m_outputGroupGlows[glow];
            glowEffect->setGlowProperties(6.0f, palette[glow]);
        }

        auto* button = m_targetButtons[t];
        // A glow index has a fixed colour and size, so an equal pointer means an equal look and
        // the repaint can be saved.
        if (button->getComponentEffect() != glowEffect)
        {
            button->setComponentEffect(glowEffect);
            button->repaint();
        }
    }
}

//==============================================================================
void MainComponent::captureUIStateToTargets()
{
    // A target change captures once, before it changes anything.
    if (m_switchingTarget)
        return;

    for (int t : m_selectedTargets)
    {
        if (!isTarget(t))
            continue;

        auto& state = m_targetUIStates[t];
        for (int strip = 0; strip < m_vSliders1.size() && strip < MixerSize::strips; ++strip)
            state.strips[strip] = {m_vSliders1[strip]->getValue(), m_hSliders1[strip]->getValue()};

        state.stripSPan12 = m_stereoBalance12.getValue();
        state.stripSPan34 = m_stereoBalance34.getValue();
        // From now on applyUIStateFromTarget uses these positions instead of deriving them from
        // the matrix.
        state.stripValid = true;
    }
}

void MainComponent::applyUIStateFromTarget(int target)
{
    if (!isTarget(target))
        return;

    auto& state = m_targetUIStates[target];
    // A target without kept positions has them worked out from the volumes. One that has them
    // keeps them, corrected against the same volumes, which may have changed since the capture.
    if (!state.stripValid)
        deriveUIStateFromArray(target);
    else
        TargetStrips::correctFromMatrix(m_sourceVolumeArray, m_mixer.targetFlags, target, state);

    for (int strip = 0; strip < m_vSliders1.size() && strip < MixerSize::strips; ++strip)
    {
        m_vSliders1[strip]->setValue(state.strips[strip].stripMaster, juce::dontSendNotification);
        m_hSliders1[strip]->setValue(state.strips[strip].stripPan, juce::dontSendNotification);
    }

    // Main and mirror sliders are both set, because a silent change does not run the callback that
    // normally keeps them equal.
    m_stereoBalance12.setValue(state.stripSPan12, juce::dontSendNotification);
    m_stereoBalance12b.setValue(state.stripSPan12, juce::dontSendNotification);
    m_stereoBalance34.setValue(state.stripSPan34, juce::dontSendNotification);
    m_stereoBalance34b.setValue(state.stripSPan34, juce::dontSendNotification);
}

void MainComponent::deriveUIStateFromArray(int target)
{
    if (isTarget(target))
        TargetStrips::deriveFromMatrix(m_sourceVolumeArray, target, m_targetUIStates[target]);
}

void MainComponent::restoreInputMuteButtonsFromArray(int target)
{
    if (!isTarget(target))
        return;

    const auto pair = getTargetOutputPair(target);
    for (int strip = 0; strip < m_muteInButtons.size() && strip < MixerSize::strips; ++strip)
    {
        int left = 0, right = 0;
        getStripSources(strip, left, right);
        // All four crosspoints count: with only the right source to the right output muted, the
        // button still shows the strip as muted.
        const bool muted = m_sourceMuteArray[left][pair.left] || m_sourceMuteArray[left][pair.right] ||
                           m_sourceMuteArray[right][pair.left] || m_sourceMuteArray[right][pair.right];
        m_muteInButtons[strip]->setToggleState(muted, juce::dontSendNotification);
    }
}

void MainComponent::updateLevelValues(int target)
{
    if (target < 0)
        return;

    const auto pair = getTargetOutputPair(target);

    for (int source = 0; source < MixerSize::sources; ++source)
    {
        const int strip = stripOfSource(source);
        if (strip < 0 || strip >= m_vSliders1.size())
            continue;

        int left = 0, right = 0;
        getStripSources(strip, left, right);
        m_muteInButtons[strip]->setToggleState(m_sourceMuteArray[source][pair.left] ||
                                                   m_sourceMuteArray[source][pair.right],
                                               juce::dontSendNotification);

        // Only the straight paths are read, left source to left output and right source to right
        // output; the crossed ones do not affect the fader.
        const double leftLevel = m_sourceVolumeArray[left][pair.left];
        const double rightLevel = m_sourceVolumeArray[right][pair.right];
        setLeftRightLevelWithBalance(leftLevel, rightLevel, m_vSliders1[strip], m_hSliders1[strip]);

        // Two levels at the floor hold no pan, so the slider of an input strip is centred. With
        // one side above the floor the computed pan stays.
        if (strip < 4 && leftLevel <= faderFloorDb && rightLevel <= faderFloorDb)
            m_hSliders1[strip]->setValue(0.0, juce::dontSendNotification);
    }
}

void MainComponent::updateUIFromSettings()
{
    // All selected targets write to the same strips, so the last one would stand. The block at the
    // end puts the first target's kept positions back.
    for (int t : m_selectedTargets)
        updateLevelValues(t);

    PanelLevels::refreshMiniMixers(*this);

    auto& bits = m_mixer.midiModeBits;
    m_midiLed1.setColourIndex(bits & 1);
    m_midiLed2.setColourIndex((bits >> 1) & 1);
    m_midiLed1.repaint();
    m_midiLed2.repaint();

    // The activity bits are used up as the lamps show them.
    auto& activity = m_mixer.midiFlags;
    // Bits 2 and 3 flash the first lamp, 4 and 5 the second. With 0x14 both flash once and the
    // value ends at 0.
    for (int bit = 2; bit <= 5; ++bit)
    {
        const auto mask = (std::uint8_t)(1 << bit);
        if ((activity & mask) == 0)
            continue;

        (bit < 4 ? m_midiLed1 : m_midiLed2).flash();
        // Cleared in m_mixer itself, so the next refresh does not flash again for the same event;
        // the other bits are kept.
        activity = (std::uint8_t)(activity & ~mask);
    }

    if (auto* settingsWindow = m_settingsWindow.getComponent())
        settingsWindow->updateMixer(m_mixer);

    if (!m_selectedTargets.isEmpty())
    {
        const int first = m_selectedTargets.getFirst();
        // Comes last because updateLevelValues has just set the strips from the levels alone. A
        // target without kept positions stays with those values.
        if (isTarget(first) && m_targetUIStates[first].stripValid)
            applyUIStateFromTarget(first);
    }
}

void MainComponent::updateMainEncoderLevel()
{
    for (int group = 0; group < MixerSize::targets && group < m_hSliders2.size(); ++group)
    {
        const auto pair = getTargetOutputPair(group);
        const double left = m_outputVolumeArray[pair.left], right = m_outputVolumeArray[pair.right];
        // Groups 0 and 1 have their faders in m_vSliders2; group 2 uses the first headphone fader
        // and group 3 the second.
        juce::Slider* level = group < 2 ? static_cast<juce::Slider*>(m_vSliders2[group])
                                        : (group == 2 ? &m_hp1LevelFader : &m_hp2LevelFader);
        auto* balance = m_hSliders2[group];

        setLeftRightLevelWithBalance(left, right, level, balance);

        if (left <= faderFloorDb && right <= faderFloorDb)
            balance->setValue(0.0, juce::dontSendNotification);

        // The headphone groups work at 0 dB: their level is their outputs' own.
        if (group >= 2 && level != nullptr)
            level->setValue(level->getMaximum(), juce::dontSendNotification);
    }

    PanelLevels::setOutputGroupButtonsFromArrays(*this);
}
