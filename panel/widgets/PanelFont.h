#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantor::widgets
{
// The panel's embedded typeface.
juce::Typeface::Ptr loadPanelTypeface();
} // namespace vantor::widgets
