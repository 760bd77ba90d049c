#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The thin level sliders of the mini mixers: a flat groove, a value line in
// the slider's track colour and a small bar thumb marking the level.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel() = default;
    ~CustomLookAndFeel() override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                    juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomLookAndFeel)
};

// A picture fader look-and-feel: slot 1 holds the normal thumb, slot 0 the
// thumb shown while the mouse is over or dragging an enabled slider.
class QvxSliderLookAndFeel2 : public juce::LookAndFeel_V4
{
public:
    QvxSliderLookAndFeel2() = default;
    ~QvxSliderLookAndFeel2() override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    int getSliderPopupPlacement(juce::Slider&) override;

    std::array<juce::Image, 12> thumbImages;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QvxSliderLookAndFeel2)
};
