#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Flat combo boxes, popup lists, tick boxes and picture buttons in the
// panel's own font.
class VantorComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VantorComboBoxLookAndFeel();
    ~VantorComboBoxLookAndFeel() override;

    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;
    void drawImageButton(juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                         const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    // The panel's embedded font, sized to the rectangle's height.
    static juce::Font getCustomFont(juce::Rectangle<int> area);

    juce::Colour menuTextColour = juce::Colours::turquoise;
    float uiScale = 1.0f;

    /** Height of a snapshot name on its recall button at the design size. */
    static constexpr float snapshotNameHeight = 14.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorComboBoxLookAndFeel)
};

// Picks the largest font height, from 20 down, at which a reference text
// fits the label's width.
class QVXdBLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QVXdBLabelLookAndFeel() = default;
    ~QVXdBLabelLookAndFeel() override;

    juce::Font getLabelFont(juce::Label&) override;

    // The search stops here: below this a label shows nothing readable.
    static constexpr int minimumFontHeight = 4;

    juce::Font measureFont{8.0f};
    juce::String referenceText{"-63.5 dB"};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QVXdBLabelLookAndFeel)
};
