/*
 * Packs an RGB image into a small header plus tightly packed rows, and turns such data back into
 * an image without decoding it. view() has sizeOf() check the header and the exact length, then
 * wraps the rows in a ViewedPixelData that reads them in place. The first access that may write
 * moves that object to a heap copy, which all images sharing it then see. Nothing after sizeOf()
 * checks the length again, so its tests carry the bounds for later pixel access.
 */
#include "PixelRows.h"

#include <cstring>

namespace PixelRows
{
namespace
{
constexpr char magic[4] = {'V', 'P', 'X', 'R'};
// Four bytes of magic and two 32-bit numbers; the rows start right after them.
constexpr size_t headerSize = 12;
constexpr int pixelStride = 3;

// Rows lying in memory the program does not own: read where they are, copied
// on the first write.
class ViewedPixelData : public juce::ImagePixelData
{
public:
    // Keeps the bare pointer and takes no ownership. Rows have no padding, so a width of 10 gives
    // a stride of 30 bytes.
    ViewedPixelData(const juce::uint8* rows, int w, int h)
        : juce::ImagePixelData(juce::Image::RGB, w, h),
          source(rows),
          lineStride(w * pixelStride)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        // The renderer works on this same object and reaches the pixels through
        // initialiseBitmapData(), so drawing sets off the copy there.
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
    }

    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // Write-only access copies as well, because the writer may fill just part of the image and
        // the rest must keep its pixels.
        if (mode != juce::Image::BitmapData::readOnly && copy == nullptr)
        {
            copy.malloc(byteCount());
            std::memcpy(copy, source, byteCount());
        }

        // For a width of 10, pixel (2, 3) lies at 2 * 3 + 3 * 30 = 96.
        const auto offset = (size_t)x * pixelStride + (size_t)y * (size_t)lineStride;
        // BitmapData has no const pointer, hence the cast. Until the copy exists this points into
        // the original rows, so a read-only user must not write through it.
        bitmap.data = const_cast<juce::uint8*>(copy != nullptr ? copy.get() : source) + offset;
        bitmap.size = byteCount() - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    Ptr clone() override
    {
        // The clone owns its pixels and no longer depends on the viewed memory.
        juce::Image copied(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData to(copied, juce::Image::BitmapData::writeOnly);
        const auto* from = copy != nullptr ? copy.get() : source;
        // Row by row, since the new image may pad its lines while the source has none.
        for (int row = 0; row < height; ++row)
            std::memcpy(to.getLinePointer(row), from + (size_t)row * (size_t)lineStride, (size_t)lineStride);
        return copied.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }

private:
    size_t byteCount() const { return (size_t)lineStride * (size_t)height; }

    const juce::uint8* const source;
    juce::HeapBlock<juce::uint8> copy;
    const int lineStride;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ViewedPixelData)
};
} // namespace

juce::MemoryBlock write(const juce::Image& image)
{
    if (!image.isValid() || image.getFormat() != juce::Image::RGB)
        return {};

    const auto width = image.getWidth(), height = image.getHeight();
    juce::MemoryOutputStream out;
    out.write(magic, sizeof(magic));
    out.writeInt(width);
    out.writeInt(height);

    const juce::Image::BitmapData rows(image, juce::Image::BitmapData::readOnly);
    // The rows are copied as raw bytes, so the layout holds only where JUCE packs an RGB pixel
    // into three bytes.
    jassert(rows.pixelStride == pixelStride);
    for (int row = 0; row < height; ++row)
        out.write(rows.getLinePointer(row), (size_t)width * pixelStride);

    return out.getMemoryBlock();
}

juce::Rectangle<int> sizeOf(const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*>(data);
    // The length is tested before the magic is compared, so short data is not read past its end.
    if (bytes == nullptr || size < headerSize || std::memcmp(bytes, magic, sizeof(magic)) != 0)
        return {};

    // Widened so that a number above the signed 32-bit range stays positive and fails the limit
    // below.
    const auto width = (juce::int64)juce::ByteOrder::littleEndianInt(bytes + 4);
    const auto height = (juce::int64)juce::ByteOrder::littleEndianInt(bytes + 8);
    // The limits come before the product, which keeps it small. The length must match exactly: a 2
    // x 2 picture is 12 + 12 = 24 bytes, and 25 is refused like 23.
    if (width < 1 || height < 1 || width > 16384 || height > 16384 ||
        (juce::uint64)(size - headerSize) != (juce::uint64)(width * height * pixelStride))
        return {};

    return {(int)width, (int)height};
}

juce::Image view(const void* data, size_t size)
{
    const auto area = sizeOf(data, size);
    if (area.isEmpty())
        return {};

    // The reference-counted pointer owns the wrapper, not the rows.
    return juce::Image(juce::ImagePixelData::Ptr(new ViewedPixelData(
        static_cast<const juce::uint8*>(data) + headerSize, area.getWidth(), area.getHeight())));
}
} // namespace PixelRows
