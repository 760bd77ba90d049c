#pragma once

// What the file-reading fuzz targets share: a folder of the run's own for the file
// the reader is given, removed when the run ends, and a check that stops the run.
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace fuzz
{
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct ScratchFile
{
    ScratchFile(const juce::String& folderPrefix, const juce::String& fileName)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(folderPrefix + juce::String(static_cast<int>(getpid())), {}, false)),
          file(folder.getChildFile(fileName))
    {
    }
    ~ScratchFile() { folder.deleteRecursively(); }

    /** The file, holding the input; null when the input could not be written. Stops the
        run when the folder could not be made. Written plainly: JUCE's replaceWithData
        syncs every file to disk, which slows a run tenfold. */
    juce::File* holding(const std::uint8_t* data, std::size_t size)
    {
        check(made);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.getFullPathName().toRawUTF8(), "wb"),
                                                            &std::fclose);
        const bool written =
            out != nullptr && std::fwrite(data, 1, size, out.get()) == size && std::fflush(out.get()) == 0;
        return written ? &file : nullptr;
    }

    juce::File folder;
    juce::File file;
    bool made = folder.createDirectory().wasOk();
};
} // namespace fuzz
