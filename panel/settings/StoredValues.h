#pragma once

#include "MixerModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** Typed reads of settings and snapshot values. The files are outside input, so
    every read yields a value the mixer can use: a text that is not a number counts
    as missing, and levels, pans and item ids are kept to their valid values. */
namespace StoredValues
{
/** Reads a properties file in the XML form the panel writes ("PROPERTIES" holding one
    "VALUE" per key) into properties, as juce::PropertiesFile would. Returns false,
    leaving properties as they were, for a missing file, one that is not a regular file
    or is larger than maxFileSize, a file whose text is not UTF-8 or holds a NUL, or
    one that is not such an XML document. The text is checked before it is parsed, since JUCE's XML parser
   does not cope with every malformed text: files that hold a processing instruction after the XML
   declaration, a document type or CDATA section, a reference to anything but a Unicode scalar value, that do
   not end with '>', that nest deeper or hold more than JUCE's parser handles in a moment, more than
   maxEntries keys, or a value whose element JUCE's PropertiesFile could not read are refused as well. Every
   load of a stored file goes through here or through isSafeToLoad. */
bool loadPropertiesFile(const juce::File& file, juce::PropertySet& properties);

/** Whether file can be loaded safely: it is missing (nothing to load) or
    loadPropertiesFile accepts it. */
bool isSafeToLoad(const juce::File& file);

enum class WhenMissing
{
    refuse,
    create
};

/** Replaces the content of the existing file with values in the XML form above,
    every value as a "val" attribute, in the order of values. The old content
    stays until the new one is complete; a link stays a link and the file keeps its
    permissions. A missing file is made whole in one step when whenMissing says
    create. False when file is no regular file or cannot be written. */
bool savePropertiesFile(const juce::File& file, const juce::StringPairArray& values,
                        WhenMissing whenMissing = WhenMissing::refuse);

/** Files beyond this size, or with more values than maxEntries, are not the panel's
    and are not read. */
inline constexpr juce::int64 maxFileSize = 4 * 1024 * 1024;
inline constexpr int maxEntries = 8192;

/** The integer a stored text stands for: leading blanks skipped, an optional minus,
    then decimal digits up to the first other character; saturates instead of wrapping. */
int parseInt(const juce::String& text);

/** True when the integer value of the stored text is not 0; the default when missing. */
bool readBool(const juce::PropertySet& properties, const juce::String& key, bool defaultValue = false);
int readInt(const juce::PropertySet& properties, const juce::String& key, int defaultValue);
/** The stored double; the default when missing, not a number or not finite. */
double readDouble(const juce::PropertySet& properties, const juce::String& key, double defaultValue);
/** A level in dB, limited to the mixer's level range. "-inf" and levels below the range
    read as the floor (silence); a text that is not a number, "nan" or "inf" as missing. */
double readLevel(const juce::PropertySet& properties, const juce::String& key, double defaultValue);
/** A pan or balance value, limited to -1 .. 1. */
double readPan(const juce::PropertySet& properties, const juce::String& key, double defaultValue = 0.0);
/** An input-type item id (1 "LINE", 2 "HI-Z", 3 "MIC"), defaultInputType when missing.
    Nothing for a stored value outside these ids: the control is then left as it is,
    rather than switched to a default the user never chose. */
std::optional<int> readInputType(const juce::PropertySet& properties, const juce::String& key);
/** A loopback-source item id (4 to 7), defaultLoopbackSource when missing; nothing for
    any other stored value, which leaves the loopback source as it is. */
std::optional<int> readLoopbackSource(const juce::PropertySet& properties, const juce::String& key);

inline constexpr int defaultInputType = comboItemMic;
inline constexpr int defaultLoopbackSource = comboItemLineA;
} // namespace StoredValues
