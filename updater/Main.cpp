/*
 * Runs the updater as a single-instance JUCE application with one always-on-top window. Startup
 * limits the font search, opens the log and starts the system feeder before it builds the window;
 * shutdown destroys the window first, while the feeder and the log are still there for it. The
 * window matches its size limits to the display it is on, and checks them again whenever it moves
 * or its parent's size changes.
 */
#include "MainComponent.h"
#include "UpdaterLog.h"
#include "devicelib/platform/linux/SystemFeeder.h"
#include "fonts/FontSearch.h"
#include "x11/StrandedXEventWatch.h"

class NewProjectApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VantorFWUpdate16"; }
    const juce::String getApplicationVersion() override { return "2.1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override
    {
        // Before anything makes a typeface.
        vantor::fonts::limitFontSearch();

        const auto logFile = UpdaterLog::getLogFile();
        logFile.getParentDirectory().createDirectory();
        // JUCE does not take ownership of the current logger, so shutdown has to delete it. An
        // existing log above 10240 bytes is trimmed when it is opened.
        juce::Logger::setCurrentLogger(new juce::FileLogger(logFile, "App start", 10240));

        // Before the main component registers, so a plugged-in interface is found at once.
        vantor::platform::startSystemFeeder();
        mainWindow = std::make_unique<MainWindow>(getApplicationName() + "   V" + getApplicationVersion());
    }

    void shutdown() override
    {
        // The main component starts the control panel again and logs that.
        mainWindow.reset();
        vantor::platform::stopSystemFeeder();

        // Takes the logger back for deletion at the end of this scope; the global pointer is
        // cleared first, so it never refers to a deleted logger.
        std::unique_ptr<juce::Logger> logger(juce::Logger::getCurrentLogger());
        juce::Logger::setCurrentLogger(nullptr);
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted(const juce::String&) override {}

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(juce::String title)
            : DocumentWindow(title,
                             juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                                 juce::ResizableWindow::backgroundColourId),
                             DocumentWindow::minimiseButton | DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar(true);
            // The window owns the component and takes on its size, which centreWithSize below then
            // keeps.
            setContentOwned(new MainComponent(), true);
            setResizable(true, true);
            centreWithSize(getWidth(), getHeight());
            setVisible(true);
            setAlwaysOnTop(true);
            fitLimitsToDisplay();
        }

        // Only asks the application to quit; the window is destroyed later, in shutdown, not
        // inside its own callback.
        void closeButtonPressed() override { JUCEApplication::getInstance()->systemRequestedQuit(); }

        void moved() override
        {
            DocumentWindow::moved();
            fitLimitsToDisplay();
        }

        /** A display changed: its free area may have too. */
        void parentSizeChanged() override
        {
            DocumentWindow::parentSizeChanged();
            fitLimitsToDisplay();
        }

    private:
        /** The window, frame and all, grows no larger than the free area (without panels and docks)
            of the display it is on. */
        void fitLimitsToDisplay()
        {
            const auto* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
            if (display == nullptr || !isOnDesktop())
                return;

            const juce::ComponentBoundsConstrainer unlimited;
            const auto* limits = getConstrainer() != nullptr ? getConstrainer() : &unlimited;
            const auto area = display->userArea;
            // Setting limits applies them to the current bounds, which can move the window and
            // lead back here through moved(); this comparison ends the recursion. A minimum larger
            // than the free area is cut down to it, so the minimum cannot exceed the maximum: a
            // minimum width of 1200 on an area 1024 wide becomes 1024.
            if (limits->getMaximumWidth() != area.getWidth() ||
                limits->getMaximumHeight() != area.getHeight())
                setResizeLimits(juce::jmin(limits->getMinimumWidth(), area.getWidth()),
                                juce::jmin(limits->getMinimumHeight(), area.getHeight()), area.getWidth(),
                                area.getHeight());
        }

        StrandedXEventWatch strandedEvents{*this};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION(NewProjectApplication)
