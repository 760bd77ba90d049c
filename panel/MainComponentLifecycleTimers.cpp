// The timers of the panel's lifecycle: the restore after a link, the periodic
// save, the firmware check, the factory reset and the sample-rate poll.
#include "MainComponent.h"

#include "MixerProtocol.h"
#include "MuteAll.h"
#include "PanelLevelHelpers.h"
#include "PanelLifecycle.h"
#include "VantorSettingsWindow.h"
#include "sysex/FirmwareVersionQuery.h"

namespace
{
// The versions of the firmware the updater carries: "2", "0", "e" and "2", "0", "0".
constexpr int expectedDxpFirmware = 0x323065;
constexpr int expectedStcFirmware = 0x323030;

/** A sample-rate change reaches the greyed-out sources, an open settings window
    and the menu that shows the rate. */
void showSampleRate(MainComponent& panel)
{
    updateSourceUnavailable(panel.m_sourceUnavailable, panel.m_mixer.sampleRate);
    panel.applyChannelGreyOut();

    if (auto* window = panel.m_settingsWindow.getComponent())
    {
        window->updateMixer(panel.m_mixer);
        window->repaint();
        if (auto* dialog = panel.m_settingsDialog.getComponent())
            dialog->repaint();
    }

    panel.menuItemsChanged();
    if (panel.m_burgerMenu.model != nullptr)
        panel.m_burgerMenu.setModel(panel.m_burgerMenu.model);
    panel.m_sidePanel.repaint();
}
} // namespace

namespace PanelLifecycle
{
juce::Slider* groupLevelFader(MainComponent& panel, int group)
{
    switch (group)
    {
    case 0:
    case 1:
        return group < panel.m_vSliders2.size() ? panel.m_vSliders2[group] : nullptr;
    case 2:
        return &panel.m_hp1LevelFader;
    case 3:
        return &panel.m_hp2LevelFader;
    default:
        return nullptr;
    }
}

void setOutputGroupFadersFromArray(MainComponent& panel)
{
    for (int group = 0; group < MixerSize::targets && group < panel.m_hSliders2.size(); ++group)
    {
        auto* fader = groupLevelFader(panel, group);
        if (fader == nullptr)
            continue;

        const auto pair = getTargetOutputPair(group);
        setLeftRightLevelWithBalance(panel.m_outputVolumeArray[pair.left],
                                     panel.m_outputVolumeArray[pair.right], fader, panel.m_hSliders2[group]);

        if (group >= 2)
            fader->setValue(fader->getMaximum(), juce::dontSendNotification);
    }
}

void clearRoutingBackups(MainComponent& panel)
{
    for (auto& backup : panel.m_routingABBackup)
        std::fill(std::begin(backup), std::end(backup), 1.0);
    for (auto& backup : panel.m_routing34Backup)
        std::fill(std::begin(backup), std::end(backup), 1.0);
    panel.m_routingABBackupValid = false;
    panel.m_routing34BackupValid = false;
}

void firmwareCheck(MainComponent& panel)
{
    panel.stopTimer(firmwareCheckTimer);
    const auto& mixer = panel.m_mixer;

    if (mixer.dxpFirmwareVersion != 0 && mixer.stcFirmwareVersion != 0)
    {
        if (mixer.dxpFirmwareVersion != expectedDxpFirmware ||
            mixer.stcFirmwareVersion != expectedStcFirmware)
            panel.m_updateFirmwareButton.setVisible(true);
        return;
    }

    auto& link = panel.m_midiConnection;
    link.send(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc));
    link.send(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp));
    link.send(MixerSysEx::makeSerialNumberRequest());
    panel.startTimer(firmwareCheckTimer, panel.m_timerIntervals(panel.m_timerIntervals.firmwareRecheckMs));
}

void periodicSave(MainComponent& panel)
{
    if (panel.m_sidePanel.isPanelShowing())
    {
        const auto rate = hw_getSampleRate();
        if (rate > 0.0 && rate != panel.m_mixer.sampleRate)
        {
            panel.m_mixer.sampleRate = rate;
            if (panel.m_sidePanel.isPanelShowing())
            {
                if (auto* window = panel.m_settingsWindow.getComponent())
                    window->updateMixer(panel.m_mixer);
                panel.refreshSidePanelMenu();
            }
        }
    }

    panel.saveProperties();

    if (!panel.m_allowHardwareControl)
        panel.m_midiConnection.send(MixerSysEx::makePeriodicSaveNotice());
}

void restoreAfterLink(MainComponent& panel)
{
    panel.stopTimer(restoreAfterLinkTimer);
    const auto& intervals = panel.m_timerIntervals;

    // A restore that started during a save would change nothing, and the state would
    // count as restored: try again once the save is done.
    if (panel.m_savingProperties)
    {
        panel.startTimer(restoreAfterLinkTimer, intervals(intervals.refreshMs));
        return;
    }

    panel.restoreProperties(true);
    panel.m_mixerStateValid = true;
    panel.sendAllSourceLevelsDownToHW(true);
    setOutputGroupFadersFromArray(panel);
    panel.sendAllOutputLevelsDownToHW(true);
    panel.updateUIFromSettings();
    PanelLevels::setOutputGroupButtonsFromArrays(panel);

    panel.startTimer(periodicSaveTimer, intervals(intervals.periodicSaveMs));
    panel.startTimer(stateRequestTimer, intervals(intervals.stateRequestMs));
}

void factoryReset(MainComponent& panel)
{
    panel.stopTimer(factoryResetTimer);
    const int runs = panel.m_factoryResetRuns;

    const int ownGroups[MixerSize::targets] = {0, 1, 2, 3};
    panel.setOutputGroupsFromIds(ownGroups);
    panel.m_linkingModel.clearLinkGroups();

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            panel.m_sourceVolumeArray[s][d] = static_default_volume_array_VC[s][d];
            panel.m_sourceMuteArray[s][d] = false;
            panel.m_sourceSoloArray[s][d] = false;
        }

    for (int d = 0; d < MixerSize::destinations; ++d)
    {
        panel.m_outputVolumeArray[d] = defaultOutputLevelDb;
        panel.m_outputMuteArray[d] = false;
        panel.m_outputSoloArray[d] = false;
    }

    // Every mute is cleared here: the mute-all copy must not bring old ones back.
    MuteAllArrays{panel.m_sourceMuteArray, panel.m_outputMuteArray, panel.m_sourceMuteBackup,
                  panel.m_outputMuteBackup, panel.m_muteBackupValid}
        .discard();

    panel.m_mixer.targetFlags = {};

    const auto off = [](juce::Button* button) { button->setToggleState(false, juce::dontSendNotification); };
    off(&panel.m_stereo12);
    off(&panel.m_stereo34);
    for (auto* button : panel.m_pbvcMonoButtons)
        off(button);
    for (const auto* list :
         {&panel.m_muteInButtons, &panel.m_soloInButtons, &panel.m_muteOutButtons, &panel.m_soloOutButtons})
        for (auto* button : *list)
            off(button);
    off(&panel.m_muteAllButton);
    off(&panel.m_routingABButton);
    off(&panel.m_routing34Button);
    for (auto* button : panel.m_phaseButtons)
        off(button);

    clearRoutingBackups(panel);
    panel.setPhaseMode();

    panel.setInputOptions(inputOptionLoopbackSource, &panel.m_loopbackSourceCombo, nullptr, comboItemLineA);
    panel.comboBoxChanged(&panel.m_loopbackSourceCombo);

    off(&panel.m_48V1);
    off(&panel.m_48V2);

    panel.m_selectedTargets = {0};
    for (int t = 0; t < panel.m_targetButtons.size(); ++t)
        panel.m_targetButtons[t]->setToggleState(t == 0, juce::dontSendNotification);

    for (auto& state : panel.m_targetUIStates)
        state = TargetUIState{};

    setOutputGroupFadersFromArray(panel);

    for (auto* balance : {&panel.m_stereoBalance12, &panel.m_stereoBalance12b, &panel.m_stereoBalance34,
                          &panel.m_stereoBalance34b})
        balance->setValue(0.0, juce::dontSendNotification);

    panel.sendAllSourceLevelsDownToHW(true);
    panel.sendAllOutputLevelsDownToHW(true);
    panel.setInputChannelConfig();

    for (int t : panel.m_selectedTargets)
        panel.updateLevelValues(t);

    PanelLevels::refreshMiniMixers(panel, true);
    PanelLevels::setOutputGroupButtonsFromArrays(panel);
    panel.restoreInputMuteButtonsFromArray(
        panel.m_selectedTargets.isEmpty() ? 0 : panel.m_selectedTargets.getFirst());
    panel.updateMainEncoderLevel();
    panel.updateOutputGroupButtonColours();

    panel.m_midiConnection.send(MixerSysEx::makeStateRequest());

    for (int t : panel.m_selectedTargets)
        panel.updateLevelValues(t);

    panel.saveProperties();

    if (runs >= 2)
    {
        panel.m_factoryResetRuns = runs - 1;
        panel.startTimer(factoryResetTimer, panel.m_timerIntervals(panel.m_timerIntervals.factoryResetMs));
        return;
    }

    panel.m_factoryResetRuns = 0;
    if (auto* window = panel.getParentComponent())
        window->setVisible(true);

    if (auto* dialog = panel.m_settingsDialog.getComponent())
    {
        dialog->setAlwaysOnTop(true);
        dialog->setAlwaysOnTop(false);
    }

    panel.setTargetOutput(0, false);
}

void sampleRatePoll(MainComponent& panel)
{
    const auto rate = hw_getSampleRate();

    if (rate == panel.m_mixer.sampleRate && panel.m_sampleRatePollCount++ <= 18)
    {
        panel.startTimer(sampleRatePollTimer,
                         panel.m_timerIntervals(panel.m_timerIntervals.sampleRatePollMs));
        return;
    }

    panel.stopTimer(sampleRatePollTimer);
    panel.m_sampleRatePollCount = 0;
    panel.m_mixer.sampleRate = rate;
    showSampleRate(panel);
}

void clearIgnoreLevels(MainComponent& panel)
{
    panel.stopTimer(clearIgnoreLevelsTimer);
    panel.m_ignoreDeviceLevels = false;
}

void meterReset(MainComponent& panel)
{
    panel.stopTimer(meterResetTimer);

    for (int i = 0; i < panel.m_vuMeters.size(); ++i)
    {
        if (i < (int)std::size(panel.m_meterLevels))
            panel.m_meterLevels[i] = 0;
        panel.m_vuMeters[i]->repaint();
    }
}
} // namespace PanelLifecycle
