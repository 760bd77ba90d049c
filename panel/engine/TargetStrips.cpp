/*
 * Converts a target's stored levels into the fader, pan and balance positions shown for it.
 * deriveFromMatrix fills the whole record from the levels, while correctFromMatrix replaces only
 * positions that no longer give them. New positions come from derive; reproduces runs the pan law
 * forward to test an old one. The left source is read at the left destination and the right source
 * at the right, so cross feeds play no part.
 */
#include "TargetStrips.h"

#include "MixerProtocol.h"
#include "PanLaw.h"

#include <cmath>

namespace TargetStrips
{
namespace
{
bool isTarget(int target)
{
    return target >= 0 && target < MixerSize::targets;
}

/** A level as the device reads back what it was sent. */
double readBack(double dB)
{
    return MixerSysEx::levelToDecibels(MixerSysEx::decibelsToLevel(dB).value_or(1));
}

bool sameOnDevice(double a, double b)
{
    constexpr double tolerance = 1.0e-6;
    // Comparing after the round trip makes two different dB values equal when the device holds the
    // same level for both.
    return std::abs(readBack(a) - readBack(b)) < tolerance;
}
} // namespace

TargetUIState::Strip derive(double left, double right)
{
    // The louder side sets the fader: -51 and -6 give fader -6 and pan (-51 + 6) / -90 = 0.5.
    return {juce::jmax(faderFloorDb, left, right), PanLaw::derivePan(left, right, faderFloorDb)};
}

bool reproduces(double fader, double pan, double left, double right)
{
    // Fader -20 with pan 1 gives -90 and -20, and pan 0.78 gives the same pair. Both pass, so a
    // stored pan of 1 is kept although derive would choose about 0.78.
    const auto sides = PanLaw::apply(fader, faderFloorDb, pan);
    return sameOnDevice(sides.left, left) && sameOnDevice(sides.right, right);
}

void deriveFromMatrix(const Matrix& volume, int target, TargetUIState& state)
{
    if (!isTarget(target))
        return;

    const auto pair = getTargetOutputPair(target);

    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        int left = 0, right = 0;
        getStripSources(strip, left, right);
        state.strips[strip] = derive(volume[left][pair.left], volume[right][pair.right]);
    }

    // The balances are derived whether or not the pairs are linked, so they are at hand once a
    // link is set.
    state.stripSPan12 = derive(volume[4][pair.left], volume[5][pair.right]).stripPan;
    state.stripSPan34 = derive(volume[6][pair.left], volume[7][pair.right]).stripPan;
    state.stripValid = true;
}

void correctFromMatrix(const Matrix& volume, const Vantork6Mixer::TargetFlags& flags, int target,
                       TargetUIState& state)
{
    if (!isTarget(target))
        return;

    const auto pair = getTargetOutputPair(target);
    const bool linked12 = flags.targetStereoMon12[target] != 0;
    const bool linked34 = flags.targetStereoMon34[target] != 0;

    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        // These strips are tested as a pair below; testing them singly could overwrite the pan
        // values kept for unlinking.
        if ((linked12 && strip < 2) || (linked34 && (strip == 2 || strip == 3)))
            continue;

        int left = 0, right = 0;
        getStripSources(strip, left, right);
        auto& record = state.strips[strip];
        const double a = volume[left][pair.left], b = volume[right][pair.right];

        if (!reproduces(record.stripMaster, record.stripPan, a, b))
            record = derive(a, b);
    }

    // A linked pair shows one fader and the pair's balance; the strips' own
    // pan values stay for when the pair is unlinked.
    const auto checkPair = [&](bool linked, int firstStrip, int leftSource, double& balance)
    {
        if (!linked)
            return;

        // The first strip's fader stands for the pair in this test. When it fails, both strips
        // receive the new fader.
        const double a = volume[leftSource][pair.left], b = volume[leftSource + 1][pair.right];
        if (reproduces(state.strips[firstStrip].stripMaster, balance, a, b))
            return;

        const auto derived = derive(a, b);
        state.strips[firstStrip].stripMaster = derived.stripMaster;
        state.strips[firstStrip + 1].stripMaster = derived.stripMaster;
        balance = derived.stripPan;
    };

    checkPair(linked12, 0, 4, state.stripSPan12);
    checkPair(linked34, 2, 6, state.stripSPan34);
}
} // namespace TargetStrips
