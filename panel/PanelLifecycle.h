#pragma once

#include "MainComponent.h"
#include "MuteAll.h"

/** What the settings and the snapshots share, and the handlers of the settings'
    timers (the dispatcher in MainComponentTimers.cpp calls them). */
namespace PanelLifecycle
{
/** The panel's mutes as mute-all sees them: stored state loads into its copy while it is on. */
inline MuteAllArrays muteAllOf(MainComponent& panel)
{
    return {panel.m_sourceMuteArray, panel.m_outputMuteArray, panel.m_sourceMuteBackup,
            panel.m_outputMuteBackup, panel.m_muteBackupValid};
}

/** The user switched "Allow hardware control": the choice goes into the
    settings file at once, so that the restore after a link reads it back. */
void toggleHardwareControl(MainComponent& panel);

void periodicSave(MainComponent& panel);
void restoreAfterLink(MainComponent& panel);
void clearIgnoreLevels(MainComponent& panel);
void meterReset(MainComponent& panel);
} // namespace PanelLifecycle
