#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The panel's colour for the side panel, its header and the burger menu. */
inline const juce::Colour sidePanelColour{0xff444c4a};

/** The side panel that slides in at the right edge and holds the burger menu. */
class QVXSidePanel : public juce::SidePanel
{
public:
    using juce::SidePanel::SidePanel;
    ~QVXSidePanel() override;

    void paint(juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QVXSidePanel)
};

/** The side panel's title bar: a home button that closes the panel. */
class SidePanelHeader : public juce::Component
{
public:
    explicit SidePanelHeader(MainComponent& owner);
    ~SidePanelHeader() override;

    void lookAndFeelChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    MainComponent& owner;
    juce::Label titleLabel;
    juce::ShapeButton homeButton{"Home", juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                                 juce::Colours::transparentBlack};
    juce::ShapeButton settingsButton{"Settings", juce::Colours::transparentBlack,
                                     juce::Colours::transparentBlack, juce::Colours::transparentBlack};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SidePanelHeader)
};

/** A path stored in the program's resources; empty when the data is missing. */
juce::Path loadResourcePath(const char* resourceName);
