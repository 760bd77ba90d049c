/*
 * Draws linear sliders from a thumb picture, scaled anew at each paint from the slider's panel
 * scale, and chooses where the value popup appears. Highlighting is set per slider through
 * setTrackHighlight and read back in drawLinearSlider. The two slider classes at the end only fix
 * the style and remove the text box; they get this drawing once the look-and-feel is set on them
 * or a parent.
 */
#include "VantorSliderLookAndFeel.h"

#include "PanelNames.h"
#include "PanelScale.h"

namespace
{
void drawThumbAt(juce::Graphics& g, const juce::Image& thumb, int left, int top)
{
    // The picture arrives already scaled, so it is only moved, by whole pixels.
    if (thumb.isValid() && !g.isClipEmpty())
        g.drawImageTransformed(thumb, juce::AffineTransform::translation((float)left, (float)top));
}
} // namespace

VantorSliderLookAndFeel::~VantorSliderLookAndFeel()
{
    thumbImage = {};
}

const juce::Identifier& VantorSliderLookAndFeel::highlightTrackPropertyId()
{
    static const juce::Identifier id("qvxHighlightTrack");
    return id;
}

void VantorSliderLookAndFeel::setTrackHighlight(juce::Slider& slider, bool on, juce::Colour colour)
{
    auto& properties = slider.getProperties();
    // Must be read before the new value is stored, or a change could not be noticed below.
    const bool wasOn = properties.getWithDefault(highlightTrackPropertyId(), false);

    slider.setColour(juce::Slider::trackColourId, colour);
    properties.set(highlightTrackPropertyId(), on);

    if (on != wasOn)
        slider.repaint();
}

void VantorSliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Other styles, such as bars or two-value sliders, keep the stock JUCE drawing.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                               style, slider);
        return;
    }

    const auto scale = vantor::widgets::panelScaleOf(slider);
    const auto thumb = vantor::widgets::scaledPicture(thumbImage, scale);
    // Without a picture the sizes count as zero, so the positions below still work and a
    // highlighted track is still drawn.
    const auto thumbW = thumb.isValid() ? thumb.getWidth() : 0;
    const auto thumbH = thumb.isValid() ? thumb.getHeight() : 0;

    if (style == juce::Slider::LinearHorizontal)
    {
        if ((bool)slider.getProperties().getWithDefault(highlightTrackPropertyId(), false))
        {
            // A single-value slider reports min >= max: the line then spans
            // slightly more than the slider so it reaches under the thumb.
            const bool wholeWidth = minSliderPos >= maxSliderPos;
            // With x 10 and width 100 the line runs from 9.75 to 115.
            const auto from = wholeWidth ? 0.975f * (float)x : minSliderPos;
            const auto to = wholeWidth ? (float)x + 1.05f * (float)width : maxSliderPos;
            // The thumb is drawn with its top at y, so this runs through its middle. The line
            // comes first so that the thumb covers it.
            const auto lineY = (float)y + (float)thumbH / 2.0f;

            g.setColour(slider.findColour(juce::Slider::trackColourId));
            g.drawLine(from, lineY, to, lineY, juce::jmax(1.0f, trackThickness * scale));
        }

        drawThumbAt(g, thumb, (int)(sliderPos - (float)(thumbW / 2)), y);
        return;
    }

    // The cap may overhang the slider a little at both ends, never more.
    const auto top =
        juce::jlimit((int)(-11.0f * scale), (int)(322.0f * scale), (int)(sliderPos - (float)(thumbH / 2)));
    drawThumbAt(g, thumb, x, top);
}

juce::Font VantorSliderLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return juce::Font(15.0f, juce::Font::bold);
}

int VantorSliderLookAndFeel::getSliderPopupPlacement(juce::Slider& slider)
{
    // Sliders at the panel's edges show their value towards the inside.
    const auto& name = slider.getName();

    // The match is on the component's name, so a renamed slider drops to the default below, which
    // allows all four sides.
    if (name == PanelComponentName::firstStripPan || name == PanelComponentName::stereoBalance12)
        return juce::BubbleComponent::right;

    if (name == PanelComponentName::lastStripPan || name == PanelComponentName::lastGroupBalance)
        return juce::BubbleComponent::left;

    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left |
           juce::BubbleComponent::right;
}

VantorVSlider::VantorVSlider()
{
    // This style selects the vertical branch of drawLinearSlider, with its end limits.
    setSliderStyle(juce::Slider::LinearVertical);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
}

VantorVSlider::~VantorVSlider() = default;

VantorHSlider::VantorHSlider()
{
    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
}

VantorHSlider::~VantorHSlider() = default;
