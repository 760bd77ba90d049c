#pragma once

// What the file-reading fuzz targets share: a folder of the run's own for the file
// the reader is given, removed when the run ends, and a check that stops the run.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

namespace fuzz
{
struct ScratchFile
{
    ScratchFile(const juce::String& folderPrefix, const juce::String& fileName)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(folderPrefix + juce::String(static_cast<int>(getpid())), {}, false)),
          file(folder.getChildFile(fileName))
    {
    }
    ~ScratchFile() { folder.deleteRecursively(); }

    juce::File folder;
    juce::File file;
    bool made = folder.createDirectory().wasOk();
};

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace fuzz
