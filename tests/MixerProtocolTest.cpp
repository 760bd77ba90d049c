/*
 * Checks the mixer's SysEx protocol byte by byte: the law between decibels and 16-bit levels, the
 * functions that build messages and those that decode them. Literal frames fix the layout on the
 * wire, while round trips cover wider ranges of values. Decoders read a Bytes view and answer with
 * an empty optional or false when they refuse a message, so the tests look at refusals as well as
 * at decoded fields. The last test covers the framing shared with other device families.
 */
#include "MixerProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace MixerSysEx;

namespace
{
using ByteVector = std::vector<std::uint8_t>;

ByteVector bytesOf(const juce::MidiMessage& message)
{
    return {message.getRawData(), message.getRawData() + message.getRawDataSize()};
}

/** The mixer frame around a command and its data. */
ByteVector mixer(std::initializer_list<std::uint8_t> commandAndData)
{
    // F0 and four header bytes come first, so the command sits at index 5 and its first data byte
    // at index 6. Tests that index into a message rely on this.
    ByteVector bytes{0xF0, 0x00, 0x20, 0x54, 0x34};
    for (auto byte : commandAndData)
        bytes.push_back(byte);
    bytes.push_back(0xF7);
    return bytes;
}

// Passes on the vector's own pointer and length, so the vector must live as long as the view is
// read. Temporaries in the calls below last until the end of the full expression, which covers the
// decoding.
Bytes view(const ByteVector& bytes)
{
    return {bytes.data(), (int)bytes.size()};
}

bool allDataBytesAre7Bit(const ByteVector& bytes)
{
    // F0 and F7 have the top bit set, so the loop leaves out both ends and the return checks them.
    // Writing i + 1 < size() avoids the wrap of size() - 1 on an empty vector, but front() and
    // back() still need at least one byte.
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] >= 0x80)
            return false;
    return bytes.front() == 0xF0 && bytes.back() == 0xF7;
}
} // namespace

//==============================================================================
TEST(LevelLaw, DecibelsToLevel)
{
    // The level is 32767 * 10^(dB / 20), rounded to the nearest integer and clamped to 0..65535.
    // At -6 dB that is 32767 * 0.50119 = 16422.4, so 16422. At -96 dB it is 0.52, which rounds up
    // to 1, and at -97 dB 0.46, which rounds down to 0. At 6.03 dB it would be about 65605, so the
    // clamp applies.
    const struct
    {
        double dB;
        int level;
    } cases[] = {
        {0.0, 32767},
        {-0.0, 32767},
        {-6.0, 16422},
        {-20.0, 3277},
        {-90.0, 1},
        {-96.0, 1},
        {-97.0, 0},
        {-200.0, 0},
        {3.0, 46285},
        {6.02, 65529},
        {6.03, 65535},
        {40.0, 65535},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::infinity(), 65535},
    };

    for (const auto& c : cases)
    {
        const auto level = decibelsToLevel(c.dB);
        ASSERT_TRUE(level.has_value()) << c.dB;
        EXPECT_EQ(*level, c.level) << c.dB;
    }

    // Infinities clamp to the ends of the range, but NaN has no place on it and is the one input
    // here without a level.
    EXPECT_FALSE(decibelsToLevel(std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(LevelLaw, LevelToDecibels)
{
    // 20 * log10(1 / 32767) = -90.3087.
    EXPECT_NEAR(levelToDecibels(1), -90.3087, 1e-4);
    // Zero has no logarithm, so it reads as level 1, and 0xFFFF shares that value. 0xFFFE is
    // exactly twice 32767, hence 20 * log10(2) = 6.0206 dB.
    EXPECT_DOUBLE_EQ(levelToDecibels(0), levelToDecibels(1));
    EXPECT_DOUBLE_EQ(levelToDecibels(0xFFFF), levelToDecibels(1));
    EXPECT_DOUBLE_EQ(levelToDecibels(32767), 0.0);
    EXPECT_NEAR(levelToDecibels(0xFFFE), 6.0206, 1e-4);

    // What the panel keeps after sending: the fader floor becomes the level-1 value.
    EXPECT_NEAR(levelToDecibels(*decibelsToLevel(-90.0)), -90.3087, 1e-4);
}

TEST(LevelLaw, ExtremeLevelsNeverSpillIntoFlagBits)
{
    // The first three clamp to 65535 and the last gives 0, so the level bits are tried all set and
    // all clear.
    for (double dB : {std::numeric_limits<double>::infinity(), 1.0e9, 12.0, -1.0e9})
    {
        const auto level = *decibelsToLevel(dB);

        const auto crosspoint = bytesOf(makeCrosspointMessage(3, 7, level, false));
        EXPECT_TRUE(allDataBytesAre7Bit(crosspoint)) << dB;
        // Destination 7 goes in bits 3 to 5 and the source's low three bits below it: 7 << 3 | 3 =
        // 0x3B.
        EXPECT_EQ(crosspoint[5], 0x3B) << dB;
        // This byte holds the level's top two bits in bits 0 and 1, the source's 8 in bit 5 and
        // mute in bit 6. Source 3 unmuted must leave all but the level bits clear.
        EXPECT_EQ(crosspoint[6] & ~0x03, 0) << "mute or source bit set at " << dB;

        const auto output = bytesOf(makeOutputLevelMessage(2, level, false));
        EXPECT_TRUE(allDataBytesAre7Bit(output)) << dB;
        // The output number starts at bit 3 and mute is bit 2, so output 2 unmuted leaves 0x10
        // beside the two level bits.
        EXPECT_EQ(output[6] & ~0x03, 2 << 3) << "output or mute bits changed at " << dB;
    }
}

//==============================================================================
TEST(MixerMessages, CrosspointBytes)
{
    // Take source 9 to destination 5 at -6 dB. The command is 5 << 3 | 1 = 0x29, and the source's
    // 8 travels as 0x20 in the next byte. Level 16422 is 0x4026, split into two, seven and seven
    // bits: 0x01, 0x00 and 0x26. The first data byte is therefore 0x21; mute would add 0x40.
    const struct
    {
        int source, destination;
        double dB;
        bool muted;
        ByteVector expected;
    } cases[] = {
        {4, 4, 0.0, false, mixer({0x24, 0x01, 0x7F, 0x7F})},
        {8, 0, -90.0, true, mixer({0x00, 0x60, 0x00, 0x01})},
        {9, 5, -6.0, false, mixer({0x29, 0x21, 0x00, 0x26})},
        {0, 4, -20.0, false, mixer({0x20, 0x00, 0x19, 0x4D})},
        {11, 3, 0.0, true, mixer({0x1B, 0x61, 0x7F, 0x7F})},
    };

    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(makeCrosspointMessage(c.source, c.destination, *decibelsToLevel(c.dB), c.muted)),
                  c.expected)
            << c.source << " -> " << c.destination;
}

TEST(MixerMessages, CrosspointRoundTripsForEverySourceAndDestination)
{
    for (int source = 0; source < 12; ++source)
        for (int destination = 0; destination < 8; ++destination)
            for (DeviceLevel level : {0, 1, 16422, 32767, 65535})
            {
                // Mute alternates like a chessboard, so each source and each destination is tried
                // both muted and unmuted.
                const bool muted = (source + destination) % 2 == 0;
                const auto decoded =
                    decodeCrosspoint(makeCrosspointMessage(source, destination, level, muted));
                ASSERT_TRUE(decoded.has_value());
                EXPECT_EQ(decoded->source, source);
                EXPECT_EQ(decoded->destination, destination);
                EXPECT_EQ(decoded->level, level);
                EXPECT_EQ(decoded->muted, muted);
            }
}

TEST(MixerMessages, CrosspointReportForSourceTwelveOrAboveIsIgnored)
{
    // Three source bits in the command plus the extra 8 can name sources up to 15, but the mixer
    // ends at 11. The decoder has to refuse the rest, or a caller could index past its tables.
    EXPECT_FALSE(decodeCrosspoint(view(mixer({0x04, 0x21, 0x7F, 0x7F}))).has_value()); // 4 | 8 = 12
    EXPECT_FALSE(decodeCrosspoint(view(mixer({0x3F, 0x20, 0x00, 0x01}))).has_value()); // 15
    EXPECT_TRUE(decodeCrosspoint(view(mixer({0x3B, 0x20, 0x00, 0x01}))).has_value());  // 11
}

TEST(MixerMessages, OutputLevel)
{
    // 5 << 3 is 0x28, mute adds 0x04 and the level's top bits add 0x01, which makes 0x2D.
    EXPECT_EQ(bytesOf(makeOutputLevelMessage(5, 32767, true)), mixer({0x67, 0x2D, 0x7F, 0x7F}));
    EXPECT_EQ(bytesOf(makeOutputLevelMessage(0, 1, false)), mixer({0x67, 0x00, 0x00, 0x01}));

    for (int output = 0; output < 8; ++output)
    {
        // 40000 lies above 32767, so the level's highest bit must survive next to the mute and
        // output bits.
        const auto decoded = decodeOutputLevel(makeOutputLevelMessage(output, 40000, output == 3));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->output, output);
        EXPECT_EQ(decoded->level, 40000);
        EXPECT_EQ(decoded->muted, output == 3);
    }

    EXPECT_FALSE(decodeOutputLevel(view(mixer({0x67, 0x41, 0x7F, 0x7F}))).has_value()); // output 8
}

TEST(MixerMessages, SettingsSentByThePanel)
{
    // The input number is part of the command: 0x40 is input 0 and 0x41 is input 1.
    EXPECT_EQ(bytesOf(makeInputTypeMessage(0, inputTypeCodeFor(2, false))), mixer({0x40, 0x08}));
    // The two flags take bits 0 and 1 and the four-bit field starts at bit 2: 0x09 << 2 | 0x01 =
    // 0x25.
    EXPECT_EQ(bytesOf(makeRoutingAndPhaseMessage({true, false, 0x09})), mixer({0x62, 0x25}));
    EXPECT_EQ(bytesOf(makeLoopbackSourceMessage(5)), mixer({0x65, 0x04}));
    EXPECT_EQ(bytesOf(makeMixEncoderMessage(61)), mixer({0x7B, 0x00, 0x00, 0x3D}));
    // Ping and state request share command 0x7F; only the data byte tells them apart.
    EXPECT_EQ(bytesOf(makePing()), mixer({0x7F, 0x7F}));
    EXPECT_EQ(bytesOf(makeStateRequest()), mixer({0x7F, 0x01}));
    EXPECT_EQ(bytesOf(makeMidiReconnectNotice()), mixer({0x68, 0x7F}));
    EXPECT_EQ(bytesOf(makePeriodicSaveNotice()), mixer({0x6A, 0x01}));
    EXPECT_EQ(bytesOf(makeBootResetFirst()), mixer({0x7D, 0x00}));
    EXPECT_EQ(bytesOf(makeBootResetSecond()), mixer({0x7C, 0x00}));
    EXPECT_EQ(bytesOf(makeSerialNumberRequest()), mixer({0x78}));
    EXPECT_EQ(bytesOf(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc)), mixer({0x79, 0x00}));
    EXPECT_EQ(bytesOf(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp)), mixer({0x7A, 0x00}));
}

TEST(MixerMessages, InputTypeAndLoopbackCodes)
{
    // Item 3 gives phantom power only when the flag is true. Without it, and for an unknown item
    // such as -1, the code falls back to line or mic, so phantom power is never requested by
    // accident.
    EXPECT_EQ(inputTypeCodeFor(1, true), inputTypeLineOrMic);
    EXPECT_EQ(inputTypeCodeFor(2, true), inputTypeHiZ);
    EXPECT_EQ(inputTypeCodeFor(3, true), inputTypeMicPhantom);
    EXPECT_EQ(inputTypeCodeFor(3, false), inputTypeLineOrMic);
    EXPECT_EQ(inputTypeCodeFor(-1, true), inputTypeLineOrMic);

    // Codes rise by 4 per item, so item 6 has (6 - 4) * 4 = 0x08.
    const int items[] = {4, 5, 6, 7};
    const std::uint8_t codes[] = {0x00, 0x04, 0x08, 0x0C};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(loopbackCodeFor(items[i]), codes[i]);
        EXPECT_EQ(loopbackItemFor(codes[i]), items[i]);
    }
    // An unknown item falls back to the code of item 4, but an unknown code gives no item: 0x02
    // lies between two codes and 0x10 past the last.
    EXPECT_EQ(loopbackCodeFor(9), 0x00);
    EXPECT_FALSE(loopbackItemFor(0x02).has_value());
    EXPECT_FALSE(loopbackItemFor(0x10).has_value());
}

TEST(MixerMessages, InputTypeReports)
{
    const auto lineHiZ = decodeInputType(view(mixer({0x40, 0x0B})));
    ASSERT_TRUE(lineHiZ.has_value());
    EXPECT_EQ(lineHiZ->input, 0);
    EXPECT_TRUE(lineHiZ->isLineOrInstrument());
    EXPECT_TRUE(lineHiZ->isHiZ());

    const auto micPhantom = decodeInputType(view(mixer({0x41, 0x04})));
    ASSERT_TRUE(micPhantom.has_value());
    EXPECT_EQ(micPhantom->input, 1);
    EXPECT_FALSE(micPhantom->isLineOrInstrument());
    EXPECT_TRUE(micPhantom->hasPhantomPower());

    // Bit 0 alone is not enough for line or instrument, although 0x0B above contains it too.
    EXPECT_FALSE(decodeInputType(view(mixer({0x41, 0x01})))->isLineOrInstrument());
}

TEST(MixerMessages, DeviceReports)
{
    const auto status = decodeMidiStatus(makeMidiStatusMessage(0x02, 0x24));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->ledColourBits, 0x02);
    EXPECT_EQ(status->activityBits, 0x24);

    // 0x3E is 0x0F << 2 with bit 1 set and bit 0 clear.
    const auto routing = decodeRoutingAndPhase(view(mixer({0x62, 0x3E})));
    ASSERT_TRUE(routing.has_value());
    EXPECT_EQ(*routing, (RoutingAndPhase{false, true, 0x0F}));

    // Index 21 is the last one accepted; 22 is refused although the frame has the right length.
    EXPECT_EQ(decodeMeter(view(mixer({0x70, 21, 100, 0}))).value().index, MeterIndex::hp4);
    EXPECT_EQ(decodeMeter(makeMeterMessage(MeterIndex::vcIn2, 77)).value().level, 77);
    EXPECT_FALSE(decodeMeter(view(mixer({0x70, 22, 100, 0}))).has_value());

    EXPECT_EQ(decodeEncoderTarget(makeEncoderTargetMessage(1)), 1);
    EXPECT_FALSE(decodeEncoderTarget(view(mixer({0x6C, 0x02, 0x01, 0x00}))).has_value());
    EXPECT_EQ(decodeMixEncoder(view(mixer({0x7B, 0x00, 0x00, 42}))), 42);
}

TEST(MixerMessages, PingIsRecognisedByCommandAndDataAlone)
{
    EXPECT_TRUE(isPing(makePing()));
    // Neither the header nor the closing byte matches a mixer frame, yet this is a ping. The
    // length still counts, as the frame with one extra data byte shows.
    EXPECT_TRUE(isPing(view({0xF0, 0x11, 0x22, 0x33, 0x44, 0x7F, 0x7F, 0x00})));
    EXPECT_FALSE(isPing(makeStateRequest()));
    EXPECT_FALSE(isPing(view(mixer({0x7F, 0x7F, 0x00}))));
    EXPECT_TRUE(isStateRequest(makeStateRequest()));
}

TEST(MixerMessages, CommandIsReadFromAnyFamily)
{
    // The interface's replies are recognised by byte 5 alone.
    ByteVector reply{0xF0, 0x00, 0x20, 0x54, 0x35, 0x79, 0x30, 0x32, 0x30, 0x30, 0xF7};
    EXPECT_TRUE(FirmwareVersionQuery::decodeReply(view(reply)).has_value());
    EXPECT_EQ(commandOf(view(reply)), 0x79);
    // This one ends before index 5, so there is no command to read. The next has the byte but does
    // not start with F0.
    EXPECT_FALSE(commandOf(view({0xF0, 0x00, 0x20, 0x54, 0x34})).has_value());
    EXPECT_FALSE(commandOf(view({0x90, 0x00, 0x20, 0x54, 0x34, 0x79})).has_value());
}

//==============================================================================
TEST(MixerMessages, SerialNumberReply)
{
    // The text ends at the first zero byte or at the last data byte, and holds at most 13
    // characters. A leading zero gives an empty text, which is still a reply; no data at all, or
    // 14 characters, is refused.
    const struct
    {
        ByteVector message;
        const char* expected;
    } cases[] = {
        {mixer({0x78, 'K', '6', '0', '0', '0', '0', '0', '0', '0', '1', '2', '3', '4'}), "K600000001234"},
        {mixer({0x78, 0x00, 'A', 'B'}), ""},
        {mixer({0x78, 'A', 'B', 0x00, 'C'}), "AB"},
        {mixer({0x78, 'S', 'N', '1'}), "SN1"}, // ends at the last data byte
    };

    for (const auto& c : cases)
        EXPECT_EQ(decodeSerialNumberReply(view(c.message)), juce::String(c.expected));

    EXPECT_FALSE(decodeSerialNumberReply(view(mixer({0x78}))).has_value());
    EXPECT_FALSE(decodeSerialNumberReply(view(mixer({0x78, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
                                                     '1', '2', '3', '4'})))
                     .has_value());

    EXPECT_EQ(decodeSerialNumberReply(makeSerialNumberReply("K6-0042")), juce::String("K6-0042"));
    EXPECT_EQ(decodeSerialNumberReply(makeSerialNumberReply("ABCDEFGHIJKLMNOP")),
              juce::String("ABCDEFGHIJKLM"));
    // The two UTF-8 bytes of the accented letter become a single '?', since data bytes inside a
    // SysEx must stay below 0x80.
    EXPECT_EQ(decodeSerialNumberReply(makeSerialNumberReply(juce::String::fromUTF8("K6\xc3\xa9"))),
              juce::String("K6?"));
}

TEST(MixerMessages, FirmwareVersionReply)
{
    const auto stc = FirmwareVersionQuery::decodeReply(view(mixer({0x79, '0', '2', '0', '0'})));
    ASSERT_TRUE(stc.has_value());
    EXPECT_EQ(stc->target, FirmwareVersionQuery::stc);
    EXPECT_EQ(stc->packedWord(), FirmwareVersionQuery::packWord('2', '0', '0'));
    EXPECT_EQ(stc->displayText(), "02.00");

    const auto dxp =
        FirmwareVersionQuery::decodeReply(FirmwareVersionQuery::makeReply(FirmwareVersionQuery::dxp, "020e"));
    ASSERT_TRUE(dxp.has_value());
    EXPECT_EQ(dxp->target, FirmwareVersionQuery::dxp);
    // The word packs '2', '0' and 'e' as 0x32, 0x30 and 0x65 and leaves out the leading '0'. It
    // keeps the letter's case, while the display text turns it into a capital.
    EXPECT_EQ(dxp->packedWord(), 0x323065);
    EXPECT_EQ(dxp->displayText(), "02.0E");

    EXPECT_EQ(
        FirmwareVersionQuery::decodeRequest(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp)),
        FirmwareVersionQuery::dxp);
    EXPECT_FALSE(FirmwareVersionQuery::decodeReply(view(mixer({0x79, '0', '2', '0'}))).has_value());
}

//==============================================================================
// Every decoder must refuse a message one byte short or one byte long, and one
// that does not start with F0, without reading past its end.
TEST(MixerMessages, DecodersRefuseWrongLengths)
{
    using Decoder = std::function<bool(Bytes)>;

    const struct
    {
        const char* name;
        juce::MidiMessage valid;
        Decoder decode;
        // Rows that leave this out get true. The serial reply turns it off, but carries the full
        // 13 characters so that one more byte is still too many.
        bool fixedLength = true;
    } cases[] = {
        {"crosspoint", makeCrosspointMessage(9, 5, 100, false),
         [](Bytes b) { return decodeCrosspoint(b).has_value(); }},
        {"output", makeOutputLevelMessage(7, 100, true),
         [](Bytes b) { return decodeOutputLevel(b).has_value(); }},
        {"input type", makeInputTypeMessage(1, 0x0B), [](Bytes b) { return decodeInputType(b).has_value(); }},
        {"midi status", makeMidiStatusMessage(1, 4), [](Bytes b) { return decodeMidiStatus(b).has_value(); }},
        {"routing", makeRoutingAndPhaseMessage({true, true, 3}),
         [](Bytes b) { return decodeRoutingAndPhase(b).has_value(); }},
        {"loopback", makeLoopbackSourceMessage(6),
         [](Bytes b) { return decodeLoopbackSource(b).has_value(); }},
        {"encoder target", makeEncoderTargetMessage(0),
         [](Bytes b) { return decodeEncoderTarget(b).has_value(); }},
        {"mix encoder", makeMixEncoderMessage(7), [](Bytes b) { return decodeMixEncoder(b).has_value(); }},
        {"meter", makeMeterMessage(3, 50), [](Bytes b) { return decodeMeter(b).has_value(); }},
        {"serial request", makeSerialNumberRequest(), [](Bytes b) { return isSerialNumberRequest(b); }},
        {"serial reply", makeSerialNumberReply("ABCDEFGHIJKLM"),
         [](Bytes b) { return decodeSerialNumberReply(b).has_value(); }, false}, // shorter texts are fine
        {"ping", makePing(), [](Bytes b) { return isPing(b); }},
        {"version request", FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc),
         [](Bytes b) { return FirmwareVersionQuery::decodeRequest(b).has_value(); }},
        {"version reply", FirmwareVersionQuery::makeReply(FirmwareVersionQuery::stc, "0200"),
         [](Bytes b) { return FirmwareVersionQuery::decodeReply(b).has_value(); }},
    };

    for (const auto& c : cases)
    {
        auto bytes = bytesOf(c.valid);
        // The untouched message has to pass first, or the refusals below would prove nothing.
        EXPECT_TRUE(c.decode(view(bytes))) << c.name;

        // Copies of exactly the wrong size, so a sanitizer catches any read past the end.
        ByteVector shorter(bytes.begin(), bytes.end() - 1);
        if (c.fixedLength)
        {
            EXPECT_FALSE(c.decode(view(shorter))) << c.name << " one byte short";
        }

        ByteVector longer = bytes;
        // Goes in before F7, so the frame still ends properly and only its length is wrong.
        longer.insert(longer.end() - 1, 0x00);
        EXPECT_FALSE(c.decode(view(longer))) << c.name << " one byte long";

        ByteVector notSysEx{0x90};
        notSysEx.insert(notSysEx.end(), bytes.begin() + 1, bytes.end());
        EXPECT_FALSE(c.decode(view(notSysEx))) << c.name << " without F0";

        // With a null pointer the decoder must check the length before it reads a byte.
        EXPECT_FALSE(c.decode(Bytes(nullptr, 0))) << c.name << " empty";
    }
}

TEST(DeviceSysExHeader, FramesAnyFamily)
{
    // The count passed below is 2, so 0x80 stays out of the frame.
    const std::uint8_t data[] = {0x01, 0x7F, 0x80};
    const auto message =
        bytesOf(DeviceSysExHeader::makeMessage(DeviceSysExHeader::dxpFlashFamily, 0x02, data, 2));
    EXPECT_EQ(message, (ByteVector{0xF0, 0x00, 0x20, 0x54, 0x7D, 0x02, 0x01, 0x7F, 0xF7}));
    EXPECT_TRUE(
        DeviceSysExHeader::matches(message.data(), (int)message.size(), DeviceSysExHeader::dxpFlashFamily));
    EXPECT_FALSE(
        DeviceSysExHeader::matches(message.data(), (int)message.size(), DeviceSysExHeader::mixerFamily));
    // Five bytes hold a correct header but no command, which is not enough to match.
    EXPECT_FALSE(DeviceSysExHeader::matches(message.data(), 5, DeviceSysExHeader::dxpFlashFamily));
}
