#pragma once

#include <juce_core/juce_core.h>

/** What JUCE's XML parser would do with a text, found without running it.

    JUCE's parser recurses once per level of nesting (as does XmlElement's destructor),
    interns every tag and attribute name in a global sorted pool, and appends a quoted
    value to its string one reference at a time, copying the whole string each time. A
    hostile text can therefore overflow the stack or take minutes. The walk below
    follows the parser's own lexical steps, character for character, with the same
    character classes, but keeps only counts and never recurses, so it can tell
    beforehand whether a text is safe to hand to the parser. */
namespace XmlParseBounds
{
struct Limits
{
    int maxDepth = 64;
    int maxElements = 1 << 15;
    int maxAttributes = 1 << 16;
    /** Distinct tag and attribute names. */
    int maxNames = 256;
    /** Bytes JUCE copies while it builds quoted values, summed over the text. */
    juce::int64 maxCopiedBytes = juce::int64(1) << 28;
};

/** Whether JUCE's XML parser (parseXML, full document) reads text to its end without
    an error while staying within limits. A document type, a reference other than the
    five named ones or a character reference, and any text the parser would report as
    an error count as not safe. */
bool parsesWithin(const juce::String& text, const Limits& limits);
} // namespace XmlParseBounds
