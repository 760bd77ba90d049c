// The options that change how the mixer is wired (input types, stereo links of
// the input pairs, mono sums of the playback pairs, routing modes) and the
// interface's mix encoder.
#include "MainComponent.h"

#include "MixEncoder.h"
#include "MixerOptions.h"
#include "PanelLevelHelpers.h"
#include "PanelLifecycle.h"
#include "StripLevels.h"
#include "TargetGroups.h"

namespace
{
// Checked before a target number is used as an index into the flags and the stored states.
bool isTarget(int target)
{
    return target >= 0 && target < MixerSize::targets;
}

// The first group that contains a decides. A target in no group shares with nobody, so the result
// is then false.
bool shareAGroup(const MainComponent& panel, int a, int b)
{
    for (const auto& group : panel.m_outputGroups)
        if (group.contains(a))
            return group.contains(b);
    return false;
}

// Takes a snapshot of value and enabled state. Faders beyond the group's fixed size are ignored,
// and entries without a fader keep their defaults.
MixEncoder::Group readFaders(const juce::Array<VantorVSlider*>& faders)
{
    MixEncoder::Group group;
    for (int i = 0; i < (int)group.size() && i < faders.size(); ++i)
        group[(size_t)i] = {faders[i]->getValue(), faders[i]->isEnabled()};
    return group;
}
} // namespace

// Rebuilds the list without notifying, so filling it does not look like a choice by the user. A
// null combo leaves the phantom button untouched as well, and an option outside the three cases
// leaves the list empty.
void MainComponent::setInputOptions(VantorInputOption option, juce::ComboBox* combo,
                                    juce::ImageButton* phantomButton, VantorComboItemID selectId)
{
    if (combo == nullptr)
        return;

    combo->clear(juce::dontSendNotification);

    // Hidden first and shown again only at the end, so every option starts from the same state.
    if (phantomButton != nullptr)
        phantomButton->setVisible(false);

    if (option == inputOptionMicrophone)
    {
        combo->addItem(getComboItemText(comboItemMic), comboItemMic);
        combo->setSelectedId(comboItemMic, juce::dontSendNotification);
    }
    else if (option == inputOptionLineInstrument)
    {
        combo->addItem(getComboItemText(comboItemLine), comboItemLine);
        combo->addItem(getComboItemText(comboItemHiZ), comboItemHiZ);
        combo->setSelectedId(comboItemLine, juce::dontSendNotification);
    }
    else if (option == inputOptionLoopbackSource)
    {
        // Relies on the ids from comboItemLineA to comboItemHP2 being consecutive. A requested id
        // outside that range selects comboItemLineA instead.
        for (int id = comboItemLineA; id <= comboItemHP2; ++id)
            combo->addItem(getComboItemText(id), id);

        const auto selected =
            selectId >= comboItemLineA && selectId <= comboItemHP2 ? int(selectId) : comboItemLineA;
        combo->setSelectedId(selected, juce::dontSendNotification);
    }

    // A line or instrument input has no phantom power to offer.
    if (phantomButton != nullptr && option != inputOptionLineInstrument && phantomButton->isEnabled())
        phantomButton->setVisible(true);
}

void MainComponent::setInputChannelMonoStereo(juce::ImageButton* stereoButton)
{
    // Has to come before the loop: the loop edits the stored states and the end of the method
    // shows one of them. Capturing later would overwrite those edits with the old surface values.
    captureUIStateToTargets();
    configStereoLinking();

    const bool firstPair = stereoButton == &m_stereo12;
    if (stereoButton != nullptr && (firstPair || stereoButton == &m_stereo34))
    {
        const bool on = stereoButton->getToggleState();
        // The source number is the strip number plus 4: the first pair is sources 4 and 5 on
        // strips 0 and 1, the second is 6 and 7 on strips 2 and 3.
        const int leftSource = firstPair ? 4 : 6;
        const int firstStrip = leftSource - 4;
        auto& linkFlags =
            firstPair ? m_mixer.targetFlags.targetStereoMon12 : m_mixer.targetFlags.targetStereoMon34;
        auto& balance = firstPair ? m_stereoBalance12 : m_stereoBalance34;
        auto& mirror = firstPair ? m_stereoBalance12b : m_stereoBalance34b;

        // Iterates over a copy, so a change to the selection during the loop cannot disturb it.
        for (int t : juce::Array<int>(m_selectedTargets))
        {
            if (!isTarget(t))
                continue;

            // The old flag is read before it is overwritten, because it decides below whether
            // anything has to be sent.
            const bool was = linkFlags[t] != 0;
            linkFlags[t] = on ? 1 : 0;

            // A linked pair's balance sliders stand in for its pan sliders; a
            // disabled surface shows neither.
            m_hSliders1[firstStrip]->setVisible(m_elementsEnabled && !on);
            m_hSliders1[firstStrip + 1]->setVisible(m_elementsEnabled && !on);
            balance.setVisible(m_elementsEnabled && on);
            mirror.setVisible(m_elementsEnabled && on);

            // Re-applying a link the target already has sends nothing.
            if (was == on)
                continue;

            const auto change =
                MixerOptions::stereoLinkSends(m_sourceVolumeArray, m_sourceMuteArray, t, leftSource, on);
            PanelLevels::sendCrosspoints(*this, change.sends);
            updateLevelValues(t);

            auto& state = m_targetUIStates[t];
            // Both strips store the same level, so the pair is level when this state is next
            // shown.
            state.strips[firstStrip].stripMaster = change.level;
            state.strips[firstStrip + 1].stripMaster = change.level;

            if (on)
            {
                // The slider is centred silently, since the sends are already out; the stored
                // state gets the same 0.0 so that re-applying it does not bring back an old
                // balance.
                balance.setValue(0.0, juce::dontSendNotification);
                (firstPair ? state.stripSPan12 : state.stripSPan34) = 0.0;
            }
            else
            {
                state.strips[firstStrip].stripPan = 0.0;
                state.strips[firstStrip + 1].stripPan = 0.0;
            }

            state.stripValid = true;
        }
    }

    // The link groups are built from the stereo flags, so they are rebuilt now that the loop has
    // changed them.
    configStereoLinking();
    // The surface shows one target at a time, so only the first selected one is applied; the
    // others keep their new state in m_targetUIStates.
    if (!m_selectedTargets.isEmpty())
        applyUIStateFromTarget(m_selectedTargets.getFirst());
    updateStereoBalanceHighlight();
    PanelLevels::refreshMiniMixers(*this);
}

// A button that is not in the list gives index -1 and ends the call. Pair p belongs to strip 4 +
// p, so pair 1 uses the sources, mute and solo of strip 5.
void MainComponent::setPBVCMonoMode(juce::ImageButton* monoButton)
{
    const int pair = m_pbvcMonoButtons.indexOf(monoButton);
    if (pair < 0 || pair >= MixerSize::playbackPairs)
        return;

    const bool on = monoButton->getToggleState();
    const int strip = 4 + pair;
    int leftSource = 0, rightSource = 0;
    getStripSources(strip, leftSource, rightSource);
    auto& monoFlags = m_mixer.targetFlags.targetPBVCMono[pair];

    // Covers every member of the selected targets' groups, so grouped outputs keep the same mono
    // setting.
    for (int t : TargetGroups::expandToGroups(m_outputGroups, m_selectedTargets))
    {
        // A target that already has the wanted setting is skipped, which avoids sending its
        // crosspoints again.
        if ((monoFlags[t] != 0) == on)
            continue;

        monoFlags[t] = on ? 1 : 0;

        // The flag is kept for a later rate where the target hears the pair.
        if (m_sourceUnavailable[t][leftSource] && m_sourceUnavailable[t][rightSource])
            continue;

        PanelLevels::sendCrosspoints(
            *this, MixerOptions::monoSumSends(m_sourceVolumeArray, t, leftSource, rightSource, on,
                                              m_muteInButtons[strip]->getToggleState(),
                                              m_soloInButtons[strip]->getToggleState()));
    }

    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::setRoutingModeAB(juce::Button* button)
{
    setPhaseMode();

    for (int meter = 0; meter < MeterIndex::count; ++meter)
    {
        // All levels are zeroed even if fewer meters exist; the bound check protects only the
        // meter list.
        m_meterLevels[meter] = 0;
        if (meter < m_vuMeters.size())
            m_vuMeters[meter]->advanceLevel();
    }

    const MixerOptions::RoutingABBackup backup{m_routingABBackup, m_routingABMuteBackup,
                                               m_routingABBackupValid};
    // Without a button the panel's own one gives the state, so the mode can be applied again
    // without a click.
    if ((button != nullptr ? button : &m_routingABButton)->getToggleState())
        MixerOptions::routingABOn(m_sourceVolumeArray, PanelLifecycle::muteAllOf(*this), backup);
    else
        MixerOptions::routingABOff(m_sourceVolumeArray, PanelLifecycle::muteAllOf(*this), backup);

    // Sent after either branch, because the routing functions work on the stored volumes and the
    // hardware has to follow them.
    sendAllSourceLevelsDownToHW(true);
    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::setRoutingMode34(juce::Button* button)
{
    setPhaseMode();

    // Target indices, in the order of the mini mixers: 1 is output 3/4 and 3 is the second
    // headphone output.
    constexpr int out34 = 1, hp2 = 3;
    const MixerOptions::Routing34Backup backup{m_routing34Backup, m_routing34MuteBackup,
                                               m_routing34BackupValid};

    if ((button != nullptr ? button : &m_routing34Button)->getToggleState())
    {
        MixerOptions::routing34On(m_sourceVolumeArray, PanelLifecycle::muteAllOf(*this), backup);
        // Out 3/4 is selected first because the group edit that follows joins HP2 to the selected
        // target.
        setTargetOutput(out34, false);

        // HP2 joins the Out 3/4 group, unless it is in it already (a second
        // group edit would take it out again).
        if (!shareAGroup(*this, out34, hp2))
            setTargetOutput(hp2, true);
    }
    else
    {
        MixerOptions::routing34Off(m_sourceVolumeArray, PanelLifecycle::muteAllOf(*this), backup);

        // HP2 leaves only the group it was joined to: a group edit on HP2
        // anywhere else would join it there and copy another mix over it.
        if (shareAGroup(*this, out34, hp2))
        {
            // The same order as when joining: with Out 3/4 selected, the group edit takes HP2 out
            // of that group.
            setTargetOutput(out34, false);
            setTargetOutput(hp2, true);
        }
        // Runs in both cases, so switching the mode off ends with Out 3/4 selected whether or not
        // HP2 was grouped with it.
        setTargetOutput(out34, false);
    }

    sendAllSourceLevelsDownToHW(true);
    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::clearRoutingBackups()
{
    for (auto& row : m_routingABBackup)
        std::fill(std::begin(row), std::end(row), 1.0);
    for (auto& row : m_routing34Backup)
        std::fill(std::begin(row), std::end(row), 1.0);

    // These flags mark both backups as empty; the mute backups themselves are not rewritten here.
    m_routingABBackupValid = false;
    m_routing34BackupValid = false;
}

//==============================================================================
void MainComponent::handleMixEncoder(char selector, char position)
{
    // The decision compares the stored position with the new one and names the fader row to move,
    // the step and the position to keep. The cast matters where char is signed: a byte of 200
    // would otherwise arrive as -56.
    const auto decision = MixEncoder::decide(m_encoderPosition, (juce::uint8)position, selector,
                                             readFaders(m_inputFaders), readFaders(m_playbackFaders));

    if (decision.move != MixEncoder::Decision::none && decision.delta != 0.0)
    {
        auto& faders = decision.move == MixEncoder::Decision::inputs ? m_inputFaders : m_playbackFaders;

        // Read first: a fader linked to another has already moved with it.
        const auto before = readFaders(faders);
        // Each fader is set from its own snapshot. With two linked faders at -10 and a step of 1,
        // setting the first to -9 moves the second too; adding the step to the second's live value
        // would give -8, while the snapshot gives -9.
        for (int i = 0; i < faders.size() && i < (int)before.size(); ++i)
            faders[i]->setValue(before[(size_t)i].value + decision.delta, juce::sendNotificationSync);
    }

    // Stored and sent back even when no fader moved, so the next turn is measured from the same
    // position the interface was told.
    m_encoderPosition = decision.position;
    m_midiConnection.send(MixerSysEx::makeMixEncoderMessage(decision.position));
}
