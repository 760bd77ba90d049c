#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The main window's size rules: the design size, the limits, the fixed aspect ratio and the start
    size chosen from the primary display. The factory defaults size the window by the same rule. */
namespace PanelWindowGeometry
{
inline constexpr int designWidth = 992;
inline constexpr int designHeight = 1360;
inline constexpr int minimumWidth = 496;
inline constexpr int minimumHeight = 680;
inline constexpr double aspectRatio = (double)designWidth / (double)designHeight;

/** A primary display's user area must be taller than this for the large start size. */
inline constexpr int largeStartMinimumUserHeight = 1292;
inline constexpr float largeStartScale = 0.95f;
inline constexpr float smallStartScale = 0.6f;

/** 0.95 when the primary display's user area is taller than 1291 pixels, otherwise, and when no
    display is marked primary, 0.6. */
float startScale(std::optional<int> primaryUserAreaHeight);

/** The design size times the scale, in single precision, truncated: 942 x 1292 or 595 x 816. */
juce::Point<int> startSize(float scale);

struct StartPlacement
{
    float scale = smallStartScale;
    juce::Rectangle<int> bounds; // the start size centred on the chosen user area
};

/** Picks the scale from the first display marked primary and centres the start size on its user
    area. With no display marked primary the window is centred on the first display's user area, the
    one the desktop treats as its main display; with no display at all it sits at the origin. */
StartPlacement startPlacement(const juce::Array<juce::Displays::Display>& displays);

/** The same for the desktop as it is now. Call on the message thread. */
StartPlacement startPlacement();

struct SizeLimits
{
    juce::Point<int> minimum, maximum; // sizes of the area inside the frame
};

/** The window's limits on a display with the given free area (its user area) around a frame: the
    design's own limits, with the largest size lowered to the largest at the design's aspect whose
    framed window fits the free area, and the smallest lowered to that too where the free area is
    smaller still. A free area with no room inside the frame leaves the design's limits. */
SizeLimits limitsFor(juce::Rectangle<int> freeArea, juce::BorderSize<int> frame);
} // namespace PanelWindowGeometry
