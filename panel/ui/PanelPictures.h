#pragma once

#include <juce_graphics/juce_graphics.h>

namespace PanelPictures
{
/** A picture of the program's resources by its resource name (e.g.
    "panKnob_png"), decoded once through the image cache; invalid when the
    name is unknown or the data does not decode. */
juce::Image load(const char* resourceName);

/** A picture decoded afresh, not kept in the image cache: the caller holds the
    only copy. */
juce::Image decode(const char* resourceName);

/** The picture of a bitmap class: the stem followed by 100, 75 or 50 and
    "_png", e.g. ("routingAB", 0.75f) gives "routingAB75_png". */
juce::Image loadForClass(const juce::String& stem, float bitmapClass);

/** Frame n of a vertical sprite sheet of square frames of the given side. */
juce::Image frame(const juce::Image& sheet, int side, int index);

/** The width and height a PNG resource declares, read from its header
    without decoding it; empty when the name is unknown or not a PNG. */
juce::Rectangle<int> sizeOf(const char* resourceName);

/** The surface's background at exactly width x height. The start sizes have
    a picture drawn for them, kept as pixel rows that are drawn from where they
    lie in the program; any other size rescales the picture of its bitmap
    class, which the image cache keeps for a few seconds after its last use.
    The caller holds the one copy that is drawn. */
juce::Image background(int width, int height);

/** The resource background() draws a window of width x height from. */
juce::String backgroundResource(int width, int height);
} // namespace PanelPictures
