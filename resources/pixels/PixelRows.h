#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture kept as the pixel rows JUCE holds an RGB image in, so that the
// program can draw from it without decoding anything. The layout: "VPXR",
// then the width and the height as little-endian 32-bit numbers, then the
// rows from the top, each of width pixels in juce::PixelRGB's memory order
// (three bytes a pixel) with nothing between the rows. The pictures are
// written at build time for the machine that builds the programs.
namespace PixelRows
{
/** The rows of an RGB image in that layout; empty for any other format. */
juce::MemoryBlock write(const juce::Image& image);

/** The size the header declares; empty when the data is not whole. */
juce::Rectangle<int> sizeOf(const void* data, size_t size);

/** An RGB image that draws from the data where it lies, which must outlive
    it and every copy of it. Writing to the image first copies the rows.
    Invalid when the data is not whole. */
juce::Image view(const void* data, size_t size);
} // namespace PixelRows
