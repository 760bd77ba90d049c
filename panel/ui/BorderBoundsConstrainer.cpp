/*
 * Limits a framed window by the area inside its frame. One set of rules is kept for that area, and
 * the base class holds the same limits with the frame added. A change to the inner limits or to
 * the frame recomputes the held ones, while a proposed size is judged by the inner rules and then
 * given its frame back.
 */
#include "BorderBoundsConstrainer.h"

BorderBoundsConstrainer::~BorderBoundsConstrainer() = default;

void BorderBoundsConstrainer::setInnerLimits(juce::Point<int> minimum, juce::Point<int> maximum,
                                             double aspectRatio)
{
    inner.setSizeLimits(minimum.x, minimum.y, maximum.x, maximum.y);
    inner.setFixedAspectRatio(aspectRatio);
    setFixedAspectRatio(aspectRatio);
    updateHeldLimits();
}

juce::Point<int> BorderBoundsConstrainer::getInnerMinimum() const
{
    return {inner.getMinimumWidth(), inner.getMinimumHeight()};
}

juce::Point<int> BorderBoundsConstrainer::getInnerMaximum() const
{
    return {inner.getMaximumWidth(), inner.getMaximumHeight()};
}

void BorderBoundsConstrainer::setBorder(juce::BorderSize<int> frame)
{
    border = frame;
    updateHeldLimits();
}

void BorderBoundsConstrainer::updateHeldLimits()
{
    // With an inner minimum of 595 x 816 and a frame of 4 left, 4 right, 30 top and 4 bottom, the
    // held minimum is 603 x 850.
    setSizeLimits(inner.getMinimumWidth() + border.getLeftAndRight(),
                  inner.getMinimumHeight() + border.getTopAndBottom(),
                  inner.getMaximumWidth() + border.getLeftAndRight(),
                  inner.getMaximumHeight() + border.getTopAndBottom());
}

void BorderBoundsConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                          const juce::Rectangle<int>& previousBounds,
                                          const juce::Rectangle<int>& limits, bool isStretchingTop,
                                          bool isStretchingLeft, bool isStretchingBottom,
                                          bool isStretchingRight)
{
    const auto corner = bounds.getPosition();

    // The on-screen amounts are set on this object, not on the inner one, so they are copied
    // across before the check.
    inner.setMinimumOnscreenAmounts(getMinimumWhenOffTheTop(), getMinimumWhenOffTheLeft(),
                                    getMinimumWhenOffTheBottom(), getMinimumWhenOffTheRight());
    auto area = border.subtractedFrom(bounds);
    inner.checkBounds(area, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                      isStretchingRight);

    // Only the size comes from the inner check; a move it made is dropped in favour of the
    // proposed corner.
    bounds = {corner.x, corner.y, area.getWidth() + border.getLeftAndRight(),
              area.getHeight() + border.getTopAndBottom()};
}
