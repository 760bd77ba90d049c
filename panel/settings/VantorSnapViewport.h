#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The snapshot list's viewport: scrolls by whole rows and always comes to rest on a
    row boundary, whether moved by the wheel, the scroll bar or a new layout. */
class VantorSnapViewport : public juce::Viewport
{
public:
    explicit VantorSnapViewport(const juce::String& name = {});
    ~VantorSnapViewport() override;

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

    /** Sets the row height (at least 1) and the vertical scroll bar's single step to it,
        then brings the list to rest on the nearest row boundary. For the owner's layout. */
    void setRowHeight(int rowHeight);
    int getRowHeight() const noexcept { return m_rowHeight; }

    /** Wheel movement that adds up to this, either way, moves the list by one row. */
    static constexpr float wheelStep = 0.12f;

private:
    int getMaxY() const;
    int snap(int y) const;
    void moveViewTo(int y);
    void snapToNearestRow();

    juce::int32 m_rowHeight = 48;
    bool m_snapping = false;
    float m_wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorSnapViewport)
};
