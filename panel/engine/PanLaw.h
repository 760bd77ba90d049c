#pragma once

#include <juce_core/juce_core.h>

/** The pan law of the mixer surface and its inverses.

    A fader sets a level L in dB whose lowest value m is the floor (-90 on the
    surface); a pan or balance value p runs from -1 (left) to 1 (right). The
    side opposite the pan direction is lowered by |p| times the floor's depth
    and never goes below the floor; the panned-to side keeps L. */
namespace PanLaw
{
struct LeftRight
{
    double left = 0.0;
    double right = 0.0;
};

/** The depth a full pan lowers a side by: the floor when it lies below 0 dB,
    else the surface's own floor (a floor of 0 dB or above has no depth and
    must never be divided by). */
double spanOf(double floor);

/** left = max(m, L + p * span when p > 0), right = max(m, L - p * span when p < 0). */
LeftRight apply(double level, double floor, double pan);

/** The pan that apply() would turn into these two levels: 0 when both lie at or
    below the floor, else (left - right) / span limited to -1..1. */
double derivePan(double left, double right, double floor);

/** A fader level and balance for a stored pair of levels (the inverse used to
    show levels on a fader and a balance slider). Where one side lies on the
    floor, every balance beyond the point where that side reached it gives the
    same pair, so the current balance is kept when it still reproduces both
    levels. The balance is limited to balanceMin..balanceMax. */
struct LevelAndBalance
{
    double level = 0.0;
    double balance = 0.0;
};

LevelAndBalance levelAndBalanceFor(double left, double right, double floor, double currentBalance,
                                   double balanceMin = -1.0, double balanceMax = 1.0);

/** The popup text of a pan or balance slider: prefix + "Center", or the
    value rounded to tenths as a percentage followed by "% Left" / "% Right". */
juce::String valueText(double value, const juce::String& prefix);
} // namespace PanLaw
