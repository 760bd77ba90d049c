/*
 * Builds the host's boot loader messages and reads the loader's replies, holding no state between
 * calls. Each make function runs begin, adds its payload, and ends with finish, which must come
 * last because its checksum covers everything before it. In the other direction parseLoaderReply
 * checks length and frame, then fills only the fields that belong to the command. File data is cut
 * into packets by packetData and summed by fileChecksum, whose result has the same 16-bit form as
 * loaderChecksum.
 */
#include "StcLoaderMessage.h"

namespace StcLoaderMessage
{
namespace
{
Bytes begin(std::uint8_t familyByte, std::uint8_t command)
{
    Bytes bytes{DeviceSysExHeader::sysExStart};
    bytes.insert(bytes.end(), std::begin(DeviceSysExHeader::manufacturerId),
                 std::end(DeviceSysExHeader::manufacturerId));
    bytes.push_back(familyByte);
    bytes.push_back(command);
    return bytes;
}

// The sum includes the F0 but not itself or the F7. For a hello to family 0x35 the bytes F0 00 20
// 54 35 01 00 add up to 410, which masks to 1A, so the message ends 1A F7.
Bytes finish(Bytes bytes)
{
    bytes.push_back(checksum(bytes.data(), (int)bytes.size()));
    bytes.push_back(DeviceSysExHeader::sysExEnd);
    return bytes;
}

void append(Bytes& bytes, const std::array<std::uint8_t, 5>& group)
{
    bytes.insert(bytes.end(), group.begin(), group.end());
}
} // namespace

std::uint8_t checksum(const std::uint8_t* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return (std::uint8_t)(sum & 0x7F);
}

// Reads exactly four bytes. For example 80 01 FF 7F has top bits in positions 0 and 2 and becomes
// 05 00 01 7F 7F.
std::array<std::uint8_t, 5> pack(const std::uint8_t* in)
{
    std::array<std::uint8_t, 5> out{};
    for (int i = 0; i < 4; ++i)
    {
        if ((in[i] & 0x80) != 0)
            out[0] |= (std::uint8_t)(1u << i);
        out[(size_t)i + 1] = (std::uint8_t)(in[i] & 0x7F);
    }
    return out;
}

std::array<std::uint8_t, 5> packWord(std::uint32_t value)
{
    const std::uint8_t bytes[] = {(std::uint8_t)value, (std::uint8_t)(value >> 8),
                                  (std::uint8_t)(value >> 16), (std::uint8_t)(value >> 24)};
    return pack(bytes);
}

std::array<std::uint8_t, 4> unpack(const std::uint8_t* in)
{
    std::array<std::uint8_t, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[(size_t)i] = (std::uint8_t)((in[i + 1] & 0x7F) | (((in[0] >> i) & 1) != 0 ? 0x80 : 0));
    return out;
}

Bytes makeHello(std::uint8_t familyByte)
{
    auto bytes = begin(familyByte, hello);
    bytes.push_back(0x00);
    return finish(std::move(bytes));
}

Bytes makeStart(std::uint8_t familyByte)
{
    auto bytes = begin(familyByte, start);
    bytes.push_back(0x01);
    bytes.push_back(0x01);
    return finish(std::move(bytes));
}

// The number goes out as two 7-bit halves, low half first: packet 300 is sent as 2C 02. It must
// not be negative, and it wraps at 16384. data must hold 32 readable bytes, which pack turns into
// eight groups, 40 bytes in all.
Bytes makePacket(int packetNumber, const std::uint8_t* data, std::uint8_t familyByte)
{
    auto bytes = begin(familyByte, packet);
    bytes.push_back((std::uint8_t)(packetNumber % 128));
    bytes.push_back((std::uint8_t)((packetNumber / 128) & 0x7F));
    bytes.push_back((std::uint8_t)packetDataSize);
    for (int i = 0; i < packetDataSize; i += 4)
        append(bytes, pack(data + i));
    return finish(std::move(bytes));
}

Bytes makeEnd(std::uint32_t fileLength, std::uint8_t familyByte)
{
    auto bytes = begin(familyByte, end);
    bytes.push_back(0x05);
    append(bytes, packWord(fileLength));
    return finish(std::move(bytes));
}

Bytes makeReadReply(std::uint8_t familyByte)
{
    auto bytes = begin(familyByte, readReply);
    bytes.push_back(0x01);
    bytes.push_back(0x20);
    return finish(std::move(bytes));
}

Bytes makeReadRequest(std::uint32_t address, std::uint8_t familyByte)
{
    auto bytes = begin(familyByte, readRequest);
    bytes.push_back(0x05);
    append(bytes, packWord(address));
    return finish(std::move(bytes));
}

juce::MidiMessage toMidi(const Bytes& bytes)
{
    return juce::MidiMessage(bytes.data(), (int)bytes.size());
}

Bytes bytesOf(const juce::MidiMessage& message)
{
    auto* raw = message.getRawData();
    return Bytes(raw, raw + message.getRawDataSize());
}

std::array<std::uint8_t, packetDataSize> packetData(const juce::MemoryBlock& file, int packetNumber)
{
    std::array<std::uint8_t, packetDataSize> data{};
    const auto from = (size_t)packetNumber * packetDataSize;
    // Testing the sign first matters because a negative number cast to size_t becomes huge. For a
    // 70-byte file packet 2 copies 6 bytes and leaves 26 zeros; packet 3 is all zeros.
    if (packetNumber >= 0 && from < file.getSize())
        file.copyTo(data.data(), (int)from, juce::jmin((size_t)packetDataSize, file.getSize() - from));
    return data;
}

// A length that divides evenly still gets a last packet: 64 bytes give 2, and packetData fills
// packet 2 with zeros.
int packetCountOf(std::int64_t fileLength)
{
    return (int)(fileLength / packetDataSize);
}

// Bits 0 and 1 of flags restore the top bits of the low and high byte. Flags 3, low 34 and high 12
// (hex) give B4 and 92, so 0x92B4.
std::uint16_t loaderChecksum(std::uint8_t flags, std::uint8_t low7, std::uint8_t high7)
{
    const unsigned low = (low7 & 0x7Fu) + ((flags & 1u) != 0 ? 128u : 0u);
    const unsigned high = (high7 & 0x7Fu) + ((flags & 2u) != 0 ? 128u : 0u);
    return (std::uint16_t)(low + 256u * high);
}

std::uint16_t fileChecksum(const void* data, size_t size)
{
    unsigned sum = 0;
    auto* bytes = static_cast<const std::uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        sum += bytes[i];
    // Wrapping of the unsigned sum does no harm, since its range is a multiple of 65536 and the
    // low 16 bits stay exact.
    return (std::uint16_t)sum;
}

namespace
{
bool isFramed(const std::uint8_t* raw, int size, std::uint8_t familyByte)
{
    // Seven is the smallest frame: F0, three manufacturer bytes, family, command and F7. The size
    // test also keeps raw[size - 1] in range.
    return raw != nullptr && size >= 7 && DeviceSysExHeader::matches(raw, size, familyByte) &&
           raw[size - 1] == DeviceSysExHeader::sysExEnd;
}
} // namespace

bool isLoaderMessage(const juce::MidiMessage& message, std::uint8_t familyByte)
{
    return isFramed(message.getRawData(), message.getRawDataSize(), familyByte);
}

LoaderReply parseLoaderReply(const std::uint8_t* raw, int size, std::uint8_t familyByte)
{
    using Kind = LoaderReply::Kind;
    LoaderReply reply;
    // Length is tested before the frame, so any message over 100 bytes reports tooLong, whatever
    // its family.
    if (size > replyBufferSize)
    {
        reply.kind = Kind::tooLong;
        return reply;
    }
    if (!isFramed(raw, size, familyByte))
        return reply;

    const auto* command = raw + commandOffset;
    reply.command = command[0];
    // Bytes from the command byte up to, not including, the F7.
    const int available = size - 1 - commandOffset;
    // Sets the kind and returns true only if the fields may be read. The count starts at the
    // command byte, so a hello needs 4 and at least 10 bytes in total. On incomplete the fields
    // keep their defaults, and status 0 would look like an acceptance, so callers must check kind
    // first.
    auto carries = [&](int bytesFromCommand, Kind kind)
    {
        reply.kind = available >= bytesFromCommand ? kind : Kind::incomplete;
        return reply.kind == kind;
    };

    switch (reply.command)
    {
    case hello:
        if (carries(4, Kind::hello))
        {
            reply.versionMajor = command[2];
            reply.versionMinor = command[3];
        }
        break;

    case packet:
        if (carries(3, Kind::packetAnswer))
            reply.status = command[2];
        break;

    case end:
        if (carries(5, Kind::checksum))
            reply.checksum = loaderChecksum(command[2], command[3], command[4]);
        break;

    case busy:
        reply.kind = Kind::busy;
        break;

    case readRequest:
        reply.kind = Kind::readRequest;
        break;

    case readReply:
        // Two leading bytes and eight five-byte groups make 42; unpacked, the groups fill all 32
        // bytes of data.
        if (carries(2 + 8 * 5, Kind::readBack))
            for (int group = 0; group < 8; ++group)
            {
                const auto four = unpack(command + 2 + group * 5);
                std::copy(four.begin(), four.end(), reply.data.begin() + group * 4);
            }
        break;

    default:
        reply.kind = Kind::other;
        break;
    }
    return reply;
}

LoaderReply parseLoaderReply(const juce::MidiMessage& message, std::uint8_t familyByte)
{
    return parseLoaderReply(message.getRawData(), message.getRawDataSize(), familyByte);
}
} // namespace StcLoaderMessage
