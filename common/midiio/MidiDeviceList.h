#pragma once

#include "MidiPorts.h"

namespace vantor::midiio
{
/** One port of a program's list of MIDI inputs or outputs, with the port
    itself once it is open. */
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry(const juce::MidiDeviceInfo& info)
        : portInfo(info)
    {
    }
    ~MidiDeviceListEntry() override;

    const juce::MidiDeviceInfo portInfo;
    std::unique_ptr<MidiInputPort> inputPort;   // used in input lists only
    std::unique_ptr<MidiOutputPort> outputPort; // used in output lists only

    JUCE_DECLARE_NON_COPYABLE(MidiDeviceListEntry)
};

using MidiDeviceList = juce::ReferenceCountedArray<MidiDeviceListEntry>;

/** Closes and drops, last entry first, every entry of the list whose port is
    not among currentDevices (equal name and identifier); the others stay as
    they are, also those whose port has the same name as one that vanished.
    isInput says which of the entries' ports the list uses. */
void closeUnpluggedDevices(MidiDeviceList& list, const juce::Array<juce::MidiDeviceInfo>& currentDevices,
                           bool isInput);

/** Logs the close and closes the open port of every entry with that port
    name. The entries stay in the list. */
void closeDevice(MidiDeviceList& list, bool isInput, const juce::String& name);

/** Closes every open port of the list and empties it, last entry first. */
void closeAndRemoveAllMIDIDevices(MidiDeviceList& list, bool isInput);
} // namespace vantor::midiio
