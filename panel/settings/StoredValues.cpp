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
