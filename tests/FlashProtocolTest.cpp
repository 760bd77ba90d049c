/*
 * Checks the byte-exact messages of a flash protocol carried in MIDI system exclusive frames, and
 * also custom event messages and wide-string helpers. Builders are first compared with literal
 * bytes, then their output is fed to the parser of the opposite side, with block contents passing
 * through packing, unpacking and the checksum on the way. Several buffers are prefilled with a
 * marker value, so a write past the stated capacity or after a refusal becomes visible. The event
 * tests depend on a message loop, because posted messages are handled later and not inside the
 * post call.
 */
#include "CCustomMessage.h"
#include "DxpFlashMessage.h"
#include "zq_WinMacBasic.h"

#include "MessageLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fm = DxpFlashMessage;
using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAreArray;

namespace
{
Bytes bytesOf(const juce::MidiMessage& m)
{
    return Bytes(m.getRawData(), m.getRawData() + m.getRawDataSize());
}

// The header and the F7 end byte are spelled out here instead of being taken from the code under
// test, so a wrong header in a builder cannot cancel itself out in the comparison.
Bytes frame(std::initializer_list<uint8_t> commandAndArgs)
{
    Bytes b{0xF0, 0x00, 0x20, 0x54, 0x7D};
    b.insert(b.end(), commandAndArgs);
    b.push_back(0xF7);
    return b;
}

/** The data bytes between F0 and F7 of a frame. */
Bytes dataOf(const Bytes& b)
{
    return Bytes(b.begin() + 1, b.end() - 1);
}

// A linear congruential generator with wrapping 32-bit arithmetic: the same seed gives the same
// block on every run, so a failure can be reproduced.
Bytes variedBlock(int size, uint32_t seed)
{
    Bytes b((size_t)size);
    for (auto& x : b)
    {
        seed = seed * 1103515245u + 12345u;
        // Bit 0 of this generator merely alternates and the other low bits have short periods, so
        // the byte is taken from bits 16 to 23.
        x = (uint8_t)(seed >> 16);
    }
    return b;
}

// Expects data without F0 and F7, the form dataOf returns, so a test can alter the bytes before
// parsing them.
fm::LoaderReply parseReply(const Bytes& data)
{
    return fm::parseLoaderReply(data.data(), (int)data.size());
}
} // namespace

//==============================================================================
TEST(FlashAddress, WordAddressGoesOutAsFour7BitBytesMostSignificantFirst)
{
    struct Case
    {
        uint32_t byteAddress;
        Bytes expected;
    };

    // A word address is half the byte address and is sent as four groups of 7 bits, 28 bits in
    // all. 0x02468ACE halves to 0x01234567, whose groups from the top are 0x09, 0x0D, 0x0A and
    // 0x67. 0x1FFFFFFE halves to 0x0FFFFFFF, the largest value that fits.
    const Case cases[] = {
        {0x00000, {0x00, 0x00, 0x00, 0x00}},    {0x20000, {0x00, 0x04, 0x00, 0x00}}, // bank 1: word 0x10000
        {0x000FE, {0x00, 0x00, 0x00, 0x7F}},    {0x00100, {0x00, 0x00, 0x01, 0x00}},
        {0x1FFFFFFE, {0x7F, 0x7F, 0x7F, 0x7F}}, {0x02468ACE, {0x09, 0x0D, 0x0A, 0x67}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.byteAddress);
        const auto word = fm::wordAddressOf(c.byteAddress);
        uint8_t encoded[4];
        fm::encodeAddress(word, encoded);
        EXPECT_THAT(encoded, ElementsAreArray(c.expected));
        EXPECT_EQ(fm::decodeAddress(encoded), word);
    }
}

TEST(FlashRequests, HaveTheirExactBytes)
{
    EXPECT_EQ(bytesOf(fm::makeProbe(2)), frame({0x08, 0x02}));
    EXPECT_EQ(bytesOf(fm::makeDriverStart()), frame({0x03}));
    // Four address bytes are followed by the direction, where 1 means read. The argument is
    // already a word address and is not halved again: 0x10000 is 4 << 14, hence 00 04 00 00.
    EXPECT_EQ(bytesOf(fm::makeTransferStart(0x10000, false)), frame({0x02, 0x00, 0x04, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bytesOf(fm::makeTransferStart(0x1234, true)), frame({0x02, 0x00, 0x00, 0x24, 0x34, 0x01}));
    // The id is sent as two 7-bit halves, high half first, so 0x3FFF is the largest that fits.
    // 0x0181 is 3 * 128 + 1 and goes out as 03 01.
    EXPECT_EQ(bytesOf(fm::makeCheckId(0)), frame({0x05, 0x00, 0x00}));
    EXPECT_EQ(bytesOf(fm::makeCheckId(0x3FFF)), frame({0x05, 0x7F, 0x7F}));
    EXPECT_EQ(bytesOf(fm::makeCheckId(0x0181)), frame({0x05, 0x03, 0x01}));
    EXPECT_EQ(bytesOf(fm::makeErase(0x8000)), frame({0x04, 0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(bytesOf(fm::makeReadContinue()), frame({0x00, 0x00}));

    // A read continue and an acknowledgement with code 0 are the same bytes.
    EXPECT_EQ(bytesOf(fm::makeAck(0)), bytesOf(fm::makeReadContinue()));
    // Without checksum mode the mode byte is left out, not sent as 0, so the two replies differ in
    // length.
    EXPECT_EQ(bytesOf(fm::makeDiscoveryReply(2, true)), frame({0x09, 0x02, 0x01}));
    EXPECT_EQ(bytesOf(fm::makeDiscoveryReply(5, false)), frame({0x09, 0x05}));
}

//==============================================================================
TEST(FlashPacking, CollectorHoldsBit7sFirstByteHighest)
{
    struct Case
    {
        Bytes data, packed;
    };

    // Up to seven bytes form a group, and the collector with their top bits follows them. In FF 7F
    // 80 the top bits are 1, 0, 1, giving binary 101 or 0x05. In a full group the first byte's bit
    // lands on 0x40 and the last one's on 0x01. An eighth byte opens a new group with its own
    // collector.
    const Case cases[] = {
        {{0x80, 1, 2, 3, 4, 5, 6}, {0x00, 1, 2, 3, 4, 5, 6, 0x40}},
        {{0, 1, 2, 3, 4, 5, 0x86}, {0, 1, 2, 3, 4, 5, 0x06, 0x01}},
        {{0xFF, 0x7F, 0x80}, {0x7F, 0x7F, 0x00, 0x05}}, // a short group uses only its own bits
        {{0xAA}, {0x2A, 0x01}},
        {{1, 2, 3, 4, 5, 6, 7, 0x88}, {1, 2, 3, 4, 5, 6, 7, 0x00, 0x08, 0x01}},
    };

    for (const auto& c : cases)
    {
        // Three spare bytes make sure the result is the packed length and not the buffer's
        // capacity.
        Bytes out(c.packed.size() + 3, 0xEE);
        ASSERT_EQ(fm::pack(c.data.data(), (int)c.data.size(), out.data(), (int)out.size()),
                  (int)c.packed.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + (long)c.packed.size()), c.packed);

        // The size of a short last group has to follow from the packed length alone: 4 packed
        // bytes are 3 data bytes and a collector.
        Bytes back(c.data.size());
        EXPECT_EQ(fm::unpack(c.packed.data(), (int)c.packed.size(), back.data(), (int)back.size()),
                  (int)c.data.size());
        EXPECT_EQ(back, c.data);
    }
}

TEST(FlashPacking, RefusesToWritePastCapacity)
{
    // 14 bytes make two full groups and need 16 packed bytes, one more than the capacity. The
    // untouched buffer shows that the size is checked before the first write, not when space runs
    // out.
    const Bytes data(14, 0x81);
    Bytes out(15, 0xEE);
    EXPECT_EQ(fm::pack(data.data(), 14, out.data(), 15), -1);
    EXPECT_EQ(out, Bytes(15, 0xEE));

    // The reverse case: 16 packed bytes hold 14 data bytes, one more than fits.
    const Bytes packed(16, 0x01);
    Bytes small(13, 0xEE);
    EXPECT_EQ(fm::unpack(packed.data(), 16, small.data(), 13), -1);
    EXPECT_EQ(small, Bytes(13, 0xEE));
}

// 4096 is 585 * 7 + 1, so the full groups take 585 * 8 = 4680 bytes and the leftover byte takes 2.
// With six bytes in front and F7 behind, that is 6 + 4680 + 2 + 1 = 4689.
TEST(FlashDataMessage, AFullBlockOfFFPacksInto4689Bytes)
{
    const Bytes block(fm::blockSize, 0xFF);
    Bytes out(8192);
    ASSERT_EQ(fm::writeDataMessage(block.data(), fm::blockSize, out.data(), (int)out.size()), 4689);
    ASSERT_EQ(fm::dataMessageSize, 4689);

    // The sixth byte is the command; packed data starts at index 6.
    const Bytes head{0xF0, 0x00, 0x20, 0x54, 0x7D, 0x01};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), head);
    for (int i = 6; i < 6 + 585 * 8; ++i)
        ASSERT_EQ(out[(size_t)i], 0x7F) << i;

    // The last group is one data byte and its collector.
    EXPECT_EQ(out[4686], 0x7F);
    // In a group of one the only top bit sits in bit 0, so the collector is 0x01 and not 0x40.
    EXPECT_EQ(out[4687], 0x01);
    EXPECT_EQ(out[4688], 0xF7);
}

TEST(FlashDataMessage, RoundTripsThroughTheLoaderSide)
{
    // Varied bytes reveal swapped or shifted groups, which a block of equal bytes would hide.
    const auto block = variedBlock(fm::blockSize, 7);
    Bytes out(fm::dataMessageSize);
    ASSERT_EQ(fm::writeDataMessage(block.data(), fm::blockSize, out.data(), (int)out.size()),
              fm::dataMessageSize);

    const juce::MidiMessage message(out.data(), (int)out.size());
    const auto request = fm::parseHostRequest(message);
    ASSERT_EQ(request.kind, fm::HostRequest::Kind::data);
    Bytes back(fm::blockSize);
    ASSERT_TRUE(fm::unpackBlock(request, back.data()));
    EXPECT_EQ(back, block);
}

TEST(FlashDataMessage, ShortLastBlockIsFilledWithFFNotWithAnEarlierBlock)
{
    // The second block of a 5000-byte transfer carries 904 bytes.
    const auto data = variedBlock(5000, 3);
    Bytes out(8192);
    ASSERT_GT(fm::writeDataMessage(data.data(), fm::blockSize, out.data(), (int)out.size()), 0);
    // Writes into the same buffer as the first block, so leftovers of that block would appear
    // behind the 904 new bytes if the rest were not filled.
    ASSERT_GT(fm::writeDataMessage(data.data() + 4096, 904, out.data(), (int)out.size()), 0);

    Bytes back(fm::blockSize);
    // A short block still makes a message of full length. The + 1 and - 2 strip F0 and F7, since
    // the pointer form of the parser takes only the bytes between them.
    ASSERT_TRUE(fm::unpackBlock(fm::parseHostRequest(out.data() + 1, fm::dataMessageSize - 2), back.data()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 904), Bytes(data.begin() + 4096, data.end()));
    EXPECT_EQ(Bytes(back.begin() + 904, back.end()), Bytes(fm::blockSize - 904, 0xFF));
}

// Refusal is reported as 0 here, whereas pack and unpack return -1, so a caller has to test for a
// positive length. The cases are a buffer one byte short, a block one byte too long, and a null
// source with a nonzero size.
TEST(FlashDataMessage, RejectsBadArguments)
{
    const Bytes block(fm::blockSize + 1, 0);
    Bytes out(8192);
    EXPECT_EQ(fm::writeDataMessage(block.data(), fm::blockSize, out.data(), fm::dataMessageSize - 1), 0);
    EXPECT_EQ(fm::writeDataMessage(block.data(), fm::blockSize + 1, out.data(), (int)out.size()), 0);
    EXPECT_EQ(fm::writeDataMessage(nullptr, 10, out.data(), (int)out.size()), 0);
}

//==============================================================================
TEST(FlashChecksum, SumsRotatedBytesPerPair)
{
    uint8_t trailer[4];

    // Pair 0 rotates by 1, pair 7 by 8 (unchanged), pair 8 by 1 again.
    Bytes block(fm::blockSize, 0);
    block[0] = 0x01;  // A += 0x02
    block[1] = 0x01;  // B += 0x80
    block[15] = 0x01; // B += 0x01
    block[16] = 0x80; // A += 0x01
    fm::writeChecksum(block.data(), trailer);
    // A is 0x02 + 0x01 = 0x03 and B is 0x80 + 0x01 = 0x81. The trailer stores B before A, each
    // with its low byte first.
    EXPECT_THAT(trailer, ElementsAreArray({0x81, 0x00, 0x03, 0x00}));

    // 2048 x 0xFF wraps both 16-bit sums to 0xF800.
    const Bytes full(fm::blockSize, 0xFF);
    // Rotation leaves 0xFF unchanged, so this isolates the overflow: 2048 * 255 is 0x7F800, of
    // which the low 16 bits remain.
    fm::writeChecksum(full.data(), trailer);
    EXPECT_THAT(trailer, ElementsAreArray({0x00, 0xF8, 0x00, 0xF8}));
}

TEST(FlashChecksum, DetectsAnySingleChangedBit)
{
    auto block = variedBlock(fm::checkedBlockSize, 11);
    // The four checksum bytes sit directly behind the data, which is the layout checksumMatches
    // reads.
    fm::writeChecksum(block.data(), block.data() + fm::blockSize);
    EXPECT_TRUE(fm::checksumMatches(block.data()));

    // Offsets below 4096 damage the data, while 4096 and 4099 damage the stored sums. Each round
    // starts from a fresh copy, so the changes do not add up.
    for (int index : {0, 1, 2047, 4095, 4096, 4099})
    {
        auto broken = block;
        broken[(size_t)index] ^= 0x10;
        EXPECT_FALSE(fm::checksumMatches(broken.data())) << index;
    }
}

//==============================================================================
TEST(FlashLoaderReplies, AreParsedOnlyWithTheirExactLength)
{
    using K = fm::LoaderReply::Kind;

    struct Case
    {
        const char* name;
        Bytes message;
        K kind;
        // Compared only for discovery and ack; the other rows just hold 0.
        int value; // output index or ack code
        bool checksumMode;
    };

    // A mode byte of 05 still parses as discovery but leaves checksumMode false. The shortest read
    // data has the command, the flag for more parts, one data byte and its collector; a lone
    // packed byte cannot form a group and is refused.
    const Case cases[] = {
        {"discovery, checksum mode", frame({0x09, 0x02, 0x01}), K::discovery, 2, true},
        {"discovery without mode", frame({0x09, 0x02}), K::discovery, 2, false},
        {"discovery, other mode", frame({0x09, 0x03, 0x05}), K::discovery, 3, false},
        {"discovery, no index", frame({0x09}), K::none, 0, false},
        {"discovery, overlong", frame({0x09, 0x02, 0x01, 0x00}), K::none, 0, false},
        {"ack 0", frame({0x00, 0x00}), K::ack, 0, false},
        {"ack 3", frame({0x00, 0x03}), K::ack, 3, false},
        {"ack, no code", frame({0x00}), K::none, 0, false},
        {"ack, overlong", frame({0x00, 0x00, 0x00}), K::none, 0, false},
        {"read data, shortest", frame({0x01, 0x00, 0x05, 0x00}), K::readData, 0, false},
        {"read data, no collector", frame({0x01, 0x00, 0x05}), K::none, 0, false},
        {"unknown command", frame({0x07, 0x00}), K::none, 0, false},
        {"byte above 7 bits", frame({0x00, 0x80}), K::none, 0, false},
        {"other family", {0xF0, 0x00, 0x20, 0x54, 0x34, 0x00, 0x00, 0xF7}, K::none, 0, false},
        {"other maker", {0xF0, 0x00, 0x20, 0x55, 0x7D, 0x00, 0x00, 0xF7}, K::none, 0, false},
        {"prefix only", {0xF0, 0x00, 0x20, 0x54, 0x7D, 0xF7}, K::none, 0, false},
        {"empty", {0xF0, 0xF7}, K::none, 0, false},
        {"no end byte", {0xF0, 0x00, 0x20, 0x54, 0x7D, 0x00, 0x00}, K::none, 0, false},
        {"note on", {0x90, 0x40, 0x7F}, K::none, 0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::MidiMessage message(c.message.data(), (int)c.message.size());
        const auto r = fm::parseLoaderReply(message);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == K::discovery)
        {
            EXPECT_EQ(r.outputIndex, c.value);
            EXPECT_EQ(r.checksumMode, c.checksumMode);
        }
        if (c.kind == K::ack)
        {
            EXPECT_EQ(r.code, c.value);
        }
    }

    EXPECT_EQ(fm::parseLoaderReply(nullptr, 6).kind, K::none);
}

TEST(FlashLoaderReplies, ReadBlockArrivesInPartsAndPassesItsChecksum)
{
    auto sent = variedBlock(fm::checkedBlockSize, 5);
    fm::writeChecksum(sent.data(), sent.data() + fm::blockSize);

    // Parts of uneven size: groups of the last part of each message are short.
    const int partSizes[] = {1000, 3, 2500, 597};
    Bytes block(fm::checkedBlockSize, 0);
    int received = 0, offset = 0;

    for (size_t i = 0; i < std::size(partSizes); ++i)
    {
        const bool more = i + 1 < std::size(partSizes);
        const auto message = fm::makeReadData(more, sent.data() + offset, partSizes[i]);
        const auto reply = fm::parseLoaderReply(message);
        ASSERT_EQ(reply.kind, fm::LoaderReply::Kind::readData);
        EXPECT_EQ(reply.more, more);
        // received is both input and output: it says where this part goes and then advances by the
        // unpacked size, so it must be 0 when a new block begins.
        ASSERT_TRUE(fm::appendReadData(reply, block.data(), fm::checkedBlockSize, received));
        offset += partSizes[i];
        EXPECT_EQ(received, offset);
    }

    EXPECT_EQ(block, sent);
    EXPECT_TRUE(fm::checksumMatches(block.data()));
}

TEST(FlashLoaderReplies, APartThatWouldOverrunTheBlockIsRefusedWhole)
{
    const auto data = variedBlock(200, 9);
    Bytes block(fm::blockSize + 8, 0xEE);
    // 3996 + 200 is 4196, past the 4096 allowed. The eight extra bytes in block would show a write
    // beyond the limit.
    int received = fm::blockSize - 100;

    const auto message = fm::makeReadData(false, data.data(), 200);
    EXPECT_FALSE(fm::appendReadData(fm::parseLoaderReply(message), block.data(), fm::blockSize, received));
    // Neither the counter nor the buffer changes, so the 100 bytes that would still have fitted
    // are not copied either.
    EXPECT_EQ(received, fm::blockSize - 100);
    EXPECT_EQ(block, Bytes(fm::blockSize + 8, 0xEE));

    // A whole checked block in one message is the largest part accepted.
    const auto whole = variedBlock(fm::checkedBlockSize + 7, 2);
    auto longest = dataOf(bytesOf(fm::makeReadData(false, whole.data(), fm::checkedBlockSize)));
    EXPECT_EQ(parseReply(longest).kind, fm::LoaderReply::Kind::readData);
    auto overlong = longest;
    // 4100 is 585 * 7 + 5, so two more bytes turn the last group into a well-formed full one that
    // would unpack to 4102 bytes. The refusal therefore comes from the size limit, and already in
    // the parser, before anything is appended.
    overlong.insert(overlong.end(), {0x01, 0x00});
    EXPECT_EQ(parseReply(overlong).kind, fm::LoaderReply::Kind::none);
}

//==============================================================================
TEST(FlashHostRequests, RoundTripThroughTheLoaderSideParser)
{
    using K = fm::HostRequest::Kind;
    const auto parse = [](const juce::MidiMessage& m) { return fm::parseHostRequest(m); };

    auto probe = parse(fm::makeProbe(9));
    EXPECT_EQ(probe.kind, K::probe);
    EXPECT_EQ(probe.outputIndex, 9);

    EXPECT_EQ(parse(fm::makeDriverStart()).kind, K::driverStart);
    // The loader side reads 00 00 as a read continue, while parseLoaderReply reads the same bytes
    // as an acknowledgement. Only the direction tells them apart, so the two parsers must not be
    // swapped.
    EXPECT_EQ(parse(fm::makeReadContinue()).kind, K::readContinue);

    auto start = parse(fm::makeTransferStart(0x0ABCDEF, true));
    EXPECT_EQ(start.kind, K::transferStart);
    EXPECT_EQ(start.wordAddress, 0x0ABCDEFu);
    EXPECT_TRUE(start.read);

    auto erase = parse(fm::makeErase(0x18000));
    EXPECT_EQ(erase.kind, K::erase);
    EXPECT_EQ(erase.wordAddress, 0x18000u);

    auto id = parse(fm::makeCheckId(0x2345));
    EXPECT_EQ(id.kind, K::checkId);
    EXPECT_EQ(id.flashId, 0x2345);

    // Wrong lengths, an unknown direction and a truncated block are ignored.
    for (const auto& bad :
         {frame({0x08}), frame({0x03, 0x00}), frame({0x02, 0, 0, 0, 0, 0x02}), frame({0x02, 0, 0, 0, 0}),
          frame({0x05, 0x00}), frame({0x04, 0, 0, 0}), frame({0x00}), frame({0x09, 0x01})})
        EXPECT_EQ(fm::parseHostRequest(bad.data() + 1, (int)bad.size() - 2).kind, K::none);

    Bytes out(fm::dataMessageSize);
    fm::writeDataMessage(nullptr, 0, out.data(), (int)out.size());
    // Taking off 3 instead of 2 also drops the last collector, leaving the block one byte short.
    EXPECT_EQ(fm::parseHostRequest(out.data() + 1, fm::dataMessageSize - 3).kind, K::none);
    Bytes empty(fm::blockSize, 0);
    // A default-constructed request carries no block, so unpacking it has to report failure.
    EXPECT_FALSE(fm::unpackBlock(fm::HostRequest{}, empty.data()));
}

//==============================================================================
namespace
{
struct EventRecorder : juce::MessageListener
{
    void handleMessage(const juce::Message& m) override
    {
        // Casting to a reference throws std::bad_cast if a message of another class arrives, so it
        // cannot be recorded by mistake.
        const auto& e = dynamic_cast<const CCustomMessage&>(m);
        events.push_back({e.getType(), e.getArg1(), e.getArg2()});
    }

    std::vector<std::array<int, 3>> events;
};
} // namespace

TEST(FlashEvents, ArriveInOrderWithTheirArguments)
{
    EventRecorder recorder;
    // JUCE's reference-counted message queue takes over the pointer, so nothing is deleted here.
    // With the type alone given, both recorded arguments are expected to be 0.
    recorder.postMessage(new CCustomMessage((int)EventType::Connected));
    recorder.postMessage(new CCustomMessage((int)EventType::EraseProgress, 1, 2, 0, nullptr));
    recorder.postMessage(new CCustomMessage((int)EventType::WriteProgress, 4096, 131072, 0, nullptr));

    // Nothing is recorded until the message loop has run. The assertion also guards the indexing
    // below, which needs three entries.
    ASSERT_TRUE(vantor::test::runUntil([&] { return recorder.events.size() == 3; }));
    // The literals 1, 37 and 38 pin the numeric values of the event types, so renumbering the enum
    // makes this test fail.
    EXPECT_EQ(recorder.events[0], (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(recorder.events[1], (std::array<int, 3>{37, 1, 2}));
    EXPECT_EQ(recorder.events[2], (std::array<int, 3>{38, 4096, 131072}));
}

TEST(FlashEvents, AreDroppedWhenTheirListenerIsGone)
{
    auto gone = std::make_unique<EventRecorder>();
    gone->postMessage(new CCustomMessage((int)EventType::WriteFinished));
    // A JUCE message refers to its listener weakly, so destroying the listener before delivery
    // turns the queued message into a no-op instead of a call on a dead object.
    gone.reset();

    // Delivery is in order: once the later event is in, the earlier one was dropped.
    EventRecorder later;
    later.postMessage(new CCustomMessage((int)EventType::NextOperation));
    ASSERT_TRUE(vantor::test::runUntil([&] { return !later.events.empty(); }));
}

//==============================================================================
TEST(WideStrings, Utf32ToUtf8EncodesEachRangeAndReportsSize)
{
    struct Case
    {
        std::wstring text;
        Bytes utf8;
    };

    // The values sit on both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and
    // 0x800, 0xFFFF and 0x10000. The last two code points need a 32-bit wchar_t to fit in one
    // element.
    const Case cases[] = {
        {L"abc", {'a', 'b', 'c'}},
        {std::wstring(1, (wchar_t)0x7F), {0x7F}},
        {std::wstring(1, (wchar_t)0x80), {0xC2, 0x80}},
        {std::wstring(1, (wchar_t)0x7FF), {0xDF, 0xBF}},
        {std::wstring(1, (wchar_t)0x800), {0xE0, 0xA0, 0x80}},
        {std::wstring(1, (wchar_t)0x20AC), {0xE2, 0x82, 0xAC}},
        {std::wstring(1, (wchar_t)0xFFFF), {0xEF, 0xBF, 0xBF}},
        {std::wstring(1, (wchar_t)0x10000), {0xF0, 0x90, 0x80, 0x80}},
        {std::wstring(1, (wchar_t)0x10FFFF), {0xF4, 0x8F, 0xBF, 0xBF}},
        {std::wstring(1, (wchar_t)0xD800), {0xED, 0xA0, 0x80}}, // not validated
        {L"", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        // A size of 0 turns the first call into a query that stores the bytes needed, terminator
        // included. The same variable then serves as the capacity for the second call, so the
        // order of the two calls matters.
        unsigned size = 0;
        char out[16];
        std::fill(std::begin(out), std::end(out), 'x');

        ASSERT_EQ(zq_Utf32ToUtf8(c.text.c_str(), out, &size), 0);
        EXPECT_EQ(size, c.utf8.size() + 1);
        EXPECT_EQ(out[0], 'x'); // asking for the size writes nothing

        ASSERT_EQ(zq_Utf32ToUtf8(c.text.c_str(), out, &size), 0);
        EXPECT_EQ(Bytes(out, out + c.utf8.size()), c.utf8);
        EXPECT_EQ(out[c.utf8.size()], 0);
        // The marker right after the terminator must survive, which shows that exactly the
        // reported size was written.
        EXPECT_EQ(out[c.utf8.size() + 1], 'x');
    }
}

TEST(WideStrings, Utf32ToUtf8ResultCodes)
{
    char out[8] = "xxxxxxx";
    // "abc" needs 4 bytes with its terminator, so a capacity of 3 gives code 3 and leaves the
    // buffer as it was.
    unsigned size = 3;
    EXPECT_EQ(zq_Utf32ToUtf8(L"abc", out, &size), 3);
    EXPECT_STREQ(out, "xxxxxxx");

    EXPECT_EQ(zq_Utf32ToUtf8(L"abc", out, nullptr), 1);
    EXPECT_EQ(zq_Utf32ToUtf8(L"abc", nullptr, &size), 2);
    // With both pointers null the missing output decides the code. A null text with a usable
    // buffer is not an error and yields an empty string.
    EXPECT_EQ(zq_Utf32ToUtf8(nullptr, nullptr, &size), 2);
    EXPECT_EQ(zq_Utf32ToUtf8(nullptr, out, &size), 0);
    EXPECT_STREQ(out, "");
}

TEST(WideStrings, CopyAndAppendStayWithinCapacity)
{
    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'#');

    // The capacity counts the terminator, so 4 leaves room for three characters.
    zq_wcscpy(buffer, 4, L"0123456789");
    EXPECT_EQ(std::wstring(buffer), L"012");
    EXPECT_EQ(buffer[4], L'#');

    zq_wcscpy(buffer, 8, L"ab");
    // For appending, the capacity is that of the whole buffer, not of the free part: "ab" plus two
    // characters and the terminator fill 5.
    zq_wcscat(buffer, 5, L"cdef");
    EXPECT_EQ(std::wstring(buffer), L"abcd");
    EXPECT_EQ(buffer[5], L'#');

    zq_wcscat(buffer, 5, L"xyz"); // already full
    EXPECT_EQ(std::wstring(buffer), L"abcd");

    zq_wcscpy(buffer, 0, L"zz"); // no room even for a terminator
    EXPECT_EQ(buffer[0], L'a');
    // A null source counts as an empty string and clears the buffer.
    zq_wcscpy(buffer, 8, nullptr);
    EXPECT_EQ(std::wstring(buffer), L"");
}

TEST(WideStrings, FopenOpensTheFileWhoseUtf8NameMatches)
{
    juce::TemporaryFile temp;
    const auto folder = temp.getFile();
    ASSERT_TRUE(folder.createDirectory());
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the letter e would become part of \x9f.
    const auto file = folder.getChildFile(juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f"
                                                                 "e \xe2\x82\xac.bin"));
    ASSERT_TRUE(file.replaceWithText("k6"));

    // The pointer refers to storage of the path string inside file, so file has to outlive it.
    const auto widePath = file.getFullPathName().toWideCharPointer();
    std::FILE* f = zq_fopen(widePath, L"rb");
    ASSERT_NE(f, nullptr);
    // Zero-filled with one element to spare, so the two bytes read are already terminated for the
    // string comparison.
    char text[3] = {};
    EXPECT_EQ(std::fread(text, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_STREQ(text, "k6");

    EXPECT_EQ(zq_fopen(folder.getChildFile("missing.bin").getFullPathName().toWideCharPointer(), L"rb"),
              nullptr);
    EXPECT_EQ(zq_fopen(nullptr, L"rb"), nullptr);
    // The folder still contains the file, so it is removed with its contents before temp is
    // destroyed.
    folder.deleteRecursively();
}
