/*
 * Keeps a scrolling list aligned to whole rows. Wheel movement is collected until it is worth one
 * row, while other moves arrive through visibleAreaChanged() and are rounded to the nearest row.
 * Both paths end in moveViewTo(), whose m_snapping flag stops the resulting change from being
 * rounded again.
 */
#include "VantorSnapViewport.h"

VantorSnapViewport::VantorSnapViewport(const juce::String& name)
    : juce::Viewport(name)
{
}

VantorSnapViewport::~VantorSnapViewport() = default;

int VantorSnapViewport::getMaxY() const
{
    if (auto* content = getViewedComponent())
        return juce::jmax(0, content->getHeight() - getViewHeight());

    return 0;
}

int VantorSnapViewport::snap(int y) const
{
    // Rounds down; callers add half a row first, so with rows of 48, 70 becomes 94 and lands on
    // 48, while 72 becomes 96 and lands on 96.
    return juce::jlimit(0, getMaxY(), y - y % m_rowHeight);
}

void VantorSnapViewport::moveViewTo(int y)
{
    // The move changes the visible area again; that change must not be snapped once more.
    const juce::ScopedValueSetter<bool> snapping(m_snapping, true);
    setViewPosition(getViewPositionX(), y);
}

void VantorSnapViewport::snapToNearestRow()
{
    const auto y = getViewPositionY();
    const auto target = snap(y + m_rowHeight / 2);

    if (target != y)
        moveViewTo(target);
}

void VantorSnapViewport::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (getViewedComponent() == nullptr || getMaxY() <= 0)
    {
        juce::Viewport::mouseWheelMove(event, wheel);
        return;
    }

    m_wheelAccumulator += wheel.deltaY;

    int rows = 0;
    if (m_wheelAccumulator >= wheelStep)
        rows = -1;
    else if (m_wheelAccumulator <= -wheelStep)
        rows = 1;
    else
        return;

    // Any surplus is dropped, so one event moves at most one row, however large its delta.
    m_wheelAccumulator = 0.0f;

    const auto y = getViewPositionY();
    const auto target = snap(y + rows * m_rowHeight + m_rowHeight / 2);

    if (target != y)
        moveViewTo(target);
}

void VantorSnapViewport::visibleAreaChanged(const juce::Rectangle<int>&)
{
    if (!m_snapping)
        snapToNearestRow();
}

void VantorSnapViewport::setRowHeight(int rowHeight)
{
    // snap() divides by this, so it must not be zero.
    m_rowHeight = juce::jmax(1, rowHeight);
    // The viewport hands its own step sizes to its scroll bars at every layout.
    setSingleStepSizes(static_cast<int>(getHorizontalScrollBar().getSingleStepSize()), m_rowHeight);
    snapToNearestRow();
}
