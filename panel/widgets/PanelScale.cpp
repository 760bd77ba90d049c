/*
 * Derives a scale from a component's parent width and resizes pictures by a given scale.
 */
#include "PanelScale.h"

namespace vantor::widgets
{
juce::Image scaledPicture(const juce::Image& picture, float scale)
{
    if (!picture.isValid())
        return {};

    const auto w = (int)((float)picture.getWidth() * scale);
    const auto h = (int)((float)picture.getHeight() * scale);

    // Truncation can reach zero: 10 pixels at scale 0.09 give 0.
    if (w <= 0 || h <= 0)
        return {};

    return picture.rescaled(w, h, juce::Graphics::highResamplingQuality);
}

float panelScaleOf(const juce::Component& component)
{
    return (float)component.getParentWidth() / panelDesignWidth;
}
} // namespace vantor::widgets
