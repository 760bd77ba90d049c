#include "PanLaw.h"

#include "MixerModel.h"

#include <cmath>

namespace PanLaw
{
double spanOf(double floor)
{
    return floor < 0.0 ? floor : faderFloorDb;
}

LeftRight apply(double level, double floor, double pan)
{
    const double span = spanOf(floor);
    const double leftOffset = pan > 0.0 ? pan * span : 0.0;
    const double rightOffset = pan < 0.0 ? -pan * span : 0.0;
    return {juce::jmax(floor, level + leftOffset), juce::jmax(floor, level + rightOffset)};
}

double derivePan(double left, double right, double floor)
{
    if (left <= floor && right <= floor)
        return 0.0;

    return juce::jlimit(-1.0, 1.0, (left - right) / spanOf(floor));
}

LevelAndBalance levelAndBalanceFor(double left, double right, double floor, double currentBalance,
                                   double balanceMin, double balanceMax)
{
    LevelAndBalance result;
    result.level = juce::jmax(floor, left, right);

    if (left > floor || right > floor)
    {
        // Unlike derivePan, no limit here: the range limit below applies it.
        result.balance = (left - right) / spanOf(floor);

        if ((left <= floor) != (right <= floor))
        {
            // Levels read back from the device lie just below the floor
            // (-90.309 dB), where the pan law stops at the floor itself.
            const auto rebuilt = apply(result.level, floor, currentBalance);
            constexpr double tolerance = 1.0e-6;
            if (std::abs(rebuilt.left - juce::jmax(floor, left)) < tolerance &&
                std::abs(rebuilt.right - juce::jmax(floor, right)) < tolerance)
                result.balance = currentBalance;
        }
    }

    result.balance = juce::jlimit(balanceMin, balanceMax, result.balance);
    return result;
}

juce::String valueText(double value, const juce::String& prefix)
{
    // std::round rounds halves away from zero.
    const double tenths = std::round(value * 10.0) / 10.0;

    if (tenths > 0.0)
        return prefix + juce::String(tenths * 100.0) + "% Right";
    if (tenths < 0.0)
        return prefix + juce::String(-tenths * 100.0) + "% Left";
    return prefix + "Center";
}
} // namespace PanLaw
