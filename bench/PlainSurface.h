#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantor::bench
{
constexpr int designWidth = 942, designHeight = 1292;

/** How many widgets of each stock kind a surface holds; a widget's own parts
    (a combo box's label, a slider's text box) are the widget's. */
struct WidgetCounts
{
    int sliders = 0, buttons = 0, comboBoxes = 0, labels = 0, others = 0;

    void count(const juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Slider*>(child) != nullptr)
                ++sliders;
            else if (dynamic_cast<juce::Button*>(child) != nullptr)
                ++buttons;
            else if (dynamic_cast<juce::ComboBox*>(child) != nullptr)
                ++comboBoxes;
            else if (dynamic_cast<juce::Label*>(child) != nullptr)
                ++labels;
            else
            {
                ++others;
                count(*child);
            }
        }
    }

    juce::StringArray toWords() const
    {
        juce::StringArray words;
        for (auto n : {sliders, buttons, comboBoxes, labels, others})
            words.add(juce::String(n));
        return words;
    }

    static WidgetCounts fromWords(const juce::StringArray& words)
    {
        return {words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(),
                words[3].getIntValue(), words[4].getIntValue()};
    }
};

/** The plain baseline: a component of the panel's size holding as many stock
    JUCE widgets of each kind as the panel does, the buttons, combo boxes and
    labels showing text in JUCE's default font, with no pictures and no settings. */
class PlainSurface : public juce::Component
{
public:
    explicit PlainSurface(const WidgetCounts& counts)
    {
        for (int i = 0; i < counts.sliders; ++i)
            add(new juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox));
        for (int i = 0; i < counts.buttons; ++i)
            add(new juce::TextButton("Button " + juce::String(i)));
        for (int i = 0; i < counts.comboBoxes; ++i)
        {
            auto* combo = new juce::ComboBox();
            combo->addItemList({"One", "Two", "Three", "Four"}, 1);
            combo->setSelectedId(1, juce::dontSendNotification);
            add(combo);
        }
        for (int i = 0; i < counts.labels; ++i)
            add(new juce::Label({}, "Label " + juce::String(i)));
        for (int i = 0; i < counts.others; ++i)
            add(new juce::Component());
        setSize(designWidth, designHeight);
    }

    void resized() override
    {
        constexpr int cell = 40;
        const int columns = getWidth() / cell;
        for (int i = 0; i < widgets.size(); ++i)
            widgets[i]->setBounds((i % columns) * cell, (i / columns) * cell % getHeight(), cell, cell);
    }

private:
    void add(juce::Component* widget) { addAndMakeVisible(widgets.add(widget)); }

    juce::OwnedArray<juce::Component> widgets;
};
} // namespace vantor::bench
