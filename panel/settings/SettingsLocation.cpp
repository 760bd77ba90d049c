#include "SettingsLocation.h"

#include <cstdlib>

namespace SettingsLocation
{
namespace
{
juce::File& overriddenFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File getApplicationDataFolder()
{
    if (overriddenFolder() != juce::File())
        return overriddenFolder();

    // The desktop's own choice of configuration folder comes first; a relative one does not count.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME");
        configHome != nullptr && juce::File::isAbsolutePath(configHome))
        return juce::File(configHome);

    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

void setApplicationDataFolder(const juce::File& folder)
{
    overriddenFolder() = folder;
}

juce::File getSettingsFolder()
{
    return getApplicationDataFolder().getChildFile("Vantork6Panel");
}

juce::File getSettingsFile()
{
    return getSettingsOptions().getDefaultFile();
}

juce::File getSnapshotFile(int slotIndex)
{
    return getSettingsFolder().getChildFile("Snapshot " + juce::String(slotIndex + 1) + ".Vantork6");
}

juce::PropertiesFile::Options getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vantork6Panel";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // An absolute folder name replaces the library sub-folder, so the file sits beside the snapshots.
    options.folderName = getSettingsFolder().getFullPathName();
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace SettingsLocation
