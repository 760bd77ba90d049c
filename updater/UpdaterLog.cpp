#include "UpdaterLog.h"

namespace UpdaterLog
{
juce::File chooseLogFile(const juce::File& temporaryFolder, const juce::File& applicationDataFolder)
{
    // The filesystem root is nobody's log folder, even for a user who may write there.
    const auto parent = temporaryFolder.getParentDirectory();
    if (parent.isDirectory() && !parent.isRoot() && parent.hasWriteAccess())
        return parent.getChildFile(fileName);
    return applicationDataFolder.getChildFile(fileName);
}

juce::File getLogFile()
{
    return chooseLogFile(juce::File::getSpecialLocation(juce::File::tempDirectory),
                         juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
}
} // namespace UpdaterLog
