#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantor::fonts
{
/** The folders JUCE reads its fonts from when JUCE_FONT_PATH is not set: the
    <dir> entries of the system's fonts.conf, found and resolved as JUCE does. */
juce::StringArray juceDefaultFontFolders();

/** The <cachedir> entries of the system's fontconfig configuration, in a
    <fontconfig> element: where fontconfig keeps what it read from font files. */
std::unique_ptr<juce::XmlElement> systemFontCaches();

/** Of the fonts JUCE would read from folders, the folders that hold every file
    of the family JUCE picks as its default sans-serif, found by fontconfig in
    its caches (given as <cachedir> entries) without opening the font files.
    Reading only these, JUCE picks the same family and the same files for each
    of its styles. Empty when that cannot be told: fontconfig cannot start or
    knows no sans-serif family among the fonts. */
juce::StringArray foldersHoldingDefaultSans(const juce::StringArray& folders, const juce::XmlElement& caches);

/** Has JUCE read its list of fonts now, from only the folders that
    foldersHoldingDefaultSans() gives for the given ones, or from all of them
    when it gives none. JUCE reads the list once per process, the first time any
    typeface is made (even one loaded from memory), and opens every font file it
    finds; the programs draw with their own embedded font and the default
    sans-serif only. Call before anything makes a typeface. */
void readFontsWithin(const juce::StringArray& folders, const juce::XmlElement& caches);

/** readFontsWithin() JUCE's default folders and the system's caches, unless the user set
    JUCE_FONT_PATH: then JUCE reads what they set. */
void limitFontSearch();
} // namespace vantor::fonts
