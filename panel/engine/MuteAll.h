#pragma once

#include "LevelSenders.h"

/** The mute-all switch's state over the panel's mute arrays.

    Switched on, it keeps a copy of every crosspoint and output mute and
    mutes everything; switched off, a crosspoint or output stays muted only
    if it was muted before and still is. While it is on, mutes that are
    loaded (settings restore, snapshot recall) go into the copy, so what is
    sent stays muted and switching off gives the loaded state. */
struct MuteAllArrays
{
    LevelSenders::SourceFlags& sourceMute;
    LevelSenders::OutputFlags& outputMute;
    LevelSenders::SourceFlags& sourceMuteBackup;
    LevelSenders::OutputFlags& outputMuteBackup;
    bool& backupValid; // mute-all is on

    /** The switch clicked on or off. A second switch-on keeps the first copy. */
    void setMuteAll(bool on);

    /** Forgets the copy without restoring from it (the factory reset, which
        clears every mute itself). */
    void discard();

    /** A mute read from stored state. Out-of-range numbers are ignored. */
    void loadSourceMute(int source, int destination, bool muted);
    void loadOutputMute(int output, bool muted);

    /** The mute that switching mute-all off would give: what stored state holds. */
    bool storedSourceMute(int source, int destination) const;
    bool storedOutputMute(int output) const;
};

/** Switching mute on sends the outputs first and the crosspoints after them;
    switching off the reverse, so nothing is heard before everything is muted
    and the outputs open last. */
struct MuteAllSendOrder
{
    int outputsDelayMs;
    int sourcesDelayMs;
};

MuteAllSendOrder muteAllSendOrder(bool on, int firstMs, int secondMs);
