#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The pictures of both programs are drawn here with JUCE graphics at build time
// and written as PNG files, which the resource tables then embed.
//
// To add pictures: put one source file per family of pictures beside this one,
// give it a function that appends (file name, size, draw function) entries, call
// that function from collectPictures(), and list the file names in
// resources/CMakeLists.txt. Icon shapes work the same way through collectShapes().
namespace vantor::pictures
{

// Lettering printed on a picture, as it lands there.
struct Label
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> ink; // the letters' outlines, in picture pixels
    juce::Colour colour;        // may be translucent
    juce::Colour behind;        // the picture under the letters, drawn without any lettering
};

using LabelList = std::vector<Label>;

struct Picture
{
    juce::String fileName;
    int width = 0;
    int height = 0;

    // Draws onto a transparent ARGB image of width x height pixels.
    std::function<void(juce::Graphics&, juce::Rectangle<float> area)> draw;

    // The lettering of pictures that must stay legible where the program
    // shows them; empty for the others.
    std::function<LabelList()> labels = nullptr;

    // Covers every pixel: written without an alpha channel, so that it decodes
    // faster and takes a quarter less memory once decoded.
    bool opaque = false;

    // Also written undecoded, as pixel rows the program draws from as they
    // are (the name with ".pixels" for ".png"; see PixelRows.h).
    bool asPixelRows = false;
};

using PictureList = std::vector<Picture>;

// An icon kept as path data (juce::Path::writePathToStream), which the
// programs load with juce::Path::loadPathFromData and fill at any size.
struct Shape
{
    juce::String fileName;
    std::function<juce::Path()> make;
};

using ShapeList = std::vector<Shape>;

void addUpdaterPictures(PictureList& pictures);
void addPanelWidgetPictures(PictureList& pictures);
void addPanelSurfacePictures(PictureList& pictures);
void addPanelButtonPictures(PictureList& pictures);
void addPanelIconShapes(ShapeList& shapes);

inline PictureList collectPictures()
{
    PictureList pictures;
    addUpdaterPictures(pictures);
    addPanelWidgetPictures(pictures);
    addPanelSurfacePictures(pictures);
    addPanelButtonPictures(pictures);
    return pictures;
}

inline ShapeList collectShapes()
{
    ShapeList shapes;
    addPanelIconShapes(shapes);
    return shapes;
}

// The embedded panel font at the given height, for lettering on pictures. The
// generator loads it from the committed TTF, so pictures do not depend on the
// fonts installed on the build machine.
juce::Font pictureFont(float height);
void setPictureTypeface(juce::Typeface::Ptr typeface);

// Bounds of the glyphs' outlines, and the height of a capital in a font.
juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs);
float capHeight(const juce::Font& font);

} // namespace vantor::pictures
