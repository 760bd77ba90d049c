#pragma once

#include "sysex/DeviceSysExHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** The system-exclusive messages of the DXP processor's flash loader (family 0x7D).

    Every message is F0 00 20 54 7D, a command byte, the command's data and F7; all bytes
    between F0 and F7 are 7-bit. Parsers work on the data bytes between F0 and F7 and
    check a message's exact length before reading any of it: a short, overlong or
    otherwise malformed message parses as Kind::none and is ignored.

    Both sides are here: the updater's requests and the parser of the loader's replies,
    and the loader's replies with the parser of the updater's requests, which the
    simulated interface uses.
*/
namespace DxpFlashMessage
{
constexpr uint8_t family = DeviceSysExHeader::dxpFlashFamily;

/** The data bytes that begin every message of the family, after F0. */
constexpr uint8_t prefix[] = {DeviceSysExHeader::manufacturerId[0], DeviceSysExHeader::manufacturerId[1],
                              DeviceSysExHeader::manufacturerId[2], family};
constexpr int prefixSize = 4;

constexpr int blockSize = 4096;
constexpr int checksumSize = 4;
/** A read block in checksum mode: the data followed by its two 16-bit sums. */
constexpr int checkedBlockSize = blockSize + checksumSize;
/** Bytes of flash per bank; addresses in messages count 16-bit words. */
constexpr int bankSize = 0x20000;

/** Commands from the updater to the loader. */
enum class Request : uint8_t
{
    readContinue = 0x00,
    data = 0x01,
    transferStart = 0x02,
    driverStart = 0x03,
    erase = 0x04,
    checkId = 0x05,
    probe = 0x08
};

/** Commands from the loader to the updater. */
enum class Reply : uint8_t
{
    ack = 0x00,
    readData = 0x01,
    discovery = 0x09
};

/** Acknowledgement codes the updater acts on; any other code is a plain "not 0". */
enum AckCode
{
    ackOk = 0,
    ackHold = 2,
    ackNoResponse = 3
};

//==============================================================================
/** A word address goes out as four 7-bit bytes, most significant first (28 bits). */
void encodeAddress(uint32_t wordAddress, uint8_t out[4]) noexcept;
uint32_t decodeAddress(const uint8_t in[4]) noexcept;

constexpr uint32_t wordAddressOf(uint32_t byteAddress) noexcept
{
    return byteAddress / 2;
}

//==============================================================================
/** 7-in-8 packing: the data is cut into groups of seven; each group goes out as its
    bytes with bit 7 cleared, followed by a collector byte holding their bit 7s, the
    first byte's in the highest used bit and the last byte's in bit 0.
*/
constexpr int packedSize(int numBytes) noexcept
{
    return numBytes + (numBytes + 6) / 7;
}

/** Number of data bytes in a run of packed groups (a trailing lone collector holds none). */
constexpr int unpackedSize(int numPacked) noexcept
{
    return numPacked - (numPacked + 7) / 8;
}

/** Packs numBytes of data; returns the packed size, or -1 (writing nothing) when
    it would not fit in capacity. */
int pack(const uint8_t* data, int numBytes, uint8_t* out, int capacity) noexcept;

/** Unpacks packed groups; returns the number of data bytes, or -1 (writing nothing)
    when they would not fit in capacity. */
int unpack(const uint8_t* packed, int numPacked, uint8_t* out, int capacity) noexcept;

//==============================================================================
/** The checksum of a read block: for each byte pair p, sum A adds the first byte
    rotated left and sum B the second rotated right by (p mod 8) + 1 bits, both
    16-bit and wrapping. Written as B low, B high, A low, A high.
*/
void writeChecksum(const uint8_t* block, uint8_t out[checksumSize]) noexcept;

/** True when the last four bytes of a checkedBlockSize block match its first 4096. */
bool checksumMatches(const uint8_t* checkedBlock) noexcept;

//==============================================================================
// Updater to loader.

juce::MidiMessage makeProbe(int outputIndex);
juce::MidiMessage makeDriverStart();
juce::MidiMessage makeTransferStart(uint32_t wordAddress, bool read);
juce::MidiMessage makeCheckId(int flashId);
juce::MidiMessage makeErase(uint32_t wordAddress);
juce::MidiMessage makeReadContinue();

/** Size of a whole data message, F0 to F7, carrying one packed block. */
constexpr int dataMessageSize = 1 + prefixSize + 1 + packedSize(blockSize) + 1;

/** Writes the data message F0..F7 for one block into out and returns its size, or 0
    when out is too small. numBytes (at most blockSize) come from data; the rest of
    the block is sent as 0xFF, the value of erased flash. Allocates nothing. */
int writeDataMessage(const uint8_t* data, int numBytes, uint8_t* out, int capacity) noexcept;

//==============================================================================
// Loader to updater.

juce::MidiMessage makeDiscoveryReply(int outputIndex, bool checksumMode);
juce::MidiMessage makeAck(int code);
/** One part of a read block: numBytes of data, packed; `more` says that further parts
    follow without a read continue. */
juce::MidiMessage makeReadData(bool more, const uint8_t* data, int numBytes);

//==============================================================================
/** A reply from the loader, as the updater sees it. */
struct LoaderReply
{
    enum class Kind
    {
        none,
        discovery,
        ack,
        readData
    };

    Kind kind = Kind::none;
    int outputIndex = 0;             // discovery
    bool checksumMode = false;       // discovery
    int code = 0;                    // ack
    bool more = false;               // readData: further parts follow without a read continue
    const uint8_t* packed = nullptr; // readData: the packed groups, inside the parsed message
    int packedSize = 0;
};

/** Parses the data bytes between F0 and F7. */
LoaderReply parseLoaderReply(const uint8_t* data, int size) noexcept;
/** Parses a whole message; anything but a complete system-exclusive message is Kind::none.
    A readData reply points into the message, which must outlive it. */
LoaderReply parseLoaderReply(const juce::MidiMessage& message) noexcept;
LoaderReply parseLoaderReply(juce::MidiMessage&&) = delete;

/** Appends the data of a readData reply to a block of which `received` bytes of
    `capacity` are filled. A part that would overrun the block is refused whole:
    returns false and leaves block and received unchanged. */
bool appendReadData(const LoaderReply& reply, uint8_t* block, int capacity, int& received) noexcept;

//==============================================================================
/** A request from the updater, as the loader sees it. */
struct HostRequest
{
    enum class Kind
    {
        none,
        probe,
        driverStart,
        transferStart,
        data,
        checkId,
        erase,
        readContinue
    };

    Kind kind = Kind::none;
    int outputIndex = 0;             // probe
    uint32_t wordAddress = 0;        // transferStart, erase
    bool read = false;               // transferStart
    int flashId = 0;                 // checkId
    const uint8_t* packed = nullptr; // data: packedSize(blockSize) bytes inside the parsed message
};

HostRequest parseHostRequest(const uint8_t* data, int size) noexcept;
/** A data request points into the message, which must outlive it. */
HostRequest parseHostRequest(const juce::MidiMessage& message) noexcept;
HostRequest parseHostRequest(juce::MidiMessage&&) = delete;

/** Unpacks the block of a data request into blockSize bytes. */
bool unpackBlock(const HostRequest& request, uint8_t* block) noexcept;

} // namespace DxpFlashMessage
