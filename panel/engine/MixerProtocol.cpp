/*
 * Turns mixer settings and reports into system-exclusive messages and back. Builders pack their
 * values into data bytes and, apart from the serial number reply, hand them to mixerMessage.
 * Decoders check a message's length, first byte and command before unpacking its data, and give an
 * empty result when a check fails. Levels are converted to and from decibels separately, so the
 * messages themselves carry only 16-bit device levels. No state is kept between calls, so the
 * functions need no particular order.
 */
#include "MixerProtocol.h"

#include <cmath>
#include <vector>

//==============================================================================
namespace MixerSysEx
{
namespace
{
constexpr int singleByteLength = 8; // header, command, d6, F7
constexpr int threeByteLength = 10; // header, command, d6 d7 d8, F7
constexpr int noDataLength = 7;     // header, command, F7

/** The message's bytes when it starts with F0 and is exactly `length` long. */
const std::uint8_t* withLength(Bytes message, int length)
{
    // The length is compared first, so the first byte of an empty view is not read. Callers may
    // then index up to length - 1.
    return message.size == length && message.data[0] == DeviceSysExHeader::sysExStart ? message.data
                                                                                      : nullptr;
}

const std::uint8_t* withCommand(Bytes message, int length, std::uint8_t command)
{
    const auto* data = withLength(message, length);
    return data != nullptr && data[DeviceSysExHeader::commandIndex] == command ? data : nullptr;
}

// The serial number reply bypasses this helper because it passes an array and a length instead of
// a list.
juce::MidiMessage mixerMessage(std::uint8_t command, std::initializer_list<std::uint8_t> data)
{
    return DeviceSysExHeader::makeMessage(DeviceSysExHeader::mixerFamily, command, data);
}

// A level travels as bits 14-15 in the low two bits of a flags byte, then
// bits 7-13 and bits 0-6 in two data bytes.
std::uint8_t levelTopBits(DeviceLevel level)
{
    return (std::uint8_t)((level >> 14) & 0x03);
}
std::uint8_t levelMiddleBits(DeviceLevel level)
{
    return (std::uint8_t)((level >> 7) & 0x7F);
}
std::uint8_t levelLowBits(DeviceLevel level)
{
    return (std::uint8_t)(level & 0x7F);
}

// Reverses the three splitters: 0x01, 0x7F, 0x7F gives 16384 + 16256 + 127 = 32767. Only the flags
// byte is masked, since its other bits carry the mute and channel numbers; the other two must be
// below 0x80 or they would spill into higher bits.
DeviceLevel levelFrom(std::uint8_t flags, std::uint8_t middle, std::uint8_t low)
{
    return (DeviceLevel)(((flags & 0x03) << 14) | (middle << 7) | low);
}
} // namespace

std::optional<std::uint8_t> commandOf(Bytes message)
{
    // The size test must come first: it ends the condition before a short message is indexed.
    if (message.size <= DeviceSysExHeader::commandIndex || message.data[0] != DeviceSysExHeader::sysExStart)
        return std::nullopt;

    return message.data[DeviceSysExHeader::commandIndex];
}

//==============================================================================
std::optional<DeviceLevel> decibelsToLevel(double dB)
{
    // No comparison with NaN holds, so the clamp below would let it through to the integer cast,
    // which is undefined for it.
    if (std::isnan(dB))
        return std::nullopt;

    if (dB == 0.0)
        return unityLevel;

    // -6 dB gives 0.50119 * 32767, rounded to 16422; +20 dB gives 327670, clamped to 65535. The
    // clamp has to precede the cast, because converting an out-of-range double to 16 bits is
    // undefined.
    const auto scaled = std::round(std::pow(10.0, dB / 20.0) * unityLevel);
    return (DeviceLevel)juce::jlimit(0.0, 65535.0, scaled);
}

double levelToDecibels(DeviceLevel level)
{
    // The interface uses 0 and 0xFFFF for silence as well.
    const int effective = (level == 0 || level == 0xFFFF) ? 1 : level;
    // Counting silence as 1 keeps the logarithm finite; log10 of 0 would be -inf.
    return 20.0 * std::log10((double)effective / unityLevel);
}

//==============================================================================
juce::MidiMessage makeCrosspointMessage(int source, int destination, DeviceLevel level, bool muted)
{
    jassert(source >= 0 && source < 12 && destination >= 0 && destination < 8);

    // The command has room for only three source bits, so bit 3 travels in the flags as 0x20.
    // Source 9 to destination 2 gives command 0x11; muted at 0 dB its flags are 0x01 | 0x40 | 0x20
    // = 0x61.
    const auto command = (std::uint8_t)((source & 0x07) | ((destination & 0x07) << 3));
    const auto flags =
        (std::uint8_t)(levelTopBits(level) | (muted ? 0x40 : 0) | ((source & 0x08) != 0 ? 0x20 : 0));
    return mixerMessage(command, {flags, levelMiddleBits(level), levelLowBits(level)});
}

std::optional<CrosspointLevel> decodeCrosspoint(Bytes message)
{
    const auto* data = withLength(message, threeByteLength);
    // The command itself holds the channel numbers, so it is tested against a range instead of
    // through withCommand.
    if (data == nullptr || !MixerSysExCommand::isCrosspoint(data[5]))
        return std::nullopt;

    CrosspointLevel result;
    // No mask is needed: the range test leaves at most 0x3F, so the shift gives 0-7.
    result.destination = data[5] >> 3;
    result.source = (data[5] & 0x07) | ((data[6] & 0x20) != 0 ? 0x08 : 0);
    result.level = levelFrom(data[6], data[7], data[8]);
    result.muted = (data[6] & 0x40) != 0;

    // Four source bits can spell 0-15, but only 0-11 exist.
    if (result.source >= 12)
        return std::nullopt;

    return result;
}

//==============================================================================
juce::MidiMessage makeOutputLevelMessage(int output, DeviceLevel level, bool muted)
{
    jassert(output >= 0 && output < 8);

    // The flags are laid out differently from a crosspoint's: output in bits 3-5, mute in bit 2.
    // Output 3 muted at 0 dB gives 0x18 | 0x04 | 0x01 = 0x1D.
    const auto flags = (std::uint8_t)(((output & 0x07) << 3) | (muted ? 0x04 : 0) | levelTopBits(level));
    return mixerMessage(MixerSysExCommand::outputLevel, {flags, levelMiddleBits(level), levelLowBits(level)});
}

std::optional<OutputLevel> decodeOutputLevel(Bytes message)
{
    const auto* data = withCommand(message, threeByteLength, MixerSysExCommand::outputLevel);
    if (data == nullptr)
        return std::nullopt;

    OutputLevel result;
    // Four bits are kept, one more than the builder uses, so a byte with 0x40 set reads as output
    // 8 or above and is refused below instead of passing for a lower output.
    result.output = (data[6] >> 3) & 0x0F;
    result.muted = (data[6] & 0x04) != 0;
    result.level = levelFrom(data[6], data[7], data[8]);

    if (result.output > 7)
        return std::nullopt;

    return result;
}

//==============================================================================
InputTypeCode inputTypeCodeFor(int selectedItemId, bool phantomOn)
{
    // Tested before the phantom switch, so HI-Z gives its own code whatever phantomOn says.
    if (selectedItemId == 2)
        return inputTypeHiZ;

    if (selectedItemId == 3 && phantomOn)
        return inputTypeMicPhantom;

    return inputTypeLineOrMic;
}

juce::MidiMessage makeInputTypeMessage(int input, std::uint8_t bits)
{
    jassert(input == 0 || input == 1);
    return mixerMessage(input == 1 ? MixerSysExCommand::inputType2 : MixerSysExCommand::inputType1, {bits});
}

std::optional<InputType> decodeInputType(Bytes message)
{
    const auto* data = withLength(message, singleByteLength);
    if (data == nullptr ||
        (data[5] != MixerSysExCommand::inputType1 && data[5] != MixerSysExCommand::inputType2))
        return std::nullopt;

    // The data byte is passed on whole; InputType's own methods interpret its bits.
    return InputType{data[5] == MixerSysExCommand::inputType2 ? 1 : 0, data[6]};
}

//==============================================================================
juce::MidiMessage makeMidiStatusMessage(std::uint8_t ledColourBits, std::uint8_t activityBits)
{
    // The masks keep the two fields from overwriting each other: colour 0x02 and activity 0x14
    // give 0x16, which decodes to the same pair.
    return mixerMessage(MixerSysExCommand::midiStatus,
                        {(std::uint8_t)((ledColourBits & 0x03) | (activityBits & 0x3C))});
}

std::optional<MidiStatus> decodeMidiStatus(Bytes message)
{
    const auto d6 = decodeSingleByte(message, MixerSysExCommand::midiStatus);
    if (!d6)
        return std::nullopt;

    return MidiStatus{(std::uint8_t)(*d6 & 0x03), (std::uint8_t)(*d6 & 0x3C)};
}

//==============================================================================
juce::MidiMessage makeRoutingAndPhaseMessage(const RoutingAndPhase& settings)
{
    // Routing takes bits 0-1 and the four phase bits move up to bits 2-5. Routing AB with inputs 1
    // and 3 inverted (0x05) gives 0x01 | 0x14 = 0x15.
    const auto d6 = (std::uint8_t)((settings.routingAB ? 0x01 : 0) | (settings.routing34 ? 0x02 : 0) |
                                   ((settings.phaseInverted & 0x0F) << 2));
    return mixerMessage(MixerSysExCommand::routingAndPhase, {d6});
}

std::optional<RoutingAndPhase> decodeRoutingAndPhase(Bytes message)
{
    const auto d6 = decodeSingleByte(message, MixerSysExCommand::routingAndPhase);
    if (!d6)
        return std::nullopt;

    return RoutingAndPhase{(*d6 & 0x01) != 0, (*d6 & 0x02) != 0, (std::uint8_t)((*d6 >> 2) & 0x0F)};
}

//==============================================================================
std::uint8_t loopbackCodeFor(int itemId)
{
    // Item 6 gives (6 - 4) << 2 = 0x08. Items outside the range share item 4's code, so they
    // decode as item 4.
    return itemId >= 4 && itemId <= 7 ? (std::uint8_t)((itemId - 4) << 2) : 0;
}

std::optional<int> loopbackItemFor(std::uint8_t code)
{
    // Valid codes are multiples of 4 up to 0x0C; 0x05 and 0x10 give nothing.
    if ((code & 0x03) != 0 || code > 0x0C)
        return std::nullopt;

    return 4 + (code >> 2);
}

juce::MidiMessage makeLoopbackSourceMessage(int itemId)
{
    return mixerMessage(MixerSysExCommand::loopbackSource, {loopbackCodeFor(itemId)});
}

std::optional<std::uint8_t> decodeLoopbackSource(Bytes message)
{
    // The code is returned unchecked; loopbackItemFor is what refuses unknown ones.
    return decodeSingleByte(message, MixerSysExCommand::loopbackSource);
}

//==============================================================================
juce::MidiMessage makeEncoderTargetMessage(int target)
{
    return mixerMessage(MixerSysExCommand::encoderTarget, {0x01, (std::uint8_t)(target & 0x7F), 0x00});
}

std::optional<int> decodeEncoderTarget(Bytes message)
{
    const auto* data = withCommand(message, threeByteLength, MixerSysExCommand::encoderTarget);
    if (data == nullptr || data[6] != 0x01)
        return std::nullopt;

    return data[7];
}

juce::MidiMessage makeMixEncoderMessage(std::uint8_t position)
{
    // The position goes in the third data byte, which is why decodeMixEncoder returns data[8];
    // that decoder ignores the first two.
    return mixerMessage(MixerSysExCommand::mixEncoder, {0x00, 0x00, (std::uint8_t)(position & 0x7F)});
}

std::optional<std::uint8_t> decodeMixEncoder(Bytes message)
{
    const auto* data = withCommand(message, threeByteLength, MixerSysExCommand::mixEncoder);
    if (data == nullptr)
        return std::nullopt;

    return data[8];
}

//==============================================================================
juce::MidiMessage makeMeterMessage(int index, std::uint8_t level)
{
    jassert(index >= 0 && index < MeterIndex::count);
    return mixerMessage(MixerSysExCommand::meterLevel,
                        {(std::uint8_t)(index & 0x7F), (std::uint8_t)(level & 0x7F), 0x00});
}

std::optional<MeterLevel> decodeMeter(Bytes message)
{
    const auto* data = withCommand(message, threeByteLength, MixerSysExCommand::meterLevel);
    // The index byte is unsigned, so this one bound keeps it usable as an index into
    // MeterIndex::names.
    if (data == nullptr || data[6] >= MeterIndex::count)
        return std::nullopt;

    return MeterLevel{data[6], data[7]};
}

//==============================================================================
juce::MidiMessage makeSerialNumberRequest()
{
    return mixerMessage(MixerSysExCommand::serialNumber, {});
}

bool isSerialNumberRequest(Bytes message)
{
    // Request and reply share a command; the length separates them, as a reply has at least one
    // data byte.
    return withCommand(message, noDataLength, MixerSysExCommand::serialNumber) != nullptr;
}

juce::MidiMessage makeSerialNumberReply(const juce::String& serialNumber)
{
    // Zero-filled so that a shorter text is already padded with 00.
    std::uint8_t text[maxSerialNumberLength] = {};
    auto chars = serialNumber.getCharPointer();

    // Counts characters, not encoded bytes, so a character outside ASCII takes one place as a
    // single '?'.
    for (int i = 0; i < maxSerialNumberLength && !chars.isEmpty(); ++i)
    {
        const auto c = chars.getAndAdvance();
        text[i] = c > 0 && c < 0x80 ? (std::uint8_t)c : (std::uint8_t)'?';
    }

    return DeviceSysExHeader::makeMessage(DeviceSysExHeader::mixerFamily, MixerSysExCommand::serialNumber,
                                          text, maxSerialNumberLength);
}

std::optional<juce::String> decodeSerialNumberReply(Bytes message)
{
    constexpr int first = DeviceSysExHeader::firstDataIndex;
    // The lower bound of 8 bytes shuts out the request and makes bytes 0 and 5 readable; the upper
    // bound is 20.
    if (message.size < noDataLength + 1 || message.size > noDataLength + maxSerialNumberLength ||
        message.data[0] != DeviceSysExHeader::sysExStart ||
        message.data[5] != MixerSysExCommand::serialNumber)
        return std::nullopt;

    // The last byte is the closing F7, never part of the text.
    const int end = message.size - 1;
    juce::String text;

    // A leading 00 ends the loop at once and gives an empty text, which still counts as a reply.
    for (int i = first; i < end && message.data[i] != 0; ++i)
        text += juce::String::charToString((juce::juce_wchar)message.data[i]);

    return text;
}

//==============================================================================
std::optional<std::uint8_t> decodeSingleByte(Bytes message, std::uint8_t command)
{
    const auto* data = withCommand(message, singleByteLength, command);
    if (data == nullptr)
        return std::nullopt;

    return data[6];
}

juce::MidiMessage makePing()
{
    return mixerMessage(MixerSysExCommand::control, {0x7F});
}

juce::MidiMessage makeStateRequest()
{
    // Shares its command with the ping; only the data byte tells them apart.
    return mixerMessage(MixerSysExCommand::control, {0x01});
}

juce::MidiMessage makeMidiReconnectNotice()
{
    return mixerMessage(MixerSysExCommand::midiReconnect, {0x7F});
}

juce::MidiMessage makePeriodicSaveNotice()
{
    return mixerMessage(MixerSysExCommand::periodicSave, {0x01});
}

juce::MidiMessage makeBootResetFirst()
{
    return mixerMessage(MixerSysExCommand::bootResetFirst, {0x00});
}

juce::MidiMessage makeBootResetSecond()
{
    return mixerMessage(MixerSysExCommand::bootResetSecond, {0x00});
}

bool isPing(Bytes message)
{
    // An empty optional never equals a value, so a message that fails to decode gives false.
    return decodeSingleByte(message, MixerSysExCommand::control) == std::uint8_t{0x7F};
}

bool isStateRequest(Bytes message)
{
    return decodeSingleByte(message, MixerSysExCommand::control) == std::uint8_t{0x01};
}

juce::MidiMessage makeMixerMessage(std::uint8_t command, std::initializer_list<std::uint8_t> data)
{
    // Command and data go through unmasked, so the caller must keep them below 0x80.
    return mixerMessage(command, data);
}
} // namespace MixerSysEx
