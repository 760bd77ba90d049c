#pragma once

#include "MainComponent.h"
#include "StripLevels.h"

/** What the main component's level, mute and timer methods share: reading the
    controls into the engine's terms and sending what the engine planned. */
namespace PanelLevels
{
/** A strip's controls; no level slider reads as 0 dB over the surface floor. */
StripLevels::StripControls readStripControls(const juce::Slider* level, const juce::Slider* pan,
                                             const juce::Button* mute, const juce::Button* solo);

/** An output group's controls; no level slider reads as 0 dB over the surface floor. */
LevelSenders::GroupControls readGroupControls(const juce::Slider* level, const juce::Slider* balance);

StripLevels::Model stripModel(const MainComponent& panel);

/** Mute-all is on while its copy of the mutes is held. */
bool isMuteAllOn(const MainComponent& panel);

/** The mute an output is sent with, from its own mute and the solos. */
bool outputMuteToSend(const MainComponent& panel, int output, bool ownMute);

void sendCrosspoints(MainComponent& panel, const StripLevels::SendList& sends);

/** An output group's two outputs from its controls: the levels are stored
    and sent once, with the solos applied to the mute button's state, which
    storeMute also keeps in the output mute array. */
void sendOutputGroup(MainComponent& panel, const juce::Slider* level, const juce::Slider* balance, int group,
                     const juce::Button* mute, bool storeMute);

/** The four mini mixers show the matrix again, target 0 to 3; moveSliders
    also sets the sliders (without notification), not just their colours. */
void refreshMiniMixers(MainComponent& panel, bool moveSliders = false);

/** The output-group mute and solo buttons show the output arrays' entries of
    each group's left output. */
void setOutputGroupButtonsFromArrays(MainComponent& panel);

/** A stereo-linked input pair moved on the given targets. */
void sendStereoInputPair(MainComponent& panel, const juce::Array<int>& targets, bool pointed,
                         const juce::Slider* level, const juce::Slider* balance, int leftSource,
                         int rightSource, const juce::Button* mute, const juce::Button* solo);

/** The mute-all switch was clicked. */
void muteAllClicked(MainComponent& panel);
} // namespace PanelLevels
