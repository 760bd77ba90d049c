/*
 * Finds pictures in the program's embedded resources and hands them out as images, through the
 * image cache or decoded afresh. For a background, the name of an exact-size picture is tried
 * first and that of the bitmap class second; the pixels then come from stored rows if there are
 * some, else from the cache, and are rescaled only if the size still differs. Failures come back
 * as invalid images or empty rectangles, so callers test the result.
 */
#include "PanelPictures.h"

#include "PanelLayout.h"
#include "PanelPixelRows.h"
#include "PixelRows.h"

#include <BinaryData.h>

#include <cstring>

namespace PanelPictures
{
juce::Image load(const char* resourceName)
{
    int size = 0;
    if (auto* data = BinaryData::getNamedResource(resourceName, size))
        return juce::ImageCache::getFromMemory(data, size);

    return {};
}

namespace
{
juce::String classSuffix(float bitmapClass)
{
    return bitmapClass >= 1.0f ? "100" : (bitmapClass >= 0.75f ? "75" : "50");
}

} // namespace

juce::Image decode(const char* resourceName)
{
    int size = 0;
    if (auto* data = BinaryData::getNamedResource(resourceName, size))
        return juce::ImageFileFormat::loadFrom(data, (size_t)size);

    return {};
}

juce::Image loadForClass(const juce::String& stem, float bitmapClass)
{
    return load((stem + classSuffix(bitmapClass) + "_png").toRawUTF8());
}

juce::Image frame(const juce::Image& sheet, int side, int index)
{
    if (!sheet.isValid() || side < 1)
        return {};

    // The result refers to the sheet's own pixels instead of copying them. Frame 2 of side 36
    // starts at y = 72.
    return sheet.getClippedImage({0, index * side, side, side});
}

juce::Rectangle<int> sizeOf(const char* resourceName)
{
    int size = 0;
    const auto* data = reinterpret_cast<const juce::uint8*>(BinaryData::getNamedResource(resourceName, size));

    // The signature, then the IHDR chunk: length, type, width, height.
    static constexpr juce::uint8 signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are 8 of signature, 4 of length, 4 of type and 4 each for width and height. The
    // size is tested first so that the comparisons stay inside the data.
    if (data == nullptr || size < 24 || std::memcmp(data, signature, sizeof(signature)) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return {};

    const auto width = (int)juce::ByteOrder::bigEndianInt(data + 16);
    const auto height = (int)juce::ByteOrder::bigEndianInt(data + 20);
    // A declared value above the int range turns negative in the cast and is rejected here along
    // with zero.
    return width > 0 && height > 0 ? juce::Rectangle<int>(width, height) : juce::Rectangle<int>();
}

juce::String backgroundResource(int width, int height)
{
    const auto exact = "panelBackground" + juce::String(width) + "x" + juce::String(height) + "_png";
    // A missing picture reads as empty and fails this test. A width of 700 without a picture of
    // its own then falls back to "panelBackground75_png".
    if (sizeOf(exact.toRawUTF8()) == juce::Rectangle<int>(width, height))
        return exact;

    return "panelBackground" + classSuffix(PanelLayout::bitmapClassForWidth(width)) + "_png";
}

juce::Image background(int width, int height)
{
    if (width < 1 || height < 1)
        return {};

    const auto resource = backgroundResource(width, height);
    // A start size is drawn from its pixel rows where they lie: nothing to decode.
    const auto rows = PanelPixelRows::find(resource.upToLastOccurrenceOf("_png", false, false).toRawUTF8());
    auto picture = PixelRows::view(rows.data, rows.size);
    // Through the image cache: the steps of a live resize decode the picture once.
    if (!picture.isValid())
        picture = load(resource.toRawUTF8());
    if (!picture.isValid())
        return {};

    if (picture.getWidth() == width && picture.getHeight() == height)
        return picture;

    return picture.rescaled(width, height, juce::Graphics::highResamplingQuality);
}
} // namespace PanelPictures
