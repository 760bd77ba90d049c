#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The interface's mix knob blends the inputs against the playback channels.
    A small turn moves one fader group by as many dB as the knob moved; a
    large one (the first after a layout pass, or a turn the panel missed) moves
    nothing and places the knob where the faders are. */
namespace MixEncoder
{
constexpr int topPosition = 61;
constexpr int largestStep = 3;

struct Fader
{
    double value = -90.0;
    bool enabled = true;
};

using Group = std::array<Fader, 4>;

struct Decision
{
    enum Move
    {
        none,
        inputs,
        playback
    };

    juce::uint8 position = 0; // what the panel answers with and keeps
    Move move = none;
    double delta = 0.0; // dB added to every fader of the moved group
};

/** selector 0 raises the playback faders when every enabled one has room,
    else lowers the inputs; selector 1 the other way round; others move nothing. */
Decision decide(juce::uint8 oldPosition, juce::uint8 position, int selector, const Group& inputFaders,
                const Group& playbackFaders);
} // namespace MixEncoder
