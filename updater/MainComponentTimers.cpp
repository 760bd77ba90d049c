// The update controller's timers: port discovery, the protocol tick and the
// watchdogs.
#include "MainComponent.h"
#include "notify/UserNotifier.h"

// JUCE timers repeat until stopped, so the one-shot cases stop their own timer first. The protocol
// timer is left running because its countdowns are measured in ticks.
void MainComponent::timerCallback(int timerID)
{
    switch (timerID)
    {
    case portDiscoveryTimer:
        portDiscovery();
        break;

    case protocolTimer:
        protocolTick();
        break;

    case updateEnableTimer:
        stopTimer(updateEnableTimer);
        if (progress == 0.0)
            updateButton->setEnabled(true);
        break;

    case progressWatchTimer:
        stopTimer(progressWatchTimer);
        // First half of a stall check: the value is kept here and compared after progressCheckMs.
        // A bar at 0.4 both times counts as stuck, and the user is asked to power-cycle the
        // device.
        progressSnapshot = progress;
        startTimer(progressCheckTimer, timings.progressCheckMs);
        break;

    case autoCloseTimer:
        stopTimer(autoCloseTimer);
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue(2);
        doneButton->triggerClick();
        break;

    case progressCheckTimer:
        stopTimer(progressCheckTimer);
        if (progress == progressSnapshot)
        {
            progressBar->setVisible(false);
            statusLabel->setText(juce::translate("Please power the device\nOFF and ON!"),
                                 juce::dontSendNotification);
        }
        break;

    default:
        break;
    }
}

// Refreshes the lists, opens both directions and, once both have a port, asks for the firmware
// versions. The order matters: the request needs open outputs to leave and open inputs for its
// answers.
void MainComponent::portDiscovery()
{
    stopTimer(portDiscoveryTimer);

    auto openDirection = [this](bool isInput)
    {
        updateDeviceList(isInput);
        // The second filter is tried only when the first opened nothing.
        return openMIDIDevice(isInput, {"DAW Control"}, "DUMMY_NOT_USED") ||
               openMIDIDevice(isInput, {"DAW Control"}, "DXPHK");
    };
    // Both results are taken separately, so inputs are tried even when no output opened and the
    // log can show each state.
    const bool outputsOpen = openDirection(false);
    const bool inputsOpen = openDirection(true);

    if (outputsOpen && inputsOpen)
    {
        stopTimer(progressWatchTimer);
        portsOpen = 1;
        // A discovery still running when the user confirmed must not offer the update twice.
        if (!updateStarted)
            updateButton->setEnabled(true);
        sendFWVersionRequestToHardware();
    }
    else
    {
        portsOpen = 0;
        juce::Logger::writeToLog("MIDI open failed - retry (in=" + juce::String(inputsOpen ? 1 : 0) +
                                 " out=" + juce::String(outputsOpen ? 1 : 0) + ")");
        startTimer(portDiscoveryTimer, timings.portDiscoveryRetryMs);
    }

    auto& system = vantor::midiio::getMidiSystem();
    closeUnpluggedDevices(system.getAvailableInputs(), true);
    closeUnpluggedDevices(system.getAvailableOutputs(), false);

    // Extra runs happen even after a success: with 2 left, this run is followed by two more. At 0
    // a successful run sets no further timer, while a failed one still repeats through the timer
    // started above.
    if (discoveryRunsLeft != 0)
    {
        --discoveryRunsLeft;
        startTimer(portDiscoveryTimer, timings.portDiscoveryRetryMs);
    }
    else
    {
        juce::Logger::writeToLog("Close all MIDI Ports for discovering FW Version....");
    }
}

// Each countdown is off at 0 and acts on the tick that brings it from 1 to 0, so a value of 3
// fires on the third tick.
void MainComponent::protocolTick()
{
    if (portReleaseCountdown != 0 && --portReleaseCountdown == 0 && probe != nullptr)
    {
        probe->stopconnenct();
        probe->intusbfun();
    }

    if (dxpWatchdog != 0 && --dxpWatchdog == 0)
        vantor::notify::showAsync({juce::MessageBoxIconType::WarningIcon,
                                   {},
                                   juce::translate("Device not responding. Please power-cycle the device."),
                                   {juce::translate("OK")}});

    if (dxpStartCountdown != 0 && --dxpStartCountdown == 0)
        jinruleboot();

    // While an answer to the end message is awaited, the early return holds back the start,
    // handshake and stall steps below. The end message is repeated every 50 ticks until
    // endCountdown or transferRunning is cleared.
    if (endCountdown != 0 && transferRunning != 0)
    {
        if (--endCountdown == 0)
        {
            messageLabel->setText("message check error1", juce::dontSendNotification);
            sendEnd();
            endCountdown = 50;
        }
        return;
    }

    if (startCountdown != 0 && --startCountdown == 0)
        sendFirstPacket();

    if (handshakeCountdown != 0 && --handshakeCountdown == 0)
    {
        messageLabel->setText("message check error3", juce::dontSendNotification);
        sendHello();
        handshakeCountdown = 10;
    }

    // Acts from the 21st tick without a reset. The counter also rises while no transfer runs, and
    // it is not cleared here.
    if (++stallTicks > 20 && transferRunning != 0)
        resendAfterStall();
}

// Only shows the port name in the status line; no port is chosen or opened here.
void MainComponent::selectusbport(juce::String portName)
{
    statusLabel->setText(juce::translate("Try to go to bootmode:") + portName, juce::dontSendNotification);
}

void MainComponent::messagetypesent(juce::uint8 type)
{
    if (type == 0)
        shuaxinyejin();
}

void MainComponent::shuaxinyejin()
{
    updateButton->setEnabled(false);
    statusLabel->setText(juce::translate("Please power the device\nOFF and ON!"), juce::dontSendNotification);
}
