#include "BorderBoundsConstrainer.h"

BorderBoundsConstrainer::~BorderBoundsConstrainer() = default;

void BorderBoundsConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                          const juce::Rectangle<int>& previousBounds,
                                          const juce::Rectangle<int>& limits, bool isStretchingTop,
                                          bool isStretchingLeft, bool isStretchingBottom,
                                          bool isStretchingRight)
{
    const auto corner = bounds.getPosition();

    auto inner = border.subtractedFrom(bounds);
    inner.removeFromTop(juce::jmin(extraTop, inner.getHeight()));

    juce::ComponentBoundsConstrainer::checkBounds(inner, previousBounds, limits, isStretchingTop,
                                                  isStretchingLeft, isStretchingBottom, isStretchingRight);

    bounds = {corner.x, corner.y, inner.getWidth() + border.getLeftAndRight(),
              inner.getHeight() + extraTop + border.getTopAndBottom()};
}
