#pragma once

// Settings files that took earlier readers minutes, or made the panel lose or refuse
// its own file, made here rather than kept as megabytes. The tests read them, the
// settings benchmark times them.
#include <juce_core/juce_core.h>

namespace vantor::test::hostileSettings
{
/** Comments left open inside the root's start tag, 1.1 MB. */
inline juce::String openCommentsInStartTag()
{
    return "<PROPERTIES" + juce::String::repeatedString("<!--a<!--=<!--\"\"", 5000) + "/" +
           juce::String::repeatedString("x", 1000000) + ">";
}

/** 8192 keys sharing a 440-byte prefix, 3.8 MB. */
inline juce::String sharedPrefixKeys()
{
    juce::MemoryOutputStream out;
    out << "<PROPERTIES>";
    const auto prefix = juce::String::repeatedString("p", 440);
    for (int i = 0; i < 8192; ++i)
        out << "<VALUE name=\"" << prefix << i << "\" val=\"" << i << "\"/>";
    out << "</PROPERTIES>";
    return out.toString();
}

/** One element, the value of a key, with 32,000 attributes of one name (or of distinct names). */
inline juce::String manyAttributes(bool distinctNames)
{
    juce::MemoryOutputStream out;
    out << "<PROPERTIES><VALUE name=\"v\"><e";
    for (int i = 0; i < 32000; ++i)
        out << " a" << (distinctNames ? juce::String(i) : juce::String()) << "=\"\"";
    out << "/></VALUE></PROPERTIES>";
    return out.toString();
}

/** count values "k<i>" = "<i>". */
inline juce::String values(int count)
{
    juce::MemoryOutputStream out;
    out << "<PROPERTIES>";
    for (int i = 0; i < count; ++i)
        out << "<VALUE name=\"k" << i << "\" val=\"" << i << "\"/>";
    out << "</PROPERTIES>";
    return out.toString();
}

/** A value of 12,000 accented letters, 24 KB, which a writer escaping them triples. */
inline juce::String accentedValue()
{
    return "<PROPERTIES><VALUE name=\"e\" val=\"" +
           juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 12000) + "\"/></PROPERTIES>";
}
} // namespace vantor::test::hostileSettings
