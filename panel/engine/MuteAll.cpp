/*
 * Switches mute-all over the live mute arrays and a backup copy of them. backupValid decides where
 * loaded mutes go and how stored mutes are read. While it is set, a mute counts as stored only if
 * both the live flag and the copy have it.
 */
#include "MuteAll.h"

#include <algorithm>

using LevelSenders::isDestination;
using LevelSenders::isSource;

void MuteAllArrays::setMuteAll(bool on)
{
    if (on)
    {
        // Without this test a second switch-on would copy the all-muted arrays over the real
        // mutes.
        if (!backupValid)
        {
            std::copy(&sourceMute[0][0], &sourceMute[0][0] + MixerSize::sources * MixerSize::destinations,
                      &sourceMuteBackup[0][0]);
            std::copy(std::begin(outputMute), std::end(outputMute), std::begin(outputMuteBackup));
            backupValid = true;
        }

        std::fill(&sourceMute[0][0], &sourceMute[0][0] + MixerSize::sources * MixerSize::destinations, true);
        std::fill(std::begin(outputMute), std::end(outputMute), true);
        return;
    }

    if (!backupValid)
        return;

    // Anything unmuted by hand while mute-all was on has a false live flag, so it stays open even
    // if the copy says muted.
    for (int source = 0; source < MixerSize::sources; ++source)
        for (int destination = 0; destination < MixerSize::destinations; ++destination)
            sourceMute[source][destination] =
                sourceMute[source][destination] && sourceMuteBackup[source][destination];

    for (int output = 0; output < MixerSize::destinations; ++output)
        outputMute[output] = outputMute[output] && outputMuteBackup[output];

    backupValid = false;
}

void MuteAllArrays::discard()
{
    backupValid = false;
}

void MuteAllArrays::loadSourceMute(int source, int destination, bool muted)
{
    if (!isSource(source) || !isDestination(destination))
        return;

    if (backupValid)
    {
        // The live flag must be true as well, or switching off would drop a loaded mute.
        sourceMuteBackup[source][destination] = muted;
        sourceMute[source][destination] = true;
    }
    else
    {
        sourceMute[source][destination] = muted;
    }
}

void MuteAllArrays::loadOutputMute(int output, bool muted)
{
    if (!isDestination(output))
        return;

    if (backupValid)
    {
        outputMuteBackup[output] = muted;
        outputMute[output] = true;
    }
    else
    {
        outputMute[output] = muted;
    }
}

bool MuteAllArrays::storedSourceMute(int source, int destination) const
{
    if (!isSource(source) || !isDestination(destination))
        return false;

    const bool current = sourceMute[source][destination];
    // Same combination as switching off, but nothing is changed.
    return backupValid ? current && sourceMuteBackup[source][destination] : current;
}

bool MuteAllArrays::storedOutputMute(int output) const
{
    if (!isDestination(output))
        return false;

    const bool current = outputMute[output];
    return backupValid ? current && outputMuteBackup[output] : current;
}

MuteAllSendOrder muteAllSendOrder(bool on, int firstMs, int secondMs)
{
    // With delays 0 and 20, on gives outputs 0 and sources 20; off gives outputs 20 and sources 0.
    return on ? MuteAllSendOrder{firstMs, secondMs} : MuteAllSendOrder{secondMs, firstMs};
}
