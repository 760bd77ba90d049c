#pragma once

#include "midiio/MidiBus.h"

#include <vector>

namespace vantor::sim
{
/** One pair of the simulated interface's MIDI ports (the host's input and
    output of the same name) with the device-side protocol spoken on it.
    Subclasses answer what the host sends; the boot and flash loaders become
    further handlers on their own ports. */
class SimPortHandler
{
public:
    SimPortHandler(midiio::MidiBus& bus, const juce::String& portName, const juce::String& portIdentifier);
    virtual ~SimPortHandler();

    SimPortHandler(const SimPortHandler&) = delete;
    SimPortHandler& operator=(const SimPortHandler&) = delete;

    /** Makes the ports appear on the bus (or vanish). Subclasses call
        unplug() in their destructors, so no message reaches a half-destroyed
        handler. */
    void plugIn();
    void unplug();
    bool isPluggedIn() const;

    juce::String getPortName() const { return portName; }
    juce::String getPortIdentifier() const { return portIdentifier; }

    /** Queues a message to the host on this handler's input port. */
    void sendToHost(const juce::MidiMessage& message, int delayMs = 0);

    /** Every message the host sent to this port, oldest first, time-stamped
        in seconds of the millisecond counter when it arrived. */
    std::vector<juce::MidiMessage> getReceivedMessages() const;
    void clearReceivedMessages();

protected:
    /** Called on whichever host thread sent the message, one at a time. */
    virtual void handleHostMessage(const juce::MidiMessage& message) = 0;
    /** Called once the ports have vanished: a handler forgets what a device
        loses when its power goes. */
    virtual void handleUnplugged() {}

    midiio::MidiBus& bus;

private:
    void receive(const juce::MidiMessage& message);

    const juce::String portName;
    const juce::String portIdentifier;

    mutable juce::CriticalSection stateLock;
    bool pluggedIn = false;
    std::vector<juce::MidiMessage> received;
};
} // namespace vantor::sim
