#include "MidiDeviceList.h"

namespace vantor::midiio
{
namespace
{
bool isOpen(const MidiDeviceListEntry& entry, bool isInput)
{
    return isInput ? entry.inputPort != nullptr : entry.outputPort != nullptr;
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
    for (int i = list.size(); --i >= 0;)
    {
        auto entry = list.getObjectPointer(i);
        if (currentDevices.contains(entry->portInfo))
            continue;

        if (isOpen(*entry, isInput))
            closeDevice(list, isInput, entry->portInfo.name);
        list.remove(i);
    }
}

void closeDevice(MidiDeviceList& list, bool isInput, const juce::String& name)
{
    juce::Logger::writeToLog("closeDevice: Close MIDI Port: " + name + (isInput ? "Input" : "Output"));

    for (auto* entry : list)
    {
        if (entry->portInfo.name != name || !isOpen(*entry, isInput))
            continue;

        if (isInput)
        {
            entry->inputPort->stop();
            entry->inputPort.reset();
        }
        else
        {
            entry->outputPort.reset();
        }
    }
}

void closeAndRemoveAllMIDIDevices(MidiDeviceList& list, bool isInput)
{
    for (int i = list.size(); --i >= 0;)
    {
        auto entry = list.getObjectPointer(i);
        if (isOpen(*entry, isInput))
            closeDevice(list, isInput, entry->portInfo.name);
        list.remove(i);
    }
}
} // namespace vantor::midiio
