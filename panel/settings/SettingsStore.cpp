#include "SettingsStore.h"

#include "SettingsFileFormat.h"
#include "SettingsKeys.h"
#include "SettingsLocation.h"
#include "StoredFile.h"

namespace SettingsStore
{
namespace
{
void log(const juce::String& line)
{
    juce::Logger::writeToLog("Vantork6Panel: " + line);
}

/** Whether file holds something: an empty plain file holds nothing to keep (a write
    that failed half-way leaves one). */
bool holdsSomething(const juce::File& file)
{
    return file.exists() && !(StoredFile::isRegularFile(file) && file.getSize() == 0);
}

/** Whether file holds something the panel cannot read. */
bool isUnreadable(const juce::File& file)
{
    return holdsSomething(file) && !SettingsFileFormat::readFile(file).has_value();
}

/** Moves file to a dated name beside it; the new name, or an empty File. */
juce::File moveAside(const juce::File& file, const juce::String& why)
{
    const auto stem = file.getFileName() + "." + juce::Time::getCurrentTime().formatted("%Y-%m-%d_%H%M%S");

    for (int attempt = 1; attempt < 100; ++attempt)
    {
        const auto backup =
            file.getSiblingFile(stem + (attempt > 1 ? "-" + juce::String(attempt) : juce::String()) + ".bak");
        if (backup.exists() || backup.isSymbolicLink())
            continue;

        if (file.moveFileTo(backup))
        {
            log("the settings file " + file.getFullPathName() + " " + why + "; it was moved to " +
                backup.getFullPathName() + " and the panel starts on defaults");
            return backup;
        }

        break;
    }

    log("the settings file " + file.getFullPathName() + " " + why +
        ", and could not be moved aside; it is left alone");
    return {};
}
} // namespace

juce::File setAsideUnreadable(const juce::File& file)
{
    if (!isUnreadable(file))
        return {};

    return moveAside(file, "could not be read");
}

juce::PropertiesFile::Options openOptions(juce::PropertiesFile::Options settingsOptions)
{
    settingsOptions.doNotSave = true;
    return settingsOptions;
}

// JUCE is given no file, so it reads nothing itself.
SettingsFile::SettingsFile(const juce::File& fileToRead, const Options& storageOptions)
    : juce::PropertiesFile(juce::File(), storageOptions)
    , storedFile(fileToRead)
{
    // A file that could be neither read nor moved aside is never written over: the
    // settings then live in memory only.
    if (!SettingsStore::reload(*this) && holdsSomething(storedFile))
        storedFile = juce::File();
}

void SettingsFile::take(const SettingsFileFormat::Values& values)
{
    const juce::ScopedLock lock(getLock());
    SettingsFileFormat::putInto(values.withOnly(SettingsOnlyKey::isOwnKey), *this);
    otherValues = values.withOnly([](const juce::String& key) { return !SettingsOnlyKey::isOwnKey(key); });
}

void UserSettings::setStorageParameters(const juce::PropertiesFile::Options& options)
{
    storageOptions = options;
    settings.reset();
}

SettingsFile* UserSettings::getUserSettings()
{
    if (settings == nullptr && storageOptions)
        settings = std::make_unique<SettingsFile>(storageOptions->getDefaultFile(), *storageOptions);

    return settings.get();
}

bool saveIfNeeded(SettingsFile& settings)
{
    const juce::ScopedLock lock(settings.getLock());

    if (!settings.needsToBeSaved())
        return true;

    const auto& file = settings.getStoredFile();
    bool written = false;

    // The file was checked when it was read; what is there now is the panel's own. A first
    // save makes the file whole in one step, so it never exists empty or half-written.
    if (file != juce::File() && file.getParentDirectory().createDirectory())
    {
        auto values = settings.getOtherValues();
        const auto& own = settings.getAllProperties();
        for (int i = 0; i < own.size(); ++i)
            values.set(own.getAllKeys()[i], own.getAllValues()[i]);

        written = SettingsFileFormat::save(file, values, SettingsFileFormat::WhenMissing::create);
    }

    if (!written)
    {
        log("the settings could not be written to " + file.getFullPathName() + "; the next save tries again");
        return false;
    }

    settings.setNeedsToBeSaved(false);
    return true;
}

bool reload(SettingsFile& settings)
{
    const juce::ScopedLock lock(settings.getLock());

    if (!saveIfNeeded(settings))
        return false;

    const auto& file = settings.getStoredFile();
    if (!file.exists())
        return false;

    auto values = SettingsFileFormat::readFile(file);
    if (!values)
    {
        setAsideUnreadable(file);
        return false;
    }

    // Values the panel could not write back beside its own are left out; the file they
    // came from is kept beside, as it is, before a save replaces it.
    const auto dropped = SettingsFileFormat::fitForSaving(*values, SettingsOnlyKey::isOwnKey);
    if (dropped > 0)
    {
        const auto copy = StoredFile::keepCopyBeside(file);
        if (copy == juce::File())
        {
            moveAside(file, "holds more than the panel can write back, and no copy of it could be made");
            return false;
        }

        log("the settings file " + file.getFullPathName() +
            " holds more than the panel can write back: " + juce::String(dropped) +
            " of its values are left out, and the file is kept as " + copy.getFullPathName());
    }

    settings.take(*values);

    // Written back at the next save, so that the file holds no more than the panel can
    // write and a later reload keeps no second copy.
    if (dropped > 0)
        settings.setNeedsToBeSaved(true);

    return true;
}

void removeStaleTemporaries()
{
    const auto folder = SettingsLocation::getSettingsFolder();
    juce::StringArray prefixes{StoredFile::temporaryPrefix(SettingsLocation::getSettingsFile())};
    for (int slot = 0; slot < SettingsLocation::numSnapshotSlots; ++slot)
        prefixes.add(StoredFile::temporaryPrefix(SettingsLocation::getSnapshotFile(slot)));

    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, ".*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();

        for (const auto& prefix : prefixes)
        {
            // Exactly the prefix and six letters or digits, and a plain file, never a link.
            const auto suffix = name.substring(prefix.length());
            if (name.startsWith(prefix) && suffix.length() == 6 &&
                suffix.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") &&
                !file.isSymbolicLink() && file.deleteFile())
            {
                log("removed " + file.getFullPathName() + ", left by a save that was cut short");
                break;
            }
        }
    }
}
} // namespace SettingsStore
