#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The benchmarks' baseline: a JUCE window of the control panel's start size with its native title
    bar and an empty content component, shown. */
inline std::unique_ptr<juce::DocumentWindow> makeBareWindow()
{
    auto window = std::make_unique<juce::DocumentWindow>("Bare window", juce::Colours::lightgrey,
                                                         juce::DocumentWindow::closeButton);
    window->setUsingNativeTitleBar(true);
    auto* content = new juce::Component();
    content->setSize(942, 1292);
    window->setContentOwned(content, true);
    window->centreWithSize(942, 1292);
    window->setVisible(true);
    return window;
}
