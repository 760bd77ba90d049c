/*
 * Draws the slider, combo box and label looks off screen and measures the resulting pixels. Slider
 * drawing goes through drawSlider, which shifts the origin by margin; the callers shift the found
 * area back by the same amount, so expected values read in slider coordinates. Thumb pictures are
 * plain rectangles of one colour, found again by matching that colour. The look takes its scale
 * from the width of a slider's parent, which SliderInPanel supplies. Rules that return a plain
 * value, such as font height, popup side and thumb radius, are asked of the look directly.
 */
#include "MiniMixerLookAndFeels.h"
#include "VantorComboBoxLookAndFeel.h"
#include "VantorSliderLookAndFeel.h"
#include "WidgetsTestSupport.h"

#include <gtest/gtest.h>

using vantor::test::boundsOf;
using vantor::test::near;

namespace
{
// A strong magenta that differs clearly from the track and text colours used here, so a colour
// match finds the thumb alone.
const juce::Colour thumbColour(0xffff00ff);
constexpr int margin = 50;

// A slider inside a parent of the given width, as the panel holds them.
struct SliderInPanel
{
    // Only the parent gets a size. The sliders keep empty bounds, since drawSlider passes the area
    // to the look itself; a test that needs real bounds sets them.
    explicit SliderInPanel(int parentWidth)
    {
        parent.setSize(parentWidth, 1400);
        parent.addAndMakeVisible(vertical);
        parent.addAndMakeVisible(horizontal);
        parent.addAndMakeVisible(mini);
    }

    // Declared first and so destroyed last: the sliders leave the parent while it still exists.
    juce::Component parent;
    VantorVSlider vertical;
    VantorHSlider horizontal;
    VantorVSlider mini;
};

// Draws one slider into an image with room on every side, so a thumb that
// overhangs its slider shows; returns the image and its drawing origin.
juce::Image drawSlider(juce::LookAndFeel& lf, juce::Slider& slider, int x, int y, int w, int h, float pos)
{
    // With the origin at 50, 50 the image covers slider coordinates from -50 to 549. Whatever a
    // look draws beyond that is cut off and measured too small.
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    juce::Graphics g(image);
    g.setOrigin(margin, margin);
    // The position also stands in for the minimum and maximum positions, which matter only to
    // sliders with two or three values.
    lf.drawLinearSlider(g, x, y, w, h, pos, pos, pos, slider.getSliderStyle(), slider);
    return image;
}

juce::Rectangle<int> thumbBounds(const juce::Image& image)
{
    const auto bounds = boundsOf(image, near(thumbColour, 10));
    // An empty result goes back unmoved. Shifted, it would sit at -50, -50 and no longer equal the
    // plain {} expected where no thumb is drawn.
    return bounds.isEmpty() ? bounds : bounds.translated(-margin, -margin);
}
} // namespace

TEST(SliderLookAndFeel, ThumbFollowsPanelScale)
{
    struct Case
    {
        int parentWidth;
        bool vertical;
        juce::Rectangle<int> expected; // for a thumb at position 200
    };

    // The thumb is centred on the position: at 992 a cap of 80 starts at 200 - 40 = 160 and a knob
    // of 32 at 200 - 16 = 184. At 496 the knob of 16 starts at 192. The cap of 40 would start at
    // 180 there, but its lower limit at that scale, 161, holds it.
    const Case cases[] = {
        {992, true, {0, 160, 44, 80}},
        {496, true, {0, 161, 22, 40}},
        {992, false, {184, 10, 32, 32}},
        {496, false, {192, 10, 16, 16}},
        {0, true, {}},
        {0, false, {}}, // no width yet: no thumb, no crash
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parentWidth) + (c.vertical ? " vertical" : " horizontal"));
        SliderInPanel panel(c.parentWidth);
        VantorSliderLookAndFeel lf;
        // The picture has design size in each case, so a smaller thumb in the result comes from
        // the look's scaling.
        lf.thumbImage = vantor::test::solidPicture(c.vertical ? 44 : 32, c.vertical ? 80 : 32, thumbColour);

        // The cast gives both branches a common type; the two slider classes alone would not
        // convert to each other.
        juce::Slider& slider = c.vertical ? (juce::Slider&)panel.vertical : panel.horizontal;
        const auto image = drawSlider(lf, slider, 0, 10, 400, 400, 200.0f);
        EXPECT_EQ(thumbBounds(image), c.expected);
    }
}

TEST(SliderLookAndFeel, VerticalCapStaysNearItsSlider)
{
    struct Case
    {
        int parentWidth;
        float pos;
        int expectedTop;
    };

    // At 992 the cap starts 40 above the position, within limits: 100 gives 60, 0 would give -40
    // but stops at -11, and 500 would give 460 but stops at 322. At 496 the limits halve, to -5
    // and 161, though the slider is still 500 high.
    const Case cases[] = {
        {992, 0.0f, -11}, {992, 100.0f, 60}, {992, 500.0f, 322}, {496, 0.0f, -5}, {496, 400.0f, 161},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parentWidth) + " at " + juce::String(c.pos));
        SliderInPanel panel(c.parentWidth);
        VantorSliderLookAndFeel lf;
        lf.thumbImage = vantor::test::solidPicture(44, 80, thumbColour);

        const auto image = drawSlider(lf, panel.vertical, 0, 0, 44, 500, c.pos);
        EXPECT_EQ(thumbBounds(image).getY(), c.expectedTop);
    }
}

TEST(SliderLookAndFeel, PopupSideFollowsExactName)
{
    // The whole name has to match: one character more, as in "hSlider1-00", gives the default.
    // That is 15, JUCE's flags for above, below, left and right together (1 + 2 + 4 + 8), which
    // leaves the side open.
    const std::pair<const char*, int> cases[] = {
        {"hSlider1-0", juce::BubbleComponent::right},
        {"hSliderSTEREOBalace12", juce::BubbleComponent::right},
        {"hSlider1-7", juce::BubbleComponent::left},
        {"hSlider2-3", juce::BubbleComponent::left},
        {"hSliderSTEREOBalace12b", 15},
        {"hSlider1-00", 15},
        {"", 15},
    };

    VantorSliderLookAndFeel lf;
    VantorHSlider slider;

    for (const auto& [name, placement] : cases)
    {
        slider.setName(name);
        EXPECT_EQ(lf.getSliderPopupPlacement(slider), placement) << name;
    }

    // This look has its own names: it sends another one below, and gives the default for
    // "hSlider1-0", which the first look places right.
    QvxSliderLookAndFeel2 spare;
    slider.setName("hSliderSTEREOBalace34b");
    EXPECT_EQ(spare.getSliderPopupPlacement(slider), juce::BubbleComponent::below);
    slider.setName("hSlider1-0");
    EXPECT_EQ(spare.getSliderPopupPlacement(slider), 15);
}

TEST(SliderLookAndFeel, TrackHighlightIsTheSlidersOwnFlag)
{
    SliderInPanel panel(992);
    VantorSliderLookAndFeel lf;
    lf.thumbImage = vantor::test::solidPicture(32, 32, thumbColour);
    const auto track = juce::Colours::lightblue;
    auto& slider = panel.horizontal;

    // No property: no line whatever the track colour.
    slider.setColour(juce::Slider::trackColourId, track);
    // The track colour alone must not bring up the line, because a slider may carry that colour
    // for other reasons than the highlight.
    EXPECT_TRUE(boundsOf(drawSlider(lf, slider, 40, 0, 200, 32, 100.0f), near(track, 10)).isEmpty());

    VantorSliderLookAndFeel::setTrackHighlight(slider, true, track);
    const auto line = boundsOf(drawSlider(lf, slider, 40, 0, 200, 32, 100.0f), near(track, 10))
                          .translated(-margin, -margin);
    // For x 40 and width 200 the line runs from 0.975 * 40 = 39 to 40 + 1.05 * 200 = 250, so it
    // overhangs the track on both sides.
    EXPECT_NEAR(line.getX(), 39, 1);       // 0.975 x
    EXPECT_NEAR(line.getRight(), 250, 1);  // x + 1.05 width
    EXPECT_NEAR(line.getCentreY(), 16, 1); // half the thumb height
    EXPECT_NEAR(line.getHeight(), 3, 1);

    // Off again with a new colour: the colour is taken, the line goes.
    VantorSliderLookAndFeel::setTrackHighlight(slider, false, juce::Colours::red);
    EXPECT_EQ(slider.findColour(juce::Slider::trackColourId), juce::Colours::red);
    EXPECT_TRUE(
        boundsOf(drawSlider(lf, slider, 40, 0, 200, 32, 100.0f), near(juce::Colours::red, 10)).isEmpty());

    // Without a thumb picture the line alone is drawn, at the slider's top.
    VantorSliderLookAndFeel bare;
    // The flag was switched off above and has to be set again, or there would be no line to
    // measure.
    VantorSliderLookAndFeel::setTrackHighlight(slider, true, track);
    // Accepts any visible pixel instead of the track colour, so a stray thumb or background would
    // widen the area and fail the width check.
    const auto bareLine = boundsOf(drawSlider(bare, slider, 40, 20, 200, 32, 100.0f),
                                   [](juce::Colour c) { return c.getAlpha() > 0; })
                              .translated(-margin, -margin);
    // With no picture there is no half thumb height to add, so the line is centred on y itself.
    // Its width is 250 - 39 = 211.
    EXPECT_NEAR(bareLine.getCentreY(), 20, 1);
    EXPECT_NEAR(bareLine.getWidth(), 211, 2);
}

TEST(MiniMixerLookAndFeel, ThumbTopMarksTheLevel)
{
    SliderInPanel panel(992);
    CustomLookAndFeel lf;
    auto& slider = panel.mini;
    slider.setBounds(0, 0, 20, 200);
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::orange);
    slider.setColour(juce::Slider::trackColourId, juce::Colours::darkgrey);

    // Half the slider's width (10) wide, a quarter of that high, centred.
    for (const auto& [pos, top] : {std::pair{200.0f, 200}, std::pair{0.0f, 0}, std::pair{90.0f, 90}})
    {
        // At position 200 the thumb lies wholly below the slider's 200 rows and is visible only
        // because of the margin.
        const auto image = drawSlider(lf, slider, 0, 0, 20, 200, pos);
        const auto thumb = boundsOf(image, near(juce::Colours::orange, 10)).translated(-margin, -margin);
        EXPECT_EQ(thumb.getY(), top) << pos;
        EXPECT_EQ(thumb.getX(), 5);
        EXPECT_EQ(thumb.getWidth(), 10);
        // A quarter of the width 10 is 2.5, which touches at most three rows of pixels.
        EXPECT_LE(thumb.getHeight(), 3);
    }
}

TEST(MiniMixerLookAndFeel, SpareFaderThumbRadius)
{
    QvxSliderLookAndFeel2 lf;
    VantorVSlider slider;
    // No picture has been set yet, and the radius is then 0.
    EXPECT_EQ(lf.getSliderThumbRadius(slider), 0);

    // Half the picture's height with halves rounded up: 5 gives 3 and 1 gives 1, so even the
    // smallest picture keeps a radius above 0.
    for (const auto& [height, radius] : {std::pair{5, 3}, std::pair{80, 40}, std::pair{1, 1}})
    {
        lf.thumbImages[1] = vantor::test::solidPicture(10, height, thumbColour);
        EXPECT_EQ(lf.getSliderThumbRadius(slider), radius) << height;
    }
}

TEST(ComboLookAndFeel, CustomFontHeight)
{
    // The font is 0.72 of the box height but not below 8: 50 gives 36 and 25 gives 18, while 10
    // would give 7.2 and is raised to 8, as is an empty box.
    for (const auto& [boxHeight, fontHeight] :
         {std::pair{10, 8.0f}, std::pair{0, 8.0f}, std::pair{50, 36.0f}, std::pair{25, 18.0f}})
        EXPECT_FLOAT_EQ(VantorComboBoxLookAndFeel::getCustomFont({0, 0, 100, boxHeight}).getHeight(),
                        fontHeight)
            << boxHeight;
}

TEST(ComboLookAndFeel, CustomFontIsTheEmbeddedOne)
{
    // If the embedded font failed to load, the fallback would show here as another name.
    EXPECT_EQ(VantorComboBoxLookAndFeel::getCustomFont({0, 0, 10, 20}).getTypefaceName(), "JetBrains Mono");
}

TEST(ComboLookAndFeel, PopupItemsMarkOnlyTheTick)
{
    VantorComboBoxLookAndFeel lf;
    // Draws one active item without separator, sub-menu, shortcut or icon on a transparent image,
    // so that highlight and tick are all that varies.
    const auto draw = [&](bool highlighted, bool ticked)
    {
        juce::Image image(juce::Image::ARGB, 160, 24, true);
        juce::Graphics g(image);
        lf.drawPopupMenuItem(g, {0, 0, 160, 24}, false, true, highlighted, ticked, false, "LINE", {}, nullptr,
                             nullptr);
        return image;
    };
    // Takes the strongest alpha in the area. Smoothed glyph edges are fainter, so the maximum
    // gives the opacity the text was drawn with.
    const auto alphaIn = [](const juce::Image& image, juce::Rectangle<int> area)
    {
        int alpha = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                alpha = juce::jmax(alpha, (int)image.getPixelAt(x, y).getAlpha());
        return alpha;
    };

    const auto plain = draw(false, false);
    const auto hovered = draw(true, false);
    const auto ticked = draw(false, true);
    // The areas leave columns 12 to 14 out, so the edge of one mark is not counted for the other.
    const juce::Rectangle<int> text(15, 0, 130, 24), dot(0, 0, 12, 24);

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(plain.getPixelAt(x, y), hovered.getPixelAt(x, y)) << x << "," << y;

    EXPECT_EQ(alphaIn(plain, dot), 0);
    // Plain text is drawn at about half opacity (128 of 255), a ticked item and its dot at about
    // nine tenths (230).
    EXPECT_NEAR(alphaIn(plain, text), 0x80, 2);
    EXPECT_NEAR(alphaIn(ticked, text), 0xe6, 2);
    EXPECT_NEAR(alphaIn(ticked, dot), 0xe6, 2);
}

TEST(ComboLookAndFeel, ArrowOnlyForTwoWayChoices)
{
    VantorComboBoxLookAndFeel lf;

    for (const auto& [items, arrow] : {std::pair{2, true}, std::pair{3, false}, std::pair{0, false}})
    {
        juce::ComboBox box;
        box.setLookAndFeel(&lf);
        box.setSize(120, 30);
        for (int i = 1; i <= items; ++i)
            box.addItem("item " + juce::String(i), i);

        // Nothing selected, so only the arrow can draw in turquoise.
        const auto image = box.createComponentSnapshot(box.getLocalBounds(), false);
        // Any visible pixel counts, so this also requires the box to draw no background or outline
        // of its own.
        const auto drawn = boundsOf(image, [](juce::Colour c) { return c.getAlpha() > 0; });
        EXPECT_EQ(!drawn.isEmpty(), arrow) << items;
        if (arrow)
        {
            EXPECT_GE(drawn.getX(), 120 - 19);
        }
        box.setLookAndFeel(nullptr);
    }
}

TEST(ComboLookAndFeel, ToggleBoxAndPictureButtonText)
{
    VantorComboBoxLookAndFeel lf;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel(&lf);
    toggle.setSize(20, 30);
    toggle.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::white);
    toggle.setColour(juce::ToggleButton::tickColourId, juce::Colours::red);
    toggle.setToggleState(true, juce::dontSendNotification);

    const auto image = toggle.createComponentSnapshot(toggle.getLocalBounds(), false);
    // The box is centred: (20 - 16) / 2 = 2 across and (30 - 16) / 2 = 7 down. The tick has to
    // stay 3 pixels inside it.
    EXPECT_EQ(boundsOf(image, near(juce::Colours::white, 60)), juce::Rectangle<int>(2, 7, 16, 16));
    const auto tick = boundsOf(image, near(juce::Colours::red, 60));
    EXPECT_TRUE(juce::Rectangle<int>(5, 10, 10, 10).contains(tick)) << tick.toString();
    toggle.setLookAndFeel(nullptr);

    // A picture button without a picture still shows its caption.
    juce::ImageButton button;
    button.setButtonText("Snap 1");
    juce::Image canvas(juce::Image::ARGB, 80, 30, true);
    juce::Graphics g(canvas);
    // The null pointer stands for the absent picture; the caption is recognised by its turquoise.
    lf.drawImageButton(g, nullptr, 0, 0, 80, 30, {}, 1.0f, button);
    EXPECT_FALSE(boundsOf(canvas, near(juce::Colours::turquoise, 80)).isEmpty());
}

TEST(LabelLookAndFeel, FontSearchStopsAtAFloor)
{
    QVXdBLabelLookAndFeel lf;
    juce::Label label;

    // There is ample width here, so the label's height alone sets the font.
    label.setSize(1000, 20);
    EXPECT_FLOAT_EQ(lf.getLabelFont(label).getHeight(), 20.0f);

    label.setSize(0, 20);
    // No font height fits a width of 0, so only the floor ends the search.
    EXPECT_FLOAT_EQ(lf.getLabelFont(label).getHeight(), (float)QVXdBLabelLookAndFeel::minimumFontHeight);

    // In between, the reference text fits the width it was given.
    label.setSize(40, 20);
    const auto font = lf.getLabelFont(label);
    EXPECT_LT(font.getHeight(), 20.0f);
    // Measured with the look's reference text and not the label's own, which is empty here, so the
    // font size does not change with the value shown.
    EXPECT_LE(font.getStringWidthFloat(lf.referenceText), 40.0f);
}
