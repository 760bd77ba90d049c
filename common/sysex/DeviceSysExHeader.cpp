/*
 * Builds framed system-exclusive messages and tests received bytes for the same five-byte header;
 * both makeMessage overloads end in the pointer form, so masking and framing happen in one place.
 */
#include "DeviceSysExHeader.h"

#include <vector>

juce::MidiMessage DeviceSysExHeader::makeMessage(std::uint8_t family, std::uint8_t command,
                                                 const std::uint8_t* data, int numDataBytes)
{
    jassert(numDataBytes >= 0 && (data != nullptr || numDataBytes == 0));
    // The assertion above is gone in release builds, so a negative count is turned into an empty
    // payload here.
    numDataBytes = juce::jmax(0, numDataBytes);

    std::vector<std::uint8_t> bytes;
    // Seven is the frame around the data: F0, three id bytes, family, command and F7.
    bytes.reserve((size_t)numDataBytes + 7);
    bytes.insert(bytes.end(), {sysExStart, manufacturerId[0], manufacturerId[1], manufacturerId[2]});
    bytes.push_back(family & 0x7F);
    bytes.push_back(command & 0x7F);

    for (int i = 0; i < numDataBytes; ++i)
    {
        jassert(data[i] < 0x80); // a data byte with the top bit set would end the message on the wire
        bytes.push_back(data[i] & 0x7F);
    }

    bytes.push_back(sysExEnd);
    return juce::MidiMessage(bytes.data(), (int)bytes.size());
}

juce::MidiMessage DeviceSysExHeader::makeMessage(std::uint8_t family, std::uint8_t command,
                                                 std::initializer_list<std::uint8_t> data)
{
    return makeMessage(family, command, data.begin(), (int)data.size());
}

bool DeviceSysExHeader::matches(const std::uint8_t* data, int numBytes, std::uint8_t family)
{
    // The length test comes first so short input is never indexed.
    return data != nullptr && numBytes > size && data[0] == sysExStart && data[1] == manufacturerId[0] &&
           data[2] == manufacturerId[1] && data[3] == manufacturerId[2] && data[4] == family;
}
