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
        meter.advanceLevel();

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
/** A meter laid out on a panel, of the design width unless given. */
struct MeterOnPanel
{
    MeterOnPanel(int width, int height, int panelWidth = 992)
    {
        panel.setSize(panelWidth, 1400);
        panel.addAndMakeVisible(meter);
        meter.setBounds(0, 0, width, height);
    }

    juce::Component panel;
    Vantork6VUMeter meter;
};

/** Paints the meter over the image, where the clip allows. */
void paintOver(juce::Image& image, Vantork6VUMeter& meter,
               juce::Rectangle<int> clip = {0, 0, 1 << 16, 1 << 16})
{
    juce::Graphics g(image);
    g.reduceClipRegion(clip);
    meter.paint(g);
}

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return differing;
}
} // namespace

TEST(LevelMeter, KeepsItsBarWithoutSource)
{
    MeterOnPanel fixture(20, 450);
    auto& meter = fixture.meter;

    juce::uint8 level = 60;
    meter.levelSource = &level;
    meter.advanceLevel();
    meter.levelSource = nullptr;
    meter.advanceLevel();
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
        meter.advanceLevel();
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

// The meter's paint is cut down to whole-pixel fills and copies of a prepared
// gradient that draw only what shows; it must give exactly the pixels of the
// plain recipe: background, gradient bar, outline.
TEST(LevelMeter, PaintsThePixelsOfThePlainRecipe)
{
    struct Case
    {
        int parentWidth, width, height, byte;
    };
    const Case cases[] = {
        {942, 7, 360, 60},  // the panel's size: outline 1, bar top between rows
        {496, 20, 450, 37}, // bar top between rows at half scale
        {992, 7, 360, 0xFF}, {992, 7, 360, 100}, {992, 7, 300, 127}, // empty, full, clipped to the meter
        {1984, 5, 40, 50},                                           // outline of 4 wider than half the meter
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parentWidth) + " " + juce::String(c.width) + "x" +
                     juce::String(c.height) + " byte " + juce::String(c.byte));
        MeterOnPanel fixture(c.width, c.height, c.parentWidth);
        auto& meter = fixture.meter;
        juce::uint8 level = (juce::uint8)c.byte;
        meter.levelSource = &level;
        meter.advanceLevel();

        for (auto format : {juce::Image::RGB, juce::Image::ARGB})
        {
            juce::Image painted(format, c.width, c.height, true);
            paintOver(painted, meter);

            juce::Image plain(format, c.width, c.height, true);
            {
                juce::Graphics g(plain);
                g.fillAll(juce::Colour(0xff184141));
                const auto b = juce::jmin((float)c.height, meter.barHeight);
                if (b > 0.0f)
                {
                    g.setGradientFill(meter.levelGradient);
                    g.fillRect(juce::Rectangle<float>(0.0f, (float)c.height - b, (float)c.width, b));
                }
                g.setColour(juce::Colours::black);
                g.drawRect(0, 0, c.width, c.height, (int)(2.0f * meter.meterScale));
            }

            EXPECT_EQ(differingPixels(painted, plain), 0);
        }
    }
}

TEST(LevelMeter, LevelWillMoveOnlyWhenThePictureWould)
{
    Vantork6VUMeter meter;
    EXPECT_FALSE(meter.levelWillMove()); // no source: the bar keeps its level

    juce::uint8 level = 0xFF;
    meter.levelSource = &level;
    EXPECT_FALSE(meter.levelWillMove()); // silence on an empty bar

    struct Case
    {
        int shown, byte;
        bool moves;
    };
    const Case cases[] = {
        {0, 40, true},  {40, 40, false}, // rise, then steady
        {60, 40, true}, {41, 40, true},  // still falling, down to the last step
        {60, 3, true},  {0, 3, false},   // silence drops the bar once
    };
    for (const auto& c : cases)
    {
        meter.displayedLevel = c.shown;
        level = (juce::uint8)c.byte;
        EXPECT_EQ(meter.levelWillMove(), c.moves) << c.shown << " " << c.byte;
    }
}

// Paints only draw: a repaint for any other reason, such as a sibling or the
// window drawing over the meter, never moves the bar.
TEST(LevelMeter, FallsOneStepPerAdvanceAndNotPerPaint)
{
    MeterOnPanel fixture(7, 360);
    auto& meter = fixture.meter;
    juce::uint8 level = 100;
    meter.levelSource = &level;
    meter.advanceLevel();
    ASSERT_EQ(meter.displayedLevel, 100);

    level = 50;
    for (int paints = 0; paints < 3; ++paints)
        (void)meter.createComponentSnapshot(meter.getLocalBounds(), false);
    EXPECT_EQ(meter.displayedLevel, 100);

    std::vector<int> shown;
    for (int steps = 0; steps < 3; ++steps)
    {
        meter.advanceLevel();
        shown.push_back(meter.displayedLevel);
    }
    EXPECT_EQ(shown, (std::vector<int>{96, 92, 88}));
}

// A step repaints only the rows between the old and the new bar top. Drawing
// just that area over the old picture must give the new picture everywhere.
TEST(LevelMeter, AStepRepaintsEveryRowItChanges)
{
    struct Case
    {
        int parentWidth, height, from, to;
    };
    const Case cases[] = {
        {942, 360, 60, 90}, {942, 360, 90, 86}, // rise, and one step of a fall, tops between rows
        {496, 450, 37, 0},  {992, 300, 127, 3}, // to silence, from a bar clipped to the meter
        {942, 360, 0, 100}, {1984, 40, 20, 50}, // from empty, and an outline wider than the steps
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parentWidth) + " " + juce::String(c.height) + ": " +
                     juce::String(c.from) + " to " + juce::String(c.to));
        MeterOnPanel fixture(7, c.height, c.parentWidth);
        auto& meter = fixture.meter;
        juce::uint8 level = (juce::uint8)c.from;
        meter.levelSource = &level;
        meter.advanceLevel();

        juce::Image picture(juce::Image::ARGB, 7, c.height, true);
        paintOver(picture, meter);

        level = (juce::uint8)c.to;
        const auto area = meter.areaOfStep();
        meter.advanceLevel();
        paintOver(picture, meter, area);

        juce::Image whole(juce::Image::ARGB, 7, c.height, true);
        paintOver(whole, meter);
        EXPECT_EQ(differingPixels(picture, whole), 0);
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
