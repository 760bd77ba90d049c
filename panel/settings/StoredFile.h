#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reading and replacing the panel's stored files. They lie in the user's own
    folder, but whatever is found there is outside input: a slot may be a FIFO, a
    link to a device or a file the user keeps private. */
namespace StoredFile
{
/** Whether file is, or links to, an existing regular file. */
bool isRegularFile(const juce::File& file);

/** The bytes of file when it is (or links to) a regular file of at most maxBytes.
    Never blocks on a FIFO and never reads more than maxBytes + 1 bytes, whatever
    size the file reports. */
std::optional<juce::MemoryBlock> readRegularFile(const juce::File& file, juce::int64 maxBytes);

/** Replaces the content of the existing regular file that file is or links to with
    data. The new content is written to a file beside it and moved over the old one
    only when it was written completely, so a failed save leaves the old content as
    it was. A link stays a link (its target gets the new content), and the file
    keeps its permissions. False when file is not an existing regular file or the
    write fails. */
bool replaceContent(const juce::File& file, const void* data, size_t numBytes);

/** Writes data into a new file at file that appears only complete: the content goes
    into a hidden file beside it first (created as JUCE creates files, 0644 less the
    umask), which then takes the name. When something has taken the name meanwhile,
    it is treated as replaceContent treats an existing file. */
bool createWithContent(const juce::File& file, const void* data, size_t numBytes);

/** The prefix of the temporary files that replaceContent and createWithContent leave
    beside file when they are cut short: ".<name>." followed by six characters. */
juce::String temporaryPrefix(const juce::File& file);

/** Copies the regular file that file is or links to beside it, under a dated name
    ("Snapshot 1.Vantork6.2026-12-17_093000.bak"), with the same permissions.
    The copy, or an empty File when nothing could be copied. */
juce::File keepCopyBeside(const juce::File& file);
} // namespace StoredFile
