#include "AboutWindow.h"

#include "PanelPictures.h"
#include "VantorSettingsWindow.h"
#include "x11/TransientDialog.h"

AboutWindow::AboutWindow(const juce::String& title)
    : titleLine(title)
{
    closeButton = std::make_unique<juce::ImageButton>(juce::String());
    // The address goes in at construction: JUCE 7.0.5's URL assignment copies the
    // empty post data with a null memcpy, which the sanitizer build stops on.
    linkButton = std::make_unique<juce::HyperlinkButton>(juce::String(),
                                                         juce::URL(VantorSettingsWindow::defaultWebsiteUrl));
    lines.add(titleLine);

    // Sized from the picture's header: the picture itself is decoded only
    // while the box is open.
    const auto pictureSize = PanelPictures::sizeOf(pictureResource);
    setSize(pictureSize.getWidth(), pictureSize.getHeight());

    // The close area is drawn into the picture; the button itself shows nothing.
    juce::Image normal(juce::Image::ARGB, closeWidth, closeHeight, true);
    juce::Image over(juce::Image::ARGB, closeWidth, closeHeight, true);
    closeButton->setImages(true, true, true, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f,
                           juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack);
    closeButton->setTopLeftPosition(119, 166);
    closeButton->addListener(this);
    addAndMakeVisible(*closeButton);

    linkButton->setBounds(70, 140, 138, 20);
    addAndMakeVisible(*linkButton);
}

AboutWindow::~AboutWindow()
{
    closeButton->removeListener(this);
    closeButton.reset();
    linkButton.reset();
}

juce::Rectangle<int> AboutWindow::textArea(const juce::Font& font) const
{
    const auto tw = font.getStringWidth(joinedText()) + 25;
    const auto x = getWidth() - textPosition.x > tw ? textPosition.x : getWidth() - tw;
    return {x, textPosition.y, tw, 20};
}

void AboutWindow::paint(juce::Graphics& g)
{
    if (!picture.isValid())
        picture = PanelPictures::decode(pictureResource);

    g.setColour(juce::Colours::grey);
    g.drawRect(getLocalBounds().toFloat(), 1.0f);

    if (picture.isValid() && !g.getClipBounds().isEmpty())
        g.drawImageAt(picture, 0, 0);

    if (!lines.isEmpty())
        g.drawFittedText(joinedText(), textArea(g.getCurrentFont()), juce::Justification::left, 1);
}

void AboutWindow::buttonClicked(juce::Button* button)
{
    if (button != closeButton.get())
        return;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(0);
}

namespace
{
/** What LaunchOptions::create() builds, without the native window it would
    make at once: that window would stay on the desktop, hidden, until the end. */
class AboutDialogWindow : public juce::DialogWindow
{
public:
    explicit AboutDialogWindow(juce::DialogWindow::LaunchOptions& options)
        : juce::DialogWindow(options.dialogTitle, options.dialogBackgroundColour,
                             options.escapeKeyTriggersCloseButton, false)
    {
        // Chosen before the content is set, so the window is sized for the frame it will have.
        setUsingNativeTitleBar(options.useNativeTitleBar);

        if (options.content.willDeleteObject())
            setContentOwned(options.content.release(), true);
        else
            setContentNonOwned(options.content.release(), true);

        setResizable(options.resizable, options.useBottomRightCornerResizer);
    }

    void closeButtonPressed() override { setVisible(false); }
};
} // namespace

namespace AboutBox
{
std::unique_ptr<juce::DialogWindow> createDialog(juce::DialogWindow::LaunchOptions& options)
{
    jassert(options.content != nullptr);
    return std::make_unique<AboutDialogWindow>(options);
}

int runModal(juce::DialogWindow& dialog, juce::Component* mainWindow)
{
    // A window that is not always on top opens below one that is, whatever the
    // order they were shown in. A native window made now is also the newest one,
    // which is what puts it on top where no window manager restacks them.
    dialog.setAlwaysOnTop(mainWindow != nullptr && mainWindow->isAlwaysOnTop());
    dialog.addToDesktop();
    // A dialog of the main window to the window manager, which keeps it above its owner.
    if (mainWindow != nullptr)
        markAsDialogOf(dialog, *mainWindow);

    const auto result = dialog.runModalLoop();
    const auto covered = dialog.getScreenBounds();
    dialog.setVisible(false);
    dialog.removeFromDesktop();
    // Where no window manager keeps the main window's pixels, the area the box
    // covered must be drawn again; the server's expose report for it does not
    // always bring a paint.
    if (mainWindow != nullptr)
        mainWindow->repaint(mainWindow->getLocalArea(nullptr, covered));
    // The next opening decodes the picture again.
    if (auto* about = dynamic_cast<AboutWindow*>(dialog.getContentComponent()))
        about->picture = {};
    return result;
}
} // namespace AboutBox
