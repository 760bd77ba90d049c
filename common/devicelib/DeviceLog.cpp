/*
 * Writes the diagnostic lines and formats rates for them; a whole rate prints without decimals, so
 * 48000.0 gives 48000.
 */
#include "DeviceAccessInternal.h"

void qvxLog([[maybe_unused]] const juce::String& text)
{
#if VANTOR_DEVICELIB_DIAGNOSTICS
    juce::Logger::writeToLog("QVX " + text);
#endif
}

juce::String rateText(double rate)
{
    // The bound keeps the value well inside int64_t before the cast.
    if (rate == std::floor(rate) && std::abs(rate) < 1.0e15)
        return juce::String(static_cast<int64_t>(rate));

    return juce::String(rate);
}
