/*
 * Works out the main window's size in two independent ways. The start placement picks a scale from
 * the primary display's height, turns it into whole pixels and centres the result; the limits fit
 * the design's aspect into one display's free area. Nothing is stored between calls.
 */
#include "PanelWindowGeometry.h"

namespace PanelWindowGeometry
{
float startScale(std::optional<int> primaryUserAreaHeight)
{
    return primaryUserAreaHeight.has_value() && *primaryUserAreaHeight >= largeStartMinimumUserHeight
               ? largeStartScale
               : smallStartScale;
}

juce::Point<int> startSize(float scale)
{
    // Single-precision products on purpose: 1360 * 0.95f rounds to exactly 1292 in float, which a
    // double product (1291.99998...) would truncate to 1291.
    const float width = (float)designWidth * scale;
    const float height = (float)designHeight * scale;
    return {(int)width, (int)height};
}

StartPlacement startPlacement(const juce::Array<juce::Displays::Display>& displays)
{
    const juce::Displays::Display* primary = nullptr;
    for (auto& display : displays)
    {
        if (display.isMain)
        {
            primary = &display;
            break;
        }
    }

    StartPlacement placement;
    placement.scale =
        startScale(primary != nullptr ? std::optional<int>(primary->userArea.getHeight()) : std::nullopt);
    const auto size = startSize(placement.scale);

    const auto* centredOn =
        primary != nullptr ? primary : (displays.isEmpty() ? nullptr : &displays.getReference(0));
    placement.bounds = centredOn != nullptr ? centredOn->userArea.withSizeKeepingCentre(size.x, size.y)
                                            : juce::Rectangle<int>(size.x, size.y);
    return placement;
}

SizeLimits limitsFor(juce::Rectangle<int> freeArea, juce::BorderSize<int> frame)
{
    const SizeLimits design{{minimumWidth, minimumHeight}, {designWidth, designHeight}};
    const auto room = frame.subtractedFrom(freeArea);
    if (room.getWidth() <= 0 || room.getHeight() <= 0)
        return design;

    // Rounded down at each step, so the height that goes with the width fits the room too.
    const int width = juce::jmin(designWidth, room.getWidth(), room.getHeight() * designWidth / designHeight);
    // The full design fits, or the room is so low that the width rounds to 0, as with a height of
    // 1.
    if (width >= designWidth || width <= 0)
        return design;

    // With width to spare, a room 1040 high gives width 1040 * 992 / 1360 = 758 and height 758 *
    // 1360 / 992 = 1039.
    const juce::Point<int> maximum{width, width * designHeight / designWidth};
    // Below a width of 496 both limits become the same size, so the minimum never exceeds the
    // maximum.
    return {width >= minimumWidth ? design.minimum : maximum, maximum};
}

StartPlacement startPlacement()
{
    return startPlacement(juce::Desktop::getInstance().getDisplays().displays);
}
} // namespace PanelWindowGeometry
