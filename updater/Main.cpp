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
            setContentOwned(new MainComponent(), true);
            setResizable(true, true);
            centreWithSize(getWidth(), getHeight());
            setVisible(true);
            setAlwaysOnTop(true);
        }

        void closeButtonPressed() override { JUCEApplication::getInstance()->systemRequestedQuit(); }

    private:
        StrandedXEventWatch strandedEvents{*this};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION(NewProjectApplication)
