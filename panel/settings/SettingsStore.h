#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The panel's settings file on disk. JUCE's PropertiesFile holds the values in
    memory, but the file is read and written here: JUCE's parser does not cope
    with every malformed text, and its writer replaces a link with a plain file
    and drops the file's permissions. */
namespace SettingsStore
{
/** The storage options the panel gives its ApplicationProperties: those of
    settingsOptions with JUCE's own saving switched off (saveIfNeeded below
    writes the file). A file JUCE could not load safely is first moved aside to a
    dated backup beside it, so the panel starts on defaults and nothing the user
    saved is lost; when it cannot be moved, JUCE is pointed at no file at all. */
juce::PropertiesFile::Options openOptions(juce::PropertiesFile::Options settingsOptions);

/** Moves file aside to "<name>.<date>.bak" beside it when it exists and cannot be
    loaded safely. The backup, or an empty File when the file was fine or missing,
    or could not be moved. */
juce::File setAsideUnreadable(const juce::File& file);

/** Writes settings into their file when they changed since the last write: a new
    file beside it replaces the old one only once it is complete, a link stays a
    link and the file keeps its permissions. A failed write is logged and leaves
    the settings marked as changed, so the next call writes them again. */
bool saveIfNeeded(juce::PropertiesFile& settings);

/** Reads the file's values over those in memory, as PropertiesFile::reload does,
    through the panel's own checks. Values waiting to be written are written first,
    so a reload never takes back a change; when that write fails, the values in
    memory are kept. False when nothing was read. */
bool reload(juce::PropertiesFile& settings);
} // namespace SettingsStore
