#pragma once

#include <juce_core/juce_core.h>

/** The combined firmware image: the STC part, then the DXP part of exactly
    0x20000 bytes, which carries "BD" at 0x7FF8. */
namespace FirmwareSplit
{
constexpr size_t dxpPartSize = 0x20000;
constexpr size_t markerOffset = 0x7FF8;

struct Result
{
    enum Outcome
    {
        ok,
        notCombined,      // too short to hold both parts, or it starts like a DXP part
        dxpMarkerMissing, // the DXP part lacks its marker
        writeFailed,      // a file could not be written, or did not read back as written
    };

    Outcome outcome = notCombined;
    juce::File stcFile, dxpFile;
    /** The digit after the model name in the image, or 0 when there is none. */
    char modelDigit = 0;
};

/** Writes the two parts as "stc.bin" and "dxp.bin" into folder, which is
    made private to the user, and reads both back to check them. */
Result split(const void* image, size_t size, const juce::File& folder);

/** The byte after the last UTF-16LE occurrence of text in the image, or 0. */
char findDigitAfter(const void* image, size_t size, const juce::String& text);
} // namespace FirmwareSplit
