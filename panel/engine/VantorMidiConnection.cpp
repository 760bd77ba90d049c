/*
 * Finds the mixer's MIDI ports, checks by ping that the device answers and then watches the link.
 * A timer drives the states: Scanning opens the ports and sends a ping, Handshaking waits for the
 * reply, Connected checks the link and may send keep-alives, and BackingOff waits before the next
 * scan. An incoming ping sets replyReceived and triggers an async update, so connecting happens
 * there or at the next timer tick, not in the MIDI callback. The lock guards the port pointers
 * while they are used for sending or exchanged.
 */
#include "VantorMidiConnection.h"

#include "MixerProtocol.h"

#include <chrono>

namespace
{
juce::MidiDeviceInfo firstMatchingPort(const juce::Array<juce::MidiDeviceInfo>& ports)
{
    for (const auto& port : ports)
        if (VantorMidiConnection::matchesTargetDevice(port))
            return port;
    // The blank info has an empty identifier, by which scanForPorts knows that nothing matched.
    return {};
}
} // namespace

VantorMidiConnection::VantorMidiConnection(vantor::midiio::MidiSystem& midiSystemToUse)
    : midiSystem(midiSystemToUse)
{
}

VantorMidiConnection::~VantorMidiConnection()
{
    stopTimer();
    cancelPendingUpdate();
    closePorts();
}

void VantorMidiConnection::setListener(Listener* newListener)
{
    listener = newListener;
}

void VantorMidiConnection::start()
{
    if (disabled || state != LinkState::Idle)
        return;

    failCount = 0;
    closePorts();
    state = LinkState::Scanning;
    startTimer(1);
}

void VantorMidiConnection::stop()
{
    // The listener is not told of a disconnect here; restartScan is what reports one.
    stopTimer();
    cancelPendingUpdate();
    closePorts();
    state = LinkState::Idle;
}

void VantorMidiConnection::setEnabled(bool shouldBeEnabled)
{
    if (!shouldBeEnabled)
    {
        // Set before stop() so that new sends are refused while the ports close.
        disabled = true;
        stop();
        return;
    }

    if (!disabled)
        return;

    disabled = false;
    start();
    // Replaces the 1 ms timer set by start(), so the first scan after enabling waits 500 ms.
    if (state == LinkState::Scanning)
        startTimer(500);
}

void VantorMidiConnection::restartScan()
{
    switch (state)
    {
    case LinkState::Handshaking:
    case LinkState::BackingOff:
        stopTimer();
        closePorts();
        // A restart forgets earlier failures, so the next back-off begins at the initial delay.
        // The Connected case needs no reset because connect() has already cleared both values.
        failCount = 0;
        retryDelayMs = 0;
        break;

    case LinkState::Connected:
        closePorts();
        if (auto* l = listener.load())
            l->midiDeviceDisconnected();
        break;

    case LinkState::Idle:
    case LinkState::Scanning:
        return;
    }

    state = LinkState::Scanning;
    startTimer(juce::jmax(1, scanIntervalMs));
}

void VantorMidiConnection::send(const juce::MidiMessage& message)
{
    if (disabled)
        return;

    const juce::ScopedLock sl(lock);
    if (output == nullptr)
        return;

    // closePorts stops this thread and a scan opens a new port, so the first send on a port starts
    // it.
    if (!output->isBackgroundThreadRunning())
        output->startBackgroundThread();

    juce::MidiBuffer buffer;
    buffer.addEvent(message, 0);
    output->sendBlockOfMessages(buffer, juce::Time::getMillisecondCounter() + 5.0, 44100.0);
}

void VantorMidiConnection::sendNow(const juce::MidiMessage& message)
{
    if (disabled)
        return;

    // Bypasses the background thread, so this message can overtake ones that send() has scheduled.
    const juce::ScopedLock sl(lock);
    if (output != nullptr)
        output->sendMessageNow(message);
}

void VantorMidiConnection::closePorts()
{
    std::unique_ptr<vantor::midiio::MidiInputPort> oldInput;
    std::unique_ptr<vantor::midiio::MidiOutputPort> oldOutput;
    {
        // Once the pointers are moved out under the lock, send() finds no output and returns.
        const juce::ScopedLock sl(lock);
        oldInput = std::move(input);
        oldOutput = std::move(output);
    }

    // Stopping waits for a delivery or send in progress, so neither may
    // happen while holding the lock that send() takes.
    if (oldInput != nullptr)
        oldInput->stop();
    if (oldOutput != nullptr && oldOutput->isBackgroundThreadRunning())
        oldOutput->stopBackgroundThread();

    oldInput.reset();
    oldOutput.reset();
    inputInfo = {};
    outputInfo = {};
}

bool VantorMidiConnection::portsStillPresent() const
{
    const auto hasIdentifier =
        [](const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
    {
        for (const auto& port : ports)
            if (port.identifier == identifier)
                return true;
        return false;
    };

    // Identifiers rather than names show whether these very ports remain; losing either one breaks
    // the link.
    return hasIdentifier(midiSystem.getAvailableInputs(), inputInfo.identifier) &&
           hasIdentifier(midiSystem.getAvailableOutputs(), outputInfo.identifier);
}

bool VantorMidiConnection::matchesTargetDevice(const juce::MidiDeviceInfo& info)
{
    return info.name.contains("DAW Control") && info.name.contains("Vantor k6");
}

void VantorMidiConnection::timerCallback()
{
    // A timer repeats until stopped. Stopping it here makes each tick single, so the branch taken
    // must start the next one or the state machine stands still.
    stopTimer();

    switch (state)
    {
    case LinkState::Idle:
        break;
    case LinkState::Scanning:
    case LinkState::BackingOff:
        scanForPorts();
        break;
    case LinkState::Handshaking:
        continueHandshake();
        break;
    case LinkState::Connected:
        checkConnectedLink();
        break;
    }
}

void VantorMidiConnection::scanForPorts()
{
    const auto foundInput = firstMatchingPort(midiSystem.getAvailableInputs());
    const auto foundOutput = firstMatchingPort(midiSystem.getAvailableOutputs());

    std::unique_ptr<vantor::midiio::MidiInputPort> newInput;
    std::unique_ptr<vantor::midiio::MidiOutputPort> newOutput;
    if (foundInput.identifier.isNotEmpty() && foundOutput.identifier.isNotEmpty())
    {
        newInput = midiSystem.openInput(foundInput.identifier, this);
        newOutput = midiSystem.openOutput(foundOutput.identifier);
    }

    // If only one port opened, it is released on return and the scan is tried again later.
    if (newInput == nullptr || newOutput == nullptr)
    {
        state = LinkState::Scanning;
        startTimer(scanIntervalMs);
        return;
    }

    {
        // The swap hands any former ports to the locals, which are destroyed after the lock is
        // released.
        const juce::ScopedLock sl(lock);
        std::swap(input, newInput);
        std::swap(output, newOutput);
    }
    newInput.reset();
    newOutput.reset();

    inputInfo = foundInput;
    outputInfo = foundOutput;
    input->start();

    state = LinkState::Handshaking;
    handshakeAttempt = 1;
    // The new output must already be in place, since the ping goes out through send().
    sendPing();
    startTimer(handshakeTimeoutMs);
}

void VantorMidiConnection::continueHandshake()
{
    // Catches a reply whose async update has not run yet.
    if (replyReceived)
    {
        connect();
        return;
    }

    // Vanished ports lead to a fresh scan and do not count as a failed handshake.
    if (!portsStillPresent())
    {
        restartScan();
        return;
    }

    if (auto* l = listener.load())
        l->midiHandshakeTimedOut(handshakeAttempt, maxHandshakeAttempts);

    if (handshakeAttempt < maxHandshakeAttempts)
    {
        ++handshakeAttempt;
        sendPing();
        startTimer(handshakeTimeoutMs);
        return;
    }

    closePorts();
    ++failCount;
    // With an initial delay d the waits run d, 2d, 4d and so on up to the maximum. scanForPorts
    // leaves the value alone, so it keeps growing over failed rounds until connect() or
    // restartScan() clears it.
    retryDelayMs = retryDelayMs == 0 ? initialRetryDelayMs : juce::jmin(retryDelayMs * 2, maxRetryDelayMs);
    state = LinkState::BackingOff;
    startTimer(retryDelayMs);

    if (auto* l = listener.load())
        l->midiHandshakeFailed(failCount, retryDelayMs);
}

void VantorMidiConnection::checkConnectedLink()
{
    // Incoming messages of any kind renew lastMessageTimeMs, so an otherwise quiet device stays
    // connected by answering pings.
    if (portsStillPresent() && nowMs() - lastMessageTimeMs <= linkTimeoutMs)
    {
        if (sendKeepAlive)
            send(MixerSysEx::makePing());
        startTimer(keepAliveIntervalMs);
        return;
    }

    restartScan();
}

void VantorMidiConnection::sendPing()
{
    // Cleared before sending, so that a quick reply is not wiped out.
    replyReceived = false;
    send(MixerSysEx::makePing());
}

void VantorMidiConnection::connect()
{
    state = LinkState::Connected;
    failCount = 0;
    retryDelayMs = 0;
    lastMessageTimeMs = nowMs();
    startTimer(keepAliveIntervalMs);

    // Called last, with state and timer set, so a listener that calls stop() from here is not
    // undone by a later startTimer.
    if (auto* l = listener.load())
        l->midiDeviceConnected(inputInfo, outputInfo);
}

void VantorMidiConnection::handleAsyncUpdate()
{
    // Keep-alive replies also land here while Connected, and a late reply may follow a restart;
    // the state test ignores both.
    if (state == LinkState::Handshaking && replyReceived)
        connect();
}

void VantorMidiConnection::handleIncomingMidiMessage(vantor::midiio::MidiInputPort*,
                                                     const juce::MidiMessage& message)
{
    lastMessageTimeMs = nowMs();

    if (MixerSysEx::isPing(message))
    {
        replyReceived = true;
        triggerAsyncUpdate();
        return;
    }

    if (auto* l = listener.load())
        l->midiMessageReceived(message);
}

juce::int64 VantorMidiConnection::nowMs() noexcept
{
    using namespace std::chrono;
    // The steady clock does not follow changes of the system time, which could otherwise fake or
    // hide a link timeout.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
