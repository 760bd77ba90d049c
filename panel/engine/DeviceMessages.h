#pragma once

#include "LevelSenders.h"

#include <array>
#include <bitset>
#include <deque>

/** Applies the interface's reports to the panel's model. Runs on the message
    thread over the messages the MIDI input thread queued. Reports that need
    the panel's controls (input types, routing, the mix encoder) come back as
    an action for the caller. */
namespace DeviceMessages
{
/** What the panel sent that the interface echoes and the panel would read
    back into its model: crosspoint and output levels and the routing switches.
    An echo tells the panel nothing it does not know, and applied late, after
    a newer send, it would take the newer state back. Sends the interface never
    echoes (no link, a lost message) are forgotten after expiryMs. */
class SentEchoes
{
public:
    static constexpr juce::uint32 expiryMs = 2000;
    static constexpr size_t capacity = 1024;

    /** Notes a message handed to the link at nowMs (any message: only the
        kinds that are read back are kept). */
    void sent(const juce::MidiMessage& message, juce::uint32 nowMs);

    /** Whether the message, arriving at nowMs, is the echo of a send not yet
        echoed; the send is then used up. */
    bool takeEcho(const juce::MidiMessage& message, juce::uint32 nowMs);

private:
    // Every message kept is a short system-exclusive message: no allocation per send.
    static constexpr int maxBytes = 16;

    struct Sent
    {
        std::array<std::uint8_t, maxBytes> bytes{};
        int size = 0;
        juce::uint32 timeMs = 0;

        bool is(const juce::MidiMessage& message) const;
    };

    // Counts of the pending sends by a hash of their bytes: most reports are
    // no echo, and a zero count says so without walking the pending sends.
    static constexpr size_t slots = 4096;
    static size_t slotOf(const std::uint8_t* bytes, int size);

    void forget(const Sent& sent);
    void forgetExpired(juce::uint32 nowMs);

    std::deque<Sent> pending;
    std::array<std::uint16_t, slots> pendingInSlot{};
};

/** The model a report may change. */
struct Model
{
    LevelSenders::SourceLevels& sourceVolume;
    LevelSenders::OutputLevels& outputVolume;
    LevelSenders::OutputFlags& outputMute;
    const LevelSenders::OutputFlags& outputSolo;
    std::uint8_t (&meterLevels)[MeterIndex::count];
    Vantork6Mixer& mixer;
    int& encoderTarget;
    bool ignoreDeviceLevels = false; // crosspoint reports are not applied before the saved state is
    bool muteAllOn = false;          // output reports then keep the mutes
    SentEchoes* echoes = nullptr;    // echoes of these sends change nothing
    juce::uint32 nowMs = 0;
};

/** What a pass over the queue changed, so the controls are refreshed once. */
struct Refresh
{
    bool controls = false; // the 10 ms control refresh
    bool outputs = false;  // the 10 ms output-strip refresh
    std::bitset<MeterIndex::count> meters;

    Refresh& operator|=(const Refresh& other);
};

/** Work left for the panel's controls. */
struct Action
{
    enum Kind
    {
        none,
        inputType, // input 0 or 1, bits: the report's d6
        routing,   // bits: the report's d6
        mixEncoder // bits: the encoder position
    };

    Kind kind = none;
    int input = 0;
    std::uint8_t bits = 0;
};

/** Applies one message. Messages not starting with F0, with a byte of 0x80
    or above among their data, ping replies, unknown commands, messages
    shorter or longer than their command's layout and out-of-range sources,
    outputs and meters change nothing. */
Action apply(const juce::MidiMessage& message, Model& model, Refresh& refresh);

/** Takes every queued message out under the lock, leaving the queue empty. */
juce::Array<juce::MidiMessage> takeQueue(juce::CriticalSection& lock, juce::Array<juce::MidiMessage>& queue);
} // namespace DeviceMessages
