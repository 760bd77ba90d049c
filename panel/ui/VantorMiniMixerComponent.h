#pragma once

#include "MiniMixerLookAndFeels.h"
#include "MixerModel.h"
#include "VantorSliderLookAndFeel.h"

/** The mini mixer of one monitor target: eight thin sliders that show, for the
    target's destination pair, the crosspoint level of every strip. The sliders
    belong to the main component; the mini mixer lays them out and colours them. */
class VantorMiniMixerComponent : public juce::Component
{
public:
    explicit VantorMiniMixerComponent(int index);
    ~VantorMiniMixerComponent() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    void setSliderList(juce::Array<VantorVSlider*> sliders);

    /** Shows the levels of the destination pair (left, right) and marks the
        strips the target links or sums to mono; with refresh the sliders move
        too, without notification. */
    void setMiniMixerSliderValues(double volumes[MixerSize::sources][MixerSize::destinations], int left,
                                  int right, Vantork6Mixer* mixer, bool refresh);

    static inline const juce::Colour inputThumbColour = juce::Colours::orange;
    static inline const juce::Colour playbackThumbColour = juce::Colours::red;
    static inline const juce::Colour trackColour = juce::Colours::darkgrey;
    static inline const juce::Colour markedTrackColour = juce::Colours::lightblue;

    double m_levels[MixerSize::strips];
    double m_floorLevel = faderFloorDb;
    int m_index = 0;
    CustomLookAndFeel m_lookAndFeel;
    juce::Array<VantorVSlider*> m_sliders;
    juce::Rectangle<int> m_gapArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorMiniMixerComponent)
};
