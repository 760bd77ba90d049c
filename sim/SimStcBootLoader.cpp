/*
 * Takes a firmware image over SysEx: a hello reports the version, a start clears the image,
 * numbered packets fill it and an end message is answered with its checksum. handleHostMessage
 * checks the frame and dispatches to handlePacket and handleEnd, holding lock throughout, replies
 * included. The transfer rests on started, which lets packets in, and nextPacket, the highest
 * number that may come next. An injected fault changes single steps of this path, and faultUsed
 * limits some faults to one occurrence.
 */
#include "SimStcBootLoader.h"

namespace vantor::sim
{
namespace
{
constexpr std::uint8_t loaderFamily = 0x35;
// 6 header bytes, 2 for the packet number, 1 for the byte count, 40 of packed data, the checksum
// and 0xF7.
constexpr int packetSize = 51;
// 6 header bytes, 1 byte that is not read, 5 of packed length, the checksum and 0xF7.
constexpr int endSize = 14;

// Masked to 7 bits because SysEx data bytes must stay below 0x80. The sum starts at 0xF0: for the
// reply F0 00 20 54 35 04 00 00 it is 413, sent as 0x1D.
std::uint8_t sevenBitSum(const std::uint8_t* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return (std::uint8_t)(sum & 0x7F);
}

// Five bytes on the wire carry four: a byte of top bits, then the four without them.
void unpackGroup(const std::uint8_t* in, std::uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = (std::uint8_t)((in[i + 1] & 0x7F) | (((in[0] >> i) & 1) != 0 ? 0x80 : 0));
}

bool checksumMatches(const std::uint8_t* raw, int size)
{
    return raw[size - 2] == sevenBitSum(raw, size - 2);
}
} // namespace

SimStcBootLoader::SimStcBootLoader(midiio::MidiBus& busToUse, const juce::String& name,
                                   const juce::String& identifier)
    : SimPortHandler(busToUse, name, identifier)
{
}

SimStcBootLoader::~SimStcBootLoader()
{
    unplug();
}

void SimStcBootLoader::setFault(Fault newFault, int packetNumber)
{
    const juce::ScopedLock sl(lock);
    fault = newFault;
    faultPacket = packetNumber;
    // Arms the fault again, even if the same one has already fired.
    faultUsed = false;
}

void SimStcBootLoader::setBusyReports(int count, int intervalMs)
{
    const juce::ScopedLock sl(lock);
    busyReports = count;
    busyIntervalMs = intervalMs;
}

void SimStcBootLoader::setLoaderVersion(std::uint8_t major, std::uint8_t minor)
{
    const juce::ScopedLock sl(lock);
    versionMajor = major;
    versionMinor = minor;
}

juce::MemoryBlock SimStcBootLoader::getReceivedImage() const
{
    const juce::ScopedLock sl(lock);
    // The announced length is 0 until an end message has been answered, so the block is empty
    // before that.
    const auto length = juce::jmin((size_t)statistics.announcedLength, image.size());
    return juce::MemoryBlock(image.data(), length);
}

SimStcBootLoader::Statistics SimStcBootLoader::getStatistics() const
{
    const juce::ScopedLock sl(lock);
    return statistics;
}

void SimStcBootLoader::reply(std::uint8_t command, std::initializer_list<std::uint8_t> payload, int delayMs)
{
    std::vector<std::uint8_t> bytes{0xF0, 0x00, 0x20, 0x54, loaderFamily, command};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(sevenBitSum(bytes.data(), (int)bytes.size()));
    bytes.push_back(0xF7);
    sendToHost(juce::MidiMessage(bytes.data(), (int)bytes.size()), delayMs);
}

void SimStcBootLoader::handleHostMessage(const juce::MidiMessage& message)
{
    auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    // 8 bytes is the shortest frame: header, command, checksum and 0xF7. The size is tested first
    // so that the indexing stays inside the message.
    if (size < 8 || raw[0] != 0xF0 || raw[1] != 0x00 || raw[2] != 0x20 || raw[3] != 0x54 ||
        raw[4] != loaderFamily || raw[size - 1] != 0xF7)
        return;

    const juce::ScopedLock sl(lock);
    // Leaves before any counter is touched, so a silent loader's statistics stand still.
    if (fault == Fault::silent)
        return;

    switch (raw[5])
    {
    case 0x01:
        ++statistics.hellos;
        if (fault == Fault::wrongHello)
        {
            sendToHost(message);                              // its own hello, echoed
            reply(0x01, {0x00});                              // too short to carry a version
            sendToHost(juce::MidiMessage::createSysExMessage( // another family
                std::vector<std::uint8_t>{0x00, 0x20, 0x54, 0x34, 0x01, 0x00, 0x01, 0x02}.data(), 8));
            return;
        }
        reply(0x01, {0x00, versionMajor, versionMinor});
        return;

    // Accepted at any time, even in mid-transfer, and not answered; whatever was stored is
    // discarded.
    case 0x3F:
        ++statistics.starts;
        image.clear();
        nextPacket = 0;
        started = true;
        return;

    case 0x04:
        handlePacket(raw, size);
        return;

    case 0x05:
        handleEnd(raw, size);
        return;

    default:
        return;
    }
}

void SimStcBootLoader::handleUnplugged()
{
    const juce::ScopedLock sl(lock);
    // The image and the statistics are kept, so they can still be read after the unplug.
    started = false;
}

void SimStcBootLoader::handlePacket(const std::uint8_t* raw, int size)
{
    if (!started)
    {
        ++statistics.packetsWithoutStart;
        return;
    }

    // The size must be tested first: a frame of 8 bytes has no raw[8].
    if (size != packetSize || raw[8] != 32 || !checksumMatches(raw, size))
    {
        ++statistics.rejectedPackets;
        reply(0x04, {0x00, 0x01});
        return;
    }

    // The number is sent as two 7-bit digits, low one first: 5 and 2 give 5 + 128 * 2 = 261,
    // stored at offset 8352.
    const int number = raw[6] + 128 * raw[7];
    const bool faultHere = number == faultPacket && !faultUsed;

    // nextPacket stays put, so if packet 5 is lost, packet 6 counts as a gap until 5 is sent
    // again.
    if (faultHere && fault == Fault::dropPacket)
    {
        faultUsed = true;
        return;
    }
    if (faultHere && fault == Fault::repeatPacket)
    {
        faultUsed = true;
        reply(0x04, {0x00, 0x01});
        return;
    }
    if (number > nextPacket)
    {
        // A gap: the host must go back to the packet the loader expects.
        ++statistics.rejectedPackets;
        return;
    }
    // A rewind overwrites the stored bytes and moves nextPacket back: after packet 7 arrives where
    // 10 was due, 8 must follow.
    if (number < nextPacket)
        ++statistics.rewinds;

    ++statistics.packets;
    const auto offset = (size_t)number * 32;
    // Gaps were turned away above, so the image grows by at most one packet and has no unwritten
    // holes.
    if (image.size() < offset + 32)
        image.resize(offset + 32);
    for (int group = 0; group < 8; ++group)
        unpackGroup(raw + 9 + group * 5, image.data() + offset + (size_t)group * 4);
    nextPacket = number + 1;

    if (faultHere && fault == Fault::dropAnswer)
    {
        faultUsed = true;
        return;
    }
    if (faultHere && fault == Fault::busy)
    {
        faultUsed = true;
        // All are queued at once with growing delays: 3 reports 50 ms apart leave at 0, 50 and 100
        // ms, and the answer at 150 ms.
        for (int i = 0; i < busyReports; ++i)
            reply(0x0A, {}, i * busyIntervalMs);
        reply(0x04, {0x00, 0x00}, busyReports * busyIntervalMs);
        return;
    }
    reply(0x04, {0x00, 0x00});
}

void SimStcBootLoader::handleEnd(const std::uint8_t* raw, int size)
{
    if (size != endSize || !checksumMatches(raw, size))
        return;

    ++statistics.ends;
    // The ignored end is counted, but started stays set, so the host can repeat it or go on
    // sending packets.
    if (fault == Fault::ignoreEnd && !faultUsed)
    {
        faultUsed = true;
        return;
    }

    std::uint8_t lengthBytes[4];
    unpackGroup(raw + 7, lengthBytes);
    statistics.announcedLength = (std::uint32_t)lengthBytes[0] | ((std::uint32_t)lengthBytes[1] << 8) |
                                 ((std::uint32_t)lengthBytes[2] << 16) |
                                 ((std::uint32_t)lengthBytes[3] << 24);

    unsigned sum = 0;
    // Leaves out the filling of the last packet: with 70 bytes announced and 3 packets stored,
    // only 70 of the 96 bytes are summed.
    const auto length = juce::jmin((size_t)statistics.announcedLength, image.size());
    for (size_t i = 0; i < length; ++i)
        sum += image[i];
    if (fault == Fault::wrongChecksum)
        sum += 1;
    sum &= 0xFFFF;

    started = false; // the transfer is over: another needs its own start
    const auto low = (std::uint8_t)(sum & 0xFF), high = (std::uint8_t)(sum >> 8);
    // The top bits travel apart, as the wire carries 7-bit data: a sum of 0xA2F3 is sent as flags
    // 3, low 0x73 and high 0x22.
    const auto flags = (std::uint8_t)(((low & 0x80) != 0 ? 1 : 0) | ((high & 0x80) != 0 ? 2 : 0));
    reply(0x05, {0x00, flags, (std::uint8_t)(low & 0x7F), (std::uint8_t)(high & 0x7F)});
}
} // namespace vantor::sim
