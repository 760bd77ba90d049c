/*
 * Keeps one process-wide typeface that setPictureTypeface() replaces and pictureFont() reads, and
 * measures lettering by its drawn outlines, not by font metrics.
 */
#include "PictureGenerator.h"

namespace vantor::pictures
{
namespace
{
juce::Typeface::Ptr& typeface()
{
    static juce::Typeface::Ptr loaded;
    return loaded;
}
} // namespace

void setPictureTypeface(juce::Typeface::Ptr face)
{
    typeface() = std::move(face);
}

juce::Font pictureFont(float height)
{
    // With no typeface set, JUCE's default font stands in.
    if (typeface() == nullptr)
        return juce::Font(height);

    return juce::Font(typeface()).withHeight(height);
}

juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs)
{
    juce::Path outlines;
    glyphs.createPath(outlines);
    return outlines.getBounds();
}

float capHeight(const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // Flat top and foot: no overshoot in the height.
    glyphs.addLineOfText(font, "H", 0.0f, 0.0f);
    return inkBounds(glyphs).getHeight();
}

} // namespace vantor::pictures
