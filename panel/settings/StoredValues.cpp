#include "StoredValues.h"

#include "MixerModel.h"

#include <cmath>
#include <limits>
#include <optional>

namespace StoredValues
{
namespace
{
// The faders' range; device reports a hair below the floor are silent all the same.
constexpr double lowestLevel = faderFloorDb;
constexpr double highestLevel = 0.0;

std::optional<juce::String> findValue(const juce::PropertySet& properties, const juce::String& key)
{
    if (properties.containsKey(key))
        return properties.getValue(key);

    return std::nullopt;
}

bool isStrictUtf8WithoutNul(const juce::uint8* p, size_t size)
{
    const auto* end = p + size;

    while (p < end)
    {
        const auto lead = *p++;
        if (lead == 0)
            return false;
        if (lead < 0x80)
            continue;

        int extra = 0;
        juce::uint8 low = 0x80, high = 0xbf; // range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
            high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        }
        else
            return false;

        if (end - p < extra || *p < low || *p > high)
            return false;

        for (int i = 0; i < extra; ++i, ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }

    return true;
}

/** Whether every '&' starts one of the references an XML writer puts out: the five named
    ones or a character reference to a character other than NUL. */
bool hasOnlyPlainReferences(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (p.getAndAdvance() != '&')
            continue;

        const juce::String rest(p, p.lengthUpTo(12)); // never counts the rest of the text
        const auto name = rest.upToFirstOccurrenceOf(";", false, false);
        if (name.length() == rest.length())
            return false;

        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;

        const bool hex = name.startsWith("#x") || name.startsWith("#X");
        const auto digits = name.substring(hex ? 2 : 1);
        if (!name.startsWithChar('#') || digits.isEmpty() || digits.length() > (hex ? 6 : 7) ||
            !digits.containsOnly(hex ? "0123456789abcdefABCDEF" : "0123456789") ||
            (hex ? digits.getHexValue32() : digits.getIntValue()) == 0)
            return false;
    }

    return true;
}

/** The file's text when JUCE's XML parser can be given it safely. */
std::optional<juce::String> readText(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > maxFileSize)
        return std::nullopt;

    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.getSize() > static_cast<size_t>(maxFileSize))
        return std::nullopt;

    auto* bytes = static_cast<const char*>(data.getData());
    auto size = static_cast<int>(data.getSize());

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // XML text holds no NUL, and JUCE's strings rely on well-formed UTF-8: an overlong
    // or surrogate sequence makes their length sums disagree and copies overrun.
    if (!isStrictUtf8WithoutNul(reinterpret_cast<const juce::uint8*>(bytes), static_cast<size_t>(size)))
        return std::nullopt;

    auto text = juce::String::fromUTF8(bytes, size);

    // JUCE's XML parser trips over forms the panel never writes, so a file holding one is
    // not ours: it loops forever on text after a processing instruction inside the document,
    // reads past the end of text that stops inside a character reference, and parses
    // entities it does not know, or that a document type declares, as markup.
    const auto body = text.trim();
    const auto afterDeclaration =
        body.startsWith("<?") ? body.fromFirstOccurrenceOf("?>", false, false) : body;
    if (afterDeclaration.contains("<?") || !body.endsWithChar('>') ||
        afterDeclaration.replace("<!--", {}).contains("<!") || !hasOnlyPlainReferences(body))
        return std::nullopt;

    return text;
}
} // namespace

bool loadPropertiesFile(const juce::File& file, juce::PropertySet& properties)
{
    const auto text = readText(file);
    if (!text)
        return false;

    const auto document = juce::parseXMLIfTagMatches(*text, "PROPERTIES");
    if (document == nullptr)
        return false;

    for (auto* value : document->getChildWithTagNameIterator("VALUE"))
    {
        const auto name = value->getStringAttribute("name");
        if (name.isEmpty())
            continue;

        auto* child = value->getFirstChildElement();
        properties.setValue(name,
                            child != nullptr
                                ? child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                : value->getStringAttribute("val"));
    }

    return true;
}

bool isSafeToLoad(const juce::File& file)
{
    return !file.exists() || readText(file).has_value();
}

int parseInt(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    constexpr auto limit = static_cast<juce::int64>(std::numeric_limits<int>::max()) + 1;
    juce::int64 value = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = juce::jmin(limit, value * 10 + static_cast<juce::int64>(c - '0'));

    if (negative)
        return static_cast<int>(-value);

    return static_cast<int>(juce::jmin(value, limit - 1));
}

bool readBool(const juce::PropertySet& properties, const juce::String& key, bool defaultValue)
{
    if (auto text = findValue(properties, key))
        return parseInt(*text) != 0;

    return defaultValue;
}

int readInt(const juce::PropertySet& properties, const juce::String& key, int defaultValue)
{
    if (auto text = findValue(properties, key))
        return parseInt(*text);

    return defaultValue;
}

double readDouble(const juce::PropertySet& properties, const juce::String& key, double defaultValue)
{
    if (auto text = findValue(properties, key))
    {
        const auto value = text->getDoubleValue();
        if (std::isfinite(value))
            return value;
    }

    return defaultValue;
}

double readLevel(const juce::PropertySet& properties, const juce::String& key, double defaultValue)
{
    return juce::jlimit(lowestLevel, highestLevel, readDouble(properties, key, defaultValue));
}

double readPan(const juce::PropertySet& properties, const juce::String& key, double defaultValue)
{
    return juce::jlimit(-1.0, 1.0, readDouble(properties, key, defaultValue));
}

int readInputType(const juce::PropertySet& properties, const juce::String& key)
{
    const auto id = readInt(properties, key, defaultInputType);
    return id >= comboItemLine && id <= comboItemMic ? id : defaultInputType;
}

int readLoopbackSource(const juce::PropertySet& properties, const juce::String& key)
{
    const auto id = readInt(properties, key, defaultLoopbackSource);
    return id >= comboItemLineA && id <= comboItemHP2 ? id : defaultLoopbackSource;
}
} // namespace StoredValues
