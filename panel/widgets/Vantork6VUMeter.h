#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Bar meter that shows one level byte of its owner's meter array: instant
// rise, smoothed fall, one step each time the owner advances it.
class Vantork6VUMeter : public juce::Component
{
public:
    Vantork6VUMeter();
    ~Vantork6VUMeter() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    // The level shown after one step that reads levelByte, from displayed.
    // The byte counts as a signed 8-bit percentage of full scale.
    static int nextDisplayedLevel(int displayed, juce::uint8 levelByte, float releaseCoefficient);

    // Whether the next step would show another level. When it would not,
    // the picture stays as it is.
    bool levelWillMove() const;

    // Takes one step towards the level byte and repaints the rows that
    // changed. The owner calls it once per frame in which the byte was
    // reported; paint() only draws, so an unrelated repaint never moves the bar.
    void advanceLevel();

    // The rows the next step changes: those between the two bar tops, each
    // top's partly covered row included. Empty when the level would not move.
    juce::Rectangle<int> areaOfStep() const;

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
    // The bar's height in pixels at a level, never beyond the meter.
    float barHeightFor(int level) const;
    // The rows between the bar tops at two levels; empty for one level.
    juce::Rectangle<int> rowsBetween(int fromLevel, int toLevel) const;

    // The gradient over the meter's whole height, drawn once per size: the
    // bar's whole rows are copied from it.
    juce::Image barPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Vantork6VUMeter)
};
