#include "SettingsFileFormat.h"
#include "SettingsKeys.h"
#include "StoredValues.h"
#include "VantorSnapShotParameter.h"

namespace
{
// A snapshot without a crosspoint level leaves that crosspoint silent.
constexpr double missingSnapshotLevel = faderFloorDb;

void readStrips(const juce::PropertySet& file, VantorSnapShotValues& values)
{
    using namespace StoredValues;

    for (int t = 0; t < 4; ++t)
    {
        // A target whose strips were never captured keeps the strip values the record had.
        values.stripValid[t] = readBool(file, SettingsKey::stripValid(t));
        if (!values.stripValid[t])
            continue;

        for (int j = 0; j < 8; ++j)
        {
            values.stripMaster[t][j] = readLevel(file, SettingsKey::stripMaster(t, j), 0.0);
            values.stripPan[t][j] = readPan(file, SettingsKey::stripPan(t, j));
        }

        values.stripSPan12[t] = readPan(file, SettingsKey::stripSPan12(t));
        values.stripSPan34[t] = readPan(file, SettingsKey::stripSPan34(t));
    }
}
} // namespace

bool loadSnapShotAndValidate(juce::File& file, VantorSnapShotParameter* record, int /*slotIndex*/)
{
    using namespace StoredValues;

    if (record == nullptr || !file.existsAsFile())
        return false;

    const auto read = SettingsFileFormat::readFile(file);
    if (!read)
        return false;

    const auto* name = read->find(SnapshotOnlyKey::name);
    const auto* description = read->find(SnapshotOnlyKey::description);
    if (name == nullptr || description == nullptr)
        return false;

    // Only the snapshot's own keys: the typed reads look each key up among all of them.
    juce::PropertySet stored;
    SettingsFileFormat::putInto(read->withOnly(SnapshotOnlyKey::isOwnKey), stored);

    // Fill a copy, so that nothing of a refused file reaches the record. The texts go on
    // into the settings file and the snapshot file again: a file's own are cut to a length
    // both always have room for.
    VantorSnapShotValues values = *record;
    values.name = name->substring(0, VantorSnapShotValues::maxTextLength);
    values.description = description->substring(0, VantorSnapShotValues::maxTextLength);

    for (int s = 0; s < 12; ++s)
    {
        for (int d = 0; d < 8; ++d)
        {
            values.sourceVolume[s][d] = readLevel(stored, SettingsKey::vol(s, d), missingSnapshotLevel);
            values.sourceMute[s][d] = readBool(stored, SettingsKey::mute(s, d));
        }
    }

    auto& flags = values.targetFlags;
    for (int t = 0; t < 4; ++t)
    {
        flags.targetStereoMon12[t] = readInt(stored, SettingsKey::targetStereoMon12(t), 0);
        flags.targetStereoMon34[t] = readInt(stored, SettingsKey::targetStereoMon34(t), 0);

        for (int k = 0; k < 4; ++k)
            flags.targetPBVCMono[k][t] = readInt(stored, SettingsKey::targetPBVCMono(k, t), 0);
    }

    readStrips(stored, values);

    for (int n = 0; n < 8; ++n)
    {
        values.outputSolo[n] = readBool(stored, SettingsKey::soloOut(n));
        values.outputVolume[n] = readLevel(stored, SettingsKey::volOut(n), defaultOutputLevelDb);
        values.outputMute[n] = readBool(stored, SettingsKey::muteOut(n));
    }

    for (int n = 0; n < 4; ++n)
        values.phase[n] = readBool(stored, SettingsKey::phase(n));

    values.loopbackSource =
        readLoopbackSource(stored, SettingsKey::loopbackSource).value_or(values.keepCurrentId);
    values.inputType1 = readInputType(stored, SettingsKey::inputType(1)).value_or(values.keepCurrentId);
    values.inputType2 = readInputType(stored, SettingsKey::inputType(2)).value_or(values.keepCurrentId);
    values.phantom48V1 = readBool(stored, SettingsKey::phantom48V(1));
    values.phantom48V2 = readBool(stored, SettingsKey::phantom48V(2));
    values.monAB = readBool(stored, SettingsKey::monAB);
    values.output34 = readBool(stored, SettingsKey::output34);

    for (int t = 0; t < 4; ++t)
    {
        values.targetSelected[t] = readBool(stored, SettingsKey::target(t));
        const int group = readInt(stored, SettingsKey::outputGroupId(t), t);
        values.outputGroupId[t] = group >= 0 && group < 4 ? group : t;
    }

    static_cast<VantorSnapShotValues&>(*record) = values;
    return true;
}
