#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** What the boot-loader probe reports to its owner. Every call comes on the
    message thread. */
class usnconnectcallback
{
public:
    virtual ~usnconnectcallback() = default;

    /** A message from the boot loader's port pair (or the probe's answer that found it). */
    virtual void handleIncomingMidiMessage_fun(const juce::MidiDeviceInfo& source,
                                               const juce::MidiMessage& message) = 0;
    /** The loader's port pair was opened (1) or could not be found again (0). */
    virtual void usbisconnectornot(juce::uint8 connected) = 0;
    virtual void jinruleboot() = 0;
    virtual void selectusbport(juce::String portName) = 0;
    virtual juce::uint8 selecttool(juce::uint8 value) = 0;
    /** Type 0: a port of the interface has stayed silent while probing. */
    virtual void messagetypesent(juce::uint8 type) = 0;
};
