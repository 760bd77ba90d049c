#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantor::test
{
// Smallest rectangle holding every pixel that matches.
inline juce::Rectangle<int> boundsOf(const juce::Image& image,
                                     const std::function<bool(juce::Colour)>& matches)
{
    int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches(image.getPixelAt(x, y)))
            {
                minX = juce::jmin(minX, x);
                minY = juce::jmin(minY, y);
                maxX = juce::jmax(maxX, x);
                maxY = juce::jmax(maxY, y);
            }

    return maxX < 0 ? juce::Rectangle<int>()
                    : juce::Rectangle<int>(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

// Opaque enough and within a small distance of the wanted colour.
inline std::function<bool(juce::Colour)> near(juce::Colour wanted, int tolerance = 40)
{
    return [wanted, tolerance](juce::Colour c)
    {
        return c.getAlpha() > 128 && std::abs(c.getRed() - wanted.getRed()) <= tolerance &&
               std::abs(c.getGreen() - wanted.getGreen()) <= tolerance &&
               std::abs(c.getBlue() - wanted.getBlue()) <= tolerance;
    };
}

inline juce::Image solidPicture(int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// Sends a press and a release at a point of a component on the desktop,
// through its peer, as the windowing system would.
inline void clickAt(juce::Component& component, juce::Point<int> localPoint)
{
    auto* peer = component.getPeer();
    jassert(peer != nullptr);

    const auto inPeer = peer->getComponent().getLocalPoint(&component, localPoint).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;

    peer->handleMouseEvent(mouse, inPeer, juce::ModifierKeys(), 0.0f, 0.0f, now);
    peer->handleMouseEvent(mouse, inPeer, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f,
                           0.0f, now + 1);
    peer->handleMouseEvent(mouse, inPeer, juce::ModifierKeys(), 0.0f, 0.0f, now + 2);
}
} // namespace vantor::test
