#pragma once

#include "PanelCommandLine.h"
#include "SingleInstanceChannel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;
class BorderBoundsConstrainer;

/** The control panel's process: one main window holding the one main component, the command line,
    and the single-instance hand-over. */
class Vantork6PanApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* applicationName = "Vantor k6 Control";

    Vantork6PanApplication() = default;
    ~Vantork6PanApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(const juce::String& title);
        ~MainWindow() override;

        void moved() override {}
        void closeButtonPressed() override;

        MainComponent* getMainComponent() const;

        /** Stores the window's state text under "WindowPosition" through the main component. */
        void storeWindowState();

    private:
        std::unique_ptr<BorderBoundsConstrainer> constrainer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
    SingleInstanceChannel channel;
    bool startedWithInit = false;
};
