// Layout arithmetic of the panel and the window's bounds constrainer, headless.
#include "PanelLayout.h"
#include "BorderBoundsConstrainer.h"
#include "PanelVersion.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

TEST(PanelLayout, BitmapClassChangesAtItsThresholds)
{
    const std::pair<int, float> cases[] = {{992, 1.0f},  {942, 1.0f},  {748, 1.0f}, {747, 0.75f},
                                           {595, 0.75f}, {526, 0.75f}, {525, 0.5f}, {496, 0.5f}};

    for (auto [width, bitmapClass] : cases)
        EXPECT_EQ(PanelLayout::bitmapClassForWidth(width), bitmapClass) << width;

    EXPECT_EQ(PanelLayout::frameSide(1.0f), 48);
    EXPECT_EQ(PanelLayout::frameSide(0.75f), 36);
    EXPECT_EQ(PanelLayout::frameSide(0.5f), 24);
}

TEST(PanelLayout, ControlsAtTheThreeSizeClasses)
{
    struct Case
    {
        int width;
        Rect stripFader7, settings, update, loopbackCombo, groupMute0, groupSolo0, snapshotRecall3,
            snapshotEdit3;
    };

    // Design lengths times width / 992, truncated; the loopback combo keeps x = 8 and the
    // update button's x is truncated once from 942 s - 170 s.
    // clang-format off
    const Case cases[] = {
        {992, {876, 264, 40, 392}, {942, 4, 48, 48}, {772, 12, 150, 32}, {8, 806, 100, 40}, {500, 1308, 48, 48},
         {542, 1308, 48, 48}, {0, 144, 302, 43}, {306, 144, 40, 43}},
        {942, {831, 250, 37, 372}, {894, 3, 45, 45}, {733, 11, 142, 30}, {8, 765, 94, 37}, {474, 1242, 45, 45},
         {514, 1242, 45, 45}, {0, 136, 286, 40}, {290, 136, 37, 40}},
        {744, {657, 198, 30, 294}, {706, 3, 36, 36}, {579, 9, 112, 24}, {8, 604, 75, 30}, {375, 981, 36, 36},
         {406, 981, 36, 36}, {0, 108, 226, 32}, {229, 108, 30, 32}},
        {496, {438, 132, 20, 196}, {471, 2, 24, 24}, {386, 6, 75, 16}, {8, 403, 50, 20}, {250, 654, 24, 24},
         {271, 654, 24, 24}, {0, 72, 151, 21}, {153, 72, 20, 21}},
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        const auto b = PanelLayout::compute(c.width);
        EXPECT_EQ(b.stripFaders[7], c.stripFader7);
        EXPECT_EQ(b.settings, c.settings);
        EXPECT_EQ(b.burger, c.settings);
        EXPECT_EQ(b.update, c.update);
        EXPECT_EQ(b.loopbackCombo, c.loopbackCombo);
        EXPECT_EQ(b.groupMute[0], c.groupMute0);
        EXPECT_EQ(b.groupSolo[0], c.groupSolo0);
        EXPECT_EQ(b.snapshotRecall[3], c.snapshotRecall3);
        EXPECT_EQ(b.snapshotEdit[3], c.snapshotEdit3);
    }

    // At design size the group mute and solo buttons overlap by 6 pixels.
    const auto design = PanelLayout::compute(992);
    EXPECT_EQ(design.groupMute[0].getRight() - design.groupSolo[0].getX(), 6);
    EXPECT_EQ(design.sidePanelTitleBarHeight, 58);
    EXPECT_EQ(design.scrollBarThickness, 12);
}

TEST(PanelLayout, SnapshotRowHeightRoundsHalfToEven)
{
    EXPECT_EQ(PanelLayout::snapshotRowHeight(1.0f), 48);
    EXPECT_EQ(PanelLayout::snapshotRowHeight(0.5f), 24);
    EXPECT_EQ(PanelLayout::snapshotRowHeight(942.0f / 992.0f), 46); // 45.58
    EXPECT_EQ(PanelLayout::snapshotRowHeight(0.84375f), 40);        // 40.5 goes to the even 40
    EXPECT_EQ(PanelLayout::snapshotRowHeight(0.90625f), 44);        // 43.5 goes to the even 44
    EXPECT_EQ(PanelLayout::snapshotRowHeight(0.03f), 1);            // 1.44 rounds to 1, below 2
    EXPECT_EQ(PanelLayout::snapshotRowHeight(0.0f), 1);
}

TEST(PanelLayout, SurfaceFitsAnyAreaCentredInTheDesignsShape)
{
    const std::tuple<int, int, Rect> cases[] = {
        {992, 1360, {0, 0, 992, 1360}},    // the design's own shapes are used whole
        {942, 1292, {0, 0, 942, 1292}},    // 1291.45 high by the width alone
        {595, 816, {0, 0, 595, 816}},      // 815.7 likewise
        {943, 1292, {0, 0, 943, 1292}},    // a pixel wider than the shape
        {1400, 1000, {335, 0, 730, 1000}}, // a tiling window manager's wide tile
        {990, 1061, {108, 0, 774, 1061}},  // maximised under a window manager on a 1080 screen
        {1920, 1080, {566, 0, 788, 1080}},
        {400, 560, {0, 5, 400, 549}}, // below the limits: taller than the shape
        {0, 0, {0, 0, 0, 0}},
    };

    for (const auto& [w, h, expected] : cases)
        EXPECT_EQ(PanelLayout::fittedSurface(w, h), expected) << w << " x " << h;
}

TEST(PanelLayout, FittedSurfaceHoldsEveryControl)
{
    // The lowest and rightmost controls of the layout stay inside the surface
    // the window gives it, whatever the window's shape.
    for (int w = 300; w <= 2000; w += 37)
        for (int h = 300; h <= 1500; h += 41)
        {
            const auto surface = PanelLayout::fittedSurface(w, h);
            ASSERT_TRUE(Rect(w, h).contains(surface)) << w << " x " << h;
            const auto layout = PanelLayout::compute(surface.getWidth());
            const auto inside = Rect(surface.getWidth(), surface.getHeight());

            for (const auto& r :
                 {layout.groupMute[3], layout.groupSolo[3], layout.loopbackButtons[3], layout.midiReconnect,
                  layout.midiLeds[1], layout.outputMeters[7], layout.groupFaders[1], layout.settings,
                  layout.pbvcMono[3], layout.targetButtons[3], layout.snapshotViewport})
                EXPECT_TRUE(inside.contains(r)) << w << " x " << h << ": " << r.toString();
        }
}

TEST(PanelLayout, LookingForDeviceBox)
{
    EXPECT_EQ(PanelLayout::lookingForDeviceBox(992, 1360),
              juce::Rectangle<float>(30.0f, 650.0f, 932.0f, 50.0f));

    // Not truncated: the box follows the exact scale.
    const auto half = PanelLayout::lookingForDeviceBox(496, 680);
    EXPECT_EQ(half, juce::Rectangle<float>(15.0f, 325.0f, 466.0f, 25.0f));
}

TEST(BorderBoundsConstrainer, LimitsApplyInsideTheFrameAndTheCornerStays)
{
    BorderBoundsConstrainer constrainer;
    constrainer.setInnerLimits({496, 680}, {992, 1360}, 992.0 / 1360.0);
    constrainer.setBorder(juce::BorderSize<int>(28, 0, 0, 0));

    // The base constrainer given the inner area, as the reference.
    juce::ComponentBoundsConstrainer reference;
    reference.setFixedAspectRatio(992.0 / 1360.0);
    reference.setSizeLimits(496, 680, 992, 1360);

    for (const auto& [stretchTop, stretchLeft] : {std::pair{false, false}, std::pair{true, true}})
    {
        Rect bounds(10, 20, 1000, 1400);
        constrainer.checkBounds(bounds, {10, 20, 900, 1200}, {}, stretchTop, stretchLeft, true, true);

        Rect inner(10, 48, 1000, 1372);
        reference.checkBounds(inner, {10, 48, 900, 1172}, {}, stretchTop, stretchLeft, true, true);

        EXPECT_EQ(bounds.getPosition(), juce::Point<int>(10, 20));
        EXPECT_EQ(bounds.getWidth(), inner.getWidth());
        EXPECT_EQ(bounds.getHeight(), inner.getHeight() + 28);
        EXPECT_LE(inner.getWidth(), 992);
        EXPECT_LE(inner.getHeight(), 1360);
    }

    // JUCE tells the window manager the limits it holds less the frame: that
    // must come out as the inner limits, which the panel's own hints give too.
    EXPECT_EQ(constrainer.getMinimumWidth(), 496);
    EXPECT_EQ(constrainer.getMinimumHeight() - 28, 680);
    EXPECT_EQ(constrainer.getMaximumWidth(), 992);
    EXPECT_EQ(constrainer.getMaximumHeight() - 28, 1360);
    EXPECT_EQ(constrainer.getInnerMinimum(), juce::Point<int>(496, 680));
    EXPECT_EQ(constrainer.getInnerMaximum(), juce::Point<int>(992, 1360));
}

TEST(PanelVersion, ReportedVersionEndsAtTheFirstZeroPart)
{
    EXPECT_EQ(PanelVersion::reportedVersion("2.1.0.0"), "2.1.0");
    EXPECT_EQ(PanelVersion::reportedVersion("2.1.3"), "2.1.3");
    EXPECT_EQ(PanelVersion::applicationVersion(), "2.1.0");
}
