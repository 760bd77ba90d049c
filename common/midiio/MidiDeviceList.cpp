/*
 * Closes the open ports of a MIDI device list and drops entries from it. The functions share the
 * isInput flag, which picks the port pointer of an entry they look at; a null pointer means
 * closed. closePort dereferences an input port, so isOpen is asked first.
 */
#include "MidiDeviceList.h"

namespace vantor::midiio
{
namespace
{
bool isOpen(const MidiDeviceListEntry& entry, bool isInput)
{
    return isInput ? entry.inputPort != nullptr : entry.outputPort != nullptr;
}

void logClose(const juce::String& name, bool isInput)
{
    juce::Logger::writeToLog("closeDevice: Close MIDI Port: " + name + (isInput ? "Input" : "Output"));
}

void closePort(MidiDeviceListEntry& entry, bool isInput)
{
    if (isInput)
    {
        entry.inputPort->stop();
        entry.inputPort.reset();
    }
    else
    {
        entry.outputPort.reset();
    }
}
} // namespace

MidiDeviceListEntry::~MidiDeviceListEntry()
{
    outputPort.reset();
    inputPort.reset();
}

void closeUnpluggedDevices(MidiDeviceList& list, const juce::Array<juce::MidiDeviceInfo>& currentDevices,
                           bool isInput)
{
    // Backwards, so that removing entry i moves only entries already visited.
    for (int i = list.size(); --i >= 0;)
    {
        auto entry = list.getObjectPointer(i);
        if (currentDevices.contains(entry->portInfo))
            continue;

        // Only this entry's own port: another port of the same name may still be there.
        if (isOpen(*entry, isInput))
        {
            logClose(entry->portInfo.name, isInput);
            closePort(*entry, isInput);
        }
        list.remove(i);
    }
}

void closeDevice(MidiDeviceList& list, bool isInput, const juce::String& name)
{
    logClose(name, isInput);

    for (auto* entry : list)
        if (entry->portInfo.name == name && isOpen(*entry, isInput))
            closePort(*entry, isInput);
}

void closeAndRemoveAllMIDIDevices(MidiDeviceList& list, bool isInput)
{
    for (int i = list.size(); --i >= 0;)
    {
        auto entry = list.getObjectPointer(i);
        // closeDevice closes all open ports of that name at once, so of two open entries named
        // "Synth" the second one visited is already closed and logs nothing.
        if (isOpen(*entry, isInput))
            closeDevice(list, isInput, entry->portInfo.name);
        list.remove(i);
    }
}
} // namespace vantor::midiio
