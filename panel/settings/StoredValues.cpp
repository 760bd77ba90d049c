#include "StoredValues.h"

#include "MixerModel.h"
#include "StoredFile.h"
#include "StrictUtf8.h"
#include "XmlParseBounds.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace StoredValues
{
namespace
{
// The faders' range; device reports a hair below the floor are silent all the same.
constexpr double lowestLevel = faderFloorDb;
constexpr double highestLevel = 0.0;
// Far beyond what the panel writes: two levels of nesting (three with a value that
// holds an element), about 355 values and two attributes each, but within what
// JUCE's parser and the PropertySet the values go into handle in a moment.
constexpr XmlParseBounds::Limits parseLimits{64, 4 * maxEntries, 4 * maxEntries, 256, juce::int64(1) << 28};

std::optional<juce::String> findValue(const juce::PropertySet& properties, const juce::String& key)
{
    if (properties.containsKey(key))
        return properties.getValue(key);

    return std::nullopt;
}

/** Whether text, once blanks around it are trimmed, ends with '>' and holds no processing
    instruction after the XML declaration and no "<!" but comments: no document type or
    CDATA section. Looked for in the bytes, without copying them. */
bool hasOnlyPlainMarkup(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    const auto last = text.find_last_not_of(blanks);
    if (last == std::string_view::npos || text[last] != '>')
        return false;

    const auto body = text.substr(first, last - first + 1);
    size_t from = 0;
    if (body.substr(0, 2) == "<?")
    {
        from = body.find("?>");
        if (from == std::string_view::npos)
            return false;
        from += 2;
    }

    if (body.find("<?", from) != std::string_view::npos)
        return false;

    for (auto p = body.find("<!", from); p != std::string_view::npos; p = body.find("<!", p + 1))
        if (body.substr(p, 4) != "<!--")
            return false;

    return true;
}

/** The file's text when JUCE's XML parser can be given it safely. */
std::optional<juce::String> readText(const juce::File& file)
{
    const auto data = StoredFile::readRegularFile(file, maxFileSize);
    if (!data)
        return std::nullopt;

    auto* bytes = static_cast<const char*>(data->getData());
    auto size = static_cast<int>(data->getSize());

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // XML text holds no NUL, and JUCE's strings rely on well-formed UTF-8: an overlong
    // or surrogate sequence makes their length sums disagree and copies overrun.
    if (!isStrictUtf8WithoutNul(reinterpret_cast<const juce::uint8*>(bytes), static_cast<size_t>(size)))
        return std::nullopt;

    // JUCE's XML parser trips over forms the panel never writes, so a file holding one is
    // not ours: it loops forever on text after a processing instruction inside the document,
    // reads past the end of text that stops inside a character reference, parses entities
    // it does not know, or that a document type declares, as markup, and recurses once per
    // level of nesting.
    if (!hasOnlyPlainMarkup(std::string_view(bytes, static_cast<size_t>(size))))
        return std::nullopt;

    auto text = juce::String::fromUTF8(bytes, size);
    if (!XmlParseBounds::parsesWithin(text, parseLimits))
        return std::nullopt;

    return text;
}

/** Writes text as JUCE's XML writer escapes it: the characters it counts as legal
    stay, everything else becomes a reference. */
void writeEscaped(juce::MemoryOutputStream& out, const juce::String& text, bool inAttribute)
{
    static constexpr const char* legalPunctuation = " .,;:-()_+=?!$#@[]/|*%~{}'\\";

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c > 0 && c < 128 && std::strchr(legalPunctuation, static_cast<int>(c)) != nullptr))
            out << static_cast<char>(c);
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if ((c == '\n' || c == '\r') && !inAttribute)
            out << static_cast<char>(c);
        else
            out << "&#" << static_cast<int>(c) << ';';
    }
}

/** Writes element on one line: the text JUCE's PropertiesFile gives a value that holds
    an element. JUCE 7.0.5's own single-line writer writes an element that follows a
    text node as if indented, and then writes its null line break (a crash) once that
    element holds elements or a long attribute list. The walk follows JUCE's
    indentation and sets juceWouldCrash where JUCE's writer would get there, so such
    a file is refused before JUCE is ever given it. */
void writeSingleLine(juce::MemoryOutputStream& out, const juce::XmlElement& element, int juceIndent,
                     bool& juceWouldCrash)
{
    constexpr int juceLineWrapLength = 60;

    if (element.isTextElement())
    {
        writeEscaped(out, element.getText(), false);
        return;
    }

    out << '<' << element.getTagName();

    int lineLength = 0;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (lineLength > juceLineWrapLength && juceIndent >= 0)
            juceWouldCrash = true;

        const auto start = out.getPosition();
        out << ' ' << element.getAttributeName(i) << "=\"";
        writeEscaped(out, element.getAttributeValue(i), true);
        out << '"';
        lineLength += static_cast<int>(out.getPosition() - start);
    }

    if (element.getFirstChildElement() == nullptr)
    {
        out << "/>";
        return;
    }

    out << '>';
    bool lastWasText = false;

    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            writeEscaped(out, child->getText(), false);
            lastWasText = true;
            continue;
        }

        if (juceIndent >= 0 && !lastWasText)
            juceWouldCrash = true;

        writeSingleLine(out, *child, lastWasText ? 0 : (juceIndent >= 0 ? juceIndent + 2 : -1),
                        juceWouldCrash);
        lastWasText = false;
    }

    if (juceIndent >= 0 && !lastWasText)
        juceWouldCrash = true;

    out << "</" << element.getTagName() << '>';
}

using Values = std::vector<std::pair<juce::String, juce::String>>;

/** The file's keys and values in file order, a later value of a key replacing the
    earlier one in its place, or nothing when the file is not one the panel can read. */
std::optional<Values> readValues(const juce::File& file)
{
    const auto text = readText(file);
    if (!text)
        return std::nullopt;

    const auto document = juce::parseXMLIfTagMatches(*text, "PROPERTIES");
    if (document == nullptr)
        return std::nullopt;

    Values values;
    std::unordered_map<juce::String, size_t> positions;

    for (auto* value : document->getChildWithTagNameIterator("VALUE"))
    {
        const auto name = value->getStringAttribute("name");
        if (name.isEmpty())
            continue;

        // The values go into a PropertySet, which looks each new key up among all before it.
        if (static_cast<int>(values.size()) >= maxEntries && positions.count(name) == 0)
            return std::nullopt;

        juce::String stored;
        if (auto* child = value->getFirstChildElement())
        {
            juce::MemoryOutputStream childText;
            bool juceWouldCrash = false;
            writeSingleLine(childText, *child, -1, juceWouldCrash);
            if (juceWouldCrash)
                return std::nullopt;

            stored = childText.toUTF8();
        }
        else
        {
            stored = value->getStringAttribute("val");
        }

        if (const auto [position, added] = positions.emplace(name, values.size()); added)
            values.emplace_back(name, stored);
        else
            values[position->second].second = stored;
    }

    return values;
}

/** The number a stored text holds in full (blanks around it allowed), or nothing for
    an empty text, a word or a number followed by anything else. */
std::optional<double> parseNumber(const juce::String& text)
{
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue(end);

    bool anyDigit = false;
    for (auto p = start; p != end; ++p)
        anyDigit = anyDigit || p.isDigit();

    const bool named = std::isnan(value) || std::isinf(value); // "nan", "inf", "-inf"
    if ((!anyDigit && !named) || !end.findEndOfWhitespace().isEmpty())
        return std::nullopt;

    return value;
}
} // namespace

bool loadPropertiesFile(const juce::File& file, juce::PropertySet& properties)
{
    const auto values = readValues(file);
    if (!values)
        return false;

    // Straight into the values, as JUCE's own load does: what was read is no change to write.
    const juce::ScopedLock lock(properties.getLock());
    auto& target = properties.getAllProperties();
    for (const auto& [key, value] : *values)
        target.set(key, value);

    return true;
}

bool isSafeToLoad(const juce::File& file)
{
    return !file.exists() || readValues(file).has_value();
}

bool savePropertiesFile(const juce::File& file, const juce::StringPairArray& values, WhenMissing whenMissing)
{
    // Always as attributes: JUCE's PropertiesFile stores a value that looks like XML as an
    // element, which can take a form that JUCE itself cannot read back.
    juce::XmlElement document("PROPERTIES");

    // Last to first, each put in front: adding at the end walks all children each time.
    for (int i = values.size(); --i >= 0;)
    {
        auto* value = new juce::XmlElement("VALUE");
        value->setAttribute("name", values.getAllKeys()[i]);
        value->setAttribute("val", values.getAllValues()[i]);
        document.prependChildElement(value);
    }

    juce::MemoryOutputStream text;
    document.writeTo(text, {});
    if (whenMissing == WhenMissing::create && !file.exists() && !file.isSymbolicLink())
        return StoredFile::createWithContent(file, text.getData(), text.getDataSize());

    return StoredFile::replaceContent(file, text.getData(), text.getDataSize());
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
        if (const auto value = parseNumber(*text); value && std::isfinite(*value))
            return *value;

    return defaultValue;
}

double readLevel(const juce::PropertySet& properties, const juce::String& key, double defaultValue)
{
    // Silence may be stored as "-inf" or below the faders' floor; both read as the floor,
    // never as the default, which can be loud.
    if (auto text = findValue(properties, key))
        if (const auto value = parseNumber(*text); value && *value < lowestLevel)
            return lowestLevel;

    return juce::jlimit(lowestLevel, highestLevel, readDouble(properties, key, defaultValue));
}

double readPan(const juce::PropertySet& properties, const juce::String& key, double defaultValue)
{
    return juce::jlimit(-1.0, 1.0, readDouble(properties, key, defaultValue));
}

namespace
{
std::optional<int> readItemId(const juce::PropertySet& properties, const juce::String& key, int defaultId,
                              int firstId, int lastId)
{
    const auto id = readInt(properties, key, defaultId);
    if (id >= firstId && id <= lastId)
        return id;

    return std::nullopt;
}
} // namespace

std::optional<int> readInputType(const juce::PropertySet& properties, const juce::String& key)
{
    return readItemId(properties, key, defaultInputType, comboItemLine, comboItemMic);
}

std::optional<int> readLoopbackSource(const juce::PropertySet& properties, const juce::String& key)
{
    return readItemId(properties, key, defaultLoopbackSource, comboItemLineA, comboItemHP2);
}
} // namespace StoredValues
