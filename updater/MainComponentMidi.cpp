// The running firmware's MIDI ports and the firmware-version query.
#include "MainComponent.h"
#include "VantorPortGuard.h"
#include "sysex/FirmwareVersionQuery.h"

using vantor::midiio::getMidiSystem;
using vantor::midiio::MidiDeviceListEntry;

// Brings one direction's list in line with the ports the system reports and returns whether
// anything changed. If the list already matches, nothing is touched, so open ports and portsOpen
// survive repeated calls. On a change portsOpen drops to 0, and portDiscovery sets it again once
// both directions are open.
bool MainComponent::updateDeviceList(bool isInput)
{
    auto& system = getMidiSystem();
    const auto available = isInput ? system.getAvailableInputs() : system.getAvailableOutputs();
    if (!hasDeviceListChanged(available, isInput))
        return false;

    // Has to run before the swap below, while the list still holds the entries of ports that have
    // gone.
    closeUnpluggedDevices(available, isInput);
    portsOpen = 0;

    vantor::midiio::MidiDeviceList rebuilt;
    for (auto& device : available)
    {
        // A known device keeps its existing entry, and with it a port that may be open; only a new
        // device gets a fresh one.
        auto entry = findDevice(device, isInput);
        rebuilt.add(entry != nullptr ? entry : MidiDeviceListEntry::Ptr(new MidiDeviceListEntry(device)));
    }
    listFor(isInput).swapWith(rebuilt);
    return true;
}

// Compares position by position, so the same devices in another order also count as a change. The
// size test comes first because list[i] relies on both lists being equally long.
bool MainComponent::hasDeviceListChanged(const juce::Array<juce::MidiDeviceInfo>& availableDevices,
                                         bool isInput)
{
    auto& list = listFor(isInput);
    if (list.size() != availableDevices.size())
        return true;
    for (int i = 0; i < availableDevices.size(); ++i)
        if (availableDevices[i] != list[i]->portInfo)
            return true;
    return false;
}

MidiDeviceListEntry::Ptr MainComponent::findDevice(const juce::MidiDeviceInfo& device, bool isInput) const
{
    for (auto* entry : listFor(isInput))
        if (entry->portInfo == device)
            return entry;
    return nullptr;
}

void MainComponent::closeUnpluggedDevices(const juce::Array<juce::MidiDeviceInfo>& availableDevices,
                                          bool isInput)
{
    vantor::midiio::closeUnpluggedDevices(listFor(isInput), availableDevices, isInput);
}

void MainComponent::closeDevice(bool isInput, const juce::String& name)
{
    vantor::midiio::closeDevice(listFor(isInput), isInput, name);
}

void MainComponent::closeAndRemoveAllMIDIDevices(bool isInput)
{
    vantor::midiio::closeAndRemoveAllMIDIDevices(listFor(isInput), isInput);
}

// Opens every listed port that passes the filter, not just the first, and returns true when at
// least one opened. It searches the stored list, so updateDeviceList must run beforehand for a
// newly plugged device to be found.
bool MainComponent::openMIDIDevice(bool isInput, const juce::StringArray& nameParts,
                                   const juce::String& extraNamePart)
{
    // A name part counts only together with isModelPort, while extraNamePart is matched on the
    // name alone. With the part "DAW Control" and the extra "DXPHK", a port named "DXPHK 1" passes
    // through the last line.
    auto passes = [&](const juce::MidiDeviceInfo& info)
    {
        for (auto& part : nameParts)
            if (info.name.contains(part) && VantorPortGuard::isModelPort(info))
                return true;
        return info.name.contains(extraNamePart);
    };

    auto& system = getMidiSystem();
    bool anyPassed = false, anyOpened = false;
    const juce::String direction = isInput ? "IN" : "OUT";

    for (auto* entry : listFor(isInput))
    {
        const auto& info = entry->portInfo;
        if (!passes(info))
            continue;
        anyPassed = true;

        bool opened = false;
        if (isInput)
        {
            if (entry->inputPort != nullptr)
                entry->inputPort->stop();
            // The old port is released before the same identifier is opened again; a plain
            // assignment would open the second port while the first still existed.
            entry->inputPort.reset();
            entry->inputPort = system.openInput(info.identifier, this);
            if ((opened = entry->inputPort != nullptr))
                entry->inputPort->start();
        }
        else
        {
            entry->outputPort.reset();
            entry->outputPort = system.openOutput(info.identifier);
            opened = entry->outputPort != nullptr;
        }

        juce::Logger::writeToLog("openMIDIDevice: " + direction + (opened ? " open OK: " : " open FAILED: ") +
                                 info.name + " [" + info.identifier + "]");
        anyOpened = anyOpened || opened;
    }

    if (!anyPassed)
    {
        juce::Logger::writeToLog(
            "openMIDIDevice: KEIN passendes " + juce::String(isInput ? "Input" : "Output") +
            "-Geraet (Filter: " + nameParts.joinIntoString("|") + " + " + extraNamePart + ")");
        for (auto* entry : listFor(isInput))
            juce::Logger::writeToLog("   vorhanden: " + entry->portInfo.name + " [" +
                                     entry->portInfo.identifier + "]");
    }
    return anyOpened;
}

// Entries whose port is not open are skipped, so with no open output the message is dropped
// without an error.
void MainComponent::sendToOutputs(const juce::MidiMessage& message)
{
    for (auto* entry : midiOutputs)
        if (entry->outputPort != nullptr)
            entry->outputPort->sendMessageNow(message);
}

// Passes messages from the MIDI callback to handleAsyncUpdate, which JUCE runs on the message
// thread, where labels may be changed. Several triggers can merge into one update, so that method
// has to empty the whole queue rather than take one message.
void MainComponent::handleIncomingMidiMessage(vantor::midiio::MidiInputPort*,
                                              const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl(midiQueueLock);
        midiQueue.add(message);
    }
    triggerAsyncUpdate();
}

// Asks both targets without waiting. The answers arrive later through handleIncomingMidiMessage
// and are told apart by reply->target in handleAsyncUpdate.
void MainComponent::sendFWVersionRequestToHardware()
{
    sendToOutputs(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc));
    sendToOutputs(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp));
    juce::Logger::writeToLog("sendFWVersionRequestToHardware");
}

void MainComponent::handleAsyncUpdate()
{
    juce::Array<juce::MidiMessage> taken;
    {
        // The swap takes the whole queue in one short step, so the MIDI callback is not held up
        // while replies are decoded and labels set.
        const juce::ScopedLock sl(midiQueueLock);
        taken.swapWith(midiQueue);
    }

    for (auto& message : taken)
    {
        const auto reply = FirmwareVersionQuery::decodeReply(message);
        if (!reply)
            continue;

        const auto version = reply->displayText();
        if (reply->target == FirmwareVersionQuery::stc)
            stcVersionLabel->setText("Current STC  v" + version + "\t->\t update to: " + "v02.00",
                                     juce::dontSendNotification);
        else
            dxpVersionLabel->setText("Current DXP v" + version + "\t->\t update to: " + "v02.0E",
                                     juce::dontSendNotification);
    }
}
