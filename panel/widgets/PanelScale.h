#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::widgets
{
// The panel is designed at this width; widgets that draw pictures or fixed
// sizes scale by (parent or panel width) / panelDesignWidth.
inline constexpr float panelDesignWidth = 992.0f;

// Scale of a widget from its parent's width; 0 without a parent.
float panelScaleOf(const juce::Component& component);

// The picture scaled to the panel scale, or an invalid image when the scale
// leaves no pixel (a component whose parent has no width yet).
juce::Image scaledPicture(const juce::Image& picture, float scale);
} // namespace vantor::widgets
