/*
 * Paints the rows and section headers of a popup menu, taking most colours from the
 * look-and-feel's own colour ids. A row is built by cutting one rectangle down from its edges: the
 * icon or tick column goes first, then the sub-menu arrow, and the text gets what remains. The
 * order of the cuts therefore decides where everything lands. No state is kept between rows.
 */
#include "QVXBurgerMenuLookAndFeel.h"

QVXBurgerMenuLookAndFeel::~QVXBurgerMenuLookAndFeel() = default;

// The colon stays with the label and the space after it with the value: "Clock: 48k" gives
// "Clock:" and " 48k". Text without a colon, or with nothing after it, comes back whole as the
// label with an empty value.
QVXBurgerMenuLookAndFeel::SubMenuText QVXBurgerMenuLookAndFeel::splitSubMenuText(const juce::String& text)
{
    const auto value = text.fromFirstOccurrenceOf(":", false, false);

    if (value.isEmpty())
        return {text, {}};

    return {text.replace(value, {}, true), value};
}

void QVXBurgerMenuLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                          const juce::String& sectionName)
{
    g.setFont(getPopupMenuFont().boldened());
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    // The text sits on the bottom of the upper 80% of the area, which leaves a gap before the
    // first row below.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     (int)((float)area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void QVXBurgerMenuLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 bool isSeparator, bool isActive, bool isHighlighted,
                                                 bool isTicked, bool hasSubMenu, const juce::String& text,
                                                 const juce::String& shortcutKeyText,
                                                 const juce::Drawable* icon,
                                                 const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        const auto r = area.reduced(juce::jmin(5, area.getWidth() / 2), 0);
        // Picks the middle pixel row: a height of 9 gives 4, with four rows on either side. The
        // line's height is capped by what is left, so an area without height draws nothing.
        const auto c = juce::jmin(area.getHeight(), juce::roundToInt((float)area.getHeight() * 0.5f - 0.5f));

        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha((juce::uint8)0x4c));
        g.fillRect(r.getX(), area.getY() + c, r.getWidth(), juce::jmin(1, area.getHeight() - c));
        return;
    }

    const auto textColour =
        textColourToUse != nullptr ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(juce::jmin(1, area.getWidth() / 2), juce::jmin(1, area.getHeight() / 2));
    juce::Colour itemColour;

    if (isHighlighted && isActive)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        // On a highlighted row this replaces even a colour the item brought along.
        itemColour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        itemColour = textColour.withMultipliedAlpha(isActive ? 1.0f : 0.5f);
    }

    g.setColour(itemColour);
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);

    const auto menuFont = getPopupMenuFont();
    auto font = menuFont;
    // A row 26 high leaves 24 after the trim above, so the font may be at most about 18.5 high.
    // Larger menu fonts shrink to that, smaller ones stay as they are.
    const auto maxFontHeight = (float)r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);

    g.setFont(font);

    // Cut off even when there is neither icon nor tick, so that plain and ticked rows start their
    // text at the same x.
    const auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea,
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        // Rows with an icon start their text half a column further right.
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        g.setColour(juce::Colours::orange);
        g.fillPath(tick,
                   tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 5.0f, 0.0f), true));
        g.setColour(itemColour);
    }

    juce::Rectangle<int> textArea;

    if (hasSubMenu)
    {
        // The strip cut from the right holds the arrow and keeps the label and value clear of it.
        const auto arrowH = 0.6f * menuFont.getAscent();
        const auto x = (float)r.removeFromRight((int)arrowH).getX();
        const auto yc = (float)(r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.startNewSubPath(x, yc - arrowH * 0.5f);
        arrow.lineTo(x + arrowH * 0.6f, yc);
        arrow.lineTo(x, yc + arrowH * 0.5f);
        g.strokePath(arrow, juce::PathStrokeType(2.0f));

        const auto split = splitSubMenuText(text);
        auto labelArea = r.withTrimmedRight(juce::jmin(r.getWidth(), 3));
        g.drawFittedText(split.label, labelArea, juce::Justification::centredLeft, 1);

        // Capped at the label area, so an overlong label leaves an empty rectangle for the value
        // instead of a negative width. With 150 pixels and a label of 60, the value gets 90 less
        // the 15 at the right.
        const auto labelWidth = juce::jmin(labelArea.getWidth(), menuFont.getStringWidth(split.label));
        textArea = labelArea.withTrimmedLeft(labelWidth);
        textArea.removeFromRight(juce::jmin(textArea.getWidth(), 15));

        g.setColour(juce::Colours::orange);
        g.drawFittedText(split.value, textArea, juce::Justification::centredRight, 1);
        g.setColour(itemColour);
    }
    else
    {
        textArea = r.withTrimmedRight(juce::jmin(r.getWidth(), 3));
        g.drawFittedText(text, textArea, juce::Justification::centredLeft, 1);
    }

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}
