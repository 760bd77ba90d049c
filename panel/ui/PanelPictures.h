#pragma once

#include <juce_graphics/juce_graphics.h>

namespace PanelPictures
{
/** A picture of the program's resources by its resource name (e.g.
    "panKnob_png"), decoded once through the image cache; invalid when the
    name is unknown or the data does not decode. */
juce::Image load(const char* resourceName);

/** The picture of a bitmap class: the stem followed by 100, 75 or 50 and
    "_png", e.g. ("routingAB", 0.75f) gives "routingAB75_png". */
juce::Image loadForClass(const juce::String& stem, float bitmapClass);

/** Frame n of a vertical sprite sheet of square frames of the given side. */
juce::Image frame(const juce::Image& sheet, int side, int index);
} // namespace PanelPictures
