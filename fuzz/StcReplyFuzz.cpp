// Feeds arbitrary bytes to the boot loader's reply parser, as bare bytes and as
// whole MIDI messages. Nothing may be read past the message (ASan shows it), and
// what the parser reports must be what the bytes say.
#include "StcLoaderMessage.h"

#include <algorithm>

namespace Stc = StcLoaderMessage;
using Kind = Stc::LoaderReply::Kind;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkReply(const std::uint8_t* data, int size, const Stc::LoaderReply& reply)
{
    check((reply.kind == Kind::tooLong) == (size > Stc::replyBufferSize));
    if (reply.kind == Kind::none || reply.kind == Kind::tooLong)
        return;

    // Anything else is a framed message of the family.
    check(size >= 7 && data[0] == 0xF0 && data[4] == Stc::family && data[size - 1] == 0xF7);
    check(reply.command == data[Stc::commandOffset]);

    switch (reply.kind)
    {
    case Kind::hello:
        check(size >= 10 && reply.versionMajor == data[7] && reply.versionMinor == data[8]);
        break;
    case Kind::packetAnswer:
        check(size >= 9 && reply.status == data[7]);
        break;
    case Kind::checksum:
        check(size >= 11 && reply.checksum == Stc::loaderChecksum(data[7], data[8], data[9]));
        break;
    case Kind::readBack:
        check(size >= 7 + 40 + 1); // the groups and the F7
        for (int group = 0; group < 8; ++group)
        {
            const auto four = Stc::unpack(data + 7 + group * 5);
            check(std::equal(four.begin(), four.end(), reply.data.begin() + group * 4));
        }
        break;
    case Kind::incomplete:
    case Kind::busy:
    case Kind::readRequest:
    case Kind::other:
    case Kind::none:
    case Kind::tooLong:
        break;
    }
}

void exercise(const std::uint8_t* data, int size)
{
    checkReply(data, size, Stc::parseLoaderReply(data, size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 4 * (size_t)Stc::replyBufferSize)
        return 0;

    const int n = (int)size;
    exercise(data, n);

    // The bytes as the body of a message of the family, framed as the loader frames it.
    Stc::Bytes body{0x00, 0x20, 0x54, Stc::family};
    body.insert(body.end(), data, data + size);
    const auto framed = juce::MidiMessage::createSysExMessage(body.data(), (int)body.size());
    checkReply(framed.getRawData(), framed.getRawDataSize(), Stc::parseLoaderReply(framed));

    if (n > 0)
    {
        // The bytes as a raw message: possibly no F0, or no closing F7.
        const juce::MidiMessage raw(data, n);
        exercise(raw.getRawData(), raw.getRawDataSize());
    }
    return 0;
}
