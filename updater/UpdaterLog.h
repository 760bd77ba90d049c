#pragma once

#include <juce_core/juce_core.h>

namespace UpdaterLog
{
constexpr const char* fileName = "VantorUpdate.log";

/** "VantorUpdate.log" in the parent of the temporary folder where that folder
    can be written to and is not the filesystem root, else in the
    application-data folder. */
juce::File chooseLogFile(const juce::File& temporaryFolder, const juce::File& applicationDataFolder);

/** The file for this user. */
juce::File getLogFile();
} // namespace UpdaterLog
