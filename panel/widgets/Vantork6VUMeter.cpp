#include "Vantork6VUMeter.h"

#include "PanelScale.h"

namespace
{
const juce::Colour background(0xff184141);

// Levels below this read as silence and drop the bar at once.
constexpr int silenceLevel = 5;
} // namespace

Vantork6VUMeter::Vantork6VUMeter()
{
    updateMeterScale();
    setBufferedToImage(true);
    // paint() covers every pixel, so a meter update leaves the panel's picture
    // and the siblings under the meter unpainted.
    setOpaque(true);
}

Vantork6VUMeter::~Vantork6VUMeter()
{
    levelSource = nullptr;
}

int Vantork6VUMeter::nextDisplayedLevel(int displayed, juce::uint8 levelByte, float coefficient)
{
    const int v = (juce::int8)levelByte;

    // Checked before the rise, so that a quiet level never lights the bar.
    if (v < silenceLevel)
        return 0;

    if (v > displayed)
        return v;

    return (int)((float)(v - displayed) * coefficient + (float)displayed);
}

void Vantork6VUMeter::updateMeterScale()
{
    const auto width = getParentComponent() != nullptr ? getParentWidth() : getParentMonitorArea().getWidth();
    meterScale = (float)width / vantor::widgets::panelDesignWidth;
}

void Vantork6VUMeter::resized()
{
    updateMeterScale();
    fullScaleHeight = (int)(meterScale * (float)stripImageHeight);

    levelGradient = juce::ColourGradient(juce::Colours::green, 0.0f, (float)getHeight(), juce::Colours::red,
                                         0.0f, 0.0f, false);
    levelGradient.addColour(0.8, juce::Colours::yellow);
}

void Vantork6VUMeter::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll(background);

    if (levelSource != nullptr)
        displayedLevel = nextDisplayedLevel(displayedLevel, *levelSource, releaseCoefficient);

    barHeight = (float)fullScaleHeight * (float)displayedLevel / 100.0f;

    const auto b = juce::jmin((float)h, barHeight);
    if (b > 0.0f)
    {
        g.setGradientFill(levelGradient);
        g.fillRect(juce::Rectangle<float>(0.0f, (float)h - b, (float)w, b));
    }

    g.setColour(juce::Colours::black);
    g.drawRect(0, 0, w, h, (int)(2.0f * meterScale));
}
