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
