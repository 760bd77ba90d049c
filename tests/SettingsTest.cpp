/*
 * Checks how mixer state becomes text and comes back: the key names, the limits put on stored
 * values, where the files lie, and how snapshot files are written and read. The snapshot tests
 * fill a record with fillDistinct, pass it through writeParameterFile and loadSnapShotAndValidate,
 * and compare the outcome with expectSameValues or with the keys storedKeys finds in the file. The
 * writer accepts only a file that already exists, so a slot is created before it is written. One
 * test changes the process-wide XDG_CONFIG_HOME and puts it back afterwards.
 */
#include "SettingsFileFormat.h"
#include "SettingsKeys.h"
#include "SettingsTestSupport.h"
#include "StoredValues.h"
#include "VantorSnapShotParameter.h"
#include "VantorSnapshotWindow.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace
{
// ---------------------------------------------------------------------------
// Key schema

TEST(SettingsKeyTest, KeyTextsFollowTheSchema)
{
    // These texts are the file format: changing one means that values stored under the old text
    // are no longer found. Indexes are joined without a separator in most keys, so vol(11, 1)
    // gives "vol111", which can be told apart from other pairs only because the second index stays
    // a single digit. Slot keys count from 0 while the default slot texts count from 1, so slot 15
    // has the key "Snapshot15" and the text "Snapshot 16".
    const std::pair<juce::String, const char*> cases[] = {
        {SettingsKey::vol(1, 1), "vol11"},
        {SettingsKey::vol(11, 1), "vol111"},
        {SettingsKey::vol(11, 0), "vol110"},
        {SettingsKey::mute(10, 7), "mute107"},
        {SettingsKey::soloOut(7), "soloOut7"},
        {SettingsKey::volOut(0), "volOut0"},
        {SettingsKey::muteOut(3), "muteOut3"},
        {SettingsKey::phase(3), "Phase3"},
        {SettingsKey::phantom48V(2), "48V2"},
        {SettingsKey::inputType(1), "InputType1"},
        {SettingsKey::target(2), "Target2"},
        {SettingsKey::targetStereoMon12(3), "TargetSTEREOMon123"},
        {SettingsKey::targetStereoMon34(0), "TargetSTEREOMon340"},
        {SettingsKey::targetPBVCMono(1, 2), "TargetPBVCMono1_2"},
        {SettingsKey::targetPBVCMono(3, 0), "TargetPBVCMono3_0"},
        {SettingsKey::outputGroupId(3), "OutputGroupId3"},
        {SettingsKey::stripMaster(2, 7), "StripMaster2_7"},
        {SettingsKey::stripPan(0, 5), "StripPan0_5"},
        {SettingsKey::stripSPan12(1), "StripSPan121"},
        {SettingsKey::stripSPan34(3), "StripSPan343"},
        {SettingsKey::stripValid(2), "StripValid2"},
        {SettingsKey::monAB, "MonAB"},
        {SettingsKey::output34, "Output34"},
        {SettingsKey::loopbackSource, "LoopbackSource"},
        {SettingsOnlyKey::snapshot(0), "Snapshot0"},
        {SettingsOnlyKey::snapshot(15), "Snapshot15"},
        {SettingsOnlyKey::defaultSnapshotText(0), "Snapshot 1"},
        {SettingsOnlyKey::defaultSnapshotText(15), "Snapshot 16"},
        {SettingsOnlyKey::enableContrlWhileUIopen, "EnableContrlWhileUIopen"},
        {SettingsOnlyKey::resetNextBoot, "ResetNextBoot"},
        {SettingsOnlyKey::lastRLSettingsFilePath, "LastRLSettingsFilePath"},
        {SettingsOnlyKey::windowPosition, "WindowPosition"},
        {SnapshotOnlyKey::name, "Name"},
        {SnapshotOnlyKey::description, "Description"},
        {SnapshotOnlyKey::lastFile, "LastFile"},
    };

    for (auto& [key, expected] : cases)
        EXPECT_EQ(key, juce::String(expected));
}

// Goes through the whole index range of the mixer state, because keys built by joining numbers
// could meet: vol(1, 11) would read the same as vol(11, 1) if there were more than ten
// destinations. A set insertion reports whether the key was new, so a clash is named where it
// occurs.
TEST(SettingsKeyTest, EveryMixerStateKeyIsDistinct)
{
    std::set<juce::String> keys;
    auto add = [&keys](const juce::String& key) { EXPECT_TRUE(keys.insert(key).second) << key; };

    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
        {
            add(SettingsKey::vol(s, d));
            add(SettingsKey::mute(s, d));
        }

    for (int n = 0; n < 8; ++n)
    {
        add(SettingsKey::soloOut(n));
        add(SettingsKey::volOut(n));
        add(SettingsKey::muteOut(n));
    }

    for (int t = 0; t < 4; ++t)
    {
        add(SettingsKey::phase(t));
        add(SettingsKey::target(t));
        add(SettingsKey::targetStereoMon12(t));
        add(SettingsKey::targetStereoMon34(t));
        add(SettingsKey::outputGroupId(t));
        add(SettingsKey::stripSPan12(t));
        add(SettingsKey::stripSPan34(t));
        add(SettingsKey::stripValid(t));

        for (int k = 0; k < 4; ++k)
            add(SettingsKey::targetPBVCMono(k, t));

        for (int j = 0; j < 8; ++j)
        {
            add(SettingsKey::stripMaster(t, j));
            add(SettingsKey::stripPan(t, j));
        }
    }

    for (auto& key :
         {SettingsKey::phantom48V(1), SettingsKey::phantom48V(2), SettingsKey::inputType(1),
          SettingsKey::inputType(2), SettingsKey::monAB, SettingsKey::output34, SettingsKey::loopbackSource})
        add(key);

    // The sum of the loops: 12 x 8 x 2 = 192 volume and mute keys, 8 x 3 = 24 output keys, 4 x (8
    // + 4 + 16) = 112 target keys and 7 single ones. The snapshot writer adds its three own keys
    // to these, which gives the 338 expected further down.
    EXPECT_EQ(keys.size(), 335u);
}

// ---------------------------------------------------------------------------
// Typed reads of stored values

TEST(StoredValuesTest, ReadsAndLimitsStoredTexts)
{
    // The values are stored as texts, as they would come from a file, so the reads below have to
    // parse them and not just hand back a number.
    juce::PropertySet stored;
    stored.setValue("two", "2");
    stored.setValue("zero", "0");
    stored.setValue("no", "no");
    stored.setValue("abc", "abc");
    stored.setValue("huge", "99999999999999999999");
    stored.setValue("hugeNegative", "-99999999999999999999");
    stored.setValue("lowest", "-2147483648");
    stored.setValue("nan", "nan");
    stored.setValue("inf", "inf");
    stored.setValue("negInf", "-inf");
    stored.setValue("loud", "12");
    stored.setValue("quiet", "-1e9");
    stored.setValue("deviceFloor", "-90.309");
    stored.setValue("level", "-12.5");
    stored.setValue("panHigh", "1.5");
    stored.setValue("panLow", "-3");
    stored.setValue("pan", "-0.25");
    stored.setValue("Vol00", "-3");
    stored.setValue("blank", "");
    stored.setValue("word", "abc");
    stored.setValue("trailing", "12abc");
    stored.setValue("element", "<E/>");
    stored.setValue("spaced", " -6.5 ");

    using namespace StoredValues;
    // Any non-zero number is true. A stored text that is no number reads as false even where the
    // default is true; the default applies only when the key is missing.
    EXPECT_TRUE(readBool(stored, "two"));
    EXPECT_FALSE(readBool(stored, "zero", true));
    EXPECT_FALSE(readBool(stored, "no", true));
    EXPECT_FALSE(readBool(stored, "abc", true));
    EXPECT_FALSE(readBool(stored, "missing"));
    EXPECT_TRUE(readBool(stored, "missing", true));

    // Integers too large for an int stop at its limits instead of wrapping round to some
    // ordinary-looking value.
    EXPECT_EQ(readInt(stored, "huge", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(readInt(stored, "hugeNegative", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(readInt(stored, "lowest", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(readInt(stored, "missing", 7), 7);
    // Integer parsing skips leading spaces and ignores what follows the digits. The reads of
    // levels and pans below are stricter: there "12abc" counts as missing.
    EXPECT_EQ(parseInt("  -42abc"), -42);

    // Key names are case-sensitive: "Vol00" is not "vol00".
    EXPECT_EQ(readLevel(stored, SettingsKey::vol(0, 0), -90.0), -90.0);

    // What is not a number counts as missing; 0 dB, the loudest level, would be the worst guess.
    for (auto* key : {"nan", "inf", "missing", "blank", "word", "trailing", "element"})
    {
        EXPECT_EQ(readDouble(stored, key, -25.0), -25.0) << key;
        EXPECT_EQ(readLevel(stored, key, -25.0), -25.0) << key;
        EXPECT_EQ(readPan(stored, key, 0.5), 0.5) << key;
    }

    // Minus infinity is no usable number for a plain read, so the default comes back. Only a level
    // read takes it as silence, as the next loop shows.
    EXPECT_EQ(readDouble(stored, "negInf", -25.0), -25.0);
    EXPECT_EQ(readDouble(stored, "spaced", 0.0), -6.5);

    // Silence, however it was stored, stays silence.
    for (auto* key : {"negInf", "quiet", "deviceFloor"})
        EXPECT_EQ(readLevel(stored, key, -25.0), -90.0) << key;

    // Levels are held within -90 to 0 dB and pans within -1 to 1: a stored 12 becomes 0, and a
    // stored -3 for a pan becomes -1. Values inside the range pass unchanged.
    EXPECT_EQ(readLevel(stored, "loud", -25.0), 0.0);
    EXPECT_EQ(readLevel(stored, "level", -25.0), -12.5);
    EXPECT_EQ(readPan(stored, "panHigh"), 1.0);
    EXPECT_EQ(readPan(stored, "panLow"), -1.0);
    EXPECT_EQ(readPan(stored, "pan"), -0.25);
}

// Input types run from 1 to 3 and loopback sources start at 4, so an id that is valid for one read
// is refused by the other. An empty optional means that something was stored but cannot be used,
// which callers must keep apart from a missing key.
TEST(StoredValuesTest, ItemIdsOutsideTheirSetsAreReportedAsInvalid)
{
    constexpr std::optional<int> invalid;
    const std::tuple<const char*, std::optional<int>, std::optional<int>> cases[] = {
        // stored, input type read, loopback source read
        {"1", 1, invalid},        {"2", 2, invalid},        {"3", 3, invalid},       {"4", invalid, 4},
        {"5", invalid, 5},        {"7", invalid, 7},        {"8", invalid, invalid}, {"0", invalid, invalid},
        {"-1", invalid, invalid}, {"99", invalid, invalid},
    };

    for (auto& [text, inputType, loopback] : cases)
    {
        juce::PropertySet stored;
        stored.setValue("id", text);
        EXPECT_EQ(StoredValues::readInputType(stored, "id"), inputType) << text;
        EXPECT_EQ(StoredValues::readLoopbackSource(stored, "id"), loopback) << text;
    }

    // A missing key is not an invalid one: it gives the default item, 3 for the input type and 4
    // for the loopback source.
    juce::PropertySet empty;
    EXPECT_EQ(StoredValues::readInputType(empty, "id"), 3);
    EXPECT_EQ(StoredValues::readLoopbackSource(empty, "id"), 4);
}

// ---------------------------------------------------------------------------
// File locations

using SettingsLocationTest = TemporaryAppDataTest;

// Slot indexes count from 0 but file names from 1, so slot 0 is "Snapshot 1" and slot 15 is
// "Snapshot 16". The options must keep key names case-sensitive, since the readers tell "Vol00"
// from "vol00".
TEST_F(SettingsLocationTest, FilesLieInTheFolderOfTheApplicationData)
{
    const auto folder = appData.getChildFile("Vantork6Panel");
    EXPECT_EQ(SettingsLocation::getSettingsFolder(), folder);
    EXPECT_EQ(SettingsLocation::getSettingsFile(), folder.getChildFile("Vantork6Panel.settings"));
    EXPECT_EQ(SettingsLocation::getSnapshotFile(0), folder.getChildFile("Snapshot 1.Vantork6"));
    EXPECT_EQ(SettingsLocation::getSnapshotFile(15), folder.getChildFile("Snapshot 16.Vantork6"));

    const auto options = SettingsLocation::getSettingsOptions();
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST(SettingsLocationDefaultTest, TheDesktopsConfigurationFolderComesFirst)
{
    // The variable belongs to the whole process, so its value is copied before it is changed.
    // Whether it was set at all is kept separately, because an unset and an empty variable both
    // give an empty text here.
    const juce::String saved = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    const bool wasSet = std::getenv("XDG_CONFIG_HOME") != nullptr;
    const auto home = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);

    // Only an absolute path is taken. A relative path and an empty value both lead back to the
    // user's ordinary application data folder, as does an unset variable further down.
    const std::pair<const char*, juce::File> cases[] = {
        {"/tmp/vantor-config-home", juce::File("/tmp/vantor-config-home")},
        {"relative/config", home},
        {"", home},
    };
    for (const auto& [value, expected] : cases)
    {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        // An EXPECT lets the test run on after a failure; an ASSERT would leave here and skip the
        // lines that restore the variable.
        EXPECT_EQ(SettingsLocation::getApplicationDataFolder(), expected) << value;
    }

    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsLocation::getApplicationDataFolder(), home);

    // If the variable was not set before, the unsetenv above has already put things back.
    if (wasSet)
        ::setenv("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
}

// ---------------------------------------------------------------------------
// Snapshot files

/** A record whose every field holds a value of its own, so that a mix-up shows. */
void fillDistinct(VantorSnapShotValues& r)
{
    // The numbers stay inside the ranges the reader allows, or it would limit them and the round
    // trip would not compare equal. Source volumes run from -0.125 at [0][0] down to -47.625 at
    // [11][7], strip masters from 0 to -46.5 and pans from -1 to 0.78.
    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
        {
            r.sourceVolume[s][d] = -0.5 * (s * 8 + d) - 0.125;
            r.sourceMute[s][d] = (s + d) % 3 == 0;
        }

    for (int n = 0; n < 8; ++n)
    {
        // Subtracting a third gives a value with no short decimal form, so a writer that cuts off
        // digits is noticed.
        r.outputSolo[n] = n % 2 == 0;
        r.outputVolume[n] = -3.25 * n - 1.0 / 3.0;
        r.outputMute[n] = n % 3 == 1;
    }

    for (int t = 0; t < 4; ++t)
    {
        r.targetFlags.targetStereoMon12[t] = t % 2;
        r.targetFlags.targetStereoMon34[t] = (t + 1) % 2;
        // The term 2 * t makes the pattern differ when the two indexes are swapped: [1][0] is 0
        // but [0][1] is 0 as well, whereas [3][0] and [0][3] are both 1, so the order is checked
        // mainly by the key positions in the round-trip test.
        for (int k = 0; k < 4; ++k)
            r.targetFlags.targetPBVCMono[k][t] = (k + 2 * t) % 3 == 0 ? 1 : 0;

        for (int j = 0; j < 8; ++j)
        {
            r.stripMaster[t][j] = -1.5 * (t * 8 + j);
            r.stripPan[t][j] = (j - 4) / 4.0 + 0.01 * t;
        }

        r.stripSPan12[t] = -0.1 * t;
        r.stripSPan34[t] = 0.2 * t;
        // Target 2 is the one whose strips are marked invalid. The tests rely on this to see that
        // the reader skips its strip values.
        r.stripValid[t] = t != 2;
        r.targetSelected[t] = t == 1 || t == 3;
        r.outputGroupId[t] = 3 - t;
        r.phase[t] = t % 2 == 1;
    }

    // The ids differ from the defaults 3, 3 and 4, so a reader that fell back to defaults would be
    // caught.
    r.monAB = true;
    r.output34 = false;
    r.inputType1 = 2;
    r.inputType2 = 1;
    r.phantom48V1 = true;
    r.phantom48V2 = false;
    r.loopbackSource = 6;
    // The name holds the characters XML must escape and also UTF-8 sequences of two, three and
    // four bytes. The description adds a line break, which has to survive being stored in an
    // attribute. snapshotFile is left alone, so later tests can tell whether the writer set it.
    r.name = juce::String::fromUTF8("Live <set> & \"more\" \xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e");
    r.description = "Two\nlines";
}

// Reports every differing field with its indexes instead of stopping at the first. With
// compareStrips false the strip masters and pans are left out, for records in which the reader has
// skipped an invalid target; the stripValid flags are compared either way.
void expectSameValues(const VantorSnapShotValues& a, const VantorSnapShotValues& b, bool compareStrips = true)
{
    EXPECT_EQ(a.snapshotFile, b.snapshotFile);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.description, b.description);

    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
        {
            EXPECT_DOUBLE_EQ(a.sourceVolume[s][d], b.sourceVolume[s][d]) << s << "," << d;
            EXPECT_EQ(a.sourceMute[s][d], b.sourceMute[s][d]) << s << "," << d;
        }

    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ(a.outputSolo[n], b.outputSolo[n]) << n;
        EXPECT_DOUBLE_EQ(a.outputVolume[n], b.outputVolume[n]) << n;
        EXPECT_EQ(a.outputMute[n], b.outputMute[n]) << n;
    }

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(a.targetFlags.targetStereoMon12[t], b.targetFlags.targetStereoMon12[t]) << t;
        EXPECT_EQ(a.targetFlags.targetStereoMon34[t], b.targetFlags.targetStereoMon34[t]) << t;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.targetFlags.targetPBVCMono[k][t], b.targetFlags.targetPBVCMono[k][t])
                << k << "," << t;

        EXPECT_EQ(a.stripValid[t], b.stripValid[t]) << t;
        if (compareStrips)
        {
            for (int j = 0; j < 8; ++j)
            {
                EXPECT_DOUBLE_EQ(a.stripMaster[t][j], b.stripMaster[t][j]) << t << "," << j;
                EXPECT_DOUBLE_EQ(a.stripPan[t][j], b.stripPan[t][j]) << t << "," << j;
            }
            EXPECT_DOUBLE_EQ(a.stripSPan12[t], b.stripSPan12[t]) << t;
            EXPECT_DOUBLE_EQ(a.stripSPan34[t], b.stripSPan34[t]) << t;
        }

        EXPECT_EQ(a.targetSelected[t], b.targetSelected[t]) << t;
        EXPECT_EQ(a.outputGroupId[t], b.outputGroupId[t]) << t;
        EXPECT_EQ(a.phase[t], b.phase[t]) << t;
    }

    EXPECT_EQ(a.monAB, b.monAB);
    EXPECT_EQ(a.output34, b.output34);
    EXPECT_EQ(a.inputType1, b.inputType1);
    EXPECT_EQ(a.inputType2, b.inputType2);
    EXPECT_EQ(a.phantom48V1, b.phantom48V1);
    EXPECT_EQ(a.phantom48V2, b.phantom48V2);
    EXPECT_EQ(a.loopbackSource, b.loopbackSource);
}

// Lists the keys in file order, using JUCE's XML parser directly and not the panel's own reader,
// so the writer is checked independently. A file that does not parse gives an empty list, which
// the callers notice by the size.
juce::StringArray storedKeys(const juce::File& file)
{
    juce::StringArray keys;
    if (auto xml = juce::parseXML(file))
        for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
            keys.add(value->getStringAttribute("name"));
    return keys;
}

// Adds slot files to the temporary application data folder, so the tests work on the same paths
// the panel would use.
class SnapshotFileTest : public TemporaryAppDataTest
{
protected:
    // Creates or replaces the file of a zero-based slot; without content it is empty, which is
    // enough for the writer to accept it. Failure is reported with EXPECT because an ASSERT cannot
    // be used in a function that returns a value.
    juce::File createSlotFile(int slotIndex, const juce::String& content = {})
    {
        auto file = SettingsLocation::getSnapshotFile(slotIndex);
        EXPECT_TRUE(file.replaceWithText(content));
        return file;
    }
};

TEST_F(SnapshotFileTest, WrittenSnapshotHoldsItsKeysInOrderAndReadsBack)
{
    auto file = createSlotFile(0);
    VantorSnapShotParameter written;
    fillDistinct(written);

    ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(file, &written));
    // A successful write also records the file in the snapshot, which the refusal tests check the
    // other way round.
    EXPECT_EQ(written.snapshotFile, file);

    const auto keys = storedKeys(file);
    // 335 mixer state keys, as counted in the key schema test, plus Name, Description and
    // LastFile.
    ASSERT_EQ(keys.size(), 338);
    // The positions follow from the block sizes. The 96 mutes start at 3, so the volumes start at
    // 99 and the solo keys at 195. TargetPBVCMono counts its first index fastest: 227 + 4 x 1 + 0
    // = 231 is "0_1". Each target's strip block takes 8 x 2 + 3 = 19 keys, so target 1 starts at
    // 243 + 19 = 262 and the block ends before 243 + 76 = 319.
    const std::pair<int, const char*> positions[] = {
        {0, "Name"},
        {1, "Description"},
        {2, "LastFile"},
        {3, "mute00"},
        {4, "mute01"},
        {98, "mute117"},
        {99, "vol00"},
        {194, "vol117"},
        {195, "soloOut0"},
        {203, "volOut0"},
        {211, "muteOut0"},
        {219, "TargetSTEREOMon120"},
        {223, "TargetSTEREOMon340"},
        {227, "TargetPBVCMono0_0"},
        {228, "TargetPBVCMono1_0"},
        {231, "TargetPBVCMono0_1"},
        {243, "StripMaster0_0"},
        {244, "StripPan0_0"},
        {259, "StripSPan120"},
        {260, "StripSPan340"},
        {261, "StripValid0"},
        {262, "StripMaster1_0"},
        {319, "48V1"},
        {320, "48V2"},
        {321, "Phase0"},
        {325, "Target0"},
        {329, "OutputGroupId0"},
        {333, "MonAB"},
        {334, "Output34"},
        {335, "InputType1"},
        {336, "InputType2"},
        {337, "LoopbackSource"},
    };
    for (auto& [index, key] : positions)
        EXPECT_EQ(keys[index], juce::String(key)) << index;

    const juce::PropertiesFile stored(file, {});
    // Read through JUCE's own class, so the file has to be a valid properties file for it too.
    // mute00 is 1 and mute01 is 0 because fillDistinct mutes where s + d is divisible by 3.
    EXPECT_EQ(stored.getValue("LastFile"), file.getFullPathName());
    EXPECT_EQ(stored.getValue("mute00"), "1");
    EXPECT_EQ(stored.getValue("mute01"), "0");
    EXPECT_EQ(stored.getValue("StripValid2"), "0");
    // Strip values are written whether or not the target's strips are valid.
    EXPECT_EQ(stored.getDoubleValue("StripMaster2_1"), written.stripMaster[2][1]);

    VantorSnapShotParameter read;
    // Set by hand, so the comparison of snapshotFile below does not depend on whether the loader
    // sets it.
    read.snapshotFile = file;
    // 99 is a marker that cannot come from the file, because levels read from it are limited to 0
    // at the top.
    for (int j = 0; j < 8; ++j)
        read.stripMaster[2][j] = 99.0;

    ASSERT_TRUE(loadSnapShotAndValidate(file, &read, 0));
    // Strips are left out here since target 2 differs on purpose; the loop below compares the
    // strip masters of the other three targets.
    expectSameValues(read, written, false);

    for (int t : {0, 1, 3})
        for (int j = 0; j < 8; ++j)
            EXPECT_DOUBLE_EQ(read.stripMaster[t][j], written.stripMaster[t][j]);

    // Target 2's strips were not valid: the reader leaves what the record held.
    EXPECT_EQ(read.stripMaster[2][0], 99.0);
}

TEST_F(SnapshotFileTest, RewritingKeepsForeignKeysAndKeyPositions)
{
    auto file = createSlotFile(3, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<PROPERTIES>\n"
                                  "  <VALUE name=\"Foreign\" val=\"keep me\"/>\n"
                                  "  <VALUE name=\"vol00\" val=\"-3.0\"/>\n"
                                  "</PROPERTIES>\n");
    VantorSnapShotParameter record;
    fillDistinct(record);

    ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(file, &record));

    const auto keys = storedKeys(file);
    // The 338 snapshot keys plus "Foreign". vol00 was there already, so it is updated in place and
    // not added a second time.
    ASSERT_EQ(keys.size(), 339);
    EXPECT_EQ(keys[0], "Foreign");
    EXPECT_EQ(keys[1], "vol00");
    // Keys that were not yet in the file are appended in the writer's usual order, so Name comes
    // right after the two old ones.
    EXPECT_EQ(keys[2], "Name");

    const juce::PropertiesFile stored(file, {});
    EXPECT_EQ(stored.getValue("Foreign"), "keep me");
    // The old -3.0 must give way to the record's -0.125; only the key's position is kept.
    EXPECT_DOUBLE_EQ(stored.getDoubleValue("vol00"), record.sourceVolume[0][0]);
}

TEST_F(SnapshotFileTest, WriterRefusesWhatIsNotAnExistingFile)
{
    auto missing = SettingsLocation::getSnapshotFile(1);
    auto folder = SettingsLocation::getSnapshotFile(2);
    ASSERT_TRUE(folder.createDirectory());

    // A missing file and a folder at the slot's path must both be refused without a trace: no file
    // is created, the folder stays, and the record's snapshotFile remains empty.
    for (auto* file : {&missing, &folder})
    {
        VantorSnapShotParameter record;
        fillDistinct(record);
        EXPECT_FALSE(VantorSnapshotWindow::writeParameterFile(*file, &record));
        EXPECT_EQ(record.snapshotFile, juce::File());
    }

    EXPECT_FALSE(missing.exists());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_FALSE(VantorSnapshotWindow::writeParameterFile(missing, nullptr));
}

TEST_F(SnapshotFileTest, RefusedFilesLeaveTheRecordAsItWas)
{
    // Well-formed, but without both keys.
    const char* withoutBothKeys[] = {
        "<PROPERTIES><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/><VALUE name=\"vol00\" val=\"-1\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"name\" val=\"n\"/><VALUE name=\"description\" val=\"d\"/></PROPERTIES>",
    };
    // Not a properties file the panel can read.
    const char* contents[] = {
        "this is not XML",
        "",
        "<OTHER><VALUE name=\"Name\" val=\"n\"/><VALUE name=\"Description\" val=\"d\"/></OTHER>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/><VALUE name=\"Description\" val=\"d\"/>",
        // Text after a processing instruction inside the document: JUCE's parser would never return.
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Name\" val=\"n\"/><?pi?>text"
        "<VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
        // Text that stops inside a character reference: the parser would read beyond it.
        "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/><VALUE name=\"Description\" val=\"d\"/>&#x4",
        // References an XML writer never puts out.
        "<PROPERTIES><VALUE name=\"Name\" val=\"a&b;\"/><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"&#x;\"/><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"&#0;\"/><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"& \"/><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
        // References to what is no Unicode scalar value: a surrogate, beyond U+10FFFF.
        "<PROPERTIES><VALUE name=\"Name\" val=\"&#xD800;\"/><VALUE name=\"Description\" "
        "val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"&#xFFFFFF;\"/><VALUE name=\"Description\" "
        "val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"&#1114112;\"/><VALUE name=\"Description\" "
        "val=\"d\"/></PROPERTIES>",
        // Forms no writer of the format puts out: a literal line break or tab in a value,
        // a name outside ASCII, a processing instruction, a CDATA section.
        "<PROPERTIES><VALUE name=\"Name\" val=\"two\nlines\"/><VALUE name=\"Description\" "
        "val=\"d\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"n\" \xc3\xa9=\"\"/><VALUE name=\"Description\" val=\"d\"/>"
        "</PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/><VALUE name=\"Description\" "
        "val=\"d\"/><?pi?></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"Name\"><![CDATA[n]]></VALUE><VALUE name=\"Description\" val=\"d\"/>"
        "</PROPERTIES>",
        // A character reference with more digits than JUCE's parser reads.
        "<PROPERTIES><VALUE name=\"Name\" val=\"&#x000000041;\"/><VALUE name=\"Description\" val=\"d\"/>"
        "</PROPERTIES>",
        // Entities of a document type: the panel never writes one.
        "<!DOCTYPE p [<!ENTITY n \"Name\">]><PROPERTIES><VALUE name=\"&n;\" val=\"n\"/>"
        "<VALUE name=\"Description\" val=\"d\"/></PROPERTIES>",
    };

    // The reference for all rounds below. Each round fills a fresh record with the same values, so
    // a field the loader changes before refusing a file shows up as a difference.
    VantorSnapShotParameter original;
    fillDistinct(original);

    // Text that is not UTF-8, or holds a NUL: the XML parser would never finish it, or read beyond it.
    const char notUtf8[] = "<PROPERTIES><VALUE name=\"Name\" val=\"\xff\xff\xc1\"/>"
                           "<VALUE name=\"Description\" val=\"d\"/></PROPERTIES>";
    // The bytes C1 B7 are an overlong form of "w", and ED A0 80 encodes the surrogate U+D800. Both
    // look like UTF-8 sequences by their bit pattern but are forbidden in it.
    const char overlong[] = "<PROPERTIES><VALUE name=\"Name\" val=\"\xc1\xb7\xed\xa0\x80\"/>"
                            "<VALUE name=\"Description\" val=\"d\"/></PROPERTIES>";
    // The NUL ends a C string early, so the whole content can only be passed on with its explicit
    // length.
    const char withNul[] = "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/>\0"
                           "<VALUE name=\"Description\" val=\"d\"/></PROPERTIES>";
    // sizeof counts the terminating zero of the array, hence the - 1.
    for (auto bytes :
         {juce::MemoryBlock(notUtf8, sizeof(notUtf8) - 1), juce::MemoryBlock(withNul, sizeof(withNul) - 1),
          juce::MemoryBlock(overlong, sizeof(overlong) - 1)})
    {
        auto file = SettingsLocation::getSnapshotFile(4);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        VantorSnapShotParameter record;
        fillDistinct(record);
        EXPECT_FALSE(loadSnapShotAndValidate(file, &record, 4));
        expectSameValues(record, original);
        EXPECT_FALSE(SettingsFileFormat::readFile(file).has_value());

        // The writer counts such content as no keys and replaces it, keeping a copy beside it.
        ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(file, &record));
        // Exactly the snapshot's own keys: nothing from the unreadable content is carried over.
        EXPECT_EQ(storedKeys(file).size(), 338);
        const auto copies = file.getParentDirectory().findChildFiles(juce::File::findFiles, false,
                                                                     file.getFileName() + ".*.bak");
        // One copy, holding the original content byte for byte. The name pattern has a variable
        // middle part, so the copy is searched for and not addressed directly.
        ASSERT_EQ(copies.size(), 1);
        juce::MemoryBlock kept;
        ASSERT_TRUE(copies[0].loadFileAsData(kept));
        EXPECT_EQ(kept, bytes);
        // The three rounds share slot 4; a copy left behind would make the next round find two.
        copies[0].deleteFile();
    }

    // These files can be parsed, but loading needs both Name and Description. The third text has
    // them in lower case, which does not count since key names are case-sensitive.
    for (auto* content : withoutBothKeys)
    {
        auto file = createSlotFile(4, content);
        VantorSnapShotParameter record;
        fillDistinct(record);
        EXPECT_FALSE(loadSnapShotAndValidate(file, &record, 4)) << content;
        expectSameValues(record, original);
    }

    // Here the file reader itself must refuse the content, not only the snapshot loader, because
    // the settings file format has the same limits.
    for (auto* content : contents)
    {
        auto file = createSlotFile(4, content);
        VantorSnapShotParameter record;
        fillDistinct(record);
        EXPECT_FALSE(loadSnapShotAndValidate(file, &record, 4)) << content;
        EXPECT_FALSE(SettingsFileFormat::readFile(file).has_value()) << content;
        expectSameValues(record, original);
    }

    // Nesting deep enough to overflow the stack of JUCE's recursive parser, also behind
    // attribute values that look like the end of an element.
    for (auto* open : {"<a>", "<a x=\"/>\" y='>'>"})
    {
        // The shorter form comes to 7 x 150,000, about one million bytes, and the longer to 20 x
        // 150,000, or three million. Both are below the 4 MiB value used in the oversize test, so
        // it is the depth that has to be refused here.
        const int depth = 150000; // within the size limit
        auto file =
            createSlotFile(4, "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/>"
                              "<VALUE name=\"Description\" val=\"d\"/><VALUE name=\"x\">" +
                                  juce::String::repeatedString(open, depth) +
                                  juce::String::repeatedString("</a>", depth) + "</VALUE></PROPERTIES>");
        VantorSnapShotParameter record;
        EXPECT_FALSE(loadSnapShotAndValidate(file, &record, 4)) << open;
        EXPECT_FALSE(SettingsFileFormat::readFile(file).has_value()) << open;
    }

    auto missing = SettingsLocation::getSnapshotFile(5);
    auto folder = SettingsLocation::getSnapshotFile(6);
    ASSERT_TRUE(folder.createDirectory());
    juce::File none;

    // The last entry is a File without a path. All three must fail like a bad file does, leaving
    // the record untouched.
    for (auto* file : {&missing, &folder, &none})
    {
        VantorSnapShotParameter record;
        fillDistinct(record);
        EXPECT_FALSE(loadSnapShotAndValidate(*file, &record, 5));
        expectSameValues(record, original);
    }
}

TEST_F(SnapshotFileTest, ValuesHoldingElementsReadAsJuceReadsThem)
{
    // Forms JUCE's PropertiesFile writes for a value that looks like XML, and others it
    // reads safely: the reader must give the same text without JUCE's single-line writer.
    const char* elements[] = {
        "<b/>",
        "<b>x<i/>y</b>",
        "<b c=\"&quot;&lt;&amp;\xc3\xa9\" d=\"\">t&amp;u&#233;<i>v</i></b>",
        "<b>lead<i a=\"0123456789\" b=\"0123456789\"/>tail</b>",
        "<b><i>one</i><i>two</i></b>",
        "<b>\n<i/>\n</b>",
        "<b>t<!-- a comment -->u<i/>v</b>",
        "lead text<b/>",
        "a &lt; b &amp; &#233;",
    };

    for (auto* element : elements)
    {
        auto file = createSlotFile(9, juce::String("<PROPERTIES><VALUE name=\"Name\">") +
                                          juce::String::fromUTF8(element) +
                                          "</VALUE><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>");
        // JUCE's own reading of the same file serves as the expected value, so no text is spelled
        // out for each form. The name is held in child nodes of VALUE here, where simple values
        // use the val attribute.
        const juce::PropertiesFile juceRead(file, {});
        VantorSnapShotParameter record;
        ASSERT_TRUE(loadSnapShotAndValidate(file, &record, 9)) << element;
        EXPECT_EQ(record.name, juceRead.getValue("Name")) << element;
    }

    // Elements JUCE 7.0.5's single-line writer cannot write (it writes a null line break
    // for them): read as it writes every other element, on one line.
    const char* unwritableByJuce[] = {
        "<E>t<F a=\"0123456789012345678901234567890123456789\" "
        "b=\"0123456789012345678901234567890123456789\" "
        "c=\"x\"/></E>",
        "<E>t<F><G/></F></E>",
    };
    for (auto* element : unwritableByJuce)
    {
        auto file = createSlotFile(9, juce::String("<PROPERTIES><VALUE name=\"Name\">") + element +
                                          "</VALUE><VALUE name=\"Description\" val=\"d\"/></PROPERTIES>");
        VantorSnapShotParameter record;
        ASSERT_TRUE(loadSnapShotAndValidate(file, &record, 9)) << element;
        // JUCE cannot serve as the reference for these, so the expected text is the element
        // itself, which is already written on one line.
        EXPECT_EQ(record.name, element);
    }
}

TEST_F(SnapshotFileTest, WhatASnapshotTakesFromAFileFitsWhereItGoesNext)
{
    // Names and descriptions go on into the settings file and back into snapshot files.
    auto file = createSlotFile(5, "<PROPERTIES><VALUE name=\"Name\" val=\"" +
                                      juce::String::repeatedString("n", 1000) +
                                      "\"/><VALUE name=\"Description\" val=\"" +
                                      juce::String::repeatedString("d", 1000) + "\"/></PROPERTIES>");
    VantorSnapShotParameter record;
    ASSERT_TRUE(loadSnapShotAndValidate(file, &record, 5));
    // Longer texts are cut, not refused: of the 1000 characters only the first maxTextLength
    // remain.
    EXPECT_EQ(record.name, juce::String::repeatedString("n", VantorSnapShotValues::maxTextLength));
    EXPECT_EQ(record.description, juce::String::repeatedString("d", VantorSnapShotValues::maxTextLength));

    // A file with more keys than fit beside the snapshot's is kept beside, as it is, first.
    juce::MemoryOutputStream many;
    many << "<PROPERTIES>";
    // Fills the file up to the most entries the format allows, leaving no room for the snapshot's
    // own keys.
    for (int i = 0; i < SettingsFileFormat::maxEntries; ++i)
        many << "<VALUE name=\"Foreign" << i << "\" val=\"" << i << "\"/>";
    many << "</PROPERTIES>";
    file = createSlotFile(6, many.toString());
    juce::MemoryBlock original;
    ASSERT_TRUE(file.loadFileAsData(original));

    fillDistinct(record);
    // The write succeeds although not all of the old keys can stay; the copy beside the file is
    // what keeps the full set.
    ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(file, &record));
    const auto copies =
        file.getParentDirectory().findChildFiles(juce::File::findFiles, false, file.getFileName() + ".*.bak");
    ASSERT_EQ(copies.size(), 1);
    juce::MemoryBlock kept;
    ASSERT_TRUE(copies[0].loadFileAsData(kept));
    EXPECT_TRUE(kept == original);

    const auto written = SettingsFileFormat::readFile(file);
    ASSERT_TRUE(written.has_value());
    // Foreign keys may take up only maxEntries - reservedKeys places, and the 338 snapshot keys
    // come on top. Foreign0, the first in the file, is among those that stay.
    EXPECT_EQ(written->size(), SettingsFileFormat::maxEntries - SettingsFileFormat::reservedKeys + 338);
    EXPECT_EQ(*written->find("Foreign0"), "0");
    EXPECT_EQ(*written->find(SnapshotOnlyKey::name), record.name);
}

TEST_F(SnapshotFileTest, OnlyRegularFilesAreReadOrWritten)
{
    // Opening a FIFO for reading normally waits until someone writes to it, and /dev/zero never
    // ends. A reader that did not check the file type first would hang this test instead of
    // failing it.
    auto fifo = SettingsLocation::getSnapshotFile(10);
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    auto toZero = SettingsLocation::getSnapshotFile(11);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(toZero, false));
    // Larger than the limit, though it would be read fine otherwise.
    auto large =
        createSlotFile(12, "<PROPERTIES><VALUE name=\"Name\" val=\"n\"/>"
                           "<VALUE name=\"Description\" val=\"" +
                               juce::String::repeatedString("d", 4 * 1024 * 1024) + "\"/></PROPERTIES>");

    for (auto* file : {&fifo, &toZero, &large})
    {
        VantorSnapShotParameter record;
        fillDistinct(record);
        EXPECT_FALSE(loadSnapShotAndValidate(*file, &record, 10)) << file->getFullPathName();
        EXPECT_FALSE(SettingsFileFormat::readFile(*file).has_value()) << file->getFullPathName();
        // The large file is a regular one, so the writer is not expected to refuse it as it does
        // the other two.
        if (file != &large)
        {
            EXPECT_FALSE(VantorSnapshotWindow::writeParameterFile(*file, &record));
            EXPECT_EQ(record.snapshotFile, juce::File());
        }
    }

    EXPECT_TRUE(toZero.isSymbolicLink());
    // Only the three entries made above: the refusals have left neither copies nor temporary files
    // in the folder.
    EXPECT_EQ(SettingsLocation::getSettingsFolder().getNumberOfChildFiles(juce::File::findFiles), 3);
}

TEST_F(SnapshotFileTest, WriterKeepsModeAndLinksAndWritesThroughALink)
{
    // The real file lies outside the settings folder and the slot is only a link to it. Mode 0600
    // is set explicitly so that a newly created replacement with the usual permissions would be
    // noticed.
    auto elsewhere = appData.getChildFile("kept elsewhere.Vantork6");
    ASSERT_TRUE(elsewhere.replaceWithText({}));
    ASSERT_EQ(::chmod(elsewhere.getFullPathName().toRawUTF8(), 0600), 0);
    auto slot = SettingsLocation::getSnapshotFile(13);
    ASSERT_TRUE(elsewhere.createSymbolicLink(slot, false));

    VantorSnapShotParameter record;
    fillDistinct(record);
    ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(slot, &record));

    // A writer that simply moved a new file onto the slot's path would turn the link into a
    // regular file and leave the real one unchanged.
    EXPECT_TRUE(slot.isSymbolicLink());
    EXPECT_EQ(slot.getLinkedTarget(), elsewhere);
    EXPECT_EQ(storedKeys(elsewhere).size(), 338);
    struct stat status = {};
    ASSERT_EQ(::stat(elsewhere.getFullPathName().toRawUTF8(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Nothing is left beside the file once it is written.
    EXPECT_EQ(appData.getNumberOfChildFiles(juce::File::findFiles), 1);
    // The one entry here is the link itself.
    EXPECT_EQ(SettingsLocation::getSettingsFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST_F(SnapshotFileTest, AFailedWriteLeavesTheOldFileAndACopyOfARefusedOne)
{
    // A Latin-1 byte makes the file unreadable for the panel, but its keys are the user's.
    const char latin1[] = "<PROPERTIES><VALUE name=\"Mine\" val=\"caf\xe9\"/></PROPERTIES>";
    // The length leaves out the terminating zero, so the later comparisons see exactly the bytes
    // that were stored.
    const juce::MemoryBlock old(latin1, sizeof(latin1) - 1);
    auto file = SettingsLocation::getSnapshotFile(14);
    ASSERT_TRUE(file.replaceWithData(old.getData(), old.getSize()));
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0640), 0);

    VantorSnapShotParameter record;
    fillDistinct(record);

    {
        // Starts as true, so the expected false can only come from the writer: if the call never
        // ran, the test would fail.
        bool written = true;
        ASSERT_TRUE(runWithSmallFileSizeLimit(
            [&] { written = VantorSnapshotWindow::writeParameterFile(file, &record); }));
        EXPECT_FALSE(written);
    }

    juce::MemoryBlock now;
    ASSERT_TRUE(file.loadFileAsData(now));
    // The old content must be whole after the failure, which rules out writing straight into the
    // slot's file.
    EXPECT_EQ(now, old);

    auto copies = file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*.bak");
    // The copy is already there although the write failed, so it has to be made before the slot is
    // replaced. It also takes over the original's permissions, and so does not become readable to
    // more users than before.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].getFileName().startsWith(file.getFileName() + "."));
    juce::MemoryBlock kept;
    ASSERT_TRUE(copies[0].loadFileAsData(kept));
    EXPECT_EQ(kept, old);
    struct stat status = {};
    ASSERT_EQ(::stat(copies[0].getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The slot and its copy; the half-written new file must be gone.
    EXPECT_EQ(SettingsLocation::getSettingsFolder().getNumberOfChildFiles(juce::File::findFiles), 2);

    // Written once it can be: the slot holds the snapshot, the copy still the user's keys.
    ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(file, &record));
    EXPECT_EQ(storedKeys(file).size(), 338);
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(SnapshotFileTest, MissingKeysTakeTheirDefaults)
{
    // Name and Description are present but empty, which is enough for the file to be accepted.
    auto file = createSlotFile(7, "<PROPERTIES><VALUE name=\"Name\" val=\"\"/>"
                                  "<VALUE name=\"Description\" val=\"\"/></PROPERTIES>");
    VantorSnapShotParameter record;
    fillDistinct(record);

    // The record starts with distinct values, so a default that is not written shows: inputType1
    // has to go from 2 to 3 and loopbackSource from 6 to 4.
    ASSERT_TRUE(loadSnapShotAndValidate(file, &record, 7));

    EXPECT_EQ(record.name, "");
    EXPECT_EQ(record.description, "");
    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
        {
            // Missing source volumes become silence at -90 dB, while outputs below take -25 dB.
            EXPECT_EQ(record.sourceVolume[s][d], -90.0);
            EXPECT_FALSE(record.sourceMute[s][d]);
        }

    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ(record.outputVolume[n], -25.0);
        EXPECT_FALSE(record.outputMute[n]);
        EXPECT_FALSE(record.outputSolo[n]);
    }

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_FALSE(record.phase[t]);
        EXPECT_FALSE(record.targetSelected[t]);
        // Without a stored group each target belongs to the group with its own number.
        EXPECT_EQ(record.outputGroupId[t], t);
        EXPECT_EQ(record.targetFlags.targetStereoMon12[t], 0);
        EXPECT_EQ(record.targetFlags.targetStereoMon34[t], 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(record.targetFlags.targetPBVCMono[k][t], 0);
        EXPECT_FALSE(record.stripValid[t]);
    }

    // Strips of targets without a valid strip record keep their values.
    VantorSnapShotParameter original;
    fillDistinct(original);
    EXPECT_EQ(record.stripMaster[1][3], original.stripMaster[1][3]);
    EXPECT_EQ(record.stripSPan34[3], original.stripSPan34[3]);

    EXPECT_FALSE(record.monAB || record.output34 || record.phantom48V1 || record.phantom48V2);
    EXPECT_EQ(record.inputType1, 3);
    EXPECT_EQ(record.inputType2, 3);
    EXPECT_EQ(record.loopbackSource, 4);
}

TEST_F(SnapshotFileTest, ValuesOutsideTheirRangesAreLimited)
{
    // JUCE's class writes the file this time, so texts can be stored that the snapshot writer
    // would not produce from a record.
    juce::PropertiesFile stored(createSlotFile(8), {});
    // For source volumes the default and the lower limit are both -90, so those cases cannot tell
    // "limited" from "missing". The output volumes can, with a default of -25: "inf" and "abc"
    // give -25, while "6" is limited to 0.
    const std::pair<const char*, const char*> values[] = {
        {"Name", "Loud"},          {"Description", "out of range"},
        {"vol00", "12"},           {"vol01", "nan"},
        {"vol02", "-1e300"},       {"vol03", "1e999"},
        {"volOut0", "inf"},        {"volOut1", "6"},
        {"StripValid0", "1"},      {"StripPan0_0", "1.5"},
        {"StripPan0_1", "-3"},     {"StripPan0_2", "nan"},
        {"StripMaster0_0", "7"},   {"StripMaster0_1", "-inf"},
        {"StripSPan120", "2"},     {"StripValid2", "0"},
        {"StripMaster2_0", "-10"}, {"InputType1", "99"},
        {"InputType2", "2"},       {"LoopbackSource", "-1"},
        {"OutputGroupId0", "1"},   {"OutputGroupId1", "9"},
        {"OutputGroupId3", "-2"},  {"vol04", ""},
        {"vol05", "abc"},          {"vol06", "<E/>"},
        {"vol07", "-inf"},         {"volOut2", "abc"},
    };
    for (auto& [key, value] : values)
        stored.setValue(key, value);
    // Saved explicitly because stored is still alive when the loader reads the file; its pending
    // values would otherwise not be there yet.
    ASSERT_TRUE(stored.save());

    VantorSnapShotParameter record;
    // The file has -10 for this strip but marks target 2 as invalid, so the -33 must remain.
    record.stripMaster[2][0] = -33.0;
    auto file = stored.getFile();
    ASSERT_TRUE(loadSnapShotAndValidate(file, &record, 8));

    EXPECT_EQ(record.sourceVolume[0][0], 0.0);
    EXPECT_EQ(record.sourceVolume[0][1], -90.0);
    EXPECT_EQ(record.sourceVolume[0][2], -90.0);
    EXPECT_EQ(record.sourceVolume[0][3], -90.0);
    for (int d = 4; d < 8; ++d)
        EXPECT_EQ(record.sourceVolume[0][d], -90.0) << d;
    EXPECT_EQ(record.outputVolume[0], -25.0);
    EXPECT_EQ(record.outputVolume[2], -25.0);
    EXPECT_EQ(record.outputVolume[1], 0.0);
    EXPECT_TRUE(record.stripValid[0]);
    EXPECT_EQ(record.stripPan[0][0], 1.0);
    EXPECT_EQ(record.stripPan[0][1], -1.0);
    // "nan" counts as missing and gives the centre, not one of the ends.
    EXPECT_EQ(record.stripPan[0][2], 0.0);
    EXPECT_EQ(record.stripMaster[0][0], 0.0);
    // Minus infinity is limited to silence for strip masters too, as in the plain level reads.
    EXPECT_EQ(record.stripMaster[0][1], -90.0);
    EXPECT_EQ(record.stripSPan12[0], 1.0);
    EXPECT_FALSE(record.stripValid[2]);
    EXPECT_EQ(record.stripMaster[2][0], -33.0);
    // Ids outside their items leave the controls as they are, rather than switch to MIC or Line A.
    EXPECT_EQ(record.inputType1, VantorSnapShotValues::keepCurrentId);
    EXPECT_EQ(record.inputType2, 2);
    EXPECT_EQ(record.loopbackSource, VantorSnapShotValues::keepCurrentId);
    EXPECT_EQ(record.outputGroupId[0], 1);
    EXPECT_EQ(record.outputGroupId[1], 1) << "a group outside 0..3 is the target's own";
    EXPECT_EQ(record.outputGroupId[2], 2);
    // The stored -2 is outside the range, so target 3 falls back to its own group. Target 2 has no
    // stored group and gets the same treatment.
    EXPECT_EQ(record.outputGroupId[3], 3);
}
} // namespace
