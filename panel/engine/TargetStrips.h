#pragma once

#include "MixerModel.h"

/** The strip positions remembered per monitor target. Two levels per strip do
    not tell a fader and pan apart once one side is off, so the positions last
    shown are kept and shown again while they still give the stored levels;
    otherwise new ones are derived from the levels. */
namespace TargetStrips
{
using Matrix = double[MixerSize::sources][MixerSize::destinations];

/** Fader max(floor, left, right); pan (right - left) / 90, 0 when both sides
    lie at or below the floor. */
TargetUIState::Strip derive(double left, double right);

/** Whether fader and pan give, by the pan law and as the device would read
    them back, the two stored levels. */
bool reproduces(double fader, double pan, double left, double right);

/** Every strip and both input-pair balances from the target's levels; the
    record becomes valid. Nothing for a target outside 0-3. */
void deriveFromMatrix(const Matrix& volume, int target, TargetUIState& state);

/** Keeps the stored positions that still give the target's levels and
    re-derives the others. Strips of an input pair linked as stereo on the
    target are checked as the pair, with its balance. */
void correctFromMatrix(const Matrix& volume, const Vantork6Mixer::TargetFlags& flags, int target,
                       TargetUIState& state);
} // namespace TargetStrips
