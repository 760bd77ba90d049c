// The timer dispatcher: every delayed or periodic step of the panel runs as
// one of the numbered timers of MainTimerId, on the message thread.
#include "MainComponent.h"

#include "MainTimerId.h"
#include "PanelEvents.h"
#include "PanelLevelHelpers.h"
#include "PanelLifecycle.h"

namespace
{
void refreshOutputStrips(MainComponent& panel)
{
    // The strips first follow the levels, then the first target's kept positions go on top where
    // there are any. The other way round, updateLevelValues would overwrite them.
    for (int target : panel.m_selectedTargets)
        panel.updateLevelValues(target);

    if (!panel.m_selectedTargets.isEmpty())
    {
        const int first = panel.m_selectedTargets.getFirst();
        if (first >= 0 && first < MixerSize::targets && panel.m_targetUIStates[first].stripValid)
            panel.applyUIStateFromTarget(first);
    }

    panel.updateMainEncoderLevel();
}

void requestDeviceState(MainComponent& panel)
{
    auto& link = panel.m_midiConnection;
    link.send(MixerSysEx::makeStateRequest());
    link.send(MixerSysEx::makeSerialNumberRequest());
    link.send(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc));
    link.send(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp));
    // Runs straight after the requests, without waiting here for an answer.
    panel.enableAllElements(true);
}

void sendSourceLevelsWithMutes(MainComponent& panel)
{
    // Mute-all changes only the arrays and then starts the timer that leads here, so this is where
    // the buttons catch up with it. The first selected target stands for the group.
    if (!panel.m_selectedTargets.isEmpty())
        panel.restoreInputMuteButtonsFromArray(panel.m_selectedTargets.getFirst());

    PanelLevels::setOutputGroupButtonsFromArrays(panel);
    panel.sendAllSourceLevelsDownToHW(true);
}
} // namespace

void MainComponent::timerCallback(int timerId)
{
    // One-shot handlers stop their own id before anything else.
    const auto once = [this, timerId] { stopTimer(timerId); };

    switch (timerId)
    {
    case uiRefreshTimer:
        // A timer repeats until it is stopped. Stopping it before the work also lets the work
        // start the same id again; a stop afterwards would cancel that.
        once();
        updateUIFromSettings();
        break;

    case outputLevelRefreshTimer:
        once();
        refreshOutputStrips(*this);
        break;

    case hideUpdateNoticeTimer:
        once();
        m_updateFirmwareButton.setVisible(false);
        break;

    case periodicSaveTimer:
        // Not stopped here, so it comes round again unless the handler ends it; the same holds for
        // the other cases without once().
        PanelLifecycle::periodicSave(*this);
        break;

    case stateRequestTimer:
        once();
        requestDeviceState(*this);
        break;

    case disableControlsTimer:
        once();
        enableAllElements(false);
        break;

    case restoreAfterLinkTimer:
        PanelLifecycle::restoreAfterLink(*this);
        break;

    case clearIgnoreLevelsTimer:
        PanelLifecycle::clearIgnoreLevels(*this);
        break;

    case sendOutputLevelsTimer:
        once();
        // Started by mute-all together with sendSourceLevelsTimer; the two delays decide which of
        // them goes out first.
        sendAllOutputLevelsDownToHW(true);
        break;

    case sendSourceLevelsTimer:
        once();
        sendSourceLevelsWithMutes(*this);
        break;

    case meterResetTimer:
        PanelLifecycle::meterReset(*this);
        break;

    case firmwareCheckTimer:
        PanelEvents::checkFirmwareVersions(*this);
        break;

    case factoryResetTimer:
        PanelEvents::runFactoryReset(*this);
        break;

    case sampleRatePollTimer:
        PanelEvents::pollSampleRate(*this);
        break;

    default:
        // The spare and idle timers have no handler; ids outside 4101-4117 are not ours.
        break;
    }
}
