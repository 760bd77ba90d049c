#include "Vantork6VUMeter.h"

#include "PanelScale.h"

#include <cmath>

namespace
{
const juce::Colour background(0xff184141);

// Levels below this read as silence and drop the bar at once.
constexpr int silenceLevel = 5;

// The outline as four whole-pixel strips, cut the way Graphics::drawRect cuts
// them. The same pixels as drawRect, without its edge-table pass, which cost
// more than the rest of the meter's paint.
void drawOutline(juce::Graphics& g, juce::Rectangle<int> r, int thickness)
{
    g.fillRect(r.removeFromTop(thickness));
    g.fillRect(r.removeFromBottom(thickness));
    g.fillRect(r.removeFromLeft(thickness));
    g.fillRect(r.removeFromRight(thickness));
}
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

bool Vantork6VUMeter::levelWillMove() const
{
    return levelSource != nullptr &&
           nextDisplayedLevel(displayedLevel, *levelSource, releaseCoefficient) != displayedLevel;
}

void Vantork6VUMeter::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (levelSource != nullptr)
        displayedLevel = nextDisplayedLevel(displayedLevel, *levelSource, releaseCoefficient);

    barHeight = (float)fullScaleHeight * (float)displayedLevel / 100.0f;
    const auto b = juce::jmax(0.0f, juce::jmin((float)h, barHeight));

    // The background shows above the bar, and under the bar's top row where
    // that row is only partly covered; the bar is opaque everywhere else.
    g.setColour(background);
    g.fillRect(0, 0, w, (int)std::ceil((float)h - b));

    if (b > 0.0f)
    {
        g.setGradientFill(levelGradient);
        g.fillRect(juce::Rectangle<float>(0.0f, (float)h - b, (float)w, b));
    }

    g.setColour(juce::Colours::black);
    drawOutline(g, getLocalBounds(), (int)(2.0f * meterScale));
}
