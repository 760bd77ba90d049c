// The settings file format's writer. It writes only what the reader reads back
// unchanged: text other than markup stays as UTF-8, and a set of values the reader
// would refuse is not written at all.
#include "SettingsFileFormat.h"

#include "StoredFile.h"
#include "StrictUtf8.h"

#include <string>
#include <unordered_set>

namespace SettingsFileFormat
{
namespace
{
// The declaration promises UTF-8, which writeEntries checks before it hands the text out. The
// element opened here is closed by the footer, so the two must change together.
constexpr std::string_view header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
constexpr std::string_view footer = "</PROPERTIES>\n";
// Both attributes stand in double quotes, so appendAttribute has to escape a double quote but can
// leave an apostrophe as it is.
constexpr std::string_view entryStart = "  <VALUE name=\"";
constexpr std::string_view entryMiddle = "\" val=\"";
constexpr std::string_view entryEnd = "\"/>\n";

/** Appends text as an attribute value: markup characters, tabs and line breaks as
    references (a reader normalises them to spaces otherwise), all else as it is. False
    for a character XML cannot hold: another control character, U+FFFE or U+FFFF. */
template<typename Out> bool appendAttribute(Out& out, const juce::String& text)
{
    // Unsigned bytes matter here: as signed char, the bytes of a non-ASCII character would be
    // negative, fall below 0x20 and be refused as control characters.
    const auto* p = reinterpret_cast<const unsigned char*>(text.toRawUTF8());

    for (; *p != 0; ++p)
    {
        const auto c = *p;
        switch (c)
        {
        case '&':
            out.append("&amp;");
            continue;
        case '<':
            out.append("&lt;");
            continue;
        case '>':
            out.append("&gt;");
            continue;
        case '"':
            out.append("&quot;");
            continue;
        case '\t':
            out.append("&#9;");
            continue;
        case '\n':
            out.append("&#10;");
            continue;
        case '\r':
            out.append("&#13;");
            continue;
        default:
            break;
        }

        // Tab, line feed and carriage return have already left through the switch, so only the
        // control characters without a reference reach this test.
        if (c < 0x20)
            return false;

        // U+FFFE and U+FFFF are no XML characters.
        if (c == 0xef && p[1] == 0xbf && (p[2] == 0xbe || p[2] == 0xbf))
            return false;

        // A multi-byte character passes byte by byte: é, stored as 0xc3 0xa9, is copied as those
        // two bytes.
        out.push_back(static_cast<char>(c));
    }

    return true;
}

/** Counts what appendAttribute would append. */
struct Counter
{
    // Offers the two calls appendAttribute makes on a std::string, so one template serves both and
    // the count includes the escapes.
    void append(std::string_view text) { size += text.size(); }
    void push_back(char) { ++size; }
    size_t size = 0;
};

// Both texts are attempted even when the key fails, so out may hold a broken entry after false and
// the caller must discard it. The fixed parts take 26 bytes: key "a" with value "<" gives 26 + 1 +
// 4 = 31.
template<typename Out> bool appendEntry(Out& out, const juce::String& key, const juce::String& value)
{
    out.append(entryStart);
    const bool keyFits = appendAttribute(out, key);
    out.append(entryMiddle);
    const bool valueFits = appendAttribute(out, value);
    out.append(entryEnd);
    return keyFits && valueFits;
}

// Builds the whole file in memory, so a refusal at any entry leaves nothing behind but whyNot. An
// empty set is valid and gives header and footer alone.
template<typename Entries>
std::optional<juce::MemoryBlock> writeEntries(int count, const Entries& entryAt, juce::String& whyNot)
{
    if (count > maxEntries)
    {
        // Each reason is worded as a noun phrase because saveText puts it after "it would hold".
        whyNot = juce::String(count) + " keys, more than " + juce::String(maxEntries);
        return std::nullopt;
    }

    std::string text(header);
    std::unordered_set<juce::String> keys;
    keys.reserve(static_cast<size_t>(count));

    for (int i = 0; i < count; ++i)
    {
        // entryAt may return a temporary pair of references; binding it to a const reference keeps
        // that pair alive for this pass.
        const auto& [key, value] = entryAt(i);
        // The insert both tests for a duplicate and records the key. Comparison is case-sensitive,
        // so "Name" and "name" are two keys.
        if (key.isEmpty() || !keys.insert(key).second)
        {
            whyNot = key.isEmpty() ? "an empty key" : "the key \"" + key.substring(0, 64) + "\" twice";
            return std::nullopt;
        }

        if (!appendEntry(text, key, value))
        {
            whyNot = "a character XML cannot hold in the value of \"" + key.substring(0, 64) + "\"";
            return std::nullopt;
        }

        // Testing after each entry stops the text from growing more than one entry past the limit.
        if (static_cast<juce::int64>(text.size()) > maxFileSize)
        {
            whyNot = "more than " + juce::String(maxFileSize) + " bytes";
            return std::nullopt;
        }
    }

    text.append(footer);
    // The footer adds 14 bytes, so entries that end 13 bytes or less below the limit pass the loop
    // and are refused here.
    if (static_cast<juce::int64>(text.size()) > maxFileSize)
    {
        whyNot = "more than " + juce::String(maxFileSize) + " bytes";
        return std::nullopt;
    }

    // One pass over the whole text is enough: everything the writer adds is ASCII, so a bad
    // sequence can only come from a key or value, and the quote after it cannot complete it.
    if (!isStrictUtf8WithoutNul(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
    {
        whyNot = "text that is not UTF-8";
        return std::nullopt;
    }

    return juce::MemoryBlock(text.data(), text.size());
}

bool saveText(const juce::File& file, const std::optional<juce::MemoryBlock>& text,
              const juce::String& whyNot, WhenMissing whenMissing)
{
    if (!text)
    {
        juce::Logger::writeToLog("Vantork6Panel: " + file.getFullPathName() +
                                 " was not written: it would hold " + whyNot +
                                 ", which the panel could not read back; the file is left as it was");
        return false;
    }

    // exists() follows links, so a link whose target is gone looks missing; the second test sends
    // it to replaceContent rather than creating a file in its place.
    if (whenMissing == WhenMissing::create && !file.exists() && !file.isSymbolicLink())
        return StoredFile::createWithContent(file, text->getData(), text->getSize());

    return StoredFile::replaceContent(file, text->getData(), text->getSize());
}
} // namespace

// Runs the same code as the real writer, so the size cannot drift from it. Header and footer are
// not included.
size_t writtenSize(const juce::String& key, const juce::String& value)
{
    Counter counter;
    appendEntry(counter, key, value);
    return counter.size;
}

std::optional<juce::MemoryBlock> write(const std::vector<std::pair<juce::String, juce::String>>& keyValues,
                                       juce::String& whyNot)
{
    // The explicit reference return type avoids copying both strings for each entry.
    return writeEntries(
        static_cast<int>(keyValues.size()),
        [&](int i) -> const auto& { return keyValues[static_cast<size_t>(i)]; }, whyNot);
}

std::optional<juce::MemoryBlock> write(const juce::StringPairArray& keyValues, juce::String& whyNot)
{
    const auto& keys = keyValues.getAllKeys();
    const auto& values = keyValues.getAllValues();
    // Keys and values lie in two parallel arrays, so index i is joined into a pair of references,
    // without copying the strings.
    return writeEntries(
        keyValues.size(),
        [&](int i) { return std::pair<const juce::String&, const juce::String&>(keys[i], values[i]); },
        whyNot);
}

bool save(const juce::File& file, const juce::StringPairArray& keyValues, WhenMissing whenMissing)
{
    juce::String whyNot;
    const auto text = write(keyValues, whyNot);
    return saveText(file, text, whyNot, whenMissing);
}

bool save(const juce::File& file, const Values& values, WhenMissing whenMissing)
{
    juce::String whyNot;
    const auto text = write(values.getEntries(), whyNot);
    return saveText(file, text, whyNot, whenMissing);
}
} // namespace SettingsFileFormat
