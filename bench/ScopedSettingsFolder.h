#pragma once

#include "SettingsLocation.h"

#include <juce_core/juce_core.h>

namespace vantor::bench
{
/** A settings folder of its own for the panels a benchmark makes. */
struct ScopedSettingsFolder
{
    ScopedSettingsFolder()
    {
        folder.createDirectory();
        SettingsLocation::setApplicationDataFolder(folder);
    }
    ~ScopedSettingsFolder()
    {
        SettingsLocation::setApplicationDataFolder({});
        folder.deleteRecursively();
    }

    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("vantor-panel-bench", {}, false);
};
} // namespace vantor::bench
