// Feeds arbitrary bytes to every decoder of the mixer family, checks what they
// accept, and checks that the builders make well-formed messages from any
// arguments, including levels from arbitrary doubles.
#include "MixerProtocol.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace MixerSysEx;

namespace
{
// Aborts instead of asserting, so a failed expectation ends the run in every build type.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkWellFormed(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    // Seven bytes is a frame with no data, the shortest message makeMessage can build.
    check(size >= 7 && data[0] == 0xF0 && data[size - 1] == 0xF7);
    for (int i = 1; i < size - 1; ++i)
        check(data[i] < 0x80);
}

// Where a decoder accepts the input, its fields must be in range, and crosspoints and output
// levels must survive being encoded and decoded again. Calls whose result is dropped are there to
// expose crashes and bad reads.
void decodeEverything(Bytes message)
{
    commandOf(message);

    if (const auto crosspoint = decodeCrosspoint(message))
    {
        check(crosspoint->source >= 0 && crosspoint->source < 12);
        check(crosspoint->destination >= 0 && crosspoint->destination < 8);
        // Decoded fields are compared, not bytes, so the input need not match what the builder
        // writes.
        const auto again = decodeCrosspoint(makeCrosspointMessage(crosspoint->source, crosspoint->destination,
                                                                  crosspoint->level, crosspoint->muted));
        check(again && again->source == crosspoint->source && again->destination == crosspoint->destination &&
              again->level == crosspoint->level && again->muted == crosspoint->muted);
        check(std::isfinite(levelToDecibels(crosspoint->level)));
    }

    if (const auto output = decodeOutputLevel(message))
    {
        check(output->output >= 0 && output->output < 8);
        const auto again =
            decodeOutputLevel(makeOutputLevelMessage(output->output, output->level, output->muted));
        check(again && again->output == output->output && again->level == output->level &&
              again->muted == output->muted);
    }

    if (const auto meter = decodeMeter(message))
        check(meter->index >= 0 && meter->index < MeterIndex::count);

    if (const auto serial = decodeSerialNumberReply(message))
        check(serial->length() <= maxSerialNumberLength);

    if (const auto reply = FirmwareVersionQuery::decodeReply(message))
    {
        // packWord masks three characters to eight bits each, so the top byte stays clear even for
        // characters above 0x7F.
        check((reply->packedWord() & 0xFF000000) == 0);
        reply->displayText();
    }

    decodeInputType(message);
    decodeMidiStatus(message);
    decodeRoutingAndPhase(message);
    decodeLoopbackSource(message);
    decodeEncoderTarget(message);
    decodeMixEncoder(message);
    isSerialNumberRequest(message);
    isPing(message);
    isStateRequest(message);
    FirmwareVersionQuery::decodeRequest(message);
}

void buildFrom(const std::uint8_t* data, size_t size)
{
    // Eight bytes for the double and four for the arguments; the text from offset 12 may then be
    // empty.
    if (size < sizeof(double) + 4)
        return;

    double dB;
    // Copied because data need not be aligned for a double. Any bit pattern can arise, NaN and
    // infinities included.
    std::memcpy(&dB, data, sizeof dB);
    // a and b are sign-extended so that negative indices reach the builders too, while c stays 0
    // to 255: a byte of 0xFF is -1 in a but 255 in c.
    const int a = (std::int8_t)data[8], b = (std::int8_t)data[9], c = data[10];
    const bool flag = (data[11] & 1) != 0;

    const auto level = decibelsToLevel(dB);
    // NaN is the one value without a level; infinities must still give one.
    check(level.has_value() == !std::isnan(dB));
    // For NaN the level comes from two raw bytes instead: 0x12 and 0x34 give 0x1234.
    const DeviceLevel word = level.value_or((DeviceLevel)(data[10] << 8 | data[11]));

    checkWellFormed(makeCrosspointMessage(a, b, word, flag));
    checkWellFormed(makeOutputLevelMessage(a, word, flag));
    checkWellFormed(makeInputTypeMessage(a, (std::uint8_t)c));
    checkWellFormed(makeMidiStatusMessage((std::uint8_t)a, (std::uint8_t)c));
    checkWellFormed(makeRoutingAndPhaseMessage({flag, !flag, (std::uint8_t)c}));
    checkWellFormed(makeLoopbackSourceMessage(a));
    checkWellFormed(makeEncoderTargetMessage(a));
    checkWellFormed(makeMixEncoderMessage((std::uint8_t)c));
    checkWellFormed(makeMeterMessage(a, (std::uint8_t)c));

    // The length is passed explicitly because the input has no terminator.
    const auto text = juce::String::fromUTF8((const char*)data + 12, (int)juce::jmin<size_t>(size - 12, 32));
    checkWellFormed(makeSerialNumberReply(text));
    checkWellFormed(
        FirmwareVersionQuery::makeReply(flag ? FirmwareVersionQuery::stc : FirmwareVersionQuery::dxp, text));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    // The same bytes are decoded twice, first as a bare pointer and size, then as a MidiMessage,
    // which is built only from non-empty input.
    decodeEverything(Bytes(data, (int)size));

    if (size > 0)
        decodeEverything(juce::MidiMessage(data, (int)size));

    buildFrom(data, size);
    return 0;
}
