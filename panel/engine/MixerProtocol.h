#pragma once

#include "sysex/DeviceSysExHeader.h"
#include "sysex/FirmwareVersionQuery.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <initializer_list>
#include <optional>

/** Command bytes (byte 5) of the mixer family 0x34. */
struct MixerSysExCommand
{
    enum Id : std::uint8_t
    {
        crosspointFirst = 0x00, // 0x00-0x3F: (source & 7) | (destination << 3)
        crosspointLast = 0x3F,
        inputType1 = 0x40,
        inputType2 = 0x41,
        statusReportFirst = 0x50, // 0x50-0x5F: reports that only ask for a refresh
        statusReportLast = 0x5F,
        midiStatus = 0x60,
        routingAndPhase = 0x62,
        statusReport64 = 0x64,
        loopbackSource = 0x65,
        outputLevel = 0x67,
        midiReconnect = 0x68,
        periodicSave = 0x6A,
        encoderTarget = 0x6C,
        meterLevel = 0x70,
        serialNumber = 0x78,
        stcFirmwareVersion = FirmwareVersionQuery::stc,
        dxpFirmwareVersion = FirmwareVersionQuery::dxp,
        mixEncoder = 0x7B,
        bootResetSecond = 0x7C, // sent after bootResetFirst when a reset was asked for at the next link
        bootResetFirst = 0x7D,
        control = 0x7F, // data 7F: ping and its reply; data 01: full state request
    };

    static constexpr bool isCrosspoint(int command)
    {
        return command >= crosspointFirst && command <= crosspointLast;
    }
};

/** Meter numbers of the meter message 0x70, in the order of the panel's meters. */
struct MeterIndex
{
    // clang-format off
    enum Id : int
    {
        in1 = 0, in2, in3, in4,
        pb1, pb2, pb3, pb4,
        vcOut1, vcOut2, vcOut3, vcOut4,
        vcIn1, vcIn2,
        out1, out2, out3, out4,
        hp1, hp2, hp3, hp4,
        count // 22
    };

    /** The meters' component names, "In1" to "HP4". */
    static constexpr const char* names[count] = {
        "In1", "In2", "In3", "In4",
        "PB1", "PB2", "PB3", "PB4",
        "VCOut1", "VCOut2", "VCOut3", "VCOut4",
        "VCIn1", "VCIn2",
        "Out1", "Out2", "Out3", "Out4",
        "HP1", "HP2", "HP3", "HP4"};
    // clang-format on
};

/** Codec of the mixer family. Decoders identify a message by its first byte F0
    and its command byte alone: the interface's replies are known by their
    command, so the id, the family and the closing F7 are not compared. Each
    checks the message's length first: a message shorter or longer than its
    command's layout gives no result, and nothing is read past its end.
    Builders always produce well-formed messages (every data byte below 0x80). */
namespace MixerSysEx
{
/** A view of a message's raw bytes (shared with the firmware-version query). */
using Bytes = SysExBytes;

/** Byte 5 of a system-exclusive message, or nothing when the message does not
    start with F0 or is too short to carry a command. */
std::optional<std::uint8_t> commandOf(Bytes message);

//==============================================================================
// Level law

/** A level on the wire: 16 bits, 32767 standing for 0 dB. */
using DeviceLevel = std::uint16_t;
inline constexpr DeviceLevel unityLevel = 32767;

/** dB to device level: exactly 0 dB gives 32767, otherwise 10^(dB/20) * 32767
    rounded half away from zero, clamped to 0..0xFFFF (so -inf gives 0 and
    +inf 0xFFFF). NaN has no level: nothing. */
std::optional<DeviceLevel> decibelsToLevel(double dB);

/** Device level to dB: 20 log10(level / 32767), where 0 and 0xFFFF count as 1
    (-90.309 dB). */
double levelToDecibels(DeviceLevel level);

//==============================================================================
// Crosspoint level 0x00-0x3F, both directions (10 bytes)

struct CrosspointLevel
{
    int source = 0;      // 0-11
    int destination = 0; // 0-7
    DeviceLevel level = 0;
    bool muted = false; // the panel sends mute set and solo not set; reports' flag is informative
};

/** Source 0-11 and destination 0-7 (others are a caller's fault: asserted and
    masked, so they never turn into another command). */
juce::MidiMessage makeCrosspointMessage(int source, int destination, DeviceLevel level, bool muted);
/** Nothing for sources 12 and above. */
std::optional<CrosspointLevel> decodeCrosspoint(Bytes message);

//==============================================================================
// Output level 0x67, both directions (10 bytes)

struct OutputLevel
{
    int output = 0; // destination number 0-7
    DeviceLevel level = 0;
    bool muted = false;
};

juce::MidiMessage makeOutputLevelMessage(int output, DeviceLevel level, bool muted);
/** Nothing for output numbers above 7. */
std::optional<OutputLevel> decodeOutputLevel(Bytes message);

//==============================================================================
// Input type 0x40 (input 1) and 0x41 (input 2), both directions (8 bytes)

/** The values the panel sends. */
enum InputTypeCode : std::uint8_t
{
    inputTypeLineOrMic = 0x00, // "LINE", or "MIC" without phantom power
    inputTypeMicPhantom = 0x04,
    inputTypeHiZ = 0x08,
};

/** The value the panel sends for a combo selection and phantom switch: HI-Z
    (item 2) 0x08, MIC (item 3) with phantom power 0x04, anything else 0x00. */
InputTypeCode inputTypeCodeFor(int selectedItemId, bool phantomOn);

struct InputType
{
    int input = 0; // 0 for input 1, 1 for input 2
    std::uint8_t bits = 0;

    // How the interface's reports read: bits 0 and 1 both set mean a line or
    // instrument input, bit 3 then chooses HI-Z; otherwise a microphone input
    // with bit 2 the phantom power.
    bool isLineOrInstrument() const { return (bits & 0x03) == 0x03; }
    bool isHiZ() const { return (bits & 0x08) != 0; }
    bool hasPhantomPower() const { return (bits & 0x04) != 0; }
};

juce::MidiMessage makeInputTypeMessage(int input, std::uint8_t bits);
std::optional<InputType> decodeInputType(Bytes message);

//==============================================================================
// MIDI status report 0x60, device to panel (8 bytes)

struct MidiStatus
{
    std::uint8_t ledColourBits = 0; // bits 0-1
    std::uint8_t activityBits = 0;  // bits 2-5, in place
};

juce::MidiMessage makeMidiStatusMessage(std::uint8_t ledColourBits, std::uint8_t activityBits);
std::optional<MidiStatus> decodeMidiStatus(Bytes message);

//==============================================================================
// Routing and phase 0x62, both directions (8 bytes); reports carry the routing bits

struct RoutingAndPhase
{
    bool routingAB = false;         // Out 1/2 and Out 3/4 exchanged
    bool routing34 = false;         // HP2 follows Out 3/4
    std::uint8_t phaseInverted = 0; // bit i: input i + 1

    bool operator==(const RoutingAndPhase& other) const
    {
        return routingAB == other.routingAB && routing34 == other.routing34 &&
               phaseInverted == other.phaseInverted;
    }
};

juce::MidiMessage makeRoutingAndPhaseMessage(const RoutingAndPhase& settings);
std::optional<RoutingAndPhase> decodeRoutingAndPhase(Bytes message);

//==============================================================================
// Loopback source 0x65, panel to device (8 bytes)

/** 0x00 "Line A" (item 4), 0x04 "Line B", 0x08 "HP 1", 0x0C "HP 2" (item 7);
    0x00 for any other item. */
std::uint8_t loopbackCodeFor(int itemId);
/** Combo item id 4-7 of a loopback code, or nothing for an unknown code. */
std::optional<int> loopbackItemFor(std::uint8_t code);

juce::MidiMessage makeLoopbackSourceMessage(int itemId);
/** The loopback code carried. */
std::optional<std::uint8_t> decodeLoopbackSource(Bytes message);

//==============================================================================
// Mix encoder: selector 0x6C and position 0x7B (10 bytes each)

/** 0x6C with d6 = 1 and d7 = the selector; device to panel. */
juce::MidiMessage makeEncoderTargetMessage(int target);
/** The selector; nothing unless d6 is 1. */
std::optional<int> decodeEncoderTarget(Bytes message);

/** 0x7B 00 00 position: the interface's report and the panel's echo. */
juce::MidiMessage makeMixEncoderMessage(std::uint8_t position);
std::optional<std::uint8_t> decodeMixEncoder(Bytes message);

//==============================================================================
// Meter 0x70, device to panel (10 bytes: index, level, 0)

struct MeterLevel
{
    int index = 0; // MeterIndex
    std::uint8_t level = 0;
};

juce::MidiMessage makeMeterMessage(int index, std::uint8_t level);
/** Nothing for an index above 21. */
std::optional<MeterLevel> decodeMeter(Bytes message);

//==============================================================================
// Serial number 0x78: request (7 bytes) and reply (up to 13 characters)

inline constexpr int maxSerialNumberLength = 13;

juce::MidiMessage makeSerialNumberRequest();
bool isSerialNumberRequest(Bytes message);

/** 0x78 with the first 13 characters of the text, padded with 00 to 13 bytes
    (20 bytes in all); characters outside 7-bit ASCII become '?'. */
juce::MidiMessage makeSerialNumberReply(const juce::String& serialNumber);
/** The text of bytes 6 onward, ending at the first 00, at the last data byte
    or after 13 characters. Needs at least one data byte and at most 13. */
std::optional<juce::String> decodeSerialNumberReply(Bytes message);

//==============================================================================
// Single-byte commands (8 bytes)

juce::MidiMessage makePing();                // 7F 7F: handshake, keep-alive and the reply
juce::MidiMessage makeStateRequest();        // 7F 01: send the whole mixer state
juce::MidiMessage makeMidiReconnectNotice(); // 68 7F
juce::MidiMessage makePeriodicSaveNotice();  // 6A 01
juce::MidiMessage makeBootResetFirst();      // 7D 00, sent before
juce::MidiMessage makeBootResetSecond();     // 7C 00

/** Any 8-byte message starting F0 with 7F in bytes 5 and 6, whatever else it holds. */
bool isPing(Bytes message);
bool isStateRequest(Bytes message);

/** d6 of an 8-byte message with the given command. */
std::optional<std::uint8_t> decodeSingleByte(Bytes message, std::uint8_t command);

/** Any mixer message from its command and data bytes (for reports that carry
    nothing the panel reads, such as 0x50-0x5F and 0x64). */
juce::MidiMessage makeMixerMessage(std::uint8_t command, std::initializer_list<std::uint8_t> data = {});
} // namespace MixerSysEx
