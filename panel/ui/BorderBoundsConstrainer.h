#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Applies the main window's size limits and aspect ratio to the area inside
    its native frame (the main component's own area), not to the frame, and
    keeps the window's top-left corner where the proposal put it. */
class BorderBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    BorderBoundsConstrainer() = default;
    ~BorderBoundsConstrainer() override;

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;
    void resizeStart() override {}

    juce::BorderSize<int> border; // the native window frame
    int extraTop = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BorderBoundsConstrainer)
};
