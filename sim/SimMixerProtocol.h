#pragma once

#include "SimPortHandler.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantor::sim
{
/** The interface's "DAW Control" port as the device sees it: the mixer
    protocol (family 0x34). It keeps the mixer state the host sends, echoes the
    settings, answers the ping, the serial-number and firmware-version
    requests and the full-state request, and sends reports on request. */
class SimMixerProtocol : public SimPortHandler
{
public:
    static constexpr const char* defaultPortName = "Vantor k6 DAW Control";
    static constexpr const char* defaultPortIdentifier = "sim-k6-daw-control";
    static constexpr int numSources = 12;
    static constexpr int numDestinations = 8;
    static constexpr int numMeters = 22;

    enum class PingMode
    {
        answer,
        silent,
        late
    };

    /** Everything the host has set, as the words and bytes it sent. */
    struct MixerState
    {
        std::array<std::array<juce::uint16, numDestinations>, numSources> crosspointLevel{};
        std::array<std::array<bool, numDestinations>, numSources> crosspointMuted{};
        std::array<juce::uint16, numDestinations> outputLevel{};
        std::array<bool, numDestinations> outputMuted{};
        std::array<juce::uint8, 2> inputType{}; // data byte of 0x40 and 0x41
        juce::uint8 phaseAndRouting = 0;        // data byte of 0x62
        juce::uint8 loopbackSource = 0;         // data byte of 0x65
        juce::uint8 encoderPosition = 0;        // last 0x7B echo
    };

    explicit SimMixerProtocol(midiio::MidiBus& bus, const juce::String& name = defaultPortName,
                              const juce::String& identifier = defaultPortIdentifier);
    ~SimMixerProtocol() override;

    void setPingMode(PingMode mode, int lateReplyMs = 0);
    /** Whether settings are sent back as the interface confirms them (on by default). */
    void setEchoSettings(bool shouldEcho);
    void setSerialNumber(const juce::String& serial);
    /** Four characters each, e.g. "0200" and "020e". */
    void setFirmwareVersions(const juce::String& stcVersion, const juce::String& dxpVersion);

    MixerState getMixerState() const;
    int getPingCount() const;

    void sendMeterLevel(int meterIndex, int level);
    void sendMidiStatus(int statusBits);
    void sendEncoderTarget(int target);
    void sendEncoderPosition(int position);
    /** input 0 or 1; typeBits as in the interface's input-type report. */
    void sendInputType(int input, int typeBits);

    /** Sends all 22 meters every intervalMs (0: as fast as it can) from a
        thread of its own until stopped. */
    void startMeterStream(int intervalMs);
    void stopMeterStream();

protected:
    void handleHostMessage(const juce::MidiMessage& message) override;

private:
    void sendFullState();
    void streamMeters(int intervalMs);

    mutable juce::CriticalSection lock;
    MixerState state;
    PingMode pingMode = PingMode::answer;
    int lateReplyMs = 0;
    bool echoSettings = true;
    juce::String serialNumber{"K6SIM00000001"};
    juce::String stcFirmware{"0200"};
    juce::String dxpFirmware{"020e"};
    int pingCount = 0;

    std::mutex streamLock;
    std::condition_variable streamWake;
    bool streamQuit = false;
    std::thread streamThread;
};
} // namespace vantor::sim
