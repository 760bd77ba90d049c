// The baseline of the start benchmark: a bare JUCE program whose only window has the control
// panel's start size and title bar, with an empty content component.
#include <juce_gui_basics/juce_gui_basics.h>

class BareWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow>("Bare window", juce::Colours::lightgrey,
                                                        juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar(true);
        auto* content = new juce::Component();
        content->setSize(942, 1292);
        window->setContentOwned(content, true);
        window->centreWithSize(942, 1292);
        window->setVisible(true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION(BareWindowApplication)
