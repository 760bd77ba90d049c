// Differential target for the settings file reader. Whatever it accepts, JUCE's own
// XML parser must parse without an error, to a tree no deeper than the reader's limit,
// holding the same keys with the same values in the same order as JUCE's PropertiesFile
// would read them. The read itself must stay within a time linear in the input.
#include "SettingsFileFormat.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

using Entries = std::vector<std::pair<juce::String, juce::String>>;

/** The length JUCE's writer gives text as an attribute value. */
int escapedAttributeLength(const juce::String& text)
{
    static const juce::String plain = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    int length = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c < 128 && plain.containsChar(c)))
            length += 1;
        else if (c == '&')
            length += 5;
        else if (c == '"')
            length += 6;
        else if (c == '<' || c == '>')
            length += 4;
        else
            length += 3 + juce::String(static_cast<int>(c)).length();
    }
    return length;
}

/** Whether JUCE 7.0.5's single-line writer would write a line break, which is a null
    pointer there: it indents an element that follows a text node, then writes a line
    break before each element child that does not follow text, after the last child unless
    it is text, and before an attribute once the attributes so far are longer than 60. */
bool juceWriterWouldCrash(const juce::XmlElement& element, bool indented)
{
    if (element.isTextElement())
        return false;

    if (indented)
    {
        int lineLength = 0;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (lineLength > 60)
                return true;
            lineLength += 4 + element.getAttributeName(i).length() +
                          escapedAttributeLength(element.getAttributeValue(i));
        }
    }

    bool lastWasText = false;
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            lastWasText = true;
            continue;
        }

        if ((indented && !lastWasText) || juceWriterWouldCrash(*child, lastWasText))
            return true;
        lastWasText = false;
    }

    return indented && element.getFirstChildElement() != nullptr && !lastWasText;
}

int depthOf(const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};
    while (!pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (!child->isTextElement())
                pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

/** The values JUCE's PropertiesFile reads from document, as its loadAsXml does, with the
    values it cannot write out (see above) given by ours, once JUCE parses that text to
    the same element. */
Entries juceValues(const juce::XmlElement& document, const SettingsFileFormat::Values& ours)
{
    Entries entries;
    std::unordered_map<juce::String, size_t> positions;

    for (auto* e : document.getChildWithTagNameIterator("VALUE"))
    {
        const auto name = e->getStringAttribute("name");
        if (name.isEmpty())
            continue;

        juce::String value = e->getStringAttribute("val");
        if (auto* child = e->getFirstChildElement())
        {
            if (juceWriterWouldCrash(*child, false))
            {
                const auto* ourValue = ours.find(name);
                check(ourValue != nullptr);
                const auto reparsed = juce::parseXML(*ourValue);
                check(reparsed != nullptr && reparsed->isEquivalentTo(child, false));
                value = *ourValue;
            }
            else
            {
                value = child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
            }
        }

        if (const auto [position, added] = positions.emplace(name, entries.size()); added)
            entries.emplace_back(name, value);
        else
            entries[position->second].second = value;
    }

    return entries;
}

/** The processor time this thread has used, in seconds: a busy machine that keeps the
    run waiting does not count. */
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1.0e-9 * static_cast<double>(now.tv_nsec);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Linear: a fixed allowance plus a few microseconds a byte, far above the reader's
    // speed under the fuzzer's instrumentation and far below any quadratic cost.
    const auto start = threadSeconds();
    const auto read = SettingsFileFormat::read(data, size);
    check(threadSeconds() - start < 1.0 + 4.0e-6 * static_cast<double>(size));

    if (!read)
        return 0;

    check(read->size() <= SettingsFileFormat::maxEntries);

    // As JUCE reads a file: through its stream reader, which drops a byte order mark.
    juce::MemoryInputStream in(data, size, false);
    juce::XmlDocument parser(in.readEntireStreamAsString());
    const auto document = parser.getDocumentElement();
    check(document != nullptr && parser.getLastParseError().isEmpty());
    check(document->hasTagName("PROPERTIES"));
    check(depthOf(*document) <= SettingsFileFormat::maxDepth);
    check(juceValues(*document, *read) == read->getEntries());
    return 0;
}
