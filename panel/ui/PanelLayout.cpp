/*
 * Turns a component width into pixel rectangles for the mixer surface. The width alone gives the
 * scale and the bitmap class, and compute() multiplies fixed design positions by that scale; the
 * height plays no part, so the caller needs an area of the design's shape, which fittedSurface()
 * finds. The functions keep no state, so equal widths give equal layouts.
 */
#include "PanelLayout.h"

#include <cmath>

namespace PanelLayout
{
float scaleForWidth(int width)
{
    return static_cast<float>(width) / static_cast<float>(designWidth);
}

int scaled(int designLength, float scale)
{
    return static_cast<int>(static_cast<float>(designLength) * scale);
}

Rect scaled(int x, int y, int width, int height, float scale)
{
    return {scaled(x, scale), scaled(y, scale), scaled(width, scale), scaled(height, scale)};
}

float bitmapClassForWidth(int width)
{
    if (width >= 748)
        return 1.0f;

    return width >= 526 ? 0.75f : 0.5f;
}

int frameSide(float bitmapClass)
{
    return static_cast<int>(bitmapClass * 48.0f);
}

int snapshotRowHeight(float scale)
{
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const auto row = static_cast<int>(std::nearbyint(48.0 * static_cast<double>(scale)));
    // The scale 93 / 992 gives 4.5, which rounds to 4, while 155 / 992 gives 7.5 and rounds to 8.
    // A result of 0 becomes 1, so a row has some height at the smallest scales.
    return row < 2 ? 1 : row;
}

Rect fittedSurface(int areaWidth, int areaHeight)
{
    const auto w = juce::jmax(0, areaWidth);
    const auto h = juce::jmax(0, areaHeight);

    // Integer products, rounded up: the surface then reaches the short side
    // whenever the area is within a pixel of the design's shape.
    const auto tall = (juce::int64)w * designHeight <= (juce::int64)h * designWidth;
    const auto width =
        tall ? w : juce::jmin(w, (int)(((juce::int64)h * designWidth + designHeight - 1) / designHeight));
    // For 942 x 1292 the exact height is 1291.45; rounding up gives 1292 and leaves no gap, where
    // truncation would give 1291. A wide area of 1000 x 680 takes the other branch: width 496,
    // centred at x = 252.
    const auto height =
        tall ? juce::jmin(h, (int)(((juce::int64)w * designHeight + designWidth - 1) / designWidth)) : h;
    return {(w - width) / 2, (h - height) / 2, width, height};
}

juce::Rectangle<float> lookingForDeviceBox(int width, int height)
{
    const auto s = scaleForWidth(width);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // At 992 x 1360 this is 932 x 50 at (30, 650): margins of 30 at the sides, and a centre 5
    // above the middle of the component.
    return {30.0f * s, h / 2.0f - 30.0f * s, w - 60.0f * s, 50.0f * s};
}

namespace
{
// N is deduced from out alone: too many positions do not compile, but missing ones silently become
// 0.
template<size_t N>
void row(std::array<Rect, N>& out, const std::array<int, N>& xs, int y, int w, int h, float s)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = scaled(xs[i], y, w, h, s);
}

template<size_t N> void evenRow(std::array<Rect, N>& out, int x0, int step, int y, int w, int h, float s)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = scaled(x0 + step * static_cast<int>(i), y, w, h, s);
}
} // namespace

Bounds compute(int width)
{
    Bounds b;
    const auto s = scaleForWidth(width);
    b.scale = s;
    b.bitmapClass = bitmapClassForWidth(width);

    row(b.monitorButtons, {64, 188, 312, 436}, 112, 56, 32, s);
    row(b.midiLeds, {160, 294}, 1300, 24, 24, s);
    b.midiReconnect = scaled(426, 1288, 48, 48, s);
    b.routingAB = scaled(160, 716, 48, 48, s);
    b.routing34 = scaled(294, 716, 48, 48, s);
    b.muteAll = scaled(426, 716, 48, 48, s);
    row(b.phantom, {4, 148}, 184, 48, 48, s);
    b.monoStereo12 = scaled(100, 184, 48, 48, s);
    b.monoStereo34 = scaled(348, 184, 48, 48, s);
    row(b.phase, {52, 196, 300, 444}, 184, 48, 48, s);
    row(b.pbvcMono, {535, 659, 783, 907}, 184, 48, 48, s);
    evenRow(b.stripMute, 4, 124, 656, 48, 48, s);
    evenRow(b.stripSolo, 72, 124, 656, 48, 48, s);
    row(b.groupMute, {500, 624, 748, 872}, 1308, 48, 48, s);
    row(b.groupSolo, {542, 666, 790, 914}, 1308, 48, 48, s);
    row(b.loopbackButtons, {589, 713, 837, 961}, 1310, 28, 28, s);
    row(b.targetButtons, {568, 692, 816, 940}, 716, 48, 48, s);

    b.snapshotViewport = scaled(138, 868, 358, 380, s);
    // The content width plus the 12 of the scroll bar makes up the viewport's 358. The content
    // height of 763 is 15 row steps of 48 plus the last button's 43, so it has to follow the row
    // count.
    b.snapshotContentWidth = scaled(346, s);
    b.snapshotContentHeight = scaled(763, s);
    b.scrollBarThickness = scaled(12, s);
    b.snapshotRow = snapshotRowHeight(s);

    for (int i = 0; i < static_cast<int>(b.snapshotRecall.size()); ++i)
    {
        // Each top is truncated from its own design offset, so rounding losses do not add up: at
        // width 595 row 15 starts at 431, where 15 steps of a truncated 28 would give 420.
        const auto y = static_cast<int>(static_cast<float>(i * 48) * s);
        b.snapshotRecall[size_t(i)] = {0, y, scaled(302, s), scaled(43, s)};
        b.snapshotEdit[size_t(i)] = {scaled(306, s), y, scaled(40, s), scaled(43, s)};
    }

    b.settings = scaled(942, 4, 48, 48, s);
    b.burger = b.settings;
    // The offset is subtracted in floating point and truncated once. At full scale the button
    // spans 772 to 922, which leaves 20 before the settings button.
    b.update = {static_cast<int>(942.0f * s - 170.0f * s), scaled(12, s), scaled(150, s), scaled(32, s)};
    row(b.inputCombos, {8, 132, 256, 380}, 148, 108, 33, s);
    row(b.miniMixers, {515, 639, 762, 887}, 784, 92, 92, s);
    evenRow(b.stripPans, 4, 124, 232, 116, 32, s);
    row(b.inputPairBalances, {4, 128, 252, 376}, 232, 116, 32, s);
    row(b.groupBalances, {500, 624, 748, 872}, 884, 116, 32, s);
    row(b.stripFaders, {8, 132, 256, 380, 504, 628, 752, 876}, 264, 40, 392, s);
    row(b.groupFaders, {504, 628}, 916, 40, 392, s);
    row(b.inputMeters, {72, 196, 320, 444}, 268, 8, 380, s);
    row(b.playbackMeters, {556, 568, 680, 692, 816, 828, 940, 952}, 268, 8, 380, s);
    row(b.outputMeters, {556, 568, 680, 692, 804, 816, 928, 940}, 920, 8, 380, s);
    row(b.loopbackMeters, {52, 64}, 920, 8, 380, s);
    b.loopbackCombo = {8, scaled(806, s), scaled(100, s), scaled(40, s)};

    b.sidePanelTitleBarHeight = scaled(58, s);
    return b;
}
} // namespace PanelLayout
