/*
 * Builds and parses the flash loader's messages for both directions, keeping no state between
 * calls. Short messages are put together by makeMessage, and block data passes through packBytes.
 * Incoming messages lose F0 and F7 in parseSysEx, are checked for family and 7-bit bytes by
 * isOwnFamily, and are then matched by command and length. A parsed block is still packed and lies
 * inside the message; appendReadData and unpackBlock turn it into plain bytes.
 */
#include "DxpFlashMessage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace DxpFlashMessage
{
namespace
{
constexpr int commandIndex = prefixSize;
constexpr int argIndex = prefixSize + 1;
// 5 bytes up to and including the command, then 4096 data bytes and 586 collectors: 4687.
constexpr int dataRequestSize = argIndex + packedSize(blockSize);
/** Largest read part: a whole checked block in one message, after the flag byte. */
constexpr int maxReadDataSize = argIndex + 1 + packedSize(checkedBlockSize);

// Takes a function instead of a pointer so that writeDataMessage can feed it padding. It checks no
// capacity, so callers must do that first. FF 01 80 goes out as 7F 01 00 05, the collector's bits
// being 1, 0, 1.
template<typename ByteAt> int packBytes(ByteAt byteAt, int numBytes, uint8_t* out) noexcept
{
    int written = 0;

    for (int start = 0; start < numBytes; start += 7)
    {
        const int n = std::min(7, numBytes - start);
        uint8_t collector = 0;

        for (int i = 0; i < n; ++i)
        {
            const uint8_t b = byteAt(start + i);
            out[written++] = b & 0x7F;
            collector = (uint8_t)((collector << 1) | (b >> 7));
        }

        out[written++] = collector;
    }

    return written;
}

uint8_t rotateLeft(uint8_t b, int bits) noexcept
{
    // writeChecksum passes 1 to 8 bits. At 8 the left shift leaves nothing in the low byte and the
    // right shift is by 0, so the byte comes back unchanged.
    return (uint8_t)((b << bits) | (b >> (8 - bits)));
}
uint8_t rotateRight(uint8_t b, int bits) noexcept
{
    return (uint8_t)((b >> bits) | (b << (8 - bits)));
}

juce::MidiMessage makeMessage(uint8_t command, std::initializer_list<uint8_t> args)
{
    uint8_t data[argIndex + 8] = {};
    std::memcpy(data, prefix, prefixSize);
    data[commandIndex] = command;

    int size = argIndex;
    // Bit 7 is cleared because a byte of 0x80 or more inside a system-exclusive message would read
    // as a status byte. makeCheckId relies on this to trim its low part.
    for (auto a : args)
        data[size++] = a & 0x7F;

    return juce::MidiMessage::createSysExMessage(data, size);
}

bool isOwnFamily(const uint8_t* data, int size) noexcept
{
    if (data == nullptr || size <= commandIndex || std::memcmp(data, prefix, prefixSize) != 0)
        return false;

    return std::all_of(data, data + size, [](uint8_t b) { return b < 0x80; });
}

/** Parses the data bytes between F0 and F7 of a complete system-exclusive message. */
template<typename Parse> auto parseSysEx(const juce::MidiMessage& message, Parse parse) noexcept
{
    const auto* raw = message.getRawData();
    const int rawSize = message.getRawDataSize();

    // At least two bytes are needed so that F0 and F7 are not the same byte. A rejected message is
    // parsed as null with size 0, which isOwnFamily refuses, so the caller gets Kind::none.
    if (raw == nullptr || rawSize < 2 || raw[0] != 0xF0 || raw[rawSize - 1] != 0xF7)
        return parse(nullptr, 0);

    return parse(raw + 1, rawSize - 2);
}
} // namespace

//==============================================================================
void encodeAddress(uint32_t wordAddress, uint8_t out[4]) noexcept
{
    // Bits 28 to 31 are dropped. Word address 0x10000, the start of the second bank, becomes 00 04
    // 00 00.
    out[0] = (uint8_t)((wordAddress >> 21) & 0x7F);
    out[1] = (uint8_t)((wordAddress >> 14) & 0x7F);
    out[2] = (uint8_t)((wordAddress >> 7) & 0x7F);
    out[3] = (uint8_t)(wordAddress & 0x7F);
}

uint32_t decodeAddress(const uint8_t in[4]) noexcept
{
    return ((uint32_t)(in[0] & 0x7F) << 21) | ((uint32_t)(in[1] & 0x7F) << 14) |
           ((uint32_t)(in[2] & 0x7F) << 7) | (uint32_t)(in[3] & 0x7F);
}

//==============================================================================
int pack(const uint8_t* data, int numBytes, uint8_t* out, int capacity) noexcept
{
    if (numBytes < 0 || (numBytes > 0 && (data == nullptr || out == nullptr)) ||
        capacity < packedSize(numBytes))
        return -1;

    return packBytes([data](int i) { return data[i]; }, numBytes, out);
}

int unpack(const uint8_t* packed, int numPacked, uint8_t* out, int capacity) noexcept
{
    if (numPacked < 0 || (numPacked > 0 && packed == nullptr))
        return -1;

    // The whole result is measured before the first write, so a refusal leaves out untouched. Ten
    // packed bytes are a group of 8 and a group of 2, giving 7 + 1 = 8 data bytes.
    const int total = unpackedSize(numPacked);
    if (total > capacity || (total > 0 && out == nullptr))
        return -1;

    int written = 0;

    for (int start = 0; start < numPacked; start += 8)
    {
        const int n = std::min(8, numPacked - start) - 1;
        const uint8_t collector = packed[start + n];

        // The first byte's bit 7 sits at position n - 1 of the collector. For 7F 01 00 05, n is 3
        // and the bits 1, 0, 1 restore FF 01 80.
        for (int i = 0; i < n; ++i)
            out[written++] = (uint8_t)((packed[start + i] & 0x7F) | (((collector >> (n - 1 - i)) & 1) << 7));
    }

    return written;
}

//==============================================================================
void writeChecksum(const uint8_t* block, uint8_t out[checksumSize]) noexcept
{
    // The sums do wrap: a block of 0xFF adds 2048 times 255 to each, 522240, which leaves 0xF800
    // and is written as 00 F8 00 F8.
    uint16_t sumA = 0, sumB = 0;

    for (int p = 0; p < blockSize / 2; ++p)
    {
        const int bits = (p % 8) + 1;
        sumA = (uint16_t)(sumA + rotateLeft(block[2 * p], bits));
        sumB = (uint16_t)(sumB + rotateRight(block[2 * p + 1], bits));
    }

    out[0] = (uint8_t)(sumB & 0xFF);
    out[1] = (uint8_t)(sumB >> 8);
    out[2] = (uint8_t)(sumA & 0xFF);
    out[3] = (uint8_t)(sumA >> 8);
}

bool checksumMatches(const uint8_t* checkedBlock) noexcept
{
    uint8_t expected[checksumSize];
    writeChecksum(checkedBlock, expected);
    return std::memcmp(expected, checkedBlock + blockSize, checksumSize) == 0;
}

//==============================================================================
juce::MidiMessage makeProbe(int outputIndex)
{
    // The index must fit in 7 bits; makeMessage would turn 130 into 2.
    jassert(outputIndex >= 0 && outputIndex < 0x80);
    return makeMessage((uint8_t)Request::probe, {(uint8_t)outputIndex});
}

juce::MidiMessage makeDriverStart()
{
    return makeMessage((uint8_t)Request::driverStart, {});
}

juce::MidiMessage makeTransferStart(uint32_t wordAddress, bool read)
{
    uint8_t a[4];
    encodeAddress(wordAddress, a);
    return makeMessage((uint8_t)Request::transferStart, {a[0], a[1], a[2], a[3], (uint8_t)(read ? 1 : 0)});
}

juce::MidiMessage makeCheckId(int flashId)
{
    // The id travels as two 7-bit halves, 14 bits in all: 200 goes out as 01 48, and the parser
    // computes 128 + 72.
    return makeMessage((uint8_t)Request::checkId, {(uint8_t)(flashId >> 7), (uint8_t)flashId});
}

juce::MidiMessage makeErase(uint32_t wordAddress)
{
    uint8_t a[4];
    encodeAddress(wordAddress, a);
    return makeMessage((uint8_t)Request::erase, {a[0], a[1], a[2], a[3]});
}

juce::MidiMessage makeReadContinue()
{
    return makeMessage((uint8_t)Request::readContinue, {0x00});
}

int writeDataMessage(const uint8_t* data, int numBytes, uint8_t* out, int capacity) noexcept
{
    // Room for the full message is required even for a short block, since the padding is sent too.
    // Zero bytes with null data is accepted and gives a block of 0xFF.
    if (out == nullptr || capacity < dataMessageSize || numBytes < 0 || numBytes > blockSize ||
        (numBytes > 0 && data == nullptr))
        return 0;

    out[0] = 0xF0;
    std::memcpy(out + 1, prefix, prefixSize);
    out[1 + commandIndex] = (uint8_t)Request::data;

    // Erased flash reads 0xFF, so a short last block leaves the rest of its sector as erased.
    const int packedBytes =
        packBytes([data, numBytes](int i) { return i < numBytes ? data[i] : (uint8_t)0xFF; }, blockSize,
                  out + 1 + argIndex);

    out[1 + argIndex + packedBytes] = 0xF7;
    return dataMessageSize;
}

//==============================================================================
juce::MidiMessage makeDiscoveryReply(int outputIndex, bool checksumMode)
{
    jassert(outputIndex >= 0 && outputIndex < 0x80);
    return checksumMode ? makeMessage((uint8_t)Reply::discovery, {(uint8_t)outputIndex, 0x01})
                        : makeMessage((uint8_t)Reply::discovery, {(uint8_t)outputIndex});
}

juce::MidiMessage makeAck(int code)
{
    return makeMessage((uint8_t)Reply::ack, {(uint8_t)code});
}

juce::MidiMessage makeReadData(bool more, const uint8_t* data, int numBytes)
{
    jassert(numBytes >= 0 && numBytes <= checkedBlockSize);
    // A count of 0 yields a message without packed bytes, which parseLoaderReply ignores.
    numBytes = juce::jlimit(0, checkedBlockSize, numBytes);

    std::vector<uint8_t> message((size_t)(argIndex + 1 + packedSize(numBytes)));
    std::memcpy(message.data(), prefix, prefixSize);
    message[commandIndex] = (uint8_t)Reply::readData;
    message[argIndex] = more ? 1 : 0;
    pack(data, numBytes, message.data() + argIndex + 1, packedSize(numBytes));

    return juce::MidiMessage::createSysExMessage(message.data(), (int)message.size());
}

//==============================================================================
LoaderReply parseLoaderReply(const uint8_t* data, int size) noexcept
{
    LoaderReply reply;

    if (!isOwnFamily(data, size))
        return reply;

    // Requests and replies share command numbers, 0x01 being data in one direction and readData in
    // the other, so the caller must choose the parser by direction. An unknown command matches no
    // case and stays Kind::none.
    switch ((Reply)data[commandIndex])
    {
    case Reply::discovery:
        if (size == argIndex + 1 || size == argIndex + 2)
        {
            reply.kind = LoaderReply::Kind::discovery;
            reply.outputIndex = data[argIndex];
            // A reply without the mode byte, or with a value other than 1, means no checksums.
            reply.checksumMode = size == argIndex + 2 && data[argIndex + 1] == 1;
        }
        break;

    case Reply::ack:
        if (size == argIndex + 1)
        {
            reply.kind = LoaderReply::Kind::ack;
            reply.code = data[argIndex];
        }
        break;

    case Reply::readData:
        // The flag byte, then at least one data byte and its collector.
        if (size >= argIndex + 3 && size <= maxReadDataSize)
        {
            reply.kind = LoaderReply::Kind::readData;
            reply.more = data[argIndex] == 1;
            reply.packed = data + argIndex + 1;
            reply.packedSize = size - argIndex - 1;
        }
        break;
    }

    return reply;
}

LoaderReply parseLoaderReply(const juce::MidiMessage& message) noexcept
{
    return parseSysEx(message, [](const uint8_t* data, int size) { return parseLoaderReply(data, size); });
}

bool appendReadData(const LoaderReply& reply, uint8_t* block, int capacity, int& received) noexcept
{
    if (reply.kind != LoaderReply::Kind::readData || block == nullptr || received < 0 || received > capacity)
        return false;

    // Only the room left is offered: with 4000 of 4100 bytes filled, a part holding 101 is refused
    // before anything is written.
    const int n = unpack(reply.packed, reply.packedSize, block + received, capacity - received);
    if (n < 0)
        return false;

    received += n;
    return true;
}

//==============================================================================
HostRequest parseHostRequest(const uint8_t* data, int size) noexcept
{
    HostRequest request;

    if (!isOwnFamily(data, size))
        return request;

    const uint8_t* args = data + argIndex;
    const int numArgs = size - argIndex;

    switch ((Request)data[commandIndex])
    {
    case Request::probe:
        if (numArgs == 1)
        {
            request.kind = HostRequest::Kind::probe;
            request.outputIndex = args[0];
        }
        break;

    case Request::driverStart:
        if (numArgs == 0)
            request.kind = HostRequest::Kind::driverStart;
        break;

    case Request::transferStart:
        if (numArgs == 5 && args[4] <= 1)
        {
            request.kind = HostRequest::Kind::transferStart;
            request.wordAddress = decodeAddress(args);
            request.read = args[4] == 1;
        }
        break;

    case Request::data:
        if (size == dataRequestSize)
        {
            request.kind = HostRequest::Kind::data;
            request.packed = args;
        }
        break;

    case Request::checkId:
        if (numArgs == 2)
        {
            request.kind = HostRequest::Kind::checkId;
            // No mask is needed here, because isOwnFamily has already refused bytes above 0x7F.
            request.flashId = (args[0] << 7) | args[1];
        }
        break;

    case Request::erase:
        if (numArgs == 4)
        {
            request.kind = HostRequest::Kind::erase;
            request.wordAddress = decodeAddress(args);
        }
        break;

    case Request::readContinue:
        if (numArgs == 1)
            request.kind = HostRequest::Kind::readContinue;
        break;
    }

    return request;
}

HostRequest parseHostRequest(const juce::MidiMessage& message) noexcept
{
    return parseSysEx(message, [](const uint8_t* data, int size) { return parseHostRequest(data, size); });
}

bool unpackBlock(const HostRequest& request, uint8_t* block) noexcept
{
    // The request carries no length: parseHostRequest sets Kind::data only for the exact size, so
    // all 4682 packed bytes are there. Testing the kind first also keeps a null pointer from
    // reaching unpack.
    return request.kind == HostRequest::Kind::data &&
           unpack(request.packed, packedSize(blockSize), block, blockSize) == blockSize;
}

} // namespace DxpFlashMessage
