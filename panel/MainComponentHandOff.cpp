// Handing the interface over to the firmware updater: the panel lets go of
// its MIDI ports and USB device, starts the updater and quits; when the
// updater cannot be started it takes the interface back and says so.
#include "MainComponent.h"

#include "MainTimerId.h"
#include "PanelEvents.h"
#include "launch/ProgramLauncher.h"
#include "notify/UserNotifier.h"

namespace
{
void showHandOffFailure(const juce::File& expectedUpdater)
{
    vantor::notify::showAsync({juce::MessageBoxIconType::InfoIcon,
                               "Firmware-Update nicht moeglich",
                               "Der Firmware-Updater konnte nicht gestartet werden:\n" +
                                   expectedUpdater.getFullPathName() +
                                   "\n\nBitte das Vantor k6 Installationspaket erneut installieren.",
                               {"OK"}});
}
} // namespace

void MainComponent::openUpdater()
{
    if (m_ignoreMidiInput)
        return;

    m_ignoreDeviceLevels = true;
    m_ignoreMidiInput = true;

    // A factory reset cut short here would leave the main window hidden.
    const bool factoryResetPending = isTimerRunning(factoryResetTimer);

    for (int id :
         {settleIdleTimer, spareTimer4104, firmwareCheckTimer, attachIdleTimer, restoreAfterLinkTimer,
          periodicSaveTimer, factoryResetTimer, sendOutputLevelsTimer, sendSourceLevelsTimer})
        stopTimer(id);

    m_midiConnection.setEnabled(false);
    closeAndRemoveAllMIDIDevices(true);
    closeAndRemoveAllMIDIDevices(false);
    closeUSBDevice();

    const auto besidePanel = PanelEvents::panelProgramFolder().getChildFile(PanelEvents::updaterProgramName);
    const auto updater =
        vantor::launch::findProgram(PanelEvents::updaterProgramName, PanelEvents::panelProgramFolder());
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile);

    if (updater != juce::File() &&
        vantor::launch::startDetached(updater, {"/panel=" + self.getFullPathName()}))
    {
        // The guard stays set until the panel has ended.
        m_updateFirmwareButton.setVisible(false);
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
        return;
    }

    m_ignoreDeviceLevels = false;
    m_ignoreMidiInput = false;
    m_midiConnection.setEnabled(true);

    // One registration at a time: the earlier one is withdrawn before the
    // library is told again, which reports a present interface at once.
    exitDevice();
    initDevice(OnApiCallback, this, kUsbVendorId, kUsbProductId, kDeviceName, kDeviceName, kManufacturerName);

    if (factoryResetPending)
        startTimer(factoryResetTimer, m_timerIntervals(m_timerIntervals.factoryResetMs));

    showHandOffFailure(besidePanel);
}

juce::File PanelEvents::panelProgramFolder()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
}
