#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where the panel keeps its settings file and its 16 snapshot files: the folder
    "Vantork6Panel" inside the user's application-data folder. The application-data
    folder can be replaced (tests point it at a temporary folder). */
namespace SettingsLocation
{
inline constexpr int numSnapshotSlots = 16;

juce::File getApplicationDataFolder();
/** Replaces the user's application-data folder; an empty File restores the default. */
void setApplicationDataFolder(const juce::File& folder);

juce::File getSettingsFolder();
juce::File getSettingsFile();
/** "Snapshot 1.Vantork6" for slot index 0 up to "Snapshot 16.Vantork6" for slot index 15. */
juce::File getSnapshotFile(int slotIndex);

/** The storage options of the panel's user settings ("Vantork6Panel.settings", XML, 3 s save delay). */
juce::PropertiesFile::Options getSettingsOptions();
} // namespace SettingsLocation
