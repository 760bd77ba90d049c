/*
 * Connects a protocol handler to the bus: plugIn registers an input and an output, receive logs
 * each host message and passes it to handleHostMessage, and sendToHost carries answers back.
 * stateLock guards only the plugged flag and the log, and is never held during bus calls or the
 * subclass's handlers.
 */
#include "SimPortHandler.h"

namespace vantor::sim
{
SimPortHandler::SimPortHandler(midiio::MidiBus& busToUse, const juce::String& name,
                               const juce::String& identifier)
    : bus(busToUse)
    , portName(name)
    , portIdentifier(identifier)
{
}

SimPortHandler::~SimPortHandler()
{
    // By now the subclass part is gone, so its destructor must already have called unplug.
    jassert(!isPluggedIn());
}

void SimPortHandler::plugIn()
{
    {
        const juce::ScopedLock sl(stateLock);
        if (pluggedIn)
            return;
        pluggedIn = true;
    }
    // The input comes first, so an answer to the very first host message has a port to leave by.
    bus.addInput(portName, portIdentifier);
    bus.addOutput(
        portName, [this](const juce::MidiMessage& message) { receive(message); }, portIdentifier);
}

void SimPortHandler::unplug()
{
    {
        const juce::ScopedLock sl(stateLock);
        if (!pluggedIn)
            return;
        // The lock is released before the bus is called: receive needs it too, and removeOutput
        // waits for receive.
        pluggedIn = false;
    }
    // Removing the output waits for a receive in progress.
    bus.removeOutput(portIdentifier);
    bus.removeInput(portIdentifier);
    handleUnplugged();
}

bool SimPortHandler::isPluggedIn() const
{
    const juce::ScopedLock sl(stateLock);
    return pluggedIn;
}

void SimPortHandler::sendToHost(const juce::MidiMessage& message, int delayMs)
{
    bus.sendFromDevice(portIdentifier, message, delayMs);
}

std::vector<juce::MidiMessage> SimPortHandler::getReceivedMessages() const
{
    const juce::ScopedLock sl(stateLock);
    return received;
}

void SimPortHandler::clearReceivedMessages()
{
    const juce::ScopedLock sl(stateLock);
    received.clear();
}

void SimPortHandler::receive(const juce::MidiMessage& message)
{
    // Stamped with the arrival time, as an input port would.
    juce::MidiMessage stamped(message, juce::Time::getMillisecondCounterHiRes() * 0.001);
    {
        const juce::ScopedLock sl(stateLock);
        received.push_back(stamped);
    }
    handleHostMessage(stamped);
}
} // namespace vantor::sim
