#pragma once

#include "sysex/DeviceSysExHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** The microcontroller boot loader's system-exclusive messages (family 0x35).

    Every message starts F0 00 20 54, the family byte and a command byte, and
    ends F7. Host messages carry a 7-bit checksum before the F7: the sum of all
    earlier bytes. Binary data travels in groups of five bytes: a byte of top
    bits followed by the four bytes with their top bit cleared. */
namespace StcLoaderMessage
{
constexpr std::uint8_t family = DeviceSysExHeader::stcLoaderFamily;
constexpr std::uint8_t scriptFamily = DeviceSysExHeader::stcScriptFamily;

enum Command : std::uint8_t
{
    hello = 0x01,
    scriptPacket = 0x02,
    packet = 0x04,
    end = 0x05,
    readReply = 0x06,
    readRequest = 0x07,
    busy = 0x0A,
    scriptAck = 0x3C,
    start = 0x3F,
};

constexpr int packetDataSize = 32;
/** Packets a stalled transfer rewinds to: the first of its 1024-byte block. */
constexpr int packetsPerBlock = 1024 / packetDataSize;
/** Longest loader message the host accepts. */
constexpr int replyBufferSize = 100;

/** Offset of the command byte from F0. */
constexpr int commandOffset = DeviceSysExHeader::commandIndex;

using Bytes = std::vector<std::uint8_t>;

/** Sum of the bytes, masked to 7 bits. */
std::uint8_t checksum(const std::uint8_t* bytes, int count);

/** Four bytes as five: the top bits of b0..b3 in bits 0..3 of the first, then
    the four with their top bit cleared. */
std::array<std::uint8_t, 5> pack(const std::uint8_t* fourBytes);
/** A 32-bit value, least significant byte first, packed. */
std::array<std::uint8_t, 5> packWord(std::uint32_t value);
/** The inverse of pack. */
std::array<std::uint8_t, 4> unpack(const std::uint8_t* fiveBytes);

Bytes makeHello(std::uint8_t familyByte = family);
Bytes makeStart(std::uint8_t familyByte = family);
/** Packet n carrying exactly packetDataSize bytes. */
Bytes makePacket(int packetNumber, const std::uint8_t* data, std::uint8_t familyByte = family);
Bytes makeEnd(std::uint32_t fileLength, std::uint8_t familyByte = family);
Bytes makeReadReply(std::uint8_t familyByte = family);
Bytes makeReadRequest(std::uint32_t address, std::uint8_t familyByte = family);

juce::MidiMessage toMidi(const Bytes& bytes);
Bytes bytesOf(const juce::MidiMessage& message);

/** Data of packet n of a file: its bytes from 32 n, zero-padded to 32. */
std::array<std::uint8_t, packetDataSize> packetData(const juce::MemoryBlock& file, int packetNumber);
/** The highest packet number of a file: length / 32 (so length / 32 + 1 packets go out). */
int packetCountOf(std::int64_t fileLength);

/** The loader's 16-bit checksum from its report's flag, low and high bytes. */
std::uint16_t loaderChecksum(std::uint8_t flags, std::uint8_t low7, std::uint8_t high7);
/** The host's: every byte of the file as 0-255, summed modulo 65536. */
std::uint16_t fileChecksum(const void* data, size_t size);

/** Whether the message is a complete loader message of this family: header,
    family, command and the final F7. */
bool isLoaderMessage(const juce::MidiMessage& message, std::uint8_t familyByte = family);

/** One message from the loader as the host reads it. Apart from the frame and
    the family nothing of a reply is verified: neither its length beyond what
    its command carries nor its checksum byte. */
struct LoaderReply
{
    enum class Kind
    {
        none,         // not a framed loader message of this family
        tooLong,      // longer than the host's reply buffer
        incomplete,   // too short for what its command carries
        hello,        // 01: the loader's version
        packetAnswer, // 04: status 0 accepted, anything else refused
        checksum,     // 05: the loader's sum of what it stored
        busy,         // 0A
        readRequest,  // 07: asks for the 06 read reply
        readBack,     // 06: 32 bytes of flash read back
        other,        // any other command, the script acknowledgements among them
    };

    Kind kind = Kind::none;
    std::uint8_t command = 0;
    std::uint8_t versionMajor = 0, versionMinor = 0;
    std::uint8_t status = 0;
    std::uint16_t checksum = 0;
    std::array<std::uint8_t, packetDataSize> data{};
};

LoaderReply parseLoaderReply(const std::uint8_t* bytes, int size, std::uint8_t familyByte = family);
LoaderReply parseLoaderReply(const juce::MidiMessage& message, std::uint8_t familyByte = family);
} // namespace StcLoaderMessage
