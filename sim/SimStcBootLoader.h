#pragma once

#include "SimPortHandler.h"

#include <cstdint>
#include <vector>

namespace vantor::sim
{
/** The microcontroller's boot loader as the device sees it (family 0x35) on a
    port pair of its own. It answers the hello, takes the start, stores each
    32-byte packet after checking its length and checksum (a packet number
    below the next expected one is a rewind and is accepted), and answers the
    end message with the 16-bit sum of the bytes it stored up to the length
    the host announced. Packets count only between a start and the answered
    end: without a start they are dropped unanswered, as the real loader does.
    Unplugging ends the transfer, as losing power would. Faults are injected on
    request. */
class SimStcBootLoader : public SimPortHandler
{
public:
    static constexpr const char* defaultPortName = "Vantor k6 MIDI";
    static constexpr const char* defaultPortIdentifier = "sim-k6-boot-loader";

    enum class Fault
    {
        none,
        silent,        // answers nothing at all
        wrongHello,    // answers the hello with its own bytes and a truncated reply, never properly
        repeatPacket,  // answers status 1 once for faultPacket: send it again
        dropPacket,    // loses faultPacket once: neither stored nor answered
        dropAnswer,    // stores faultPacket but loses its answer once
        busy,          // at faultPacket reports busy busyReports times, busyIntervalMs apart, then answers
        ignoreEnd,     // does not answer the first end message
        wrongChecksum, // reports a checksum one off
    };

    struct Statistics
    {
        int hellos = 0, starts = 0, packets = 0, rejectedPackets = 0, rewinds = 0, ends = 0;
        int packetsWithoutStart = 0;
        std::uint32_t announcedLength = 0;
    };

    explicit SimStcBootLoader(midiio::MidiBus& bus, const juce::String& name = defaultPortName,
                              const juce::String& identifier = defaultPortIdentifier);
    ~SimStcBootLoader() override;

    void setFault(Fault fault, int faultPacket = 0);
    void setBusyReports(int count, int intervalMs);
    void setLoaderVersion(std::uint8_t major, std::uint8_t minor);

    /** The bytes stored, up to the length of the last end message. */
    juce::MemoryBlock getReceivedImage() const;
    Statistics getStatistics() const;

protected:
    void handleHostMessage(const juce::MidiMessage& message) override;
    void handleUnplugged() override;

private:
    void reply(std::uint8_t command, std::initializer_list<std::uint8_t> payload, int delayMs = 0);
    void handlePacket(const std::uint8_t* raw, int size);
    void handleEnd(const std::uint8_t* raw, int size);

    mutable juce::CriticalSection lock;
    Fault fault = Fault::none;
    int faultPacket = 0;
    bool faultUsed = false;
    int busyReports = 3, busyIntervalMs = 50;
    std::uint8_t versionMajor = 1, versionMinor = 2;
    std::vector<std::uint8_t> image;
    int nextPacket = 0;
    bool started = false;
    Statistics statistics;
};
} // namespace vantor::sim
