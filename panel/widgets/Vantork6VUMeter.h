#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Bar meter that shows one level byte of its owner's meter array: instant
// rise, smoothed fall, advanced once per paint.
class Vantork6VUMeter : public juce::Component
{
public:
    Vantork6VUMeter();
    ~Vantork6VUMeter() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    // The level shown after one paint that reads levelByte, from displayed.
    // The byte counts as a signed 8-bit percentage of full scale.
    static int nextDisplayedLevel(int displayed, juce::uint8 levelByte, float releaseCoefficient);

    // Whether the next paint would show another level. When it would not,
    // repainting draws the same picture again, so the owner can skip it.
    bool levelWillMove() const;

    // Height of the meter strip at design size: the bar's full scale.
    static constexpr int stripImageHeight = 380;

    float meterScale = 0.0f;
    const juce::uint8* levelSource = nullptr;
    int displayedLevel = 0;
    int fullScaleHeight = 0;
    float barHeight = 0.0f;
    float releaseCoefficient = 0.07995558f; // 1 - e^(-1/12)
    juce::ColourGradient levelGradient;

private:
    void updateMeterScale();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Vantork6VUMeter)
};
