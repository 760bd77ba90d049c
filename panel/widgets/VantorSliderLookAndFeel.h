#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws faders and pan sliders as a thumb picture that follows the window's
// scale, with an optional highlighted track behind horizontal sliders.
class VantorSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VantorSliderLookAndFeel() = default;
    ~VantorSliderLookAndFeel() override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    int getSliderPopupPlacement(juce::Slider&) override;

    // The highlight flag lives in the slider's own properties, so one
    // look-and-feel can serve highlighted and plain sliders alike.
    static void setTrackHighlight(juce::Slider& slider, bool on, juce::Colour colour);
    static const juce::Identifier& highlightTrackPropertyId();

    // The thumb at design size; the owner assigns it.
    juce::Image thumbImage;
    float trackThickness = 3.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorSliderLookAndFeel)
};

// A vertical fader without a text box.
class VantorVSlider : public juce::Slider
{
public:
    VantorVSlider();
    ~VantorVSlider() override;

    // The mini mixer (0 to 3) a mini-mixer slider belongs to; -1 elsewhere.
    int mixerIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorVSlider)
};

// A horizontal pan or balance slider without a text box.
class VantorHSlider : public juce::Slider
{
public:
    VantorHSlider();
    ~VantorHSlider() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorHSlider)
};
