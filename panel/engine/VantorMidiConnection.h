#pragma once

#include "midiio/MidiPorts.h"

#include <atomic>
#include <memory>

/** The control panel's link to the interface's "DAW Control" MIDI port.

    It scans the MIDI ports for the interface, opens its input and output,
    proves with a ping that the interface answers, keeps the link alive with a
    periodic ping, notices when the interface falls silent or its ports vanish,
    retries a silent interface with a growing delay, hands every other incoming
    message to its listener and sends through the output's sending thread.

    Everything but the incoming messages runs on the message thread. */
class VantorMidiConnection : private juce::Timer,
                             private juce::AsyncUpdater,
                             private vantor::midiio::MidiInputCallback
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The interface answered the handshake. Message thread. */
        virtual void midiDeviceConnected(const juce::MidiDeviceInfo& input,
                                         const juce::MidiDeviceInfo& output) = 0;
        /** A connected link was lost. Message thread. */
        virtual void midiDeviceDisconnected() = 0;
        /** A ping went unanswered. Message thread. */
        virtual void midiHandshakeTimedOut(int attempt, int maxAttempts) = 0;
        /** A whole series of pings went unanswered. Message thread. */
        virtual void midiHandshakeFailed(int failCount, int retryDelayMs) = 0;
        /** Any incoming message but a ping reply. MIDI input thread. */
        virtual void midiMessageReceived(const juce::MidiMessage& message) = 0;
    };

    enum class LinkState
    {
        Idle = 0,
        Scanning = 1,
        Handshaking = 2,
        Connected = 3,
        BackingOff = 4
    };

    explicit VantorMidiConnection(vantor::midiio::MidiSystem& midiSystem = vantor::midiio::getMidiSystem());
    ~VantorMidiConnection() override;

    void setListener(Listener* newListener);

    /** Begins scanning when Idle and not disabled. */
    void start();
    void stop();
    /** Switched off, the link stays Idle and sends nothing until switched on again. */
    void setEnabled(bool shouldBeEnabled);
    /** Drops a handshake, back-off or connected link and scans again. */
    void restartScan();
    /** Queues the message on the output's sending thread; dropped when disabled or not open. */
    void send(const juce::MidiMessage& message);
    /** Sends on the calling thread, for a message that must leave before the
        ports are closed (queued ones may be dropped then). Dropped when
        disabled or not open. */
    void sendNow(const juce::MidiMessage& message);
    void closePorts();
    bool portsStillPresent() const;

    LinkState getState() const noexcept { return state; }

    static bool matchesTargetDevice(const juce::MidiDeviceInfo& info);

    // Intervals in milliseconds; tests shorten them.
    int scanIntervalMs = 500;
    int handshakeTimeoutMs = 1000;
    int maxHandshakeAttempts = 3;
    int initialRetryDelayMs = 1000;
    int maxRetryDelayMs = 8000;
    int keepAliveIntervalMs = 2000;
    int linkTimeoutMs = 6500;
    bool sendKeepAlive = true;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void handleIncomingMidiMessage(vantor::midiio::MidiInputPort* source,
                                   const juce::MidiMessage& message) override;

    void scanForPorts();
    void continueHandshake();
    void checkConnectedLink();
    void sendPing();
    void connect();

    static juce::int64 nowMs() noexcept;

    vantor::midiio::MidiSystem& midiSystem;

    std::atomic<Listener*> listener{nullptr};
    LinkState state = LinkState::Idle;

    juce::CriticalSection lock;
    std::unique_ptr<vantor::midiio::MidiInputPort> input;
    std::unique_ptr<vantor::midiio::MidiOutputPort> output;
    juce::MidiDeviceInfo inputInfo;
    juce::MidiDeviceInfo outputInfo;

    int handshakeAttempt = 0;
    int failCount = 0;
    int retryDelayMs = 0;
    std::atomic<bool> replyReceived{false};
    std::atomic<juce::int64> lastMessageTimeMs{0}; // monotonic milliseconds
    bool disabled = false;

    JUCE_DECLARE_NON_COPYABLE(VantorMidiConnection)
};
