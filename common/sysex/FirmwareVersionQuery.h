#pragma once

#include "DeviceSysExHeader.h"

#include <optional>

/** A view of a system-exclusive message's raw bytes, F0 to F7, which must outlive
    it. Built implicitly from a juce::MidiMessage or from a pointer and a size, so
    every decoder takes either. */
struct SysExBytes
{
    SysExBytes(const std::uint8_t* bytes, int numBytes)
        : data(bytes)
        , size(bytes != nullptr && numBytes > 0 ? numBytes : 0)
    {
    }
    SysExBytes(const juce::MidiMessage& message)
        : SysExBytes(message.getRawData(), message.getRawDataSize())
    {
    }

    const std::uint8_t* data;
    int size;
};

/** The firmware-version query of the mixer family, which both programs send: 0x79
    for the microcontroller (STC), 0x7A for the DXP processor. The request is 8 bytes
    (the command and 00), the reply 11: the version's four ASCII characters in bytes
    6 to 9. */
struct FirmwareVersionQuery
{
    enum Target : std::uint8_t
    {
        stc = 0x79,
        dxp = 0x7A,
    };

    struct Reply
    {
        Target target = stc;
        char characters[4] = {};

        /** The panel's packed form of characters 2 to 4: (c2 << 16) | (c3 << 8) | c4. */
        int packedWord() const;
        /** c1 c2 "." c3 c4 in upper case, for example "02.0E". */
        juce::String displayText() const;
    };

    static juce::MidiMessage makeRequest(Target target);
    /** The target of an 8-byte request: F0 first, command 0x79 or 0x7A, any data byte. */
    static std::optional<Target> decodeRequest(SysExBytes message);

    /** version: four characters such as "020e"; missing ones are sent as '0'. */
    static juce::MidiMessage makeReply(Target target, const juce::String& version);
    /** An 11-byte message starting F0 with command 0x79 or 0x7A; the id and family
        bytes are not compared, as the interface's replies are known by their command. */
    static std::optional<Reply> decodeReply(SysExBytes message);

    static constexpr int packWord(char c2, char c3, char c4)
    {
        return ((c2 & 0xFF) << 16) | ((c3 & 0xFF) << 8) | (c4 & 0xFF);
    }
};
