/*
 * Rewrites crosspoint columns for two routing switches and works out the sends for stereo links
 * and mono sums. Switching a routing on saves the affected columns, then swaps or overwrites them;
 * switching it off writes the saved columns back, which drops changes made to them in between. The
 * mute and backup structs are passed by value, so a change lasts only through members that refer
 * to the caller's storage. The two send functions read the matrix and return a list without
 * writing to it.
 */
#include "MixerOptions.h"

#include <utility>

namespace MixerOptions
{
namespace
{
constexpr int out1 = 4, hp2Left = 2;

/** The backup keeps the mutes that switching mute-all off would give. */
template<int n>
void backUp(const Matrix& volume, const MuteAllArrays& mutes, RoutingBackup<n> backup, int firstDestination)
{
    for (int s = 0; s < MixerSize::sources; ++s)
        for (int i = 0; i < n; ++i)
        {
            backup.levels[i][s] = volume[s][firstDestination + i];
            backup.mutes[i][s] = mutes.storedSourceMute(s, firstDestination + i);
        }

    backup.valid = true;
}

template<int n>
void putBack(Matrix& volume, MuteAllArrays& mutes, RoutingBackup<n> backup, int firstDestination)
{
    // Without a valid backup the matrix and the mutes stay as they are.
    if (!backup.valid)
        return;

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int i = 0; i < n; ++i)
        {
            volume[s][firstDestination + i] = backup.levels[i][s];
            mutes.loadSourceMute(s, firstDestination + i, backup.mutes[i][s]);
        }

    backup.valid = false;
}

/** Moves a crosspoint column, with its mutes and mute-all's copy of them. */
void copyColumn(Matrix& volume, MuteAllArrays& mutes, int from, int to)
{
    for (int s = 0; s < MixerSize::sources; ++s)
    {
        volume[s][to] = volume[s][from];
        mutes.sourceMute[s][to] = mutes.sourceMute[s][from];
        mutes.sourceMuteBackup[s][to] = mutes.sourceMuteBackup[s][from];
    }
}

void swapColumns(Matrix& volume, MuteAllArrays& mutes, int a, int b)
{
    for (int s = 0; s < MixerSize::sources; ++s)
    {
        std::swap(volume[s][a], volume[s][b]);
        std::swap(mutes.sourceMute[s][a], mutes.sourceMute[s][b]);
        std::swap(mutes.sourceMuteBackup[s][a], mutes.sourceMuteBackup[s][b]);
    }
}

bool isTarget(int target)
{
    return target >= 0 && target < MixerSize::targets;
}
} // namespace

void routingABOn(Matrix& volume, MuteAllArrays mutes, RoutingABBackup backup)
{
    // The backup has to come before the swap to hold the original columns. Call this only while
    // the routing is off, or the swapped columns would replace the saved ones.
    backUp(volume, mutes, backup, out1);
    swapColumns(volume, mutes, out1, out1 + 2); // Out 1 <-> Out 3
    swapColumns(volume, mutes, out1 + 1, out1 + 3);
}

void routingABOff(Matrix& volume, MuteAllArrays mutes, RoutingABBackup backup)
{
    putBack(volume, mutes, backup, out1);
}

void routing34On(Matrix& volume, MuteAllArrays mutes, Routing34Backup backup)
{
    backUp(volume, mutes, backup, hp2Left);
    // HP2 L and HP2 R become copies of Out 3 and Out 4, whose own columns do not change.
    copyColumn(volume, mutes, 6, hp2Left);
    copyColumn(volume, mutes, 7, hp2Left + 1);
}

void routing34Off(Matrix& volume, MuteAllArrays mutes, Routing34Backup backup)
{
    putBack(volume, mutes, backup, hp2Left);
}

StereoLinkChange stereoLinkSends(const Matrix& volume, const Flags& mute, int target, int leftSource, bool on)
{
    StereoLinkChange change;
    const int rightSource = leftSource + 1;
    // A leftSource of 11 is refused too, as its partner would be 12.
    if (!isTarget(target) || leftSource < 0 || rightSource >= MixerSize::sources)
        return change;

    const auto pair = getTargetOutputPair(target);
    const float left = (float)volume[leftSource][pair.left];
    const float right = (float)volume[rightSource][pair.right];
    // With -10 dB left and -20 dB right, linking sends -15 on the two straight crosspoints and -90
    // on the crossed ones; unlinking sends the louder -10 on all four.
    const float level = on ? (left + right) * 0.5f : juce::jmax(left, right);
    const float cross = on ? (float)faderFloorDb : level;
    change.level = level;

    const auto add = [&](int source, int destination, float dB) {
        change.sends.push_back({source, destination, (double)dB, mute[source][destination], false});
    };

    add(leftSource, pair.left, level);
    add(leftSource, pair.right, cross);
    add(rightSource, pair.left, cross);
    add(rightSource, pair.right, level);
    return change;
}

StripLevels::SendList monoSumSends(const Matrix& volume, int target, int leftSource, int rightSource, bool on,
                                   bool mute, bool solo)
{
    if (!isTarget(target) || !LevelSenders::isSource(leftSource) || !LevelSenders::isSource(rightSource))
        return {};

    const auto pair = getTargetOutputPair(target);
    // Each source takes the other's level on the side it joins: for HP1 with sources 8 and 9, 8
    // goes to destination 1 at the level 9 has there, and 9 to destination 0 at the level of 8.
    // Switching off puts both crossed crosspoints at the floor; the straight ones are not sent.
    return {{leftSource, pair.right, on ? volume[rightSource][pair.right] : faderFloorDb, mute, solo},
            {rightSource, pair.left, on ? volume[leftSource][pair.left] : faderFloorDb, mute, solo}};
}
} // namespace MixerOptions
