#include "MIDISignalLED.h"

MIDISignalLED::MIDISignalLED()
{
    setInterceptsMouseClicks(false, false);
}

MIDISignalLED::~MIDISignalLED()
{
    stopTimer();
}

void MIDISignalLED::setColourIndex(int index)
{
    colourIndex = index;
    repaint();
}

void MIDISignalLED::flash()
{
    const bool wasLit = lit;
    lit = true;
    lastFlashMs = juce::Time::getMillisecondCounterHiRes();
    startTimer(flashMs);

    if (!wasLit)
        repaint();
}

void MIDISignalLED::timerCallback()
{
    // The framework's timers count in steps of up to 100 ms: a restart can be
    // lost and a fresh timer can fire early. Measure the time since the last
    // flash and wait out whatever is left of it.
    const auto remaining = flashMs - (int)(juce::Time::getMillisecondCounterHiRes() - lastFlashMs);

    if (lit && remaining > 0)
    {
        startTimer(remaining);
        return;
    }

    stopTimer();
    lit = false;
    repaint();
}

void MIDISignalLED::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto size = (float)juce::jmin(w, h);

    if (size <= 0.0f)
        return;

    const juce::Rectangle<float> lamp((float)w / 2.0f - size / 2.0f, (float)h / 2.0f - size / 2.0f, size,
                                      size);
    const auto c = ledColours[colourIndex == 1 ? 1 : 0];

    g.setColour(c.withMultipliedBrightness(0.22f));
    g.fillEllipse(lamp);

    if (lit)
    {
        const auto centre = lamp.getCentre();
        juce::ColourGradient glow(c, centre, c.withAlpha(0.0f), {centre.x, centre.y - size / 2.0f}, true);
        glow.addColour(0.35, c);
        glow.addColour(0.75, c.withAlpha((juce::uint8)0x59));
        g.setGradientFill(glow);
        g.fillEllipse(lamp);

        g.setColour(juce::Colours::white.withAlpha((juce::uint8)0xb2));
        g.fillEllipse(lamp.reduced(0.31f * size));
    }

    g.setColour(juce::Colour(0x59000000));
    g.drawEllipse(lamp.getX() + 0.5f, lamp.getY() + 0.5f, juce::jmax(0.0f, size - 1.0f),
                  juce::jmax(0.0f, size - 1.0f), 1.0f);
}
