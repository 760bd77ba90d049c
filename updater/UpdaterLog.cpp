#include "UpdaterLog.h"

namespace UpdaterLog
{
juce::File chooseLogFile(const juce::File& temporaryFolder, const juce::File& applicationDataFolder)
{
    const auto parent = temporaryFolder.getParentDirectory();
    if (parent.isDirectory() && parent.hasWriteAccess())
        return parent.getChildFile(fileName);
    return applicationDataFolder.getChildFile(fileName);
}

juce::File getLogFile()
{
    return chooseLogFile(juce::File::getSpecialLocation(juce::File::tempDirectory),
                         juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
}
} // namespace UpdaterLog
