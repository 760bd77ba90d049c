#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Applies the main window's size limits and aspect ratio to the area inside
    its native frame (the main component's own area), not to the frame, and
    keeps the window's top-left corner where the proposal put it.

    JUCE on Linux hands the window manager the limits it holds less the frame,
    so the limits held are the inner ones plus the frame: the window manager is
    then told the inner ones, the same as the panel's own size hints tell it. */
class BorderBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    BorderBoundsConstrainer() = default;
    ~BorderBoundsConstrainer() override;

    /** The limits and the aspect ratio of the area inside the frame. */
    void setInnerLimits(juce::Point<int> minimum, juce::Point<int> maximum, double aspectRatio);
    juce::Point<int> getInnerMinimum() const;
    juce::Point<int> getInnerMaximum() const;

    /** The native window frame; empty where no window manager draws one. */
    void setBorder(juce::BorderSize<int> frame);
    juce::BorderSize<int> getBorder() const { return border; }

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;
    void resizeStart() override {}

private:
    void updateHeldLimits();

    juce::ComponentBoundsConstrainer inner; // the rules for the area inside the frame
    juce::BorderSize<int> border;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BorderBoundsConstrainer)
};
