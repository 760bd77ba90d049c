// The timers of the settings' lifecycle: the restore after a link, the periodic
// save, and the clearing of the level guard and of the meters.
#include "MainComponent.h"

#include "MixerProtocol.h"
#include "PanelLevelHelpers.h"
#include "PanelLifecycle.h"
#include "VantorSettingsWindow.h"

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
