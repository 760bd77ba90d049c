#pragma once

#include "MidiPorts.h"

#include <functional>
#include <memory>

namespace vantor::midiio
{
/** An in-process MIDI system for tests: simulated devices own named ports on
    it, and the code under test lists and opens them as it would the
    computer's.

    What the host sends reaches the device at once, on the sending thread.
    What a device sends reaches the host's open inputs on the bus's own
    thread, in the order it was sent, as a MIDI input thread would deliver it.
    Ports can appear, vanish and refuse to open. All functions may be called
    from any thread. */
class MidiBus : public MidiSystem
{
public:
    /** Called with every message the host sends to a device's port. */
    using Receiver = std::function<void(const juce::MidiMessage&)>;

    MidiBus();
    ~MidiBus() override;

    MidiBus(const MidiBus&) = delete;
    MidiBus& operator=(const MidiBus&) = delete;

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput(const juce::String& identifier,
                                             MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(const juce::String& identifier) override;

    /** Adds a port the host reads from (the device writes to it with
        sendFromDevice). An empty identifier gets a unique one. A port of the
        same identifier that is already there is replaced. */
    juce::MidiDeviceInfo addInput(const juce::String& name, const juce::String& identifier = {});

    /** Adds a port the host writes to. The receiver may be called from any of
        the host's threads, one call at a time. */
    juce::MidiDeviceInfo addOutput(const juce::String& name, Receiver receiver,
                                   const juce::String& identifier = {});

    /** The port vanishes from the lists. Open ports of it stay valid but dead:
        nothing more arrives on them, what is sent to them is lost, and what
        the device queued for it and is not yet delivered is dropped. Removing
        an output waits for a receiver call in progress, so the receiver's
        owner may go right after. */
    void removeInput(const juce::String& identifier);
    void removeOutput(const juce::String& identifier);

    /** While set, opening the port(s) with this identifier fails. */
    void setOpenFails(const juce::String& identifier, bool shouldFail);

    /** Queues a message from the device on its input port, to be delivered
        delayMs from now (or at once); messages due at the same time keep
        their order. Dropped when no such port is present. */
    void sendFromDevice(const juce::String& inputIdentifier, const juce::MidiMessage& message,
                        int delayMs = 0);

    struct Core;

private:
    std::shared_ptr<Core> core;
};
} // namespace vantor::midiio
