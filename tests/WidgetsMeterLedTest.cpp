#include "MIDISignalLED.h"
#include "MessageLoop.h"
#include "Vantork6VUMeter.h"
#include "WidgetsTestSupport.h"

#include <gtest/gtest.h>

using vantor::test::boundsOf;
using vantor::test::near;

namespace
{
constexpr float release = 0.07995558f;

int step(int displayed, int byte)
{
    return Vantork6VUMeter::nextDisplayedLevel(displayed, (juce::uint8)byte, release);
}
} // namespace

TEST(LevelMeter, LevelStep)
{
    // Instant rise, whatever was shown.
    EXPECT_EQ(step(50, 60), 60);
    EXPECT_EQ(step(0, 127), 127);

    // A steady level of 5 or more stays put.
    EXPECT_EQ(step(5, 5), 5);
    EXPECT_EQ(step(77, 77), 77);

    // Bytes that read as silence drop the bar at once: below 5, and the
    // start-up fill 0xFF and everything from 0x80 up, which are negative.
    for (int shown : {0, 2, 90})
        for (int byte : {0, 4, 0x80, 0xAA, 0xFE, 0xFF})
            EXPECT_EQ(step(shown, byte), 0) << shown << " " << byte;

    // Smoothed fall: about 8 % of the way per paint, at least one step.
    int shown = 100;
    std::vector<int> fall;
    while (shown != 50 && fall.size() < 200)
        fall.push_back(shown = step(shown, 50));

    ASSERT_GE(fall.size(), 3u);
    EXPECT_EQ(std::vector<int>(fall.begin(), fall.begin() + 3), (std::vector<int>{96, 92, 88}));
    EXPECT_EQ(fall.back(), 50);
    EXPECT_LT(fall.size(), 200u);
}

TEST(LevelMeter, FullScaleBeforeLayoutIsZero)
{
    Vantork6VUMeter meter;
    EXPECT_EQ(meter.fullScaleHeight, 0);
    EXPECT_EQ(meter.levelSource, nullptr);
}

TEST(LevelMeter, BarHeightFollowsPanelScale)
{
    struct Case
    {
        int parentWidth, meterHeight, byte;
        int expectedBar, expectedOutline;
    };

    const Case cases[] = {
        {992, 450, 100, 380, 2}, {496, 450, 100, 190, 1},
        {496, 450, 120, 228, 1}, {992, 300, 127, 300, 2}, // never longer than the meter
        {992, 450, 0xFF, 0, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parentWidth) + " byte " + juce::String(c.byte));
        juce::Component panel;
        panel.setSize(c.parentWidth, 1400);
        Vantork6VUMeter meter;
        panel.addAndMakeVisible(meter);
        meter.setBounds(0, 0, 20, c.meterHeight);

        juce::uint8 level = (juce::uint8)c.byte;
        meter.levelSource = &level;

        const auto image = meter.createComponentSnapshot(meter.getLocalBounds(), false);
        const auto bar = boundsOf(image.getClippedImage({4, 0, 12, c.meterHeight}), [](juce::Colour col)
                                  { return col != juce::Colour(0xff184141) && col != juce::Colours::black; });
        // The outline covers the bar's outer rows.
        const auto o = c.expectedOutline, h = c.meterHeight;
        const auto top = juce::jmax(h - c.expectedBar, o);
        EXPECT_EQ(bar.getHeight(), c.expectedBar == 0 ? 0 : h - o - top);
        if (c.expectedBar > 0)
        {
            EXPECT_EQ(bar.getY(), top);
        }

        // The outline is drawn over the bar and background alike.
        const auto midY = c.meterHeight / 2;
        EXPECT_EQ(image.getPixelAt(c.expectedOutline - 1, midY), juce::Colours::black);
        EXPECT_NE(image.getPixelAt(c.expectedOutline, midY), juce::Colours::black);
    }
}

namespace
{
/** A meter laid out on a panel of the design width. */
struct MeterOnPanel
{
    MeterOnPanel(int width, int height)
    {
        panel.setSize(992, 1400);
        panel.addAndMakeVisible(meter);
        meter.setBounds(0, 0, width, height);
    }

    juce::Component panel;
    Vantork6VUMeter meter;
};
} // namespace

TEST(LevelMeter, KeepsItsBarWithoutSource)
{
    MeterOnPanel fixture(20, 450);
    auto& meter = fixture.meter;

    juce::uint8 level = 60;
    meter.levelSource = &level;
    (void)meter.createComponentSnapshot(meter.getLocalBounds(), false);
    meter.levelSource = nullptr;
    meter.repaint();
    (void)meter.createComponentSnapshot(meter.getLocalBounds(), false);
    EXPECT_EQ(meter.displayedLevel, 60);
    EXPECT_FLOAT_EQ(meter.barHeight, 228.0f);
}

// The meter is opaque, so whatever lies under it is never painted again: a
// pixel its paint leaves uncovered would show stale content.
TEST(LevelMeter, CoversEveryPixelItIsOpaqueOver)
{
    MeterOnPanel fixture(7, 360);
    auto& meter = fixture.meter;
    ASSERT_TRUE(meter.isOpaque());

    for (int byte : {0xFF, 40, 127})
    {
        SCOPED_TRACE(byte);
        juce::uint8 level = (juce::uint8)byte;
        meter.levelSource = &level;
        juce::Image image(juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        {
            juce::Graphics g(image);
            meter.paint(g);
        }
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        int uncovered = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                uncovered += pixels.getPixelColour(x, y).getAlpha() != 255 ? 1 : 0;
        EXPECT_EQ(uncovered, 0);
    }
}

TEST(MidiLed, PaintsACentredLamp)
{
    MIDISignalLED led;
    led.setSize(20, 10);
    led.lit = true;

    for (int index : {0, 2, -1, 1})
    {
        led.setColourIndex(index);
        const auto lampColour = led.ledColours[index == 1 ? 1 : 0];
        const auto image = led.createComponentSnapshot(led.getLocalBounds(), false);

        EXPECT_EQ(boundsOf(image, [](juce::Colour c) { return c.getAlpha() > 0; }),
                  juce::Rectangle<int>(5, 0, 10, 10));
        EXPECT_FALSE(boundsOf(image, near(lampColour, 60)).isEmpty()) << index;
    }

    // Unlit: only the dim disc, no bright centre.
    led.lit = false;
    const auto dim = led.createComponentSnapshot(led.getLocalBounds(), false);
    EXPECT_LT(dim.getPixelAt(10, 5).getBrightness(), 0.4f);

    led.setSize(0, 10);
    juce::Image canvas(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(canvas);
    led.paint(g);
    EXPECT_TRUE(boundsOf(canvas, [](juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
}

TEST(MidiLed, FlashLastsItsPeriodFromTheLastFlash)
{
    MIDISignalLED led;
    led.setSize(10, 10);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    led.flash();
    EXPECT_TRUE(led.lit);
    ASSERT_TRUE(vantor::test::runUntil([&] { return !led.lit; }));
    const auto single = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE(single, 240.0);
    EXPECT_LT(single, 5000.0);

    // A second flash 100 ms later restarts the period.
    const auto again = juce::Time::getMillisecondCounterHiRes();
    led.flash();
    ASSERT_TRUE(
        vantor::test::runUntil([&] { return juce::Time::getMillisecondCounterHiRes() - again >= 100.0; }));
    ASSERT_TRUE(led.lit);
    led.flash();
    ASSERT_TRUE(vantor::test::runUntil([&] { return !led.lit; }));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - again, 340.0);
    EXPECT_FALSE(led.isTimerRunning());
}
