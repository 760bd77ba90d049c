// The timers of the settings' lifecycle: the restore after a link, the periodic
// save, and the clearing of the level guard and of the meters.
#include "MainComponent.h"

#include "MixerProtocol.h"
#include "PanelEvents.h"
#include "PanelLevelHelpers.h"
#include "PanelLifecycle.h"
#include "VantorSettingsWindow.h"

namespace PanelLifecycle
{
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
    PanelEvents::setGroupFadersFromOutputs(panel);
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
        panel.m_vuMeters[i]->advanceLevel();
    }
}
} // namespace PanelLifecycle
