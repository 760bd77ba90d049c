#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small round lamp that lights for a moment on MIDI activity.
class MIDISignalLED : public juce::Component, public juce::Timer
{
public:
    MIDISignalLED();
    ~MIDISignalLED() override;

    void paint(juce::Graphics&) override;
    void resized() override {}
    void timerCallback() override;

    // 1 selects the second colour, anything else the first.
    void setColourIndex(int index);

    // Lights the lamp for flashMs; a flash while lit extends it.
    void flash();

    int colourIndex = 0;
    juce::Colour ledColours[2] = {juce::Colour(0xff32d74b), juce::Colour(0xffff3b30)};
    int flashMs = 250;
    bool lit = false;

private:
    double lastFlashMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MIDISignalLED)
};
