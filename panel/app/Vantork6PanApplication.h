#pragma once

#include "PanelCommandLine.h"
#include "SingleInstanceChannel.h"
#include "WindowSizeHints.h"
#include "x11/StrandedXEventWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;
class BorderBoundsConstrainer;

/** The control panel's process: one main window holding the one main component, the command line,
    and the single-instance hand-over. The simulated panel is the same process talking to the
    simulated interface: it replaces only how the interface is reached and where its one instance
    is kept. */
class Vantork6PanApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* applicationName = "Vantor k6 Control";

    /** One panel per channel folder: the user's panel keeps the default one. */
    explicit Vantork6PanApplication(juce::File channelFolder = SingleInstanceChannel::defaultFolder());
    ~Vantork6PanApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow, private juce::Timer
    {
    public:
        explicit MainWindow(const juce::String& title);
        ~MainWindow() override;

        /** Takes the size limits afresh from the display the window is now on. */
        void moved() override;
        void resized() override;
        /** A display changed: its free area may have too. */
        void parentSizeChanged() override;
        void closeButtonPressed() override;
        void paint(juce::Graphics& g) override;
        void parentHierarchyChanged() override;

        /** The frame, and around the surface the margins of a window whose shape
            is not the design's: the content is the surface at the largest size
            the window holds, centred. */
        juce::BorderSize<int> getContentComponentBorder() override;

        /** Creates the native window, once, with the window already resizable. */
        void addToDesktopOnce();

        MainComponent* getMainComponent() const;

        /** Stores the window's state text under "WindowPosition" through the main component. */
        void storeWindowState();

    protected:
        /** The window follows a change of its content's size (the factory defaults
            size the surface), but not the content bounds it gives itself. */
        void childBoundsChanged(juce::Component* child) override;

    private:
        void watchSizeHints();
        WindowSizeHints::Limits hintLimits() const;
        void followFrame();
        void fitLimitsToDisplay();
        /** Once no mouse button is held (a drag of the frame has ended), moves a resized window
            that reaches past its display's free area back inside it. */
        void timerCallback() override;

        std::unique_ptr<BorderBoundsConstrainer> constrainer;
        std::unique_ptr<WindowSizeHints> sizeHints;
        StrandedXEventWatch strandedEvents{*this};
        bool placingContent = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

protected:
    /** Starts and stops what finds the interface: the feeder of the system's devices. Called before
        the main window is made and after it is gone. */
    virtual void startInterfaceAccess();
    virtual void stopInterfaceAccess();

    MainWindow* getMainWindow() const { return mainWindow.get(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
    SingleInstanceChannel channel;
    bool startedWithInit = false;
};
