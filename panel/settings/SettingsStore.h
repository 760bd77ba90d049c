#pragma once

#include "SettingsFileFormat.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

/** The panel's settings file on disk. JUCE's PropertiesFile holds the values in
    memory, but the file is read and written here, in the settings file format
    (SettingsFileFormat): JUCE's parser does not cope with every malformed text,
    and its writer replaces a link with a plain file and drops the file's permissions. */
namespace SettingsStore
{
/** The storage options the panel gives its UserSettings: those of settingsOptions
    with JUCE's own saving switched off (saveIfNeeded below writes the file). */
juce::PropertiesFile::Options openOptions(juce::PropertiesFile::Options settingsOptions);

/** Moves file aside to "<name>.<date>.bak" beside it when it exists and cannot be
    read. The backup, or an empty File when the file was fine or missing,
    or could not be moved. */
juce::File setAsideUnreadable(const juce::File& file);

/** The panel's settings in memory. JUCE's PropertiesFile keeps the values, but is
    never given the file: it is read only through the panel's reader, every time,
    and written only by saveIfNeeded below. */
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Reads file as reload below does: a file that cannot be read is moved
        aside to a dated backup beside it, so the panel starts on defaults and nothing
        the user saved is lost. When it cannot be moved either, the settings are kept
        in memory only and never written over it. */
    SettingsFile(const juce::File& fileToRead, const Options& storageOptions);

    /** The file read and written; empty when that file could be neither read nor moved. */
    const juce::File& getStoredFile() const noexcept { return storedFile; }

    /** The values the file holds under keys the panel does not use, as they were read and
        in file order. They are written back with the panel's own, but kept apart from them:
        JUCE's property set looks each key up among all the others, which thousands of
        long keys would make slow. */
    const SettingsFileFormat::Values& getOtherValues() const noexcept { return otherValues; }

    /** Takes values read from the file in place of those held: the panel's own keys into
        the property set, the others apart. */
    void take(const SettingsFileFormat::Values& values);

private:
    juce::File storedFile;
    SettingsFileFormat::Values otherValues;
};

/** Stands in for juce::ApplicationProperties: the settings are opened at their first
    use, as there, but through SettingsFile. */
class UserSettings
{
public:
    /** Takes the panel's storage options (see openOptions); nothing is read yet. */
    void setStorageParameters(const juce::PropertiesFile::Options& options);

    /** The settings, read from their file at the first call; null before
        setStorageParameters. */
    SettingsFile* getUserSettings();

private:
    std::optional<juce::PropertiesFile::Options> storageOptions;
    std::unique_ptr<SettingsFile> settings;
};

/** Writes settings, the panel's own values and the others read from the file, into
    their file when they changed since the last write: a new file beside it replaces
    the old one only once it is complete, a link stays a link and the file keeps its
    permissions. A failed write, or one the settings file format refuses, is logged and
    leaves the settings marked as changed, so the next call writes them again. */
bool saveIfNeeded(SettingsFile& settings);

/** Replaces the values in memory with the file's, as PropertiesFile::reload does,
    through the panel's own reader; a file that cannot be read is moved aside instead,
    and the values in memory are kept. Values waiting to be written are written first,
    so a reload never takes back a change; when that write fails, the values in memory
    are kept. A file holding more than a save could write back beside the panel's own
    keys (see SettingsFileFormat::fitForSaving) is read without the rest, and a copy
    of it is kept beside it first. False when nothing was read. */
bool reload(SettingsFile& settings);

/** Removes what saves cut short left behind in the settings folder: the hidden
    temporary files ".<name>.XXXXXX" of the settings file and of the snapshot files.
    Only for the one panel running (the single-instance claim held), since another
    panel's save may be under way. */
void removeStaleTemporaries();
} // namespace SettingsStore
