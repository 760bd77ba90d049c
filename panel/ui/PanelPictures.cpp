#include "PanelPictures.h"

#include <BinaryData.h>

namespace PanelPictures
{
juce::Image load(const char* resourceName)
{
    int size = 0;
    if (auto* data = BinaryData::getNamedResource(resourceName, size))
        return juce::ImageCache::getFromMemory(data, size);

    return {};
}

juce::Image loadForClass(const juce::String& stem, float bitmapClass)
{
    const auto suffix = bitmapClass >= 1.0f ? "100" : (bitmapClass >= 0.75f ? "75" : "50");
    return load((stem + suffix + "_png").toRawUTF8());
}

juce::Image frame(const juce::Image& sheet, int side, int index)
{
    if (!sheet.isValid() || side < 1)
        return {};

    return sheet.getClippedImage({0, index * side, side, side});
}
} // namespace PanelPictures
