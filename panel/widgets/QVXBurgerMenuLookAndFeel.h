#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Rows of the burger-menu list: the usual popup-menu look with orange ticks,
// and sub-menu rows that show the text after their first colon as an orange
// value on the right.
class QVXBurgerMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QVXBurgerMenuLookAndFeel() = default;
    ~QVXBurgerMenuLookAndFeel() override;

    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;

    // A sub-menu row's text split into the label and the value it shows.
    struct SubMenuText
    {
        juce::String label, value;
    };
    static SubMenuText splitSubMenuText(const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QVXBurgerMenuLookAndFeel)
};
