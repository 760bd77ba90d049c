// Pictures of the control panel's widgets: the two fader caps and the pan and
// balance knob. Each entry's file name must also be listed in
// VANTOR_PANEL_PICTURES in resources/CMakeLists.txt.

#include "PictureGenerator.h"

namespace vantor::pictures
{

namespace
{

struct CapColours
{
    juce::Colour top, bottom, grip, line;
};

// A fader cap seen from above: a rounded body with a soft drop shadow, grip
// ridges above and below, and the index line across its middle that marks
// the level on the scale.
void drawFaderCap(juce::Graphics& g, juce::Rectangle<float> area, const CapColours& colours)
{
    const auto body = area.reduced(area.getWidth() * 0.09f, area.getHeight() * 0.04f);
    const auto corner = body.getWidth() * 0.12f;

    // Shadow: a few widening translucent outlines below the body.
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(juce::Colours::black.withAlpha(0.16f));
        g.fillRoundedRectangle(body.expanded((float)i * 0.8f).translated(0.0f, (float)i * 0.6f),
                               corner + (float)i);
    }

    g.setGradientFill(
        juce::ColourGradient::vertical(colours.top, body.getY(), colours.bottom, body.getBottom()));
    g.fillRoundedRectangle(body, corner);

    // The centre band is slightly recessed, the two grip zones raised.
    const auto bandH = body.getHeight() * 0.18f;
    const auto band = body.withSizeKeepingCentre(body.getWidth(), bandH);
    g.setGradientFill(
        juce::ColourGradient::vertical(colours.bottom, band.getY(), colours.top, band.getBottom()));
    g.fillRect(band);

    const auto ridgeGap = body.getHeight() * 0.055f;
    const auto ridgeInset = body.getWidth() * 0.1f;
    for (const auto zone :
         {juce::Range<float>(body.getY() + ridgeGap, band.getY() - ridgeGap * 0.5f),
          juce::Range<float>(band.getBottom() + ridgeGap * 0.5f, body.getBottom() - ridgeGap)})
    {
        for (auto y = zone.getStart(); y < zone.getEnd(); y += ridgeGap)
        {
            g.setColour(colours.grip);
            g.fillRect(body.getX() + ridgeInset, y, body.getWidth() - 2.0f * ridgeInset, 1.0f);
            g.setColour(juce::Colours::white.withAlpha(0.10f));
            g.fillRect(body.getX() + ridgeInset, y + 1.0f, body.getWidth() - 2.0f * ridgeInset, 1.0f);
        }
    }

    g.setColour(colours.line);
    g.fillRect(body.withSizeKeepingCentre(body.getWidth(), 2.0f));

    // Light from above: a bright top edge and a dark outline.
    g.setColour(juce::Colours::white.withAlpha(0.22f));
    g.drawHorizontalLine((int)body.getY() + 1, body.getX() + corner, body.getRight() - corner);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawRoundedRectangle(body.reduced(0.5f), corner, 1.0f);
}

// A round knob with a knurled rim and a pointer at twelve o'clock.
void drawKnob(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto knob = area.reduced(area.getWidth() * 0.07f);
    const auto centre = knob.getCentre();
    const auto radius = knob.getWidth() * 0.5f;

    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillEllipse(knob.translated(0.0f, 1.2f).expanded(0.8f));

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a5f64), centre.x, knob.getY(),
                                           juce::Colour(0xff16181a), centre.x, knob.getBottom(), false));
    g.fillEllipse(knob);

    // Knurling: short radial strokes around the rim.
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    for (int i = 0; i < 24; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float)i / 24.0f;
        const auto outer = centre.getPointOnCircumference(radius - 0.6f, angle);
        const auto inner = centre.getPointOnCircumference(radius * 0.8f, angle);
        g.drawLine({inner, outer}, 0.8f);
    }

    const auto cap = knob.reduced(radius * 0.22f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff43474b), centre.x, cap.getY(),
                                           juce::Colour(0xff222427), centre.x, cap.getBottom(), false));
    g.fillEllipse(cap);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawEllipse(cap.reduced(0.5f), 1.0f);

    g.setColour(juce::Colour(0xfff2f2f2));
    g.drawLine(
        juce::Line<float>(centre.translated(0.0f, -radius * 0.15f), centre.translated(0.0f, -radius * 0.72f)),
        2.0f);

    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawEllipse(knob.reduced(0.5f), 1.0f);
}

} // namespace

void addPanelWidgetPictures(PictureList& pictures)
{
    pictures.push_back({"faderCapGrey.png", 44, 80,
                        [](juce::Graphics& g, juce::Rectangle<float> area)
                        {
                            drawFaderCap(g, area,
                                         {juce::Colour(0xff4b4f54), juce::Colour(0xff26282b),
                                          juce::Colour(0xff141516), juce::Colour(0xfff5f5f5)});
                        }});
    pictures.push_back({"faderCapOrange.png", 44, 80,
                        [](juce::Graphics& g, juce::Rectangle<float> area)
                        {
                            drawFaderCap(g, area,
                                         {juce::Colour(0xffffa733), juce::Colour(0xffd86a00),
                                          juce::Colour(0xff8a4200), juce::Colour(0xff1a1a1a)});
                        }});
    pictures.push_back({"panKnob.png", 32, 32, drawKnob});
}

} // namespace vantor::pictures
