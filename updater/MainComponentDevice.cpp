// Device events, the confirmation, the image split and the hand-over to the
// flash programmer.
#include "FirmwareSplit.h"
#include "MainComponent.h"
#include "ProgramLaunch.h"
#include "QVXBIN.h"
#include "notify/UserNotifier.h"

// Carries an update from the interface's arrival to the end of flash programming. Arrival and
// removal events replace the probe and the flash programmer; the Update button asks first, then
// confirmUpdate splits the embedded image and either lets the probe look for the boot loader or
// arms the DXP countdown directly. The programmer receives the DXP file in jinruleboot and reports
// back through WavClassMessageCallback. The stages share timers, countdowns and updateStarted,
// which stays set when the interface goes in mid-update, so that the next arrival starts the
// timers again. The split must succeed first, because it sets both file paths.
void MainComponent::OnApiCallback(void* context, void* device, QVX_CallbackEvent event)
{
    if (context != nullptr)
        static_cast<MainComponent*>(context)->OnPtApiCallback(static_cast<HwIoDev*>(device), event);
}

void MainComponent::OnPtApiCallback(HwIoDev*, QVX_CallbackEvent event)
{
    if (event == QVX_CallbackEvent_ConfigurationChanged)
    {
        juce::Logger::writeToLog("QVX_CallbackEvent_ConfigurationChanged");
        return;
    }
    if (event != QVX_CallbackEvent_DeviceAttached && event != QVX_CallbackEvent_DeviceDetached)
        return;

    // Arrival and removal come on the message thread; from anywhere else they
    // are handed over rather than handled under a lock.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // The window may be gone by the time the posted call runs; the safe pointer is then null
        // and the event is dropped.
        juce::Component::SafePointer<MainComponent> self(this);
        juce::MessageManager::callAsync(
            [self, event]
            {
                if (self != nullptr)
                    self->OnPtApiCallback(nullptr, event);
            });
        return;
    }

    if (event == QVX_CallbackEvent_DeviceAttached)
    {
        // Replaces the probe and the programmer, so pointers taken from getProbe or
        // getFlashProgrammer before this are no longer valid.
        initExternalClasses();
        discoveryRunsLeft = 5;
        juce::Logger::writeToLog("QVX_CallbackEvent_DeviceAttached");
        statusLabel->setText(juce::translate(juce::String(kDeviceName) + "\nis connected!"),
                             juce::dontSendNotification);
        // True when the interface comes back during a confirmed update: the protocol timer has to
        // run again, because the removal stopped it.
        if (updateStarted)
        {
            startTimer(updateEnableTimer, timings.updateEnableMs);
            startTimer(protocolTimer, timings.protocolTickMs);
        }
        iapOnlyToggle->setEnabled(false);
        dxpOnlyToggle->setEnabled(false);
        stepshow(0);
        stcVersionLabel->setText({}, juce::dontSendNotification);
        dxpVersionLabel->setText({}, juce::dontSendNotification);
        startTimer(progressWatchTimer, timings.progressWatchAfterAttachMs);
        startTimer(portDiscoveryTimer, timings.portDiscoveryFirstMs);
        return;
    }

    progress = 0.0;
    // Whatever was under way went with the interface: a transfer left marked as
    // running would resend into the void and keep Update from being offered again,
    // and a pair still marked connected would skip the hello on the next try.
    resetLoaderProtocol();
    updateDeviceList(true);
    updateDeviceList(false);
    {
        // Version replies still waiting describe an interface that is gone.
        const juce::ScopedLock sl(midiQueueLock);
        midiQueue.clear();
    }
    initExternalClasses();

    // A removal while Done can be pressed counts as pressing it. triggerClick works
    // asynchronously, so autoClose is already set when buttonClicked reads it. The early return
    // leaves the status text and the version labels as they are.
    if (doneButton->isVisible() && doneButton->isEnabled())
    {
        autoClose = true;
        doneButton->triggerClick();
        return;
    }

    stopTimer(protocolTimer);
    discoveryRunsLeft = 0;
    juce::Logger::writeToLog("QVX_CallbackEvent_DeviceDetached");
    statusLabel->setText(juce::translate(juce::String("Please connect your\n") + kDeviceName),
                         juce::dontSendNotification);
    updateButton->setEnabled(false);
    iapOnlyToggle->setEnabled(false);
    dxpOnlyToggle->setEnabled(false);
    stepshow(0);
    stcVersionLabel->setText({}, juce::dontSendNotification);
    dxpVersionLabel->setText({}, juce::dontSendNotification);
}

void MainComponent::makeFlashProgrammer()
{
    // The assignment destroys the programmer held before, so this must not run inside that
    // programmer's own callback unless wavTrans was released first.
    wavTrans = std::make_unique<WavTransClass>(this);
    wavTrans->getEngine().setTimings(timings.flash);
    addChildComponent(*wavTrans);
    wavTrans->setName("new component");
}

void MainComponent::initExternalClasses()
{
    wavTrans.reset();
    makeFlashProgrammer();

    // Stopped before its successor is built, because the assignment below destroys the old probe
    // only after the new one exists. The pointer is null on the first call.
    if (probe != nullptr)
        probe->stopconnenct();
    probe = std::make_unique<usbconnect>(this);
    probe->setName("new component");
    probe->connectTickMs = timings.probeConnectTickMs;
    // The probe keeps its own copy of the family, so loadResource has to set it again whenever it
    // sets the member.
    probe->loaderFamily = loaderFamily;
}

void MainComponent::buttonClicked(juce::Button* button)
{
    if (button == updateButton.get())
    {
        // Cleared until the question is answered, so an arrival while the box is open does not
        // start the update's timers.
        updateStarted = false;
        juce::Component::SafePointer<MainComponent> self(this);
        vantor::notify::showAsync({juce::MessageBoxIconType::NoIcon,
                                   juce::translate(juce::String(kDeviceName) + " firmware upload"),
                                   juce::translate("Do you want to update\nthe firmware?"),
                                   {juce::translate("OK"), juce::translate("No")}},
                                  [self](int pressed)
                                  {
                                      // The box reports the index of the pressed button: 0 is OK
                                      // and becomes 1, anything else becomes 0, which
                                      // confirmUpdate takes as a cancel.
                                      if (self != nullptr)
                                          self->confirmUpdate(pressed == 0 ? 1 : 0);
                                  });
        return;
    }

    if (button == doneButton.get())
    {
        updateDeviceList(false);
        updateDeviceList(true);
        auto& system = vantor::midiio::getMidiSystem();
        closeUnpluggedDevices(system.getAvailableInputs(), true);
        closeUnpluggedDevices(system.getAvailableOutputs(), false);
        updateStarted = false;
        closeUSBDevice();
        // Set by the removal path before it triggers the click; otherwise Done ends the update
        // without the timed dialog.
        if (autoClose)
            showTimedDialog(timings.closeDelayMs,
                            "The app will close automatically. \nNo action is required.");
    }
}

void MainComponent::confirmUpdate(int result)
{
    if (result != 1)
    {
        juce::Logger::writeToLog("Cancel");
        return;
    }

    updateButton->setEnabled(false);
    updateStarted = true;
    // Also clears transferBegun; left set from an earlier update, it would make MagMidiInSysDeal
    // ignore the loader's hello.
    resetLoaderProtocol();

    if (panelFile.exists())
    {
        const auto running = getRunningProcessPath(PanelRelaunch::panelProgramName);
        if (running.existsAsFile())
        {
            launchExternalExe(running, {"/shutdown"});
            // Gives the panel a second to shut down before the ports are looked at. This blocks
            // the message thread, so no timer callback runs meanwhile.
            juce::Thread::sleep(1000);
        }
    }

    auto& system = vantor::midiio::getMidiSystem();
    closeUnpluggedDevices(system.getAvailableInputs(), true);
    closeUnpluggedDevices(system.getAvailableOutputs(), false);

    startTimer(protocolTimer, timings.protocolTickFirstMs);

    if (!loadResource())
    {
        // Stale or missing files are never sent.
        stopTimer(protocolTimer);
        // An arrival after a failed split must not restart the timers. Whether Update can be
        // pressed again was already decided in loadResource.
        updateStarted = false;
        juce::Logger::writeToLog("Firmware split failed: " + statusLabel->getText());
        return;
    }

    stallResendCount = 0;

    // The DXP part alone needs no boot loader: this arms the same countdown of 3 that
    // handleChecksumReport arms after a good STC transfer.
    if (updateMode == 1 || dxpOnlyToggle->getToggleState())
    {
        statusLabel->setText(juce::translate("Begin to update DXP."), juce::dontSendNotification);
        dxpStartCountdown = 3;
        stepshow(2);
    }
    else if (probe != nullptr)
    {
        probe->starttrytogetstc(timings.probePeriodMs);
        statusLabel->setText(juce::translate("Establishing device connection...\nPlease wait..."),
                             juce::dontSendNotification);
        startTimer(progressWatchTimer, timings.progressWatchMs);
        stepshow(updateMode == 3 ? 4 : 1);
    }
    juce::Logger::writeToLog("Yes");
}

bool MainComponent::loadResource()
{
    iapOnlyToggle->setVisible(false);
    dxpOnlyToggle->setVisible(false);

    const auto split =
        FirmwareSplit::split(QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_bin,
                             (size_t)QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_binSize, splitFolder);

    if (split.outcome == FirmwareSplit::Result::writeFailed)
    {
        statusLabel->setText(juce::translate("Firmware files could not be written.\nPlease try again!"),
                             juce::dontSendNotification);
        // Writing may succeed on another try, so Update is offered again. The other failures
        // concern the embedded image, which would not change, so there the button stays off.
        updateButton->setEnabled(true);
        return false;
    }
    if (split.outcome != FirmwareSplit::Result::ok)
    {
        statusLabel->setText(juce::translate("DXP Rom Error !"), juce::dontSendNotification);
        updateButton->setEnabled(false);
        return false;
    }

    stcFilePath = split.stcFile.getFullPathName();
    // The STC part is what remains of the combined image without the DXP part. sendFirstPacket
    // refuses a file of any other size, and handleChecksumReport fails a transfer whose length
    // differs.
    stcImageSize = (size_t)QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_binSize - FirmwareSplit::dxpPartSize;
    dxpFilePath = split.dxpFile.getFullPathName();
    updateMode = 0;

    // Any other digit leaves imageModel at its previous value, which is 0xFF at the start.
    if (split.modelDigit == '3')
        imageModel = 0;
    else if (split.modelDigit == '6')
        imageModel = 1;

    loaderFamily = 0x35;
    if (probe != nullptr)
        probe->loaderFamily = loaderFamily;
    loadButton->setEnabled(true);
    // sendFirstPacket reads the file at this path, and handleReadBack compares the device's blocks
    // with it.
    currentFilePath = stcFilePath;
    return true;
}

void MainComponent::jinruleboot()
{
    if (wavTrans != nullptr)
        wavTrans->getArrayFiles({juce::File(dxpFilePath)}, {});
    Dxpchecktimestart();
}

void MainComponent::Dxpchecktimestart()
{
    // Counts for the programmer to show life; its Ready report sets this back to 0.
    dxpWatchdog = 8;
    startTimer(protocolTimer, timings.protocolTickSlowMs);
}

void MainComponent::WavClassMessageCallback(WavTransClass* reporter)
{
    // Only the runner we own reports; a stale one may still have messages queued.
    if (reporter == nullptr || reporter != wavTrans.get())
        return;

    // The flash stage moves on its own: the microcontroller's progress watch must not
    // call for a power cycle while it does.
    if (reporter->transState == WavTransClass::Ready || reporter->transState == WavTransClass::Erasing ||
        reporter->transState == WavTransClass::Writing)
    {
        stopTimer(progressWatchTimer);
        stopTimer(progressCheckTimer);
    }

    // Truncates rather than rounds: a progress of 0.459 shows as 45, and 100 appears only once the
    // progress reaches 1.0.
    const int percent = (int)(reporter->transProgress * 100.0);
    switch (reporter->transState)
    {
    case WavTransClass::Ready:
        statusLabel->setText(juce::translate("ready"), juce::dontSendNotification);
        dxpWatchdog = 0;
        break;

    case WavTransClass::Erasing:
        // The translated text is itself the format string, so a translation must keep exactly one
        // %d.
        statusLabel->setText(juce::String::formatted(juce::translate("erase %d/100"), percent),
                             juce::dontSendNotification);
        break;

    case WavTransClass::Writing:
        statusLabel->setText(juce::String::formatted(juce::translate("write %d/100"), percent),
                             juce::dontSendNotification);
        break;

    case WavTransClass::Finished:
    {
        statusLabel->setText(
            juce::translate(
                "Programming completed successfully.\nPlease restart the device \nby power-cycling it."),
            juce::dontSendNotification);
        stepshow(3);
        // usbisconnectornot ignores a value equal to this one, so without the reset the next
        // connection would send no hello.
        loaderConnected = 0;
        // The reporter is still on the call stack: it goes once this call has returned.
        removeChildComponent(reporter);
        // release() gives up ownership first; otherwise makeFlashProgrammer would delete the
        // reporter during its own call. The shared_ptr makes the lambda copyable, as callAsync's
        // std::function requires, and deletes the programmer once the posted call is done.
        juce::MessageManager::callAsync([finished = std::shared_ptr<WavTransClass>(wavTrans.release())] {});
        makeFlashProgrammer();
        portReleaseCountdown = 10;
        break;
    }

    default:
        break;
    }
}
