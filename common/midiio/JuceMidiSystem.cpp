/*
 * Puts JUCE's MIDI devices behind the port interfaces and decides which MIDI system the program
 * gets. An input message travels from JUCE's thread into JuceInputPort, which passes it on under a
 * lock while the port is started; output calls go straight through to the JUCE port. getMidiSystem
 * returns the system a ScopedMidiSystem has installed, or else a JuceMidiSystem built on first
 * use.
 */
#include "JuceMidiSystem.h"

#include <alsa/asoundlib.h>

#include <atomic>

namespace vantor::midiio
{
namespace
{
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sequencer every port scan makes ALSA print its failure to
// standard error, twice a second for as long as a program looks for the
// interface.
void silenceAlsaErrors()
{
    // The initialiser of a static local runs once, even with several threads here, so the handler
    // is set a single time per process.
    static const bool silenced = []
    {
        snd_lib_error_set_handler(&ignoreAlsaError);
        return true;
    }();
    juce::ignoreUnused(silenced);
}

class JuceInputPort final : public MidiInputPort, private juce::MidiInputCallback
{
public:
    explicit JuceInputPort(vantor::midiio::MidiInputCallback* callbackToUse)
        : callback(callbackToUse)
    {
    }

    ~JuceInputPort() override
    {
        // input is null when open() failed, and there is nothing to stop then.
        if (input != nullptr)
            stop();
    }

    bool open(const juce::String& identifier)
    {
        input = juce::MidiInput::openDevice(identifier, this);
        return input != nullptr;
    }

    // Needs a successful open(); openInput hands out no port without one.
    juce::MidiDeviceInfo getDeviceInfo() const override { return input->getDeviceInfo(); }

    void start() override
    {
        {
            const juce::ScopedLock sl(callbackLock);
            // Set before JUCE starts, or a message arriving at once would be dropped by the check
            // in handleIncomingMidiMessage.
            started = true;
        }
        input->start();
    }

    void stop() override
    {
        input->stop();
        // JUCE may still be inside a delivery when stop() returns; the lock
        // waits for it so the callback can go right after.
        const juce::ScopedLock sl(callbackLock);
        started = false;
    }

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // Held during the callback, which is what makes stop() wait for it.
        const juce::ScopedLock sl(callbackLock);
        if (started && callback != nullptr)
            callback->handleIncomingMidiMessage(this, message);
    }

    vantor::midiio::MidiInputCallback* callback;
    juce::CriticalSection callbackLock;
    bool started = false;
    // Last, so it goes first: deleting JUCE's port waits for a delivery still
    // under way, which may yet take callbackLock.
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputPort final : public MidiOutputPort
{
public:
    explicit JuceOutputPort(std::unique_ptr<juce::MidiOutput> outputToUse)
        : output(std::move(outputToUse))
    {
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return output->getDeviceInfo(); }
    void sendMessageNow(const juce::MidiMessage& message) override { output->sendMessageNow(message); }

    void sendBlockOfMessages(const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                             double samplesPerSecondForBuffer) override
    {
        output->sendBlockOfMessages(buffer, millisecondCounterToStartAt, samplesPerSecondForBuffer);
    }

    void startBackgroundThread() override { output->startBackgroundThread(); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }
    bool isBackgroundThreadRunning() const override { return output->isBackgroundThreadRunning(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

JuceMidiSystem::JuceMidiSystem()
{
    silenceAlsaErrors();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiSystem::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiSystem::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiInputPort> JuceMidiSystem::openInput(const juce::String& identifier,
                                                         MidiInputCallback* callback)
{
    // The port comes first because JUCE wants its callback when opening; if that fails, the port
    // is destroyed with input still null.
    auto port = std::make_unique<JuceInputPort>(callback);
    if (!port->open(identifier))
        return nullptr;
    return port;
}

std::unique_ptr<MidiOutputPort> JuceMidiSystem::openOutput(const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice(identifier))
        return std::make_unique<JuceOutputPort>(std::move(output));
    return nullptr;
}

namespace
{
std::atomic<MidiSystem*> installedSystem{nullptr};
}

MidiSystem& getMidiSystem()
{
    if (auto* system = installedSystem.load())
        return *system;
    // A static local, so it is not built, nor ALSA's error handler set by it, as long as another
    // system is installed.
    static JuceMidiSystem juceSystem;
    return juceSystem;
}

// exchange installs the new system and yields the one before it, so scopes can nest: with B inside
// A, the end of B brings A back. They must end in reverse order.
ScopedMidiSystem::ScopedMidiSystem(MidiSystem& system)
    : previous(installedSystem.exchange(&system))
{
}

ScopedMidiSystem::~ScopedMidiSystem()
{
    installedSystem.store(previous);
}
} // namespace vantor::midiio
