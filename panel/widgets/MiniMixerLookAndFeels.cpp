/*
 * Draws linear sliders in two styles. CustomLookAndFeel strokes a groove, a value line and a bar
 * thumb straight from drawLinearSlider, without going through its own background and thumb
 * methods; those serve callers that ask for them directly. QvxSliderLookAndFeel2 draws no track at
 * all: its drawLinearSlider hands over to the thumb method, which places a picture from
 * thumbImages. Those pictures have to be filled in from outside, and the thumb radius is derived
 * from them too.
 */
#include "MiniMixerLookAndFeels.h"

#include "PanelNames.h"

CustomLookAndFeel::~CustomLookAndFeel() = default;

void CustomLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float /*minSliderPos*/, float /*maxSliderPos*/,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Styles not named here are drawn as vertical. The minimum and maximum positions are ignored,
    // so multi-value styles show just the main value.
    const bool horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar ||
                            style == juce::Slider::TwoValueHorizontal ||
                            style == juce::Slider::ThreeValueHorizontal;

    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        g.setColour(slider.findColour(juce::Slider::trackColourId));
        // Vertical bars fill from the value down to the bottom: with y 0, height 100 and sliderPos
        // 30 the bar starts at 30 and is 70 high. The half pixel trims the long edges.
        g.fillRect(horizontal ? juce::Rectangle<float>((float)x, (float)y + 0.5f, sliderPos - (float)x,
                                                       (float)height - 1.0f)
                              : juce::Rectangle<float>((float)x + 0.5f, sliderPos, (float)width - 1.0f,
                                                       (float)y + ((float)height - sliderPos)));
        return;
    }

    // A quarter of the narrow side, at most 6: a width of 20 gives 5, a width of 40 gives 6.
    const auto thickness = juce::jmin(6.0f, (float)(horizontal ? height : width) * 0.25f);
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The start is the low end of the scale. Screen y grows downwards, so for a vertical slider
    // that is the bottom edge.
    const juce::Point<float> start =
        horizontal ? juce::Point<float>((float)x, (float)y + (float)height * 0.5f)
                   : juce::Point<float>((float)x + (float)width * 0.5f, (float)(y + height));
    const juce::Point<float> end =
        horizontal ? juce::Point<float>((float)(x + width), start.y) : juce::Point<float>(start.x, (float)y);
    const juce::Point<float> value =
        horizontal ? juce::Point<float>(sliderPos, start.y) : juce::Point<float>(start.x, sliderPos);

    juce::Path groove;
    groove.startNewSubPath(start);
    groove.lineTo(end);
    g.setColour(slider.findColour(juce::Slider::backgroundColourId));
    g.strokePath(groove, stroke);

    // Has to come after the groove: it uses the same stroke and covers the groove from the low end
    // up to the value.
    juce::Path level;
    level.startNewSubPath(start);
    level.lineTo(value);
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    g.strokePath(level, stroke);

    // The thumb's top edge marks the level.
    const auto r = (float)getSliderThumbRadius(slider);
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    // With a radius of 8 the bar is 8 wide and 2 high, centred on the value's x and reaching down
    // from its y.
    g.fillRect(juce::Rectangle<float>(value.x - r / 2.0f, value.y, r, r / 4.0f));
}

void CustomLookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                                   float sliderPos, float minSliderPos, float maxSliderPos,
                                                   juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Names the V2 base explicitly, so overrides further down the look-and-feel chain are skipped.
    juce::LookAndFeel_V2::drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos,
                                                     maxSliderPos, style, slider);
}

void CustomLookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float minSliderPos, float maxSliderPos,
                                              juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V2::drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos,
                                                    maxSliderPos, style, slider);
        return;
    }

    // The sphere is placed by its top left corner and diameter: a thumb radius of 10 gives 8 here,
    // so the corner lies 8 left of and above the centre and the diameter is 16.
    const auto radius = (float)(getSliderThumbRadius(slider) - 2);
    const bool vertical = style == juce::Slider::LinearVertical;
    const auto kx = vertical ? (float)x + (float)width * 0.5f : sliderPos;
    const auto ky = vertical ? sliderPos : (float)y + (float)height * 0.5f;

    // A disabled slider gets a thinner outline.
    drawGlassSphere(g, kx - radius, ky - radius, radius * 2.0f, juce::Colours::aquamarine,
                    slider.isEnabled() ? 0.8f : 0.3f);
}

QvxSliderLookAndFeel2::~QvxSliderLookAndFeel2()
{
    for (auto& image : thumbImages)
        image = {};
}

void QvxSliderLookAndFeel2::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // No groove or value line is drawn, so whatever lies behind the slider stays visible around
    // the thumb.
    drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void QvxSliderLookAndFeel2::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                                  juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Horizontal sliders stay entirely undrawn; styles other than the two plain ones fall back to
    // V2 thumbs.
    if (style == juce::Slider::LinearHorizontal)
        return;

    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V2::drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos,
                                                    maxSliderPos, style, slider);
        return;
    }

    const bool hot = slider.isEnabled() && slider.isMouseOverOrDragging();
    const auto& picture = thumbImages[hot ? 0 : 1];

    // An empty slot draws nothing, so both slots need a picture if the thumb is to stay visible
    // when the mouse enters.
    if (!picture.isValid())
        return;

    // The height of the normal picture centres both, which keeps the thumb from jumping on hover.
    // With height 41 and sliderPos 100 the top is at 100 - 20 = 80. The picture starts at x and is
    // not centred across the width.
    const auto h = thumbImages[1].getHeight();
    g.drawImageAt(picture, x, (int)(sliderPos - (float)(h / 2)));
}

int QvxSliderLookAndFeel2::getSliderThumbRadius(juce::Slider&)
{
    // Odd heights round up, so 41 gives 21 and 40 gives 20; without a picture the radius is 0.
    // JUCE insets the slider's travel by this radius, which leaves room for the thumb at both
    // ends.
    auto h = thumbImages[1].isValid() ? thumbImages[1].getHeight() : 0;
    h += h % 2;
    return h / 2;
}

juce::Font QvxSliderLookAndFeel2::getSliderPopupFont(juce::Slider&)
{
    return juce::Font(15.0f, juce::Font::bold);
}

int QvxSliderLookAndFeel2::getSliderPopupPlacement(juce::Slider& slider)
{
    // Matching a part of the name catches the balance sliders of both input pairs. Other sliders
    // allow all four sides and leave the choice to the bubble.
    if (slider.getName().contains(PanelComponentName::stereoBalanceTag))
        return juce::BubbleComponent::below;

    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left |
           juce::BubbleComponent::right;
}
