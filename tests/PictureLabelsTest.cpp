// The lettering drawn into the panel's surface pictures, checked where the
// panel shows each picture: the capitals' height on screen, the contrast with
// what lies under them, and that no legend hides under a control or another
// legend.
#include "PanelLayout.h"
#include "PanelPictures.h"
#include "PanelWindowGeometry.h"
#include "PictureGenerator.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace vantor::pictures;

// The sizes the panel window is shown at, and the smallest capital that reads there.
struct ScreenSize
{
    const char* name;
    int width, height;
    float minimumCap;
};

std::vector<ScreenSize> screenSizes()
{
    using namespace PanelWindowGeometry;
    const auto large = startSize(largeStartScale), small = startSize(smallStartScale);
    return {{"large start", large.x, large.y, 7.0f},
            {"small start", small.x, small.y, 5.0f},
            {"smallest window", minimumWidth, minimumHeight, 5.0f}};
}

// WCAG 2 relative luminance of an sRGB colour.
double luminance(juce::Colour c)
{
    const auto linear = [](float channel)
    {
        const double v = channel;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getFloatRed()) + 0.7152 * linear(c.getFloatGreen()) +
           0.0722 * linear(c.getFloatBlue());
}

double contrast(juce::Colour a, juce::Colour b)
{
    const auto la = luminance(a), lb = luminance(b);
    return (juce::jmax(la, lb) + 0.05) / (juce::jmin(la, lb) + 0.05);
}

// Height of a capital H in the font, from the typeface's own outline.
float capitalHeight(const juce::Font& font)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getTypefacePtr()->getGlyphPositions("H", glyphs, offsets);
    juce::Path outline;
    font.getTypefacePtr()->getOutlineForGlyph(glyphs.getFirst(), outline);
    return outline.getBounds().getHeight() * font.getHeight();
}

struct SurfacePicture
{
    const Picture* picture;
    LabelList labels;
};

class PictureLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setPictureTypeface(juce::Typeface::createSystemTypefaceFor(
            BinaryData::JetBrainsMonoMedium_ttf, (size_t)BinaryData::JetBrainsMonoMedium_ttfSize));

        for (const auto& picture : all)
            if (picture.fileName.startsWith("panelBackground"))
            {
                ASSERT_TRUE(picture.labels != nullptr) << picture.fileName;
                surfaces.push_back({&picture, picture.labels()});
                ASSERT_FALSE(surfaces.back().labels.empty()) << picture.fileName;
            }
        ASSERT_FALSE(surfaces.empty());
    }

    void TearDown() override { setPictureTypeface(nullptr); }

    // The generator's picture the panel draws a window of that size from.
    const SurfacePicture* shownAt(const ScreenSize& size) const
    {
        const auto fileName =
            PanelPictures::backgroundResource(size.width, size.height).upToLastOccurrenceOf("_png", false, false) +
            ".png";
        for (const auto& surface : surfaces)
            if (surface.picture->fileName == fileName)
                return &surface;
        return nullptr;
    }

    const PictureList all = collectPictures();
    std::vector<SurfacePicture> surfaces;
};

// Each surface picture is checked at every window size the panel shows it at,
// and at its own size.
TEST_F(PictureLabels, CapitalsAreTallEnoughWhereEachPictureIsShown)
{
    std::vector<std::pair<const SurfacePicture*, ScreenSize>> checks;
    for (const auto& size : screenSizes())
    {
        const auto* surface = shownAt(size);
        ASSERT_NE(surface, nullptr) << size.name;
        checks.push_back({surface, size});
    }
    for (const auto& surface : surfaces)
    {
        const auto width = (int)std::lround(PanelLayout::designWidth * surface.picture->height /
                                            (double)PanelLayout::designHeight);
        checks.push_back({&surface,
                          {"its own size", width, surface.picture->height,
                           width >= screenSizes().front().width ? 7.0f : 5.0f}});
    }

    for (const auto& [surface, size] : checks)
    {
        SCOPED_TRACE(surface->picture->fileName + " at " + size.name + " " + juce::String(size.width) +
                     " x " + juce::String(size.height));
        // The panel stretches the picture over the whole window.
        const auto onScreen = (float)size.height / (float)surface->picture->height;
        for (const auto& label : surface->labels)
            EXPECT_GE(capitalHeight(label.font) * onScreen, size.minimumCap) << label.text;
    }
}

TEST_F(PictureLabels, ContrastWithWhatLiesBehindIsAtLeastFourAndAHalf)
{
    for (const auto& surface : surfaces)
    {
        SCOPED_TRACE(surface.picture->fileName);
        for (const auto& label : surface.labels)
        {
            const auto ink = label.behind.overlaidWith(label.colour);
            EXPECT_GE(contrast(ink, label.behind), 4.5) << label.text << ": " << ink.toDisplayString(false)
                                                        << " on " << label.behind.toDisplayString(false);
        }
    }
}

// In design units, every control the panel lays over its surface.
std::vector<std::pair<juce::String, PanelLayout::Rect>> controls()
{
    const auto b = PanelLayout::compute(PanelLayout::designWidth);
    std::vector<std::pair<juce::String, PanelLayout::Rect>> out;
    const auto add = [&out](const char* name, const auto& rects)
    {
        for (const auto& r : rects)
            out.push_back({name, r});
    };
    // Left out: the headphone monitor keys, which are never shown (the strip
    // names lie under them), and the pan and balance sliders, whose L and R
    // marks stand inside their area at the ends of the slot.
    add("midi lamp", b.midiLeds);
    add("phantom", b.phantom);
    add("phase", b.phase);
    add("mono sum", b.pbvcMono);
    add("strip mute", b.stripMute);
    add("strip solo", b.stripSolo);
    add("group mute", b.groupMute);
    add("group solo", b.groupSolo);
    add("loopback key", b.loopbackButtons);
    add("target", b.targetButtons);
    add("input type", b.inputCombos);
    add("mini mixer", b.miniMixers);
    add("strip fader", b.stripFaders);
    add("group fader", b.groupFaders);
    add("meter", b.inputMeters);
    add("meter", b.playbackMeters);
    add("meter", b.outputMeters);
    add("meter", b.loopbackMeters);
    add("key", std::vector{b.midiReconnect, b.routingAB, b.routing34, b.muteAll, b.monoStereo12,
                           b.monoStereo34, b.settings, b.update, b.snapshotViewport, b.loopbackCombo});
    return out;
}

TEST_F(PictureLabels, NoLegendLiesUnderAControlOrAnotherLegend)
{
    const auto covering = controls();
    for (const auto& surface : surfaces)
    {
        SCOPED_TRACE(surface.picture->fileName);
        const auto toDesign =
            juce::AffineTransform::scale((float)PanelLayout::designWidth / (float)surface.picture->width,
                                         (float)PanelLayout::designHeight / (float)surface.picture->height);

        const auto& labels = surface.labels;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            const auto ink = labels[i].ink.transformedBy(toDesign);
            for (const auto& [name, rect] : covering)
                EXPECT_FALSE(ink.intersects(rect.toFloat())) << labels[i].text << " at " << ink.toString()
                                                             << " under " << name << " " << rect.toString();

            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].ink.intersects(labels[j].ink))
                    << labels[i].text << " and " << labels[j].text << " at " << ink.toString();
        }
    }
}

} // namespace
