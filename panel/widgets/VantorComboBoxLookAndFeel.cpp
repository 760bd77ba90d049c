/*
 * Two separate look-and-feels. The first draws combo boxes, their popup lists, toggle buttons and
 * image buttons; its text size follows the height of the box or row through getCustomFont, while
 * margins, marks and snapshot names follow uiScale. Both uiScale and menuTextColour are plain
 * fields read at paint time, so setting them repaints nothing by itself. The second finds a label
 * font by measuring a fixed text, and keeps its measuring font between calls.
 */
#include "VantorComboBoxLookAndFeel.h"

#include "PanelFont.h"

VantorComboBoxLookAndFeel::VantorComboBoxLookAndFeel()
{
    setColour(juce::ComboBox::arrowColourId, juce::Colours::turquoise);
    setColour(juce::ComboBox::textColourId, juce::Colours::turquoise);

    // With these defaults drawComboBox leaves no visible box or outline; a combo box that sets its
    // own colours still shows them, because drawing asks the box first.
    for (auto id : {juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                    juce::ComboBox::buttonColourId, juce::ComboBox::focusedOutlineColourId})
        setColour(id, juce::Colours::transparentBlack);
}

VantorComboBoxLookAndFeel::~VantorComboBoxLookAndFeel() = default;

juce::Font VantorComboBoxLookAndFeel::getCustomFont(juce::Rectangle<int> area)
{
    // Made once; the static's initialisation guard covers first calls from
    // several threads.
    static const juce::Typeface::Ptr typeface = vantor::widgets::loadPanelTypeface();

    // A height of 25 gives a font of 18. From 11 pixels down the minimum of 8 takes over, so an
    // area with no height yet still gets a usable font.
    const auto height = juce::jmax(8.0f, 0.72f * (float)area.getHeight());
    return juce::Font(typeface).withHeight(height);
}

juce::Font VantorComboBoxLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return getCustomFont(box.getBounds());
}

void VantorComboBoxLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box, so the text is centred over its full width and no strip is
    // kept free for the arrow. JUCE hands the label's right edge to drawComboBox as buttonX, so
    // changing the label's width also moves the arrow.
    label.setBounds(0, 0, box.getWidth(), box.getHeight());
    label.setJustificationType(juce::Justification::centred);
    label.setFont(getComboBoxFont(box));
}

juce::PopupMenu::Options VantorComboBoxLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                                   juce::Label& label)
{
    // Rows take the label's height, which positionComboBoxText made equal to the box's.
    // getCustomFont then gives list and box the same text size.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(label.getHeight());
}

void VantorComboBoxLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

// Draws only the text and the tick's dot. Separator, active and sub-menu flags, shortcuts, icons
// and item colours are ignored, so a menu that depends on them needs another look-and-feel.
void VantorComboBoxLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool,
                                                  bool, bool, bool isTicked, bool, const juce::String& text,
                                                  const juce::String&, const juce::Drawable*,
                                                  const juce::Colour*)
{
    // Only the ticked item stands out; hovering changes nothing.
    const auto colour = menuTextColour.withAlpha((juce::uint8)(isTicked ? 0xe6 : 0x80));
    const auto margin = (int)(15.0f * uiScale);

    g.setFont(getCustomFont(area));
    g.setColour(colour);
    g.drawText(text, area.getX() + margin, area.getY(), juce::jmax(0, area.getWidth() - 2 * margin),
               area.getHeight(), juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // At scale 1 the dot spans x 5 to 9, inside the margin of 15 kept free of text.
        const auto diameter = 4.0f * uiScale;
        g.fillEllipse(5.0f * uiScale, (float)(area.getHeight() / 2), diameter, diameter);
    }
}

void VantorComboBoxLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX, int,
                                             int, int, juce::ComboBox& box)
{
    const auto corner =
        box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, corner);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the one-pixel stroke on whole pixels and keeps it inside the box.
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, (float)width - 1.0f),
                           juce::jmax(0.0f, (float)height - 1.0f), corner, 1.0f);

    // Only two-way choices get the arrow.
    if (box.getNumItems() != 2)
        return;

    const auto s = uiScale;
    const auto bx = (float)buttonX;
    // Top edge of the arrow. A height of 28 at scale 1 gives (14 - 4) / 3 + 6, about 9.3, and the
    // tip lies 6 lower.
    const auto d = (0.5f * (float)height * s - 4.0f) * 4.0f / 12.0f + 6.0f;

    juce::Path arrow;
    // Points down and lies wholly to the left of buttonX, between 18 and 6 scaled pixels from it.
    arrow.addTriangle(bx - 18.0f * s, d, bx - 6.0f * s, d, bx - 12.0f * s, d + 6.0f * s);

    g.setColour(
        box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(box.isEnabled() ? 0.6f : 0.1f));
    g.fillPath(arrow);
}

void VantorComboBoxLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Leaves two pixels free on the shorter side: a 24 by 20 button gets a 16-pixel square at (4,
    // 2).
    const auto side = (float)(juce::jmin(button.getWidth(), button.getHeight()) - 4);
    const juce::Rectangle<float> box((float)button.getWidth() / 2.0f - side / 2.0f,
                                     (float)button.getHeight() / 2.0f - side / 2.0f, side, side);

    g.setColour(button.findColour(juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle(box, 4.0f, 1.0f);

    if (button.getToggleState())
    {
        const auto tick = getTickShape(0.75f);
        g.setColour(button.findColour(juce::ToggleButton::tickColourId));
        g.fillPath(tick, tick.getTransformToScaleToFit(box.reduced(0.2f * side), true));
    }
}

void VantorComboBoxLookAndFeel::drawImageButton(juce::Graphics& g, juce::Image* image, int imageX, int imageY,
                                                int imageW, int imageH, const juce::Colour&, float,
                                                juce::ImageButton& button)
{
    // The size check also keeps the divisions below from meeting a zero. Without a picture the
    // name is still drawn.
    if (image != nullptr && image->getWidth() > 0 && image->getHeight() > 0)
    {
        // Cover the whole area, cropping the picture's overhang evenly.
        const auto pw = (float)image->getWidth();
        const auto ph = (float)image->getHeight();
        // The larger ratio wins: a 100 by 50 picture in an 80 by 60 area gets 1.2, becomes 120 by
        // 60 and starts 20 pixels left of the area. The overhang is cut only by the clip already
        // set on the graphics context.
        const auto k = juce::jmax((float)imageH / ph, (float)imageW / pw);

        if (k > 0.0f && !g.isClipEmpty())
        {
            const auto left = (float)imageX + ((float)imageW - pw * k) / 2.0f;
            const auto top = (float)imageY + ((float)imageH - ph * k) / 2.0f;
            g.drawImageTransformed(*image, juce::AffineTransform::scale(k).translated(left, top));
        }
    }

    // The snapshot names follow the surface's scale like the rows they sit in.
    g.setColour(juce::Colours::turquoise);
    g.setFont(juce::Font(snapshotNameHeight * uiScale));
    g.drawFittedText(button.getButtonText(), imageX, imageY, imageW, imageH, juce::Justification::centred, 1);
}

QVXdBLabelLookAndFeel::~QVXdBLabelLookAndFeel() = default;

juce::Font QVXdBLabelLookAndFeel::getLabelFont(juce::Label& label)
{
    // May be asked from another thread; measuring needs the message thread.
    const juce::MessageManagerLock lock;

    // Falls back to the height the last search left behind, or the initial 8 before the first one.
    if (!lock.lockWasGained())
        return measureFont;

    auto n = 20;
    measureFont.setHeight((float)n);

    // Steps down one pixel at a time until the reference text fits or the minimum is reached,
    // where it stops even if the text is still too wide. Measuring the reference text and not the
    // label's own keeps the size steady while the shown value changes.
    while (n > minimumFontHeight && measureFont.getStringWidthFloat(referenceText) > (float)label.getWidth())
        measureFont.setHeight((float)--n);

    return juce::Font(juce::jlimit(0.1f, 10000.0f, (float)n));
}
