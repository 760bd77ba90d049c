/*
 * Encodes and decodes both directions of the version query. The target value doubles as the
 * command byte, so a reply itself says which processor it describes.
 */
#include "FirmwareVersionQuery.h"

int FirmwareVersionQuery::Reply::packedWord() const
{
    // The first character is left out: "020E" packs '2', '0' and 'E' into 0x323045.
    return packWord(characters[1], characters[2], characters[3]);
}

juce::String FirmwareVersionQuery::Reply::displayText() const
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
    {
        if (i == 2)
            text << ".";
        // Going through unsigned char keeps a byte above 0x7F from becoming a negative character
        // code.
        text += juce::String::charToString((juce::juce_wchar)(unsigned char)characters[i]);
    }
    return text.toUpperCase();
}

juce::MidiMessage FirmwareVersionQuery::makeRequest(Target target)
{
    return DeviceSysExHeader::makeMessage(DeviceSysExHeader::mixerFamily, target, {0x00});
}

std::optional<FirmwareVersionQuery::Target> FirmwareVersionQuery::decodeRequest(SysExBytes message)
{
    constexpr int requestLength = 8;
    // The length is tested before any byte is read; a null view has size 0 and stops here.
    if (message.size != requestLength || message.data[0] != DeviceSysExHeader::sysExStart)
        return std::nullopt;

    for (auto target : {stc, dxp})
        if (message.data[DeviceSysExHeader::commandIndex] == target)
            return target;

    return std::nullopt;
}

juce::MidiMessage FirmwareVersionQuery::makeReply(Target target, const juce::String& version)
{
    // Prefilled so a short version still sends four characters: "02" goes out as "0200".
    std::uint8_t chars[4] = {'0', '0', '0', '0'};
    for (int i = 0; i < 4 && i < version.length(); ++i)
        chars[i] = (std::uint8_t)(version[i] & 0x7F);

    return DeviceSysExHeader::makeMessage(DeviceSysExHeader::mixerFamily, target, chars, 4);
}

std::optional<FirmwareVersionQuery::Reply> FirmwareVersionQuery::decodeReply(SysExBytes message)
{
    // Six bytes up to the command, four characters, then F7.
    constexpr int replyLength = 11;
    if (message.size != replyLength || message.data[0] != DeviceSysExHeader::sysExStart ||
        (message.data[5] != stc && message.data[5] != dxp))
        return std::nullopt;

    Reply reply;
    reply.target = (Target)message.data[5];
    for (int i = 0; i < 4; ++i)
        reply.characters[i] = (char)message.data[6 + i];

    return reply;
}
