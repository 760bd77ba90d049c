/*
 * Paints the side panel and builds its title bar, whose home button closes the panel. The header
 * takes its title height, justification and colours from the owner's side panel, so that panel
 * must exist before the header is constructed and outlive it.
 */
#include "QVXSidePanel.h"

#include "MainComponent.h"
#include "PanelFont.h"

#include <BinaryData.h>

QVXSidePanel::~QVXSidePanel() = default;

void QVXSidePanel::paint(juce::Graphics& g)
{
    g.fillAll(sidePanelColour);
}

juce::Path loadResourcePath(const char* resourceName)
{
    juce::Path path;
    int size = 0;

    if (auto* data = BinaryData::getNamedResource(resourceName, size))
        path.loadPathFromData(data, static_cast<size_t>(size));

    return path;
}

namespace
{
const juce::Typeface::Ptr& headerTypeface()
{
    // Loaded at the first call and shared by later ones, so headers do not load the font again.
    static const juce::Typeface::Ptr typeface = vantor::widgets::loadPanelTypeface();
    return typeface;
}
} // namespace

SidePanelHeader::SidePanelHeader(MainComponent& ownerComponent)
    : owner(ownerComponent)
{
    // Opaque means nothing is drawn behind the header, so paint() has to fill the whole area.
    setOpaque(true);
    homeButton.setShape(loadResourcePath("homeIconPathData_bin"), true, true, false);
    settingsButton.setShape(loadResourcePath("settingsIconPathData_bin"), true, true, false);
    homeButton.onClick = [this] { owner.m_sidePanel.showOrHide(false); };
    addAndMakeVisible(homeButton);
    // Called by hand because construction does not trigger it; the fonts and colours would
    // otherwise stay unset until the look changes.
    lookAndFeelChanged();
}

SidePanelHeader::~SidePanelHeader() = default;

void SidePanelHeader::lookAndFeelChanged()
{
    auto& panel = owner.m_sidePanel;
    // A title bar of 58 gives a text height of 41.76; the floor of 8 keeps text legible in a very
    // low bar.
    const auto height = juce::jmax(8.0f, 0.72f * static_cast<float>(panel.getTitleBarHeight()));

    titleLabel.setFont(juce::Font(headerTypeface()).withHeight(height));
    titleLabel.setJustificationType(getLookAndFeel().getSidePanelTitleJustification(panel));
    titleLabel.setColour(juce::Label::textColourId, panel.findColour(juce::SidePanel::titleTextColour));

    for (auto* button : {&homeButton, &settingsButton})
        button->setColours(juce::Colour(0xffffffff), juce::Colour(0xffc3c3c3), juce::Colour(0xffa2a2a2));
}

void SidePanelHeader::paint(juce::Graphics& g)
{
    g.fillAll(sidePanelColour);
}

void SidePanelHeader::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft(juce::jmin(10, area.getWidth()));

    const auto side = owner.m_sidePanel.getTitleBarHeight();
    const auto shrink = [](juce::Rectangle<int> square)
    {
        return juce::Rectangle<int>(square.getX() + 7, square.getY() + 7,
                                    juce::jmax(0, square.getWidth() - 14),
                                    juce::jmax(0, square.getHeight() - 14));
    };

    const auto nextSquare = [&area, side]
    {
        // Each call takes its square off the left of what remains. With a side of 58 and ample
        // width, the squares start at x = 10 and 68 and the buttons are 44 x 44 at x = 17 and 75.
        // A narrow header yields smaller squares, down to nothing.
        const auto length = juce::jmin(side, area.getWidth());
        return area.removeFromLeft(length).withHeight(length);
    };

    homeButton.setBounds(shrink(nextSquare()));
    settingsButton.setBounds(shrink(nextSquare()));
}
