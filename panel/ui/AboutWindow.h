#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Content of the about box: the about picture with the program's title line
    (and, once opened from the Help menu, the firmware versions) on one row,
    an invisible close area and a link area over the picture. */
class AboutWindow : public juce::Component, public juce::Button::Listener
{
public:
    explicit AboutWindow(const juce::String& titleLine);
    ~AboutWindow() override;

    void paint(juce::Graphics&) override;
    void resized() override {}
    void buttonClicked(juce::Button*) override;

    /** Where the joined text row is drawn: (x, y) of textPosition, 20 high, its
        width the text's width plus 25, moved left so it ends at the window's
        right edge when it would not fit. */
    juce::Rectangle<int> textArea(const juce::Font& font) const;
    juce::String joinedText() const { return lines.joinIntoString("  -  "); }

    static constexpr int closeWidth = 41, closeHeight = 23;

    juce::String titleLine;
    juce::Point<int> textPosition{275, 190};
    static constexpr const char* pictureResource = "about_png";
    // Decoded at the box's first paint, let go when the box closes.
    juce::Image picture;
    std::unique_ptr<juce::ImageButton> closeButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    juce::StringArray lines;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutWindow)
};

/** The about box's dialog window, with no native window of its own until it is
    shown. A hidden window on the desktop would keep a frame timer running for
    the whole run. */
namespace AboutBox
{
/** Builds the dialog the options describe, owning or borrowing their content
    as the options say, without putting it on the desktop. */
std::unique_ptr<juce::DialogWindow> createDialog(juce::DialogWindow::LaunchOptions& options);

/** Puts the dialog on the desktop above mainWindow, as a dialog of it, runs it modally until it
    is closed and takes it off the desktop again. Returns the modal result. */
int runModal(juce::DialogWindow& dialog, juce::Component* mainWindow);
} // namespace AboutBox
