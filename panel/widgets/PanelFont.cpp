/*
 * Creates a typeface from font data built into the program, so the font needs no installation.
 */
#include "PanelFont.h"

#include <BinaryData.h>

namespace vantor::widgets
{
juce::Typeface::Ptr loadPanelTypeface()
{
    return juce::Typeface::createSystemTypefaceFor(BinaryData::JetBrainsMonoMedium_ttf,
                                                   (size_t)BinaryData::JetBrainsMonoMedium_ttfSize);
}
} // namespace vantor::widgets
