#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where every control of the mixer surface goes at a given component width.
    The surface is an absolute layout on a 992 x 1360 design; a design length k
    becomes k * scale truncated toward zero, in single precision, where scale
    is width / 992. Plain arithmetic, so it is tested without a display. */
namespace PanelLayout
{
inline constexpr int designWidth = 992;
inline constexpr int designHeight = 1360;

using Rect = juce::Rectangle<int>;

/** The chassis colour of the background pictures, for margins around the surface. */
inline const juce::Colour chassisColour{0xff262a2e};

float scaleForWidth(int width);

/** A design length at the scale, truncated toward zero. */
int scaled(int designLength, float scale);
Rect scaled(int x, int y, int width, int height, float scale);

/** The bitmap class for a component width: 1.0 from 748 pixels up, 0.75 from
    526 to 747, 0.5 at 525 and below. */
float bitmapClassForWidth(int width);

/** Side of one button frame in a sprite sheet of the class (48, 36 or 24). */
int frameSide(float bitmapClass);

/** Height of a snapshot row: 48 * scale rounded half to even, and 1 when that
    is below 2. */
int snapshotRowHeight(float scale);

/** Where the surface goes in a content area of any shape: the design's shape at
    the largest size that fits, centred. A pixel of slack either way counts as
    the design's shape, so an area the window's constrainer made (942 x 1292,
    595 x 816) is used whole. */
Rect fittedSurface(int areaWidth, int areaHeight);

/** The "Looking for Device" box of a component of that size. */
juce::Rectangle<float> lookingForDeviceBox(int width, int height);

struct Bounds
{
    float scale = 1.0f;
    float bitmapClass = 1.0f;

    std::array<Rect, 4> monitorButtons;
    std::array<Rect, 2> midiLeds;
    Rect midiReconnect;
    Rect routingAB, routing34, muteAll;
    std::array<Rect, 2> phantom;
    Rect monoStereo12, monoStereo34; // the mono and the stereo switch of a pair share a place
    std::array<Rect, 4> phase;
    std::array<Rect, 4> pbvcMono;
    std::array<Rect, 8> stripMute, stripSolo;
    std::array<Rect, 4> groupMute, groupSolo;
    std::array<Rect, 4> loopbackButtons;
    std::array<Rect, 4> targetButtons;

    Rect snapshotViewport;
    int snapshotContentWidth = 0, snapshotContentHeight = 0;
    int scrollBarThickness = 0;
    int snapshotRow = 48;
    std::array<Rect, 16> snapshotRecall, snapshotEdit;

    Rect settings, burger, update;
    std::array<Rect, 4> inputCombos;
    std::array<Rect, 4> miniMixers;
    std::array<Rect, 8> stripPans;
    std::array<Rect, 4> inputPairBalances; // 12, 12b, 34, 34b
    std::array<Rect, 4> groupBalances;
    std::array<Rect, 8> stripFaders;
    std::array<Rect, 2> groupFaders;
    std::array<Rect, 4> inputMeters;
    std::array<Rect, 8> playbackMeters; // PB1..PB4, VCOut1..VCOut4
    std::array<Rect, 8> outputMeters;   // Out1..Out4, HP1..HP4
    std::array<Rect, 2> loopbackMeters; // VCIn1, VCIn2
    Rect loopbackCombo;

    int sidePanelTitleBarHeight = 58;
};

Bounds compute(int width);
} // namespace PanelLayout
