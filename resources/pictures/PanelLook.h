#pragma once

// The control panel's look, shared by its surface, button and about pictures so
// that they read as one product with the widgets drawn at run time.

#include "PictureGenerator.h"

#include <vector>

namespace vantor::pictures::panel
{

// Chassis and sections.
const juce::Colour chassisTop{0xff2d3136};
const juce::Colour chassisBottom{0xff262a2e};
const juce::Colour outputTop{0xff202326};
const juce::Colour outputBottom{0xff1b1d20};
const juce::Colour wellColour{0xff141619};
const juce::Colour meterWellColour{0xff0d2424};

// Lettering and lamps.
const juce::Colour legendColour{0xffb8bec4};
const juce::Colour dimLegendColour{0xff9ca3aa};
const juce::Colour accent{0xfff1962b};
const juce::Colour valueTeal{0xff3ed8c8};
const juce::Colour muteRed{0xffe8443a};
const juce::Colour phantomAmber{0xffffb629};

// Maps the 992 x 1360 design onto a picture of another size, snapping edges
// to whole pixels so that lines stay crisp in every size class.
struct DesignScale
{
    float sx = 1.0f, sy = 1.0f;

    float x(float designX) const { return std::round(designX * sx); }
    float y(float designY) const { return std::round(designY * sy); }
    juce::Rectangle<float> rect(float x, float y, float w, float h) const;
    juce::Point<float> point(float px, float py) const { return {px * sx, py * sy}; }

    // A length for text and strokes, never thinner than one pixel.
    float len(float designLength) const { return designLength * sy; }
    float stroke(float designWidth) const { return juce::jmax(1.0f, std::round(designWidth * sy)); }
};

// A legend's letters placed in their area. Where they do not fit, the
// letter-spacing gives way first and then the width, never the height.
struct LegendLayout
{
    juce::Font font;
    juce::GlyphArrangement glyphs;
};

LegendLayout layOutLegend(const juce::String& text, juce::Rectangle<float> area, float height,
                          juce::Justification justification, float tracking);

// Letter-spaced lettering in the panel font (the panel's legends are upper case).
void legend(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
            juce::Justification justification, juce::Colour colour = legendColour, float tracking = 0.14f);

// Faint vertical brushing of the metal; the seed keeps every build identical.
void brushing(juce::Graphics& g, juce::Rectangle<float> area, float strength, int seed);

// A recess cut into the chassis: darker floor, shadow under the upper edge and
// a light catch along the lower edge.
void recess(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour floor, float unit);

// A raised key cap for the button sprite sheets. `unit` is one design pixel at
// this size. Returns the area on the cap where the glyph goes.
juce::Rectangle<float> keyCap(juce::Graphics& g, juce::Rectangle<float> frame, float unit, bool lit,
                              juce::Colour litColour);

// Adds a closed polygon through the points to the path.
void addPolygon(juce::Path& path, const std::vector<juce::Point<float>>& points);

// A gear centred on (0, 0) with a hole, filled with the even-odd rule.
juce::Path gearShape(int teeth, float outerRadius, float innerRadius, float holeRadius);

// Ink of glyphs on an unlit or lit cap.
juce::Colour glyphInk(bool lit);

} // namespace vantor::pictures::panel
