// The start benchmark's second baseline: a plain JUCE program showing, in a
// window made as the panel's is, as many stock widgets of each kind as the
// panel holds (the counts are its arguments), drawing text in JUCE's default font.
#include "BareWindow.h"
#include "PlainSurface.h"

class PlainWidgetsApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Plain widgets"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const auto counts = vantor::bench::WidgetCounts::fromWords(getCommandLineParameterArray());
        window = showInPlace("Plain widgets", new vantor::bench::PlainSurface(counts));
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION(PlainWidgetsApplication)
