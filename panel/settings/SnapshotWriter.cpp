#include "SettingsFileFormat.h"
#include "SettingsKeys.h"
#include "StoredFile.h"
#include "VantorSnapshotWindow.h"

bool VantorSnapshotWindow::writeParameterFile(juce::File& file, VantorSnapShotParameter* record)
{
    // The writer never creates the file: a missing slot file is created by the Save action.
    // A slot that is a link is written through; one that is no regular file is refused.
    if (record == nullptr || !StoredFile::isRegularFile(file))
        return false;

    // Keys the file already holds keep their place; other keys in it are left alone.
    struct Stored : SettingsFileFormat::Values
    {
        void setValue(const juce::String& key, const juce::var& value) { set(key, value.toString()); }
    } stored;

    // Content that cannot be read counts as holding no keys, and keys beyond what a file can
    // hold beside the snapshot's are left out. Either may be something of the user's, so
    // the file is replaced only once a copy of it is kept.
    bool keepCopy = false;
    if (auto read = SettingsFileFormat::readFile(file))
    {
        static_cast<SettingsFileFormat::Values&>(stored) = std::move(*read);
        keepCopy = SettingsFileFormat::fitForSaving(stored, SnapshotOnlyKey::isOwnKey) > 0;
    }
    else
    {
        keepCopy = file.getSize() > 0;
    }

    if (keepCopy && StoredFile::keepCopyBeside(file) == juce::File())
        return false;

    record->snapshotFile = file;
    const auto& r = *record;

    stored.setValue(SnapshotOnlyKey::name, r.name);
    stored.setValue(SnapshotOnlyKey::description, r.description);
    stored.setValue(SnapshotOnlyKey::lastFile, r.snapshotFile.getFullPathName());

    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
            stored.setValue(SettingsKey::mute(s, d), r.sourceMute[s][d]);

    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
            stored.setValue(SettingsKey::vol(s, d), r.sourceVolume[s][d]);

    for (int n = 0; n < 8; ++n)
        stored.setValue(SettingsKey::soloOut(n), r.outputSolo[n]);
    for (int n = 0; n < 8; ++n)
        stored.setValue(SettingsKey::volOut(n), r.outputVolume[n]);
    for (int n = 0; n < 8; ++n)
        stored.setValue(SettingsKey::muteOut(n), r.outputMute[n]);

    const auto& flags = r.targetFlags;
    for (int t = 0; t < 4; ++t)
        stored.setValue(SettingsKey::targetStereoMon12(t), flags.targetStereoMon12[t]);
    for (int t = 0; t < 4; ++t)
        stored.setValue(SettingsKey::targetStereoMon34(t), flags.targetStereoMon34[t]);
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 4; ++k)
            stored.setValue(SettingsKey::targetPBVCMono(k, t), flags.targetPBVCMono[k][t]);

    for (int t = 0; t < 4; ++t)
    {
        for (int j = 0; j < 8; ++j)
        {
            stored.setValue(SettingsKey::stripMaster(t, j), r.stripMaster[t][j]);
            stored.setValue(SettingsKey::stripPan(t, j), r.stripPan[t][j]);
        }

        stored.setValue(SettingsKey::stripSPan12(t), r.stripSPan12[t]);
        stored.setValue(SettingsKey::stripSPan34(t), r.stripSPan34[t]);
        stored.setValue(SettingsKey::stripValid(t), r.stripValid[t]);
    }

    stored.setValue(SettingsKey::phantom48V(1), r.phantom48V1);
    stored.setValue(SettingsKey::phantom48V(2), r.phantom48V2);
    for (int n = 0; n < 4; ++n)
        stored.setValue(SettingsKey::phase(n), r.phase[n]);
    for (int t = 0; t < 4; ++t)
        stored.setValue(SettingsKey::target(t), r.targetSelected[t]);
    for (int t = 0; t < 4; ++t)
        stored.setValue(SettingsKey::outputGroupId(t), r.outputGroupId[t]);

    stored.setValue(SettingsKey::monAB, r.monAB);
    stored.setValue(SettingsKey::output34, r.output34);
    stored.setValue(SettingsKey::inputType(1), r.inputType1);
    stored.setValue(SettingsKey::inputType(2), r.inputType2);
    stored.setValue(SettingsKey::loopbackSource, r.loopbackSource);

    return SettingsFileFormat::save(file, stored);
}
