#pragma once

#include "MixerModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** Typed reads of settings and snapshot values. The files are outside input, so
    every read yields a value the mixer can use: a text that is not a number counts
    as missing, and levels, pans and item ids are kept to their valid values. */
namespace StoredValues
{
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
