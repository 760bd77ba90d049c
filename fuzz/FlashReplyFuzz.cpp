// Feeds arbitrary bytes to the flash loader's reply parser and the loader-side
// request parser, as bare system-exclusive data and as whole MIDI messages, and
// checks that packing round-trips. Any read past a buffer shows under ASan.
#include "DxpFlashMessage.h"

#include <cstring>
#include <vector>

namespace fm = DxpFlashMessage;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void exerciseReply(const fm::LoaderReply& reply, int startAt)
{
    if (reply.kind != fm::LoaderReply::Kind::readData)
        return;

    static uint8_t block[fm::checkedBlockSize];
    int received = startAt % (fm::checkedBlockSize + 1);
    const int before = received;

    if (fm::appendReadData(reply, block, fm::checkedBlockSize, received))
        check(received == before + fm::unpackedSize(reply.packedSize));
    else
        check(received == before);

    if (received == fm::checkedBlockSize)
        fm::checksumMatches(block);
}

void exerciseRequest(const fm::HostRequest& request)
{
    static uint8_t block[fm::blockSize];
    check(fm::unpackBlock(request, block) == (request.kind == fm::HostRequest::Kind::data));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 3 * fm::dataMessageSize)
        return 0;

    const int n = (int)size;
    const int startAt = n > 1 ? data[0] * 17 + data[n - 1] : 0;

    exerciseReply(fm::parseLoaderReply(data, n), startAt);
    exerciseRequest(fm::parseHostRequest(data, n));

    const auto wrapped = juce::MidiMessage::createSysExMessage(data, n);
    exerciseReply(fm::parseLoaderReply(wrapped), startAt);
    exerciseRequest(fm::parseHostRequest(wrapped));

    if (n > 0)
    {
        // The bytes as a raw message: possibly no F0, or no closing F7.
        const juce::MidiMessage raw(data, n);
        exerciseReply(fm::parseLoaderReply(raw), startAt);
        exerciseRequest(fm::parseHostRequest(raw));
    }

    std::vector<uint8_t> packed((size_t)fm::packedSize(n)), back(size);
    check(fm::pack(data, n, packed.data(), (int)packed.size()) == (int)packed.size());
    check(fm::unpack(packed.data(), (int)packed.size(), back.data(), n) == n);
    check(n == 0 || std::memcmp(back.data(), data, size) == 0);
    return 0;
}
