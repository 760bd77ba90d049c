/*
 * Builds the panel's sample-rate texts and turns an action's kilohertz text back into one of the
 * menu's rates.
 */
#include "PanelMenus.h"

namespace PanelMenus
{
juce::String sampleRateLabel(double rate)
{
    const auto digits = juce::String(juce::roundToInt(rate));
    return digits + juce::String::repeatedString(" ", juce::jmax(1, 7 - digits.length())) + "Hz";
}

juce::String sampleRateTitle(double rate)
{
    return rate > 0.0 ? "Sample rate: " + juce::String((juce::int64)rate) : juce::String("Sample rate: ");
}

std::optional<double> sampleRateFromAction(const juce::String& kilohertz)
{
    const auto text = kilohertz.trim();
    if (text.isEmpty() || !text.containsOnly("0123456789."))
        return std::nullopt;

    const auto hertz = text.getDoubleValue() * 1000.0;
    // The half-hertz tolerance absorbs rounding in the product, so "44.1" matches 44100 and the
    // table's own value is returned; "44.2" gives 44200 and matches nothing.
    for (auto rate : sampleRates)
        if (std::abs(hertz - rate) < 0.5)
            return rate;

    return std::nullopt;
}

juce::String refusedRateLine(double rate)
{
    return "Samplerate " + juce::String((juce::int64)rate) + " Hz wurde abgelehnt (Kanalzahl/Format pruefen)";
}
} // namespace PanelMenus
