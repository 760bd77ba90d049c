#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace vantor::midiio
{
class MidiInputPort;

/** Receives what an open input port delivers. Called on the port's input
    thread, never on the message thread. */
class MidiInputCallback
{
public:
    virtual ~MidiInputCallback() = default;
    virtual void handleIncomingMidiMessage(MidiInputPort* source, const juce::MidiMessage& message) = 0;
};

/** What every open port tells about itself. */
class MidiPort
{
public:
    virtual ~MidiPort() = default;

    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    juce::String getName() const { return getDeviceInfo().name; }
    juce::String getIdentifier() const { return getDeviceInfo().identifier; }
};

/** An open MIDI input. Nothing is delivered before start() or after stop();
    stop() returns only once a delivery in progress has finished, so the
    callback may be destroyed right after it. The destructor stops the port. */
class MidiInputPort : public MidiPort
{
public:
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An open MIDI output. sendMessageNow sends on the calling thread; the timed
    blocks are sent by the port's own background thread, which must have been
    started. Stopping the thread drops what it has not sent yet. */
class MidiOutputPort : public MidiPort
{
public:
    virtual void sendMessageNow(const juce::MidiMessage& message) = 0;

    /** Each event leaves at millisecondCounterToStartAt plus its sample
        position converted at samplesPerSecondForBuffer. */
    virtual void sendBlockOfMessages(const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                     double samplesPerSecondForBuffer) = 0;

    virtual void startBackgroundThread() = 0;
    virtual void stopBackgroundThread() = 0;
    virtual bool isBackgroundThreadRunning() const = 0;
};

/** The computer's MIDI ports: listing and opening. */
class MidiSystem
{
public:
    virtual ~MidiSystem() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Null when the port is unknown or cannot be opened. */
    virtual std::unique_ptr<MidiInputPort> openInput(const juce::String& identifier,
                                                     MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput(const juce::String& identifier) = 0;
};

/** The MIDI system the programs use: the installed one, else the system's own
    ports through JUCE. */
MidiSystem& getMidiSystem();

/** Installs a MIDI system for everything created while it lives (test rigs
    put the in-process bus in place). Install and remove on the message
    thread, before the users of the ports are created and after they are gone. */
class ScopedMidiSystem
{
public:
    explicit ScopedMidiSystem(MidiSystem& system);
    ~ScopedMidiSystem();

    ScopedMidiSystem(const ScopedMidiSystem&) = delete;
    ScopedMidiSystem& operator=(const ScopedMidiSystem&) = delete;

private:
    MidiSystem* previous;
};
} // namespace vantor::midiio
