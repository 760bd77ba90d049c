/*
 * Cuts a combined firmware image in two and stores each part as a file. The image is checked by
 * size and by where the marker sits before anything touches the disk; then the last 0x20000 bytes
 * become the DXP file and everything before them the STC file. The outcome is ok only when both
 * files have been read back and match.
 */
#include "FirmwareSplit.h"

#include <sys/stat.h>

namespace FirmwareSplit
{
namespace
{
bool hasMarker(const juce::uint8* part)
{
    return part[markerOffset] == 'B' && part[markerOffset + 1] == 'D';
}

bool writeAndVerify(const juce::File& file, const void* data, size_t size)
{
    // A stale file from an earlier run must never be sent: it goes first.
    if (file.exists() && !file.deleteFile())
        return false;

    {
        // The stream lives in its own scope so that it is closed before the file is read back.
        juce::FileOutputStream out(file, 0x4000);
        if (out.failedToOpen() || !out.write(data, size))
            return false;
        // Data can still sit in the 0x4000 byte buffer after write succeeds, so the status is
        // asked only after a flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;
    return file.getSize() == (juce::int64)size && file.loadFileAsData(written) && written.matches(data, size);
}

bool makePrivateFolder(const juce::File& folder)
{
    if (!folder.isDirectory() && !folder.createDirectory())
        return false;
    return chmod(folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0;
}
} // namespace

Result split(const void* image, size_t size, const juce::File& folder)
{
    Result result;
    auto* bytes = static_cast<const juce::uint8*>(image);

    // The tests run left to right: the size checks keep the subtraction from wrapping and
    // hasMarker from reading past the end.
    if (image == nullptr || size <= dxpPartSize || size - dxpPartSize < markerOffset + 2 || hasMarker(bytes))
        return result;

    const auto stcSize = size - dxpPartSize;
    if (!hasMarker(bytes + stcSize))
    {
        result.outcome = Result::dxpMarkerMissing;
        return result;
    }

    result.stcFile = folder.getChildFile("stc.bin");
    result.dxpFile = folder.getChildFile("dxp.bin");
    result.modelDigit = findDigitAfter(image, size, "Vantor k");

    const bool written = makePrivateFolder(folder) && writeAndVerify(result.stcFile, bytes, stcSize) &&
                         writeAndVerify(result.dxpFile, bytes + stcSize, dxpPartSize);
    result.outcome = written ? Result::ok : Result::writeFailed;
    return result;
}

char findDigitAfter(const void* image, size_t size, const juce::String& text)
{
    std::vector<juce::uint8> pattern;
    for (auto c : text)
    {
        // Low byte first: "k" becomes 6B 00.
        pattern.push_back((juce::uint8)(c & 0xFF));
        pattern.push_back((juce::uint8)((c >> 8) & 0xFF));
    }

    auto* bytes = static_cast<const juce::uint8*>(image);
    char digit = 0;
    // The text and the one byte after it must lie inside the image.
    for (size_t i = 0; pattern.size() < size && i < size - pattern.size(); ++i)
        if (std::equal(pattern.begin(), pattern.end(), bytes + i))
            digit = (char)bytes[i + pattern.size()];
    return digit;
}
} // namespace FirmwareSplit
