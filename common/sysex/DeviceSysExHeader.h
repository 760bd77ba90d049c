#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <initializer_list>

/** The frame every system-exclusive message to or from the interface shares:
    F0, the maker's id 00 20 54 and a family byte; byte 5 is the command and
    the last byte is F7. */
struct DeviceSysExHeader
{
    static constexpr std::uint8_t sysExStart = 0xF0;
    static constexpr std::uint8_t sysExEnd = 0xF7;
    static constexpr std::uint8_t manufacturerId[3] = {0x00, 0x20, 0x54};

    static constexpr std::uint8_t mixerFamily = 0x34;
    static constexpr std::uint8_t stcLoaderFamily = 0x35;
    static constexpr std::uint8_t stcScriptFamily = 0x36;
    static constexpr std::uint8_t dxpFlashFamily = 0x7D;

    static constexpr int size = 5;         // F0, the three id bytes, the family
    static constexpr int commandIndex = 5; // first byte after the header
    static constexpr int firstDataIndex = 6;

    /** F0 00 20 54 family command data... F7. Data bytes must be 7-bit; any
        high bit is cleared so the result is always a well-formed message. */
    static juce::MidiMessage makeMessage(std::uint8_t family, std::uint8_t command, const std::uint8_t* data,
                                         int numDataBytes);
    static juce::MidiMessage makeMessage(std::uint8_t family, std::uint8_t command,
                                         std::initializer_list<std::uint8_t> data = {});

    /** True when the message starts with F0 00 20 54 and the given family. */
    static bool matches(const std::uint8_t* data, int size, std::uint8_t family);
};
