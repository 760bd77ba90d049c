// The settings file format's reader, on expat. expat checks the XML; the reader takes
// the elements as they stream past, keeps only the values, and refuses, at the first
// sight, every form the format has no use for. Nothing here is recursive, and nothing
// costs more than a constant per byte, key, attribute or reference.
#include "SettingsFileFormat.h"

#include "StoredFile.h"
#include "StrictUtf8.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace SettingsFileFormat
{
namespace
{
/** Whether c may stand in a tag or attribute name. Names are kept to ASCII, where expat
    and JUCE agree on what a name is. */
bool isAsciiNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool isAsciiName(const char* name)
{
    if (*name == 0)
        return false;

    for (; *name != 0; ++name)
        if (!isAsciiNameChar(*name))
            return false;

    return true;
}

bool equalsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b))
            return false;
    }

    return *a == *b;
}

/** The next code point of well-formed UTF-8 (expat hands on nothing else). */
juce::juce_wchar nextCodePoint(const char*& p)
{
    const auto lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80)
        return lead;

    const int extra = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);
    juce::juce_wchar c = lead & (0x3f >> extra);
    for (int i = 0; i < extra; ++i)
        c = (c << 6) | (static_cast<unsigned char>(*p++) & 0x3f);

    return c;
}

/** Appends text as JUCE's XML writer escapes it: the characters it counts as plain stay,
    line breaks stay outside attributes, everything else becomes a reference. */
void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    static constexpr std::string_view plainPunctuation = " .,;:-()_+=?!$#@[]/|*%~{}'\\";

    for (const char *p = text.data(), *end = p + text.size(); p < end;)
    {
        const auto c = nextCodePoint(p);

        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c < 128 && plainPunctuation.find(static_cast<char>(c)) != std::string_view::npos))
            out += static_cast<char>(c);
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else if ((c == '\n' || c == '\r') && !inAttribute)
            out += static_cast<char>(c);
        else
            out.append("&#").append(std::to_string(c)).append(";");
    }
}

/** Whether text holds more than white space, as JUCE's parser tells a text node worth keeping. */
bool holdsMoreThanWhiteSpace(std::string_view text)
{
    for (const char *p = text.data(), *end = p + text.size(); p < end;)
        if (!juce::CharacterFunctions::isWhitespace(nextCodePoint(p)))
            return true;

    return false;
}

/** Whether every character reference in the text has no more digits than JUCE's parser
    reads (8 hexadecimal, 12 decimal): expat reads any number of leading zeros. */
bool referencesHaveShortNumbers(std::string_view text)
{
    for (auto p = text.find("&#"); p != std::string_view::npos; p = text.find("&#", p + 2))
    {
        auto q = p + 2;
        const bool hex = q < text.size() && text[q] == 'x';
        if (hex)
            ++q;

        size_t digits = 0;
        while (q + digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[q + digits])) != 0)
            ++digits;

        if (digits > (hex ? 8u : 12u))
            return false;
    }

    return true;
}

class Reader
{
public:
    Reader(const char* textToRead, size_t textSize)
        : text(textToRead, textSize)
    {
    }

    std::optional<Values> run()
    {
        // Strict UTF-8 first: JUCE's strings rely on it, and expat is told the encoding
        // whatever the declaration says, as JUCE reads every file as UTF-8.
        if (!isStrictUtf8WithoutNul(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) ||
            !referencesHaveShortNumbers(text))
            return std::nullopt;

        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> owner(XML_ParserCreate("UTF-8"),
                                                                      &XML_ParserFree);
        parser = owner.get();
        if (parser == nullptr)
            return std::nullopt;

        XML_SetUserData(parser, this);
        // Without a document type there are no entities to expand, so expat's own limits on
        // their expansion never come into play.
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetStartDoctypeDeclHandler(parser,
                                       [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
                                       { static_cast<Reader*>(self)->refuse(); });
        XML_SetEntityDeclHandler(parser, [](void* self, const XML_Char*, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*,
                                            const XML_Char*) { static_cast<Reader*>(self)->refuse(); });
        XML_SetProcessingInstructionHandler(parser, [](void* self, const XML_Char*, const XML_Char*)
                                            { static_cast<Reader*>(self)->refuse(); });
        XML_SetStartCdataSectionHandler(parser, [](void* self) { static_cast<Reader*>(self)->refuse(); });
        XML_SetElementHandler(
            parser,
            [](void* self, const XML_Char* name, const XML_Char** attributes)
            { static_cast<Reader*>(self)->startElement(name, attributes); },
            [](void* self, const XML_Char* name) { static_cast<Reader*>(self)->endElement(name); });
        XML_SetCharacterDataHandler(parser, [](void* self, const XML_Char* data, int length)
                                    { static_cast<Reader*>(self)->characters(data, length); });

        if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
            return std::nullopt;

        const auto status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
        if (status != XML_STATUS_OK || refused || !sawRoot)
            return std::nullopt;

        return std::move(values);
    }

private:
    void refuse()
    {
        if (!refused)
            XML_StopParser(parser, XML_FALSE);
        refused = true;
    }

    /** The start tag expat reports now, as it stands in the text. */
    std::string_view currentTag() const
    {
        const auto start = XML_GetCurrentByteIndex(parser);
        const auto length = XML_GetCurrentByteCount(parser);
        if (start < 0 || length <= 0 ||
            static_cast<size_t>(start) + static_cast<size_t>(length) > text.size())
            return {};

        return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    }

    /** Whether no attribute value holds a tab or line break as it stands: expat reads them
        as spaces, JUCE as they are, and no writer leaves them unescaped. */
    bool hasPlainAttributeValues() const
    {
        char quote = 0;
        for (const auto c : currentTag())
        {
            if (quote == 0 && (c == '"' || c == '\''))
                quote = c;
            else if (c == quote)
                quote = 0;
            else if (quote != 0 && (c == '\t' || c == '\n' || c == '\r'))
                return false;
        }

        return true;
    }

    void startElement(const XML_Char* name, const XML_Char** attributes)
    {
        if (refused)
            return;

        endTextRun();

        ++depth;
        bool plainNames = isAsciiName(name);
        for (auto** a = attributes; *a != nullptr; a += 2)
            plainNames = plainNames && isAsciiName(*a);

        if (depth > maxDepth || !plainNames || !hasPlainAttributeValues())
            return refuse();

        if (depth == 1)
        {
            if (!equalsIgnoringAsciiCase(name, "PROPERTIES"))
                return refuse();

            sawRoot = true;
            return;
        }

        if (depth == 2)
        {
            inValue = equalsIgnoringAsciiCase(name, "VALUE");
            if (inValue)
                startValue(attributes);
            return;
        }

        if (!inValue)
            return;

        if (depth == 3 && !valueHasChild)
        {
            valueHasChild = true;
            capturing = true;
            childText.clear();
        }

        if (capturing)
        {
            closeOpenStartTag();
            childText.append("<").append(name);
            for (auto** a = attributes; *a != nullptr; a += 2)
            {
                childText.append(" ").append(a[0]).append("=\"");
                appendEscaped(childText, a[1], true);
                childText.append("\"");
            }
            startTagOpen = true;
        }
    }

    void endElement(const XML_Char* name)
    {
        if (refused)
            return;

        endTextRun();

        if (capturing)
        {
            if (startTagOpen)
                childText.append("/>");
            else
                childText.append("</").append(name).append(">");
            startTagOpen = false;

            if (depth == 3)
                capturing = false;
        }

        if (depth == 2 && inValue)
            endValue();

        --depth;
    }

    void characters(const XML_Char* data, int length)
    {
        // Text matters only within a value: as its first child or inside that child.
        if (!refused && inValue && (capturing || (depth == 2 && !valueHasChild)))
            textRun.append(data, static_cast<size_t>(length));
    }

    /** A run of text (comments do not end it) ends at a tag. JUCE keeps it as a node only
        when it holds more than white space. */
    void endTextRun()
    {
        if (textRun.empty())
            return;

        if (holdsMoreThanWhiteSpace(textRun))
        {
            if (capturing)
            {
                closeOpenStartTag();
                appendEscaped(childText, textRun, false);
            }
            else
            {
                // The value's first child is this text: its value is the text as JUCE writes it.
                valueHasChild = true;
                childText.clear();
                appendEscaped(childText, textRun, false);
            }
        }

        textRun.clear();
    }

    void closeOpenStartTag()
    {
        if (startTagOpen)
            childText.append(">");
        startTagOpen = false;
    }

    void startValue(const XML_Char** attributes)
    {
        valueName = {};
        valueAttribute = {};
        valueHasChild = false;
        childText.clear();

        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            if (std::strcmp(a[0], "name") == 0)
                valueName = a[1];
            else if (std::strcmp(a[0], "val") == 0)
                valueAttribute = a[1];
        }
    }

    void endValue()
    {
        inValue = false;
        if (valueName.empty())
            return;

        auto key = juce::String::fromUTF8(valueName.data(), static_cast<int>(valueName.size()));
        const auto& stored = valueHasChild ? childText : valueAttribute;
        auto value = juce::String::fromUTF8(stored.data(), static_cast<int>(stored.size()));

        if (values.size() >= maxEntries && values.find(key) == nullptr)
            return refuse();

        values.set(key, value);
    }

    std::string_view text;
    XML_Parser parser = nullptr;
    Values values;
    int depth = 0;
    bool refused = false;
    bool sawRoot = false;

    bool inValue = false;
    bool valueHasChild = false;
    bool capturing = false;
    bool startTagOpen = false;
    std::string valueName, valueAttribute, childText, textRun;
};
} // namespace

void Values::set(const juce::String& key, const juce::String& value)
{
    if (const auto [position, added] = positions.emplace(key, entries.size()); added)
        entries.emplace_back(key, value);
    else
        entries[position->second].second = value;
}

const juce::String* Values::find(const juce::String& key) const
{
    const auto position = positions.find(key);
    return position == positions.end() ? nullptr : &entries[position->second].second;
}

void Values::keepOnly(const std::function<bool(size_t)>& keep)
{
    std::vector<std::pair<juce::String, juce::String>> kept;
    for (size_t i = 0; i < entries.size(); ++i)
        if (keep(i))
            kept.push_back(std::move(entries[i]));

    entries = std::move(kept);
    positions.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        positions.emplace(entries[i].first, i);
}

Values Values::withOnly(const std::function<bool(const juce::String&)>& keep) const
{
    Values kept;
    for (const auto& [key, value] : entries)
        if (keep(key))
            kept.set(key, value);
    return kept;
}

std::optional<Values> read(const void* data, size_t numBytes)
{
    return Reader(static_cast<const char*>(data), numBytes).run();
}

std::optional<Values> readFile(const juce::File& file)
{
    const auto data = StoredFile::readRegularFile(file, maxFileSize);
    if (!data)
        return std::nullopt;

    return read(data->getData(), data->getSize());
}

void putInto(const Values& values, juce::PropertySet& properties)
{
    // Through a map: setting the keys one by one would search all keys before each.
    std::map<juce::String, juce::String> map;
    for (const auto& [key, value] : values.getEntries())
        map.emplace(key, value);

    // Straight into the values, as JUCE's own load does: what was read is no change to write.
    const juce::ScopedLock lock(properties.getLock());
    auto& target = properties.getAllProperties();
    target.clear();
    target.addMap(map);
}

bool load(const juce::File& file, juce::PropertySet& properties)
{
    const auto values = readFile(file);
    if (!values)
        return false;

    putInto(*values, properties);
    return true;
}

int fitForSaving(Values& values, const std::function<bool(const juce::String&)>& isOwnKey)
{
    // Room for the header and the footer as well.
    constexpr juce::int64 otherBytesLimit = maxFileSize - reservedBytes - 256;
    const auto& entries = values.getEntries();
    std::vector<bool> keep(entries.size(), false);
    int otherKeys = 0;
    juce::int64 otherBytes = 0;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto size = static_cast<juce::int64>(writtenSize(entries[i].first, entries[i].second));
        if (isOwnKey(entries[i].first))
        {
            keep[i] = size <= maxOwnEntryBytes;
        }
        else if (otherKeys < maxEntries - reservedKeys && otherBytes + size <= otherBytesLimit)
        {
            keep[i] = true;
            ++otherKeys;
            otherBytes += size;
        }
    }

    const auto dropped = static_cast<int>(std::count(keep.begin(), keep.end(), false));
    if (dropped > 0)
        values.keepOnly([&keep](size_t i) { return keep[i]; });

    return dropped;
}
} // namespace SettingsFileFormat
