#pragma once

#include "midiio/MidiPorts.h"
#include "usnconnectcallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Finds the MIDI port pair on which the interface's boot loader answers,
    opens exactly that pair and then carries the boot-loader protocol: what
    the owner sends goes out through it, what the loader sends reaches the
    owner.

    Probing sends the loader hello to the allowed outputs one per tick, from
    the last towards the first, while listening on all allowed inputs; the
    first proper hello answer from an allowed input fixes the pair, which is
    opened a moment later. Input arrives on the MIDI thread and is handed to
    the message thread, where all of the probe's state lives. */
class usbconnect : public juce::Component,
                   private vantor::midiio::MidiInputCallback,
                   private juce::Timer,
                   private juce::AsyncUpdater
{
public:
    explicit usbconnect(usnconnectcallback* owner);
    ~usbconnect() override;

    /** Probes one output every periodMs. */
    void starttrytogetstc(int periodMs);
    void stopconnenct();
    /** Closes every port the probe holds. */
    void intusbfun();
    /** Opens exactly this pair (the last ports of these names) and reports the result. */
    void connectfun(juce::String inputName, juce::String outputName);

    /** Sends on the connected output; false (nothing sent) while no pair is connected. */
    bool msgsentout(const juce::uint8* bytes, int count);
    void sendMIDIOut(vantor::midiio::MidiOutputPort* output, const juce::MidiMessage& message);
    static juce::uint8 checksunfun(const juce::uint8* bytes, int count);
    bool CheckMidiOutSwitch() const { return connected; }

    void paint(juce::Graphics&) override {}
    void resized() override {}

    juce::uint8 loaderFamily = 0x35;
    /** The pause between the answer and opening the pair, in 5-ms ticks by default. */
    int connectTickMs = 5;
    static constexpr int connectTicks = 100;
    static constexpr int silenceTicks = 20;

    bool isProbing() const { return probing; }
    juce::MidiDeviceInfo getConnectedInput() const { return connectedInput; }
    juce::MidiDeviceInfo getConnectedOutput() const { return connectedOutput; }

private:
    struct Incoming
    {
        juce::MidiDeviceInfo source;
        juce::MidiMessage message;
    };

    void handleIncomingMidiMessage(vantor::midiio::MidiInputPort* source,
                                   const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void handleFromLoader(const Incoming& incoming);
    bool isAllowedInput(const juce::String& name) const;
    bool isHelloAnswer(const juce::MidiMessage& message) const;
    void probeTick();
    void resetPortSlots();
    bool isPacketMessage(const juce::uint8* bytes, int count) const;
    /** Writes the packets sent and answered since the last summary, if any. */
    void logPacketSummary();

    usnconnectcallback* owner;
    juce::Array<juce::MidiDeviceInfo> inputDevices, outputDevices;
    juce::StringArray inputNames, outputNames;
    juce::Array<bool> allowedInputs, allowedOutputs;
    int connectCountdown = 0;
    int replyInputIndex = 0;
    bool modelPortSeen = false;
    int silenceCountdown = 0;
    juce::String connectedInputName;
    juce::MidiDeviceInfo connectedInput, connectedOutput;
    std::vector<std::unique_ptr<vantor::midiio::MidiInputPort>> inputs;
    std::vector<std::unique_ptr<vantor::midiio::MidiOutputPort>> outputs;
    bool probing = false;
    int probeIndex = 0;
    bool connected = false;
    bool probeSent = false;
    int outputIndex = -1, inputIndex = -1;
    int packetsSent = 0, packetAnswers = 0;

    juce::CriticalSection incomingLock;
    std::vector<Incoming> incoming;

    JUCE_LEAK_DETECTOR(usbconnect)
};
