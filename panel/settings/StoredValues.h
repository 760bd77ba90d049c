#pragma once

#include "MixerModel.h"

#include <juce_data_structures/juce_data_structures.h>

/** Typed reads of settings and snapshot values. The files are outside input, so
    every read yields a value the mixer can use: a non-finite number counts as
    missing, levels, pans and item ids are kept to their valid values. */
namespace StoredValues
{
/** Reads a properties file in the XML form the panel writes ("PROPERTIES" holding one
    "VALUE" per key) into properties, as juce::PropertiesFile would. Returns false,
    leaving properties as they were, for a missing or oversized file, a file whose text
    is not UTF-8 or holds a NUL, or one that is not such an XML document. The text is checked before
    it is parsed, since JUCE's XML parser does not cope with every malformed text: files
    that hold a processing instruction after the XML declaration, a document type or
    CDATA section, or that do not end with '>' are refused as well. */
bool loadPropertiesFile(const juce::File& file, juce::PropertySet& properties);

/** Whether juce::PropertiesFile can safely load file: it is missing (nothing to load)
    or its text passes the checks of loadPropertiesFile. Check before reloading the settings file. */
bool isSafeToLoad(const juce::File& file);

/** Files beyond this size are not the panel's and are not read. */
inline constexpr juce::int64 maxFileSize = 4 * 1024 * 1024;

/** The integer a stored text stands for: leading blanks skipped, an optional minus,
    then decimal digits up to the first other character; saturates instead of wrapping. */
int parseInt(const juce::String& text);

/** True when the integer value of the stored text is not 0; the default when missing. */
bool readBool(const juce::PropertySet& properties, const juce::String& key, bool defaultValue = false);
int readInt(const juce::PropertySet& properties, const juce::String& key, int defaultValue);
/** The stored double; the default when missing or not finite. */
double readDouble(const juce::PropertySet& properties, const juce::String& key, double defaultValue);
/** A level in dB, limited to the mixer's level range. */
double readLevel(const juce::PropertySet& properties, const juce::String& key, double defaultValue);
/** A pan or balance value, limited to -1 .. 1. */
double readPan(const juce::PropertySet& properties, const juce::String& key, double defaultValue = 0.0);
/** An input-type item id (1 "LINE", 2 "HI-Z", 3 "MIC"); the default for any other value. */
int readInputType(const juce::PropertySet& properties, const juce::String& key);
/** A loopback-source item id (4 to 7); the default for any other value. */
int readLoopbackSource(const juce::PropertySet& properties, const juce::String& key);

inline constexpr int defaultInputType = comboItemMic;
inline constexpr int defaultLoopbackSource = comboItemLineA;
} // namespace StoredValues
