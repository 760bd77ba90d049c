// Round trip of the settings file format: keys and values made from the input are
// written and read back. Whatever the writer writes, the reader reads back unchanged;
// and the writer refuses a set of values only when it breaks one of the format's caps.
#include "SettingsFileFormat.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <unordered_set>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

/** A character XML can hold (and a juce::String can: no NUL, no surrogate). */
bool isXmlCharacter(juce::juce_wchar c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0xd800) || (c > 0xdfff && c < 0xfffe) ||
           (c > 0xffff && c <= 0x10ffff);
}

/** A text from the input: a few characters from all of Unicode, mostly from ASCII and the
    markup characters, now and then repeated up to 65,536 times so that the caps come
    within reach. */
juce::String makeText(FuzzedDataProvider& input, bool& withinCaps)
{
    juce::String piece;
    const auto length = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < length; ++i)
    {
        juce::juce_wchar c = 0;
        switch (input.ConsumeIntegralInRange<int>(0, 3))
        {
        case 0:
            c = static_cast<juce::juce_wchar>(input.ConsumeIntegralInRange<int>(0x20, 0x7e));
            break;
        case 1:
            c = static_cast<juce::juce_wchar>(
                input.PickValueInArray({'&', '<', '>', '"', '\'', '\t', '\n', '\r', ' '}));
            break;
        default:
            c = input.ConsumeIntegralInRange<juce::juce_wchar>(1, 0x10ffff);
            break;
        }

        // A surrogate cannot stand in a juce::String; the writer must refuse what XML cannot hold.
        if (c >= 0xd800 && c <= 0xdfff)
            continue;
        withinCaps = withinCaps && isXmlCharacter(c);
        piece += juce::String::charToString(c);
    }

    const auto repeats =
        input.ConsumeIntegralInRange<int>(0, 15) == 15 ? input.ConsumeIntegralInRange<int>(1, 1 << 16) : 1;
    return juce::String::repeatedString(piece, repeats);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::pair<juce::String, juce::String>> entries;
    std::unordered_set<juce::String> keys;
    bool withinCaps = true;

    // Now and then many keys at once, up to beyond the cap; then a few made one by one.
    if (input.ConsumeIntegralInRange<int>(0, 31) == 31)
    {
        const auto count = input.ConsumeIntegralInRange<int>(0, SettingsFileFormat::maxEntries + 8);
        const auto value = makeText(input, withinCaps);
        for (int i = 0; i < count; ++i)
            entries.emplace_back("k" + juce::String(i), value);
    }

    while (input.remaining_bytes() > 0 && entries.size() < 64)
        entries.emplace_back(makeText(input, withinCaps), makeText(input, withinCaps));

    juce::int64 bytes = 128; // more than the header and the footer take
    for (const auto& [key, value] : entries)
    {
        withinCaps = withinCaps && key.isNotEmpty() && keys.insert(key).second;
        if (bytes <= SettingsFileFormat::maxFileSize)
            bytes += static_cast<juce::int64>(SettingsFileFormat::writtenSize(key, value));
    }
    withinCaps = withinCaps && static_cast<int>(entries.size()) <= SettingsFileFormat::maxEntries;
    const bool clearlyWithinSize = bytes <= SettingsFileFormat::maxFileSize;

    juce::String whyNot;
    const auto text = SettingsFileFormat::write(entries, whyNot);
    if (withinCaps && clearlyWithinSize)
        check(text.has_value());

    if (!text)
        return 0;

    check(text->getSize() <= static_cast<size_t>(SettingsFileFormat::maxFileSize));
    const auto read = SettingsFileFormat::read(text->getData(), text->getSize());
    check(read.has_value() && read->getEntries() == entries);
    return 0;
}
