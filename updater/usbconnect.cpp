/*
 * Searches the MIDI ports for a boot loader with a timer, then links the owner to the pair that
 * answered. Each probing tick rereads the device lists, reopens the allowed inputs and says hello
 * on one output. Incoming messages pass through a locked queue to handleFromLoader, which on a
 * proper answer ends probing and starts a countdown. When that runs out, the probe's ports are
 * closed and connectfun opens the pair by name. From then on msgsentout sends to that output, and
 * only messages from that input reach the owner.
 */
#include "usbconnect.h"

#include "StcLoaderMessage.h"
#include "VantorPortGuard.h"

using vantor::midiio::getMidiSystem;

namespace
{
// Two ports of one name: the one listed last counts.
int lastIndexOf(const juce::StringArray& names, const juce::String& name)
{
    for (int i = names.size(); --i >= 0;)
        if (names[i] == name)
            return i;
    return -1;
}
} // namespace

usbconnect::usbconnect(usnconnectcallback* ownerToReport)
    : owner(ownerToReport)
{
}

usbconnect::~usbconnect()
{
    // The timer goes first, so that no later tick can open ports again.
    stopTimer();
    // Closing waits for a delivery in progress, after which nothing more is queued.
    intusbfun();
    cancelPendingUpdate();
}

void usbconnect::starttrytogetstc(int periodMs)
{
    probeSent = false;
    probeIndex = 0;
    probing = true;
    startTimer(periodMs);
}

void usbconnect::stopconnenct()
{
    // Clearing the countdown also cancels a pair that was found but not yet opened. Open ports and
    // the connected flag are left as they are.
    connectCountdown = 0;
    probeSent = false;
    probeIndex = 0;
    probing = false;
    stopTimer();
}

void usbconnect::intusbfun()
{
    // The counts are written out before the ports go. connected is not changed here, which is why
    // msgsentout also checks the slot itself.
    logPacketSummary();
    inputs.clear();
    outputs.clear();
}

bool usbconnect::isPacketMessage(const juce::uint8* bytes, int count) const
{
    // The length test comes first, so the bytes read after it lie within the message.
    return count > StcLoaderMessage::commandOffset && bytes[0] == 0xF0 &&
           bytes[StcLoaderMessage::commandOffset - 1] == loaderFamily &&
           bytes[StcLoaderMessage::commandOffset] == StcLoaderMessage::packet;
}

void usbconnect::logPacketSummary()
{
    // A transfer sends and hears back thousands of packets; one line each would
    // bury everything else in the log and cost a file write per message.
    if (packetsSent != 0)
        juce::Logger::writeToLog("usbconnect::msgsentout " + juce::String(packetsSent) + " packets");
    if (packetAnswers != 0)
        juce::Logger::writeToLog("usbconnect::handleIncomingMidiMessage " + juce::String(packetAnswers) +
                                 " packet answers");
    // Starting again from zero lets a second call in a row write nothing.
    packetsSent = packetAnswers = 0;
}

void usbconnect::resetPortSlots()
{
    // Emptying before resizing leaves every slot null. Slot i then belongs to device i of the
    // current lists, so the names must be refreshed before this call.
    intusbfun();
    inputs.resize((size_t)inputNames.size());
    outputs.resize((size_t)outputNames.size());
}

juce::uint8 usbconnect::checksunfun(const juce::uint8* bytes, int count)
{
    return StcLoaderMessage::checksum(bytes, count);
}

bool usbconnect::msgsentout(const juce::uint8* bytes, int count)
{
    const juce::MidiMessage message(bytes, count);
    if (isPacketMessage(bytes, count))
    {
        ++packetsSent;
    }
    else
    {
        // Any other message ends a run of packets, so its summary appears in the log ahead of this
        // line.
        logPacketSummary();
        juce::Logger::writeToLog("usbconnect::msgsentout" + message.getDescription());
    }

    if (!connected || outputIndex < 0 || (size_t)outputIndex >= outputs.size() ||
        outputs[(size_t)outputIndex] == nullptr)
        return false;

    outputs[(size_t)outputIndex]->sendMessageNow(message);
    return true;
}

void usbconnect::sendMIDIOut(vantor::midiio::MidiOutputPort* output, const juce::MidiMessage& message)
{
    // Works without a connected pair, as probing needs; output must not be null.
    juce::Logger::writeToLog("usbconnect::sendMIDIOut" + message.getDescription());
    output->sendMessageNow(message);
}

void usbconnect::timerCallback()
{
    // The counter is shared by all instances and not reset: the first 20 ticks are logged, then
    // every 50th.
    static int counter = 0;
    if (counter < 20 || counter % 50 == 0)
        juce::Logger::writeToLog("Timer usbConnect..." + juce::String(counter) +
                                 " Timer interval: " + juce::String(getTimerInterval()));
    ++counter;

    // A running countdown takes precedence over probing.
    if (connectCountdown != 0)
    {
        if (--connectCountdown == 0)
        {
            // The probe's ports are closed before the pair is opened anew. Both indices refer to
            // the lists of the last probeTick; handleFromLoader has already turned probeIndex into
            // a position in outputNames.
            intusbfun();
            stopTimer();
            connectfun(inputNames[replyInputIndex], outputNames[probeIndex]);
        }
        return;
    }

    if (probing)
        probeTick();
}

void usbconnect::probeTick()
{
    auto& system = getMidiSystem();
    outputDevices = system.getAvailableOutputs();
    inputDevices = system.getAvailableInputs();
    outputNames = VantorPortGuard::namesOf(outputDevices);
    inputNames = VantorPortGuard::namesOf(inputDevices);
    allowedOutputs = VantorPortGuard::allowedPorts(outputDevices);
    allowedInputs = VantorPortGuard::allowedPorts(inputDevices);

    // probeIndex stays 0 only until a tick has found ports. The wrap below moves on within the
    // same tick, so later rounds do not log the selection again.
    if (probeIndex == 0)
    {
        VantorPortGuard::logSelection("STC out", outputDevices, allowedOutputs);
        VantorPortGuard::logSelection("STC in", inputDevices, allowedInputs);
    }

    // The countdown moves only once the port has been seen. It is reloaded after each report, so
    // continued silence is reported every silenceTicks ticks.
    if (modelPortSeen && --silenceCountdown <= 0)
    {
        silenceCountdown = silenceTicks;
        owner->messagetypesent(0);
    }

    const int numOutputs = outputNames.size();
    if (inputNames.isEmpty() || numOutputs == 0)
        return;

    if (probeIndex >= numOutputs)
        probeIndex = 0;
    // This closes the output probed on the previous tick, so a loader has about one timer period
    // to answer.
    resetPortSlots();

    for (int i = 0; i < inputNames.size(); ++i)
    {
        // This test comes before the allowed check, so a port that is not allowed also starts the
        // silence count.
        if (inputNames[i].contains("Vantor k6") && !modelPortSeen)
        {
            modelPortSeen = true;
            silenceCountdown = silenceTicks;
        }
        if (!allowedInputs[i])
            continue;

        auto port = system.openInput(inputDevices[i].identifier, this);
        if (port == nullptr)
        {
            juce::Logger::writeToLog("MidiDemo::openDevice: open input device for index = " + inputNames[i] +
                                     " failed!");
            // The slot stays null and the remaining inputs are still tried.
            continue;
        }
        port->start();
        juce::Logger::writeToLog("MidiDemo::openDevice: open input device for index = " + port->getName());
        inputs[(size_t)i] = std::move(port);
    }

    for (int k = probeIndex; k < numOutputs; ++k)
    {
        probeIndex = k;
        // Counts from the end: with 5 outputs, k = 1 gives q = 3. Outputs that are not allowed are
        // passed over within the same tick.
        const int q = numOutputs - 1 - k;
        if (!allowedOutputs[q])
            continue;

        auto port = system.openOutput(outputDevices[q].identifier);
        if (port == nullptr)
            juce::Logger::writeToLog(
                "MidiDemo::openDevice: open output device for index = " + outputNames[q] + " failed!");
        probeSent = true;
        if (port != nullptr)
        {
            sendMIDIOut(port.get(), StcLoaderMessage::toMidi(StcLoaderMessage::makeHello(loaderFamily)));
            outputs[(size_t)q] = std::move(port);
        }
        // An output that failed to open uses up its tick too, so the next tick goes on to the one
        // after it.
        probeIndex = k + 1;
        return;
    }
    // No allowed output was left in this round; the next tick wraps to 0.
    probeIndex = numOutputs;
}

void usbconnect::handleIncomingMidiMessage(vantor::midiio::MidiInputPort* source,
                                           const juce::MidiMessage& message)
{
    // MIDI input thread: hand over and return; everything else runs on the message thread.
    {
        // The device info is stored with the message, so handling it later does not need the port,
        // which may be closed by then.
        const juce::ScopedLock sl(incomingLock);
        incoming.push_back({source->getDeviceInfo(), message});
    }
    triggerAsyncUpdate();
}

void usbconnect::handleAsyncUpdate()
{
    std::vector<Incoming> taken;
    {
        const juce::ScopedLock sl(incomingLock);
        // Several triggers can merge into one update, so the whole queue is taken. Swapping keeps
        // the lock short and lets the owner's callbacks run without it.
        taken.swap(incoming);
    }

    for (auto& item : taken)
        handleFromLoader(item);
}

bool usbconnect::isAllowedInput(const juce::String& name) const
{
    for (int i = 0; i < juce::jmin(inputNames.size(), allowedInputs.size()); ++i)
        if (allowedInputs[i] && inputNames[i] == name)
            return true;
    return false;
}

bool usbconnect::isHelloAnswer(const juce::MidiMessage& message) const
{
    // The answer carries the loader's version at offsets 7 and 8; the host's
    // own hello, should a port echo it, is no answer.
    if (!StcLoaderMessage::isLoaderMessage(message, loaderFamily) || message.getRawDataSize() < 10)
        return false;
    if (message.getRawData()[StcLoaderMessage::commandOffset] != StcLoaderMessage::hello)
        return false;
    return StcLoaderMessage::bytesOf(message) != StcLoaderMessage::makeHello(loaderFamily);
}

void usbconnect::handleFromLoader(const Incoming& item)
{
    if (isPacketMessage(item.message.getRawData(), item.message.getRawDataSize()))
    {
        ++packetAnswers;
    }
    else
    {
        logPacketSummary();
        juce::Logger::writeToLog("usbconnect::handleIncomingMidiMessage");
    }

    // The pair is already chosen, so whatever arrives before it is opened is dropped.
    if (connectCountdown != 0)
        return;

    if (probing)
    {
        if (!item.message.isSysEx())
            return;
        if (!isAllowedInput(item.source.name))
        {
            juce::Logger::writeToLog("PortGuard: Antwort von fremdem Port ignoriert: " + item.source.name);
            return;
        }
        // Any SysEx from an allowed input restarts the silence count: the next probeTick that
        // lists the port reloads it in full.
        modelPortSeen = false;
        // Only the answer that fixes the pair goes on while probing.
        if (!isHelloAnswer(item.message))
            return;

        // isAllowedInput has just found an equal name, so at least one index matches; without a
        // break the last match stays.
        for (int i = 0; i < juce::jmin(inputNames.size(), allowedInputs.size()); ++i)
            if (allowedInputs[i] && inputNames[i].contains(item.source.name))
                replyInputIndex = i;
        probing = false;
        // After a hello probeIndex is k + 1, so this yields q: with 5 outputs and k = 1, 5 - 2 =
        // 3.
        probeIndex = outputNames.size() - probeIndex;
        connectCountdown = connectTicks;
        // Replaces the probing period; by default 100 ticks of 5 ms make a pause of about half a
        // second.
        startTimer(connectTickMs);
        // The owner is told last, when the state is complete, so it can still call stopconnenct to
        // cancel the opening.
        owner->handleIncomingMidiMessage_fun(item.source, item.message);
        return;
    }

    if (connected && item.source == connectedInput)
        owner->handleIncomingMidiMessage_fun(item.source, item.message);
}

// The names are taken by value because the lists they came from are replaced below.
void usbconnect::connectfun(juce::String inputName, juce::String outputName)
{
    juce::Logger::writeToLog("usbconnect::connectfun " + inputName + " " + outputName);

    auto& system = getMidiSystem();
    outputDevices = system.getAvailableOutputs();
    inputDevices = system.getAvailableInputs();
    outputNames = VantorPortGuard::namesOf(outputDevices);
    inputNames = VantorPortGuard::namesOf(inputDevices);
    // Positions may have shifted since the probe, so the pair is looked up again by name.
    outputIndex = lastIndexOf(outputNames, outputName);
    inputIndex = lastIndexOf(inputNames, inputName);
    connected = false;

    if (outputIndex < 0 || inputIndex < 0)
    {
        owner->usbisconnectornot(0);
        intusbfun();
        return;
    }

    resetPortSlots();
    auto input = system.openInput(inputDevices[inputIndex].identifier, this);
    if (input == nullptr)
    {
        juce::Logger::writeToLog(
            "MidiDemo::openDevice: open input device for index = " + juce::String(inputIndex) + " failed!");
        return;
    }
    juce::Logger::writeToLog(input->getIdentifier() + " opened");
    input->start();
    inputs[(size_t)inputIndex] = std::move(input);

    auto output = system.openOutput(outputDevices[outputIndex].identifier);
    if (output == nullptr)
    {
        juce::Logger::writeToLog(
            "MidiDemo::openDevice: open output device for index = " + juce::String(outputIndex) + " failed!");
        return;
    }
    outputs[(size_t)outputIndex] = std::move(output);

    // Set only once both ports are open, and before the owner is told, so that its callback can
    // already use msgsentout.
    connected = true;
    connectedInputName = inputName;
    connectedInput = inputDevices[inputIndex];
    connectedOutput = outputDevices[outputIndex];
    owner->usbisconnectornot(1);
}
