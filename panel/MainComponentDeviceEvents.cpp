// The device library's events: the interface's arrival and removal, audio
// configuration changes, and system sleep and wake. Every change of the MIDI
// link but the stop before sleep runs in a task posted to the message thread.
#include "MainComponent.h"

#include "MainTimerId.h"
#include "MixerProtocol.h"
#include "PanelEvents.h"
#include "VantorSettingsWindow.h"
#include "sysex/FirmwareVersionQuery.h"

namespace
{
// The versions of the firmware image the updater carries: STC "200", DXP "20e".
constexpr int expectedDxpFirmware = 0x323065;
constexpr int expectedStcFirmware = 0x323030;

// A rate that does not change is taken as it is after this many further looks.
constexpr int maxUnchangedRatePolls = 18;

/** Runs task on the message thread later, while the panel exists and no
    updater hand-off has begun since: a task posted before the hand-off must not
    take back what the hand-off let go. */
void post(MainComponent& panel, std::function<void(MainComponent&)> task)
{
    juce::Component::SafePointer<MainComponent> safe(&panel);
    juce::MessageManager::callAsync(
        [safe, task = std::move(task)]
        {
            if (auto* p = safe.getComponent(); p != nullptr && !p->m_ignoreMidiInput)
                task(*p);
        });
}

/** The rate decides which sources HP2 can hear. */
void applySampleRateToSources(MainComponent& panel, double rate)
{
    updateSourceUnavailable(panel.m_sourceUnavailable, rate);
    panel.applyChannelGreyOut();
}

void deviceAttached(MainComponent& panel)
{
    panel.m_updateFirmwareButton.setVisible(false);

    if (panel.m_rlDialog != nullptr)
        hw_sendRouteline(nullptr);

    applySampleRateToSources(panel, hw_getSampleRate());
    panel.m_mixer.sampleRate = hw_getSampleRate();
    panel.m_mixer.usbBufferSetting = 0;
    panel.m_mixer.bufferSizeSetting = 0;

    panel.getConfigPopupMenu();
    panel.m_burgerMenu.setModel(&panel);

    post(panel, [](MainComponent& p) { p.m_midiConnection.start(); });

    const auto& t = panel.m_timerIntervals;
    panel.startTimer(settleIdleTimer, t(t.attachSettleMs));
    panel.startTimer(firmwareCheckTimer, t(t.firmwareCheckMs));
    panel.startTimer(attachIdleTimer, t(t.attachIdleMs));
    panel.repaint();
}

void deviceDetached(MainComponent& panel)
{
    panel.m_mixer.dxpFirmwareVersion = 0;
    panel.m_mixer.stcFirmwareVersion = 0;
    panel.m_burgerMenu.setModel(nullptr);

    panel.stopTimer(firmwareCheckTimer);
    panel.m_updateFirmwareButton.setVisible(false);

    // The mixer state is written only when it was restored from the interface's
    // link: before that it holds construction defaults, which must not replace
    // what the file holds. Later saves leave the mixer keys alone until the
    // next restore.
    panel.saveProperties();
    panel.m_mixerStateValid = false;

    const auto& t = panel.m_timerIntervals;
    panel.startTimer(disableControlsTimer, t(t.refreshMs));
    deleteDeviceObjects();

    post(panel,
         [](MainComponent& p)
         {
             p.m_midiConnection.restartScan();
             p.m_midiConnection.stop();
         });

    panel.startTimer(hideUpdateNoticeTimer, t(t.hideUpdateNoticeMs));
}

void systemWoke(MainComponent& panel)
{
    auto& midiSystem = vantor::midiio::getMidiSystem();
    panel.closeUnpluggedDevices(midiSystem.getAvailableInputs(), true);
    panel.closeUnpluggedDevices(midiSystem.getAvailableOutputs(), false);

    panel.m_midiConnection.stop();
    panel.m_midiConnection.start();

    const auto& t = panel.m_timerIntervals;
    panel.startTimer(settleIdleTimer, t(t.wakeSettleMs));
}
} // namespace

void MainComponent::OnApiCallback(void* context, void* device, QVX_CallbackEvent event)
{
    if (context != nullptr)
        static_cast<MainComponent*>(context)->OnPtApiCallback(static_cast<HwIoDev*>(device), event);
}

void MainComponent::OnPtApiCallback(HwIoDev*, QVX_CallbackEvent event)
{
    // Held at once on the message thread; the audio notifier waits for it.
    const juce::MessageManagerLock lock;

    if (m_ignoreMidiInput)
        return;

    switch (event)
    {
    case QVX_CallbackEvent_DeviceAttached:
        deviceAttached(*this);
        break;

    case QVX_CallbackEvent_DeviceDetached:
        deviceDetached(*this);
        break;

    case QVX_CallbackEvent_ConfigurationChanged:
        post(*this,
             [](MainComponent& p)
             {
                 const auto& t = p.m_timerIntervals;
                 p.startTimer(sampleRatePollTimer, t(t.sampleRateFirstPollMs));
             });
        break;

    case QVX_CallbackEvent_SystemWillSleep:
        // The system sleeps once this returns: the state is written and the ports closed first.
        saveProperties();
        m_midiConnection.stop();
        break;

    case QVX_CallbackEvent_SystemHasPoweredOn:
        post(*this, systemWoke);
        break;

    case QVX_CallbackEvent_SystemWillPowerOn:
    default:
        break;
    }
}

namespace PanelEvents
{
void checkFirmwareVersions(MainComponent& panel)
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

    // Asked again every second until both versions are known.
    auto& link = panel.m_midiConnection;
    link.send(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc));
    link.send(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp));
    link.send(MixerSysEx::makeSerialNumberRequest());

    const auto& t = panel.m_timerIntervals;
    panel.startTimer(firmwareCheckTimer, t(t.firmwareRecheckMs));
}

void pollSampleRate(MainComponent& panel)
{
    const auto rate = hw_getSampleRate();
    const auto& t = panel.m_timerIntervals;

    // The devices take a moment to settle on a new rate: look again until it
    // changes or has stayed the same long enough.
    if (rate == panel.m_mixer.sampleRate && panel.m_sampleRatePollCount++ <= maxUnchangedRatePolls)
    {
        panel.startTimer(sampleRatePollTimer, t(t.sampleRatePollMs));
        return;
    }

    panel.stopTimer(sampleRatePollTimer);
    panel.m_sampleRatePollCount = 0;
    panel.m_mixer.sampleRate = rate;
    applySampleRateToSources(panel, rate);

    if (auto* settings = panel.m_settingsWindow.getComponent())
    {
        settings->updateMixer(panel.m_mixer);
        settings->repaint();
        if (auto* dialog = panel.m_settingsDialog.getComponent())
            dialog->repaint();
    }

    panel.menuItemsChanged();
    if (panel.m_burgerMenu.model != nullptr)
        panel.m_burgerMenu.setModel(panel.m_burgerMenu.model);
    panel.m_sidePanel.repaint();
}
} // namespace PanelEvents
