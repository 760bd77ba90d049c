#include "SimMixerProtocol.h"

#include <initializer_list>
#include <optional>

namespace vantor::sim
{
namespace
{
juce::MidiMessage mixerMessage(std::initializer_list<int> commandAndData)
{
    juce::MemoryBlock bytes;
    for (auto b : {0xF0, 0x00, 0x20, 0x54, 0x34})
        bytes.append(&b, 1);
    for (auto b : commandAndData)
    {
        const auto byte = (juce::uint8)b;
        bytes.append(&byte, 1);
    }
    const juce::uint8 end = 0xF7;
    bytes.append(&end, 1);
    return juce::MidiMessage(bytes.getData(), (int)bytes.getSize());
}

juce::MidiMessage textReply(int command, const juce::String& text)
{
    juce::MemoryBlock bytes;
    for (auto b : {0xF0, 0x00, 0x20, 0x54, 0x34, command})
    {
        const auto byte = (juce::uint8)b;
        bytes.append(&byte, 1);
    }
    for (auto c : text)
    {
        const auto byte = (juce::uint8)(c & 0x7F);
        bytes.append(&byte, 1);
    }
    const juce::uint8 end = 0xF7;
    bytes.append(&end, 1);
    return juce::MidiMessage(bytes.getData(), (int)bytes.getSize());
}

int levelWord(const juce::uint8* data)
{
    return ((data[6] & 3) << 14) | (data[7] << 7) | data[8];
}
} // namespace

SimMixerProtocol::SimMixerProtocol(midiio::MidiBus& busToUse, const juce::String& name,
                                   const juce::String& identifier)
    : SimPortHandler(busToUse, name, identifier)
{
}

SimMixerProtocol::~SimMixerProtocol()
{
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
    sendToHost(mixerMessage({0x70, meterIndex, level, 0}));
}
void SimMixerProtocol::sendMidiStatus(int statusBits)
{
    sendToHost(mixerMessage({0x60, statusBits}));
}
void SimMixerProtocol::sendEncoderTarget(int target)
{
    sendToHost(mixerMessage({0x6C, 0x01, target, 0}));
}
void SimMixerProtocol::sendEncoderPosition(int position)
{
    sendToHost(mixerMessage({0x7B, 0, 0, position}));
}
void SimMixerProtocol::sendInputType(int input, int typeBits)
{
    sendToHost(mixerMessage({0x40 + input, typeBits}));
}

void SimMixerProtocol::handleHostMessage(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    if (size < 7 || data[0] != 0xF0 || data[1] != 0x00 || data[2] != 0x20 || data[3] != 0x54 ||
        data[4] != 0x34)
        return;

    const int command = data[5];
    bool echo = false;
    std::optional<juce::MidiMessage> reply;
    int replyDelayMs = 0;
    bool fullState = false;

    {
        const juce::ScopedLock sl(lock);

        if (command < 0x40 && size >= 10)
        {
            const int destination = command >> 3;
            const int source = (command & 7) | ((data[6] & 0x20) != 0 ? 8 : 0);
            if (source < numSources)
            {
                state.crosspointLevel[(size_t)source][(size_t)destination] = (juce::uint16)levelWord(data);
                state.crosspointMuted[(size_t)source][(size_t)destination] = (data[6] & 0x40) != 0;
                echo = echoSettings;
            }
        }
        else if ((command == 0x40 || command == 0x41) && size >= 8)
        {
            state.inputType[(size_t)(command - 0x40)] = data[6];
            echo = echoSettings;
        }
        else if (command == 0x62 && size >= 8)
        {
            state.phaseAndRouting = data[6];
            echo = echoSettings;
        }
        else if (command == 0x65 && size >= 8)
        {
            state.loopbackSource = data[6];
            echo = echoSettings;
        }
        else if (command == 0x67 && size >= 10)
        {
            const int output = (data[6] >> 3) & 15;
            if (output < numDestinations)
            {
                state.outputLevel[(size_t)output] = (juce::uint16)levelWord(data);
                state.outputMuted[(size_t)output] = (data[6] & 4) != 0;
                echo = echoSettings;
            }
        }
        else if (command == 0x7B && size >= 10)
        {
            state.encoderPosition = data[8];
        }
        else if (command == 0x78)
        {
            reply = textReply(0x78, serialNumber.substring(0, 13));
        }
        else if ((command == 0x79 || command == 0x7A) && size >= 8)
        {
            reply = textReply(command, command == 0x79 ? stcFirmware : dxpFirmware);
        }
        else if (command == 0x7F && size >= 8 && data[6] == 0x7F)
        {
            ++pingCount;
            if (pingMode != PingMode::silent)
            {
                reply = mixerMessage({0x7F, 0x7F});
                replyDelayMs = pingMode == PingMode::late ? lateReplyMs : 0;
            }
        }
        else if (command == 0x7F && size >= 8 && data[6] == 0x01)
        {
            fullState = true;
        }
    }

    if (echo)
        sendToHost(message);
    if (reply)
        sendToHost(*reply, replyDelayMs);
    if (fullState)
        sendFullState();
}

void SimMixerProtocol::sendFullState()
{
    const auto current = getMixerState();

    for (int source = 0; source < numSources; ++source)
    {
        for (int destination = 0; destination < numDestinations; ++destination)
        {
            const int level = current.crosspointLevel[(size_t)source][(size_t)destination];
            const bool muted = current.crosspointMuted[(size_t)source][(size_t)destination];
            sendToHost(mixerMessage({(source & 7) | (destination << 3),
                                     (level >> 14) | (muted ? 0x40 : 0) | (source >= 8 ? 0x20 : 0),
                                     (level >> 7) & 0x7F, level & 0x7F}));
        }
    }

    for (int output = 0; output < numDestinations; ++output)
    {
        const int level = current.outputLevel[(size_t)output];
        sendToHost(
            mixerMessage({0x67, (output << 3) | (current.outputMuted[(size_t)output] ? 4 : 0) | (level >> 14),
                          (level >> 7) & 0x7F, level & 0x7F}));
    }

    sendToHost(mixerMessage({0x40, current.inputType[0]}));
    sendToHost(mixerMessage({0x41, current.inputType[1]}));
    sendToHost(mixerMessage({0x62, current.phaseAndRouting}));
    sendToHost(mixerMessage({0x65, current.loopbackSource}));
}

void SimMixerProtocol::startMeterStream(int intervalMs)
{
    stopMeterStream();

    const std::lock_guard<std::mutex> l(streamLock);
    streamQuit = false;
    streamThread = std::thread([this, intervalMs] { streamMeters(intervalMs); });
}

void SimMixerProtocol::stopMeterStream()
{
    {
        const std::lock_guard<std::mutex> l(streamLock);
        if (!streamThread.joinable())
            return;
        streamQuit = true;
    }
    streamWake.notify_all();
    streamThread.join();
    streamThread = {};
}

void SimMixerProtocol::streamMeters(int intervalMs)
{
    const auto pause = std::chrono::milliseconds(juce::jmax(1, intervalMs));

    for (int round = 0;; ++round)
    {
        for (int meter = 0; meter < numMeters; ++meter)
            sendMeterLevel(meter, (round + meter * 5) & 0x7F);

        std::unique_lock<std::mutex> l(streamLock);
        if (streamWake.wait_for(l, pause, [this] { return streamQuit; }))
            return;
    }
}
} // namespace vantor::sim
