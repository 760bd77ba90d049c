#include "MixerOptions.h"

namespace MixerOptions
{
namespace
{
constexpr int out1 = 4, hp2Left = 2;

template<int n>
void backUp(const Matrix& volume, const Flags& mute, RoutingBackup<n> backup, int firstDestination)
{
    for (int s = 0; s < MixerSize::sources; ++s)
        for (int i = 0; i < n; ++i)
        {
            backup.levels[i][s] = volume[s][firstDestination + i];
            backup.mutes[i][s] = mute[s][firstDestination + i];
        }

    backup.valid = true;
}

template<int n> void putBack(Matrix& volume, Flags& mute, RoutingBackup<n> backup, int firstDestination)
{
    if (!backup.valid)
        return;

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int i = 0; i < n; ++i)
        {
            volume[s][firstDestination + i] = backup.levels[i][s];
            mute[s][firstDestination + i] = backup.mutes[i][s];
        }

    backup.valid = false;
}

bool isTarget(int target)
{
    return target >= 0 && target < MixerSize::targets;
}
} // namespace

void routingABOn(Matrix& volume, Flags& mute, RoutingABBackup backup)
{
    backUp(volume, mute, backup, out1);

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int i = 0; i < 4; ++i)
        {
            const int from = out1 + ((i + 2) % 4); // Out 1 takes old Out 3, Out 3 old Out 1 ...
            volume[s][out1 + i] = backup.levels[from - out1][s];
            mute[s][out1 + i] = backup.mutes[from - out1][s];
        }
}

void routingABOff(Matrix& volume, Flags& mute, RoutingABBackup backup)
{
    putBack(volume, mute, backup, out1);
}

void routing34On(Matrix& volume, Flags& mute, Routing34Backup backup)
{
    backUp(volume, mute, backup, hp2Left);

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int i = 0; i < 2; ++i)
        {
            volume[s][hp2Left + i] = volume[s][6 + i];
            mute[s][hp2Left + i] = mute[s][6 + i];
        }
}

void routing34Off(Matrix& volume, Flags& mute, Routing34Backup backup)
{
    putBack(volume, mute, backup, hp2Left);
}

StereoLinkChange stereoLinkSends(const Matrix& volume, const Flags& mute, int target, int leftSource, bool on)
{
    StereoLinkChange change;
    const int rightSource = leftSource + 1;
    if (!isTarget(target) || leftSource < 0 || rightSource >= MixerSize::sources)
        return change;

    const auto pair = getTargetOutputPair(target);
    const float left = (float)volume[leftSource][pair.left];
    const float right = (float)volume[rightSource][pair.right];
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
    return {{leftSource, pair.right, on ? volume[rightSource][pair.right] : faderFloorDb, mute, solo},
            {rightSource, pair.left, on ? volume[leftSource][pair.left] : faderFloorDb, mute, solo}};
}
} // namespace MixerOptions
