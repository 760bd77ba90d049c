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
    // paint() covers every pixel, so a meter update leaves the panel's picture
    // and the siblings under the meter unpainted. The meter is not buffered to
    // an image: its paint copies whole rows of a prepared picture, which costs
    // less than drawing into a buffer and copying that.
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

    barPicture = {};
    if (!getLocalBounds().isEmpty())
    {
        barPicture = juce::Image(juce::Image::ARGB, getWidth(), getHeight(), false);
        juce::Graphics g(barPicture);
        g.setGradientFill(levelGradient);
        g.fillAll();
    }
}

float Vantork6VUMeter::barHeightFor(int level) const
{
    const auto b = (float)fullScaleHeight * (float)level / 100.0f;
    return juce::jmax(0.0f, juce::jmin((float)getHeight(), b));
}

bool Vantork6VUMeter::levelWillMove() const
{
    return levelSource != nullptr &&
           nextDisplayedLevel(displayedLevel, *levelSource, releaseCoefficient) != displayedLevel;
}

juce::Rectangle<int> Vantork6VUMeter::rowsBetween(int fromLevel, int toLevel) const
{
    if (fromLevel == toLevel)
        return {};

    const auto before = barHeightFor(fromLevel);
    const auto after = barHeightFor(toLevel);
    const auto h = (float)getHeight();
    const auto top = (int)std::floor(h - juce::jmax(before, after));
    const auto bottom = (int)std::ceil(h - juce::jmin(before, after));
    return {0, top, getWidth(), bottom - top};
}

juce::Rectangle<int> Vantork6VUMeter::areaOfStep() const
{
    if (levelSource == nullptr)
        return {};

    return rowsBetween(displayedLevel, nextDisplayedLevel(displayedLevel, *levelSource, releaseCoefficient));
}

void Vantork6VUMeter::advanceLevel()
{
    if (levelSource == nullptr)
        return;

    const auto next = nextDisplayedLevel(displayedLevel, *levelSource, releaseCoefficient);
    const auto area = rowsBetween(displayedLevel, next);
    displayedLevel = next;
    if (!area.isEmpty())
        repaint(area);
}

void Vantork6VUMeter::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    barHeight = (float)fullScaleHeight * (float)displayedLevel / 100.0f;
    const auto b = barHeightFor(displayedLevel);

    // The background shows above the bar, and under the bar's top row where
    // that row is only partly covered; the bar is opaque everywhere else.
    const auto barTop = (float)h - b;
    const auto firstWholeRow = (int)std::ceil(barTop);
    g.setColour(background);
    g.fillRect(0, 0, w, firstWholeRow);

    if (b > 0.0f)
    {
        // A partly covered top row blends the gradient in as the plain fill would.
        if ((float)firstWholeRow > barTop)
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(0, firstWholeRow - 1, w, 1);
            g.setGradientFill(levelGradient);
            g.fillRect(juce::Rectangle<float>(0.0f, barTop, (float)w, b));
        }

        if (firstWholeRow < h && barPicture.isValid())
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(0, firstWholeRow, w, h - firstWholeRow);
            g.drawImageAt(barPicture, 0, 0);
        }
    }

    g.setColour(juce::Colours::black);
    drawOutline(g, getLocalBounds(), (int)(2.0f * meterScale));
}
