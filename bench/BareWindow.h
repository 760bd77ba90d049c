#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows content in a JUCE window with its native title bar, made as the control panel makes its
    window: sized and centred before its native window is created, so it is mapped in place and
    never moved. */
inline std::unique_ptr<juce::DocumentWindow> showInPlace(const juce::String& title, juce::Component* content)
{
    auto window = std::make_unique<juce::DocumentWindow>(title, juce::Colours::lightgrey,
                                                         juce::DocumentWindow::closeButton, false);
    window->setUsingNativeTitleBar(true);
    window->setContentOwned(content, true);
    window->centreWithSize(content->getWidth(), content->getHeight());
    window->addToDesktop();
    window->setVisible(true);
    return window;
}

/** The benchmarks' baseline: a JUCE window of the control panel's start size with an empty
    content component, shown. */
inline std::unique_ptr<juce::DocumentWindow> makeBareWindow()
{
    auto* content = new juce::Component();
    content->setSize(942, 1292);
    return showInPlace("Bare window", content);
}
