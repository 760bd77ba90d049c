#pragma once

#include "MuteAll.h"
#include "StripLevels.h"

/** The options that change how the mixer is wired: the routing modes, which
    rebuild the crosspoint matrix, and the per-target stereo link of the input
    pairs and mono sum of the playback pairs, which exist only as the levels
    the panel sends. */
namespace MixerOptions
{
using Matrix = double[MixerSize::sources][MixerSize::destinations];
using Flags = bool[MixerSize::sources][MixerSize::destinations];

/** Levels and mutes of some destinations of every source, kept while a routing
    mode is on. Levels reach above 0 dB, so no level can mark it empty: the
    valid flag does. */
template<int numDestinations> struct RoutingBackup
{
    double (&levels)[numDestinations][MixerSize::sources];
    bool (&mutes)[numDestinations][MixerSize::sources];
    bool& valid;
};

using RoutingABBackup = RoutingBackup<4>; // Out 1 to Out 4
using Routing34Backup = RoutingBackup<2>; // HP2 L and HP2 R

/** Routing AB on: Out 1-4 are backed up, then Out 1/2 and Out 3/4 exchange
    their levels and mutes. Mute-all's copy of the mutes is exchanged with
    them, and the backup keeps the mutes as they are without mute-all. */
void routingABOn(Matrix& volume, MuteAllArrays mutes, RoutingABBackup backup);
/** Routing AB off: Out 1-4 take back what was backed up, when anything was;
    the backup is then used up. Its mutes load as stored mutes do: into
    mute-all's copy while mute-all is on. */
void routingABOff(Matrix& volume, MuteAllArrays mutes, RoutingABBackup backup);
/** Routing 3/4 on: HP2 is backed up, then takes Out 3/4's levels and mutes
    (mute-all's copy included). */
void routing34On(Matrix& volume, MuteAllArrays mutes, Routing34Backup backup);
void routing34Off(Matrix& volume, MuteAllArrays mutes, Routing34Backup backup);

/** What linking (on) or unlinking an input pair on one target sends: linked,
    both inputs go straight to their own side at the mean of the two levels and
    the cross feeds close; unlinked, all four crosspoints take the louder level,
    so both inputs become centred mono strips. Levels are taken in single
    precision. Mutes stay as last sent; solo is off. */
struct StereoLinkChange
{
    StripLevels::SendList sends;
    double level = faderFloorDb;
};

StereoLinkChange stereoLinkSends(const Matrix& volume, const Flags& mute, int target, int leftSource,
                                 bool on);

/** Mono sum of a playback pair on one target: each side also carries the other
    source at the level that source has on its own side; off closes the cross
    feeds. The direct crosspoints are not touched. */
StripLevels::SendList monoSumSends(const Matrix& volume, int target, int leftSource, int rightSource, bool on,
                                   bool mute, bool solo);
} // namespace MixerOptions
