/*
 * Plays the device's side of the mixer protocol: a host message either changes the stored
 * MixerState or asks for something, and answers go back through sendToHost. handleHostMessage runs
 * on the host's sending thread, works on the state under lock and sends only after releasing it.
 * The setters decide how later messages are answered; they and the getters take the same lock. A
 * second thread, run between startMeterStream and stopMeterStream, sends meter levels and is ended
 * through a flag guarded by streamLock.
 */
#include "SimMixerProtocol.h"

#include "MixerProtocol.h"

#include <optional>

namespace vantor::sim
{

SimMixerProtocol::SimMixerProtocol(midiio::MidiBus& busToUse, const juce::String& name,
                                   const juce::String& identifier)
    : SimPortHandler(busToUse, name, identifier)
{
}

SimMixerProtocol::~SimMixerProtocol()
{
    // The stream thread sends through this object, so it must have ended before the ports go and
    // the members are destroyed.
    stopMeterStream();
    unplug();
}

void SimMixerProtocol::setPingMode(PingMode mode, int lateMs)
{
    const juce::ScopedLock sl(lock);
    pingMode = mode;
    lateReplyMs = lateMs;
}

void SimMixerProtocol::setEchoSettings(bool shouldEcho)
{
    const juce::ScopedLock sl(lock);
    echoSettings = shouldEcho;
}

void SimMixerProtocol::setSerialNumber(const juce::String& serial)
{
    const juce::ScopedLock sl(lock);
    serialNumber = serial;
}

void SimMixerProtocol::setFirmwareVersions(const juce::String& stcVersion, const juce::String& dxpVersion)
{
    const juce::ScopedLock sl(lock);
    stcFirmware = stcVersion;
    dxpFirmware = dxpVersion;
}

SimMixerProtocol::MixerState SimMixerProtocol::getMixerState() const
{
    const juce::ScopedLock sl(lock);
    return state;
}

int SimMixerProtocol::getPingCount() const
{
    const juce::ScopedLock sl(lock);
    return pingCount;
}

void SimMixerProtocol::sendMeterLevel(int meterIndex, int level)
{
    sendToHost(MixerSysEx::makeMeterMessage(meterIndex, (juce::uint8)level));
}

void SimMixerProtocol::sendMidiStatus(int statusBits)
{
    sendToHost(MixerSysEx::makeMixerMessage(MixerSysExCommand::midiStatus, {(juce::uint8)statusBits}));
}

void SimMixerProtocol::sendEncoderTarget(int target)
{
    sendToHost(MixerSysEx::makeEncoderTargetMessage(target));
}

void SimMixerProtocol::sendEncoderPosition(int position)
{
    sendToHost(MixerSysEx::makeMixEncoderMessage((juce::uint8)position));
}

// Reports a type without storing it: state.inputType changes only when the host sends one.
void SimMixerProtocol::sendInputType(int input, int typeBits)
{
    sendToHost(MixerSysEx::makeInputTypeMessage(input, (juce::uint8)typeBits));
}

// Tries the decoders in turn, and the first that accepts the message handles it. The branches only
// note what is to be sent, so that no message goes out while lock is held.
void SimMixerProtocol::handleHostMessage(const juce::MidiMessage& message)
{
    using namespace MixerSysEx;

    // Messages of other families get no answer here, though receive has already logged them.
    if (!DeviceSysExHeader::matches(message.getRawData(), message.getRawDataSize(),
                                    DeviceSysExHeader::mixerFamily))
        return;

    bool echo = false;
    bool fullState = false;
    std::optional<juce::MidiMessage> reply;
    int replyDelayMs = 0;

    {
        const juce::ScopedLock sl(lock);

        if (const auto crosspoint = decodeCrosspoint(message))
        {
            state.crosspointLevel[(size_t)crosspoint->source][(size_t)crosspoint->destination] =
                crosspoint->level;
            state.crosspointMuted[(size_t)crosspoint->source][(size_t)crosspoint->destination] =
                crosspoint->muted;
            echo = echoSettings;
        }
        else if (const auto output = decodeOutputLevel(message))
        {
            state.outputLevel[(size_t)output->output] = output->level;
            state.outputMuted[(size_t)output->output] = output->muted;
            echo = echoSettings;
        }
        else if (const auto inputType = decodeInputType(message))
        {
            state.inputType[(size_t)inputType->input] = inputType->bits;
            echo = echoSettings;
        }
        else if (const auto routing = decodeSingleByte(message, MixerSysExCommand::routingAndPhase))
        {
            state.phaseAndRouting = *routing;
            echo = echoSettings;
        }
        else if (const auto loopback = decodeLoopbackSource(message))
        {
            state.loopbackSource = *loopback;
            echo = echoSettings;
        }
        else if (const auto position = decodeMixEncoder(message))
        {
            // Stored but not confirmed, whatever echoSettings says.
            state.encoderPosition = *position;
        }
        else if (isSerialNumberRequest(message))
        {
            reply = makeSerialNumberReply(serialNumber);
        }
        else if (const auto target = FirmwareVersionQuery::decodeRequest(message))
        {
            reply = FirmwareVersionQuery::makeReply(
                *target, *target == FirmwareVersionQuery::stc ? stcFirmware : dxpFirmware);
        }
        else if (isPing(message))
        {
            // Counted before the mode is looked at, so getPingCount includes pings left
            // unanswered.
            ++pingCount;
            if (pingMode != PingMode::silent)
            {
                reply = makePing();
                // lateReplyMs matters only in late mode: with 300 set, late answers after 300 ms
                // and answer still replies with no delay.
                replyDelayMs = pingMode == PingMode::late ? lateReplyMs : 0;
            }
        }
        else if (isStateRequest(message))
        {
            fullState = true;
        }
    }

    // The echo is the host's own message, not one rebuilt from the state.
    if (echo)
        sendToHost(message);
    if (reply)
        sendToHost(*reply, replyDelayMs);
    if (fullState)
        sendFullState();
}

// Sends 108 messages: 12 x 8 crosspoints, 8 output levels, 2 input types, the routing byte and the
// loopback byte. The encoder position is not among them.
void SimMixerProtocol::sendFullState()
{
    using namespace MixerSysEx;
    // One copy taken under lock, so a setting that arrives during the sending cannot mix old and
    // new values in the same report.
    const auto current = getMixerState();

    for (int source = 0; source < numSources; ++source)
        for (int destination = 0; destination < numDestinations; ++destination)
            sendToHost(makeCrosspointMessage(source, destination,
                                             current.crosspointLevel[(size_t)source][(size_t)destination],
                                             current.crosspointMuted[(size_t)source][(size_t)destination]));

    for (int output = 0; output < numDestinations; ++output)
        sendToHost(makeOutputLevelMessage(output, current.outputLevel[(size_t)output],
                                          current.outputMuted[(size_t)output]));

    sendToHost(makeInputTypeMessage(0, current.inputType[0]));
    sendToHost(makeInputTypeMessage(1, current.inputType[1]));
    sendToHost(makeMixerMessage(MixerSysExCommand::routingAndPhase, {current.phaseAndRouting}));
    sendToHost(makeMixerMessage(MixerSysExCommand::loopbackSource, {current.loopbackSource}));
}

void SimMixerProtocol::startMeterStream(int intervalMs)
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier stream is
    // joined first.
    stopMeterStream();

    const std::lock_guard<std::mutex> l(streamLock);
    streamQuit = false;
    streamThread = std::thread([this, intervalMs] { streamMeters(intervalMs); });
}

void SimMixerProtocol::stopMeterStream()
{
    {
        const std::lock_guard<std::mutex> l(streamLock);
        // Not joinable means no stream was started or it has already been joined, so stopping
        // twice does nothing.
        if (!streamThread.joinable())
            return;
        streamQuit = true;
    }
    streamWake.notify_all();
    // Joined after streamLock is released, because streamMeters must take that lock to see
    // streamQuit; holding it here would deadlock.
    streamThread.join();
    streamThread = {};
}

void SimMixerProtocol::streamMeters(int intervalMs)
{
    // An interval of 0 or less still pauses 1 ms between rounds.
    const auto pause = std::chrono::milliseconds(juce::jmax(1, intervalMs));

    for (int round = 0;; ++round)
    {
        // Each meter runs 5 steps ahead of the one before and wraps at 128: in round 30, meter 0
        // gets 30 and meter 21 gets 135 & 0x7F = 7.
        for (int meter = 0; meter < numMeters; ++meter)
            sendMeterLevel(meter, (round + meter * 5) & 0x7F);

        std::unique_lock<std::mutex> l(streamLock);
        // Waits out the pause or wakes early on a stop. The flag is tested before sleeping too, so
        // a stop set during the sending is not missed; the round under way is finished first.
        if (streamWake.wait_for(l, pause, [this] { return streamQuit; }))
            return;
    }
}
} // namespace vantor::sim
