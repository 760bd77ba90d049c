// The settings file format and the settings file under hostile content: the reader
// refuses what the format has no use for and reads the rest in one pass, the writer
// writes only what the reader reads back, every load of the settings is checked
// whenever it happens, no file is replaced without its bytes kept, a first save never
// leaves a partial file, and what cut-short saves left behind is cleared.
#include "HostileSettingsFiles.h"
#include "SettingsFileFormat.h"
#include "SettingsKeys.h"
#include "SettingsLocation.h"
#include "SettingsStore.h"
#include "SettingsTestSupport.h"
#include "StoredFile.h"
#include "VantorSnapShotParameter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace hostileSettings = vantor::test::hostileSettings;

juce::Array<juce::File> backupsOf(const juce::File& file)
{
    return file.getParentDirectory().findChildFiles(juce::File::findFiles, false,
                                                    file.getFileName() + ".*.bak");
}

class StoredSettingsTest : public TemporaryAppDataTest
{
protected:
    juce::File file(const juce::String& content)
    {
        auto f = SettingsLocation::getSettingsFile();
        EXPECT_TRUE(f.replaceWithText(content));
        return f;
    }

    bool reads(const juce::String& content)
    {
        juce::PropertySet values(false);
        return SettingsFileFormat::load(file(content), values);
    }
};

TEST_F(StoredSettingsTest, NestingIsBoundedHoweverTheMarkupHidesIt)
{
    // Quotes where JUCE's parser reads none: in a closing tag, in the XML declaration and
    // in a comment inside a start tag. Each hides the nesting that follows from a scan
    // that takes every quote inside a tag as the start of a value.
    const int depth = 5000;
    const auto nest =
        juce::String::repeatedString("<b>", depth) + juce::String::repeatedString("</b>", depth);
    const juce::String forms[] = {
        "<PROPERTIES><a></a'>" + nest + "'></PROPERTIES>",
        "<?xml version=\"1.0\" q='?><PROPERTIES>" + nest + "'?></PROPERTIES>",
        "<PROPERTIES <!-- ' -->>" + nest + "<c a='/>'/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"x\">" + nest + "</VALUE></PROPERTIES>",
    };
    for (const auto& form : forms)
        EXPECT_FALSE(reads(form)) << form.substring(0, 40);

    // A byte order mark is read past; what follows it is checked all the same.
    EXPECT_TRUE(reads(juce::String::fromUTF8("\xef\xbb\xbf") +
                      "<PROPERTIES><VALUE name=\"a\" val=\"b\"/></PROPERTIES>"));
    EXPECT_FALSE(reads(juce::String::fromUTF8("\xef\xbb\xbf") +
                       "<PROPERTIES><VALUE name=\"a\" val=\"b\nc\"/></PROPERTIES>"));

    // Nesting within bounds reads as before.
    const auto shallow = juce::String::repeatedString("<b>", 20) + juce::String::repeatedString("</b>", 20);
    EXPECT_TRUE(reads("<PROPERTIES><VALUE name=\"x\">" + shallow + "</VALUE></PROPERTIES>"));
}

TEST_F(StoredSettingsTest, LargeFilesAreReadUpToTheirLimitsAndRefusedBeyond)
{
    juce::PropertySet values(false);
    ASSERT_TRUE(
        SettingsFileFormat::load(file(hostileSettings::values(SettingsFileFormat::maxEntries)), values));
    EXPECT_EQ(values.getAllProperties().size(), SettingsFileFormat::maxEntries);
    EXPECT_EQ(values.getValue("k8191"), "8191");
    EXPECT_FALSE(reads(hostileSettings::values(SettingsFileFormat::maxEntries + 1)));

    // What once kept a parser busy for seconds to hours, read in one pass: references
    // in one value, many attribute names, many tag names, many elements.
    juce::MemoryOutputStream names, tags;
    for (int i = 0; i < 3000; ++i)
        names << " a" << i << "=\"\"";
    for (int i = 0; i < 30000; ++i)
        tags << "<t" << i << "/>";

    ASSERT_TRUE(
        SettingsFileFormat::load(file("<PROPERTIES><VALUE name=\"x\" val=\"" +
                                      juce::String::repeatedString("&amp;", 200000) + "\"/></PROPERTIES>"),
                                 values));
    EXPECT_EQ(values.getValue("x"), juce::String::repeatedString("&", 200000));
    EXPECT_TRUE(reads("<PROPERTIES><VALUE name=\"x\" val=\"\"" + names.toString() + "/></PROPERTIES>"));
    EXPECT_TRUE(reads("<PROPERTIES>" + tags.toString() + "</PROPERTIES>"));
    EXPECT_TRUE(reads("<PROPERTIES>" + juce::String::repeatedString("<x/>", 200000) + "</PROPERTIES>"));
}

TEST_F(StoredSettingsTest, HostileFilesAreRefusedOrReadAndNeverReplacedWithoutACopy)
{
    // Each read at start: refused ones are moved aside, read ones whose values a save
    // could not write back beside the panel's own are kept beside as they are.
    using namespace hostileSettings;
    const struct
    {
        const char* what;
        juce::String content;
        bool read;
        bool copyKept;
    } cases[] = {
        {"comments left open inside the root's start tag", openCommentsInStartTag(), false, false},
        {"32,000 attributes of one name", manyAttributes(false), false, false},
        {"8,192 keys sharing a 440-byte prefix", sharedPrefixKeys(), true, true},
        {"exactly 8,192 values", values(SettingsFileFormat::maxEntries), true, true},
        {"a value of 12,000 accented letters", accentedValue(), true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto f = file(c.content);
        juce::MemoryBlock original;
        ASSERT_TRUE(f.loadFileAsData(original));

        SettingsStore::UserSettings settings;
        settings.setStorageParameters(SettingsStore::openOptions(SettingsLocation::getSettingsOptions()));
        auto* values = settings.getUserSettings();
        ASSERT_NE(values, nullptr);

        const auto backups = backupsOf(f);
        ASSERT_EQ(backups.size(), c.read && !c.copyKept ? 0 : 1);
        if (!backups.isEmpty())
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE(backups[0].loadFileAsData(kept));
            EXPECT_TRUE(kept == original);
        }
        EXPECT_EQ(f.exists(), c.read);

        // A later load writes back what the panel kept and keeps no second copy.
        EXPECT_EQ(SettingsStore::reload(*values), c.read);
        EXPECT_EQ(backupsOf(f).size(), backups.size());

        // The panel's own values always find room, at their longest: what it saves it reads
        // back whole, and a later load keeps no further copy.
        for (int source = 0; source < MixerSize::sources; ++source)
            for (int destination = 0; destination < MixerSize::destinations; ++destination)
                values->setValue(SettingsKey::vol(source, destination), -12.345678901234567);
        for (int slot = 0; slot < SettingsLocation::numSnapshotSlots; ++slot)
            values->setValue(SettingsOnlyKey::snapshot(slot),
                             juce::String::repeatedString("\"", VantorSnapShotValues::maxTextLength));
        ASSERT_TRUE(SettingsStore::saveIfNeeded(*values));
        const auto reread = SettingsFileFormat::readFile(f);
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(reread->size(), values->getAllProperties().size() + values->getOtherValues().size());
        EXPECT_EQ(reread->find(SettingsOnlyKey::snapshot(15))->length(), VantorSnapShotValues::maxTextLength);
        if (c.read)
        {
            EXPECT_LE(f.getSize(), original.getSize() + 64 * 1024);
        }
        EXPECT_TRUE(SettingsStore::reload(*values));
        EXPECT_EQ(backupsOf(f).size(), backups.size());

        for (const auto& backup : backups)
            backup.deleteFile();
        f.deleteFile();
    }
}

/** A text of up to maxLength characters, drawn mostly from those that need care in XML. */
juce::String randomText(juce::Random& random, int maxLength)
{
    static const juce::juce_wchar pool[] = {'a',  'Z',    '0',    ' ',    '&',     '<',      '>',  '"',
                                            '\'', '\t',   '\n',   '\r',   ';',     '#',      '=',  '/',
                                            0xe9, 0x20ac, 0xfeff, 0xfffd, 0x1d11e, 0x10ffff, 0x7f, 0x85};
    juce::String text;
    const auto length = random.nextInt(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString(pool[random.nextInt(static_cast<int>(std::size(pool)))]);
    return text;
}

TEST(SettingsFileFormatTest, WhatTheWriterWritesReadsBackUnchanged)
{
    juce::Random random(29);

    for (int round = 0; round < 300; ++round)
    {
        std::vector<std::pair<juce::String, juce::String>> entries;
        std::set<juce::String> keys;
        const auto count = random.nextInt(40);
        while (static_cast<int>(entries.size()) < count)
            if (const auto key = randomText(random, 12); key.isNotEmpty() && keys.insert(key).second)
                entries.emplace_back(key, randomText(random, 40));

        juce::String whyNot;
        const auto text = SettingsFileFormat::write(entries, whyNot);
        ASSERT_TRUE(text.has_value()) << whyNot;
        const auto read = SettingsFileFormat::read(text->getData(), text->getSize());
        ASSERT_TRUE(read.has_value()) << text->toString();
        EXPECT_EQ(read->getEntries(), entries) << text->toString();
    }

    // At the caps and just beyond them.
    std::vector<std::pair<juce::String, juce::String>> most;
    for (int i = 0; i < SettingsFileFormat::maxEntries; ++i)
        most.emplace_back("k" + juce::String(i), juce::String::repeatedString("&", 85));
    juce::String whyNot;
    const auto largest = SettingsFileFormat::write(most, whyNot);
    ASSERT_TRUE(largest.has_value()) << whyNot;
    EXPECT_TRUE(SettingsFileFormat::read(largest->getData(), largest->getSize()).has_value());

    auto tooMany = most;
    tooMany.emplace_back("one more", "");
    auto tooLarge = most;
    tooLarge.back().second += juce::String::repeatedString("&", 100000);
    const std::pair<const char*, std::vector<std::pair<juce::String, juce::String>>> refused[] = {
        {"too many keys", tooMany},
        {"too large", tooLarge},
        {"an empty key", {{"", "x"}}},
        {"a key twice", {{"k", "1"}, {"k", "2"}}},
        {"a control character", {{"k", juce::String::charToString(1)}}},
        {"U+FFFE", {{"k", juce::String::charToString(0xfffe)}}},
        {"U+FFFF", {{juce::String::charToString(0xffff), "v"}}},
    };
    for (const auto& [what, entries] : refused)
        EXPECT_FALSE(SettingsFileFormat::write(entries, whyNot).has_value()) << what;
}

TEST_F(StoredSettingsTest, ASaveThatWouldBreakACapLeavesTheOldFile)
{
    const juce::String old = "<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>";
    const auto f = file(old);
    juce::StringPairArray values;
    values.set("a", "2");
    values.set("b", juce::String::charToString(2));

    EXPECT_FALSE(SettingsFileFormat::save(f, values));
    EXPECT_EQ(f.loadFileAsString(), old);
    EXPECT_EQ(SettingsLocation::getSettingsFolder().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

TEST_F(StoredSettingsTest, FilesJuceWritesReadAsJuceReadsThem)
{
    const char* values[] = {
        "plain",
        "<b>x<i a=\"1\"/>y</b>",
        "<a b=\"&quot;&amp;\"/>",
        "<a>\n  <b/>\n</a>",
        "<not xml",
        "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e",
        "two\nlines\r\nand\ta tab",
        "  spaced  ",
        "&amp; \"quoted\" 'single' <>",
        "",
    };

    auto options = SettingsLocation::getSettingsOptions();
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile juceFile(options);
        for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
            juceFile.setValue("k" + juce::String(i), juce::String::fromUTF8(values[i]));
        ASSERT_TRUE(juceFile.save());
    }

    const juce::PropertiesFile juceRead(options);
    juce::PropertySet ours(false);
    ASSERT_TRUE(SettingsFileFormat::load(SettingsLocation::getSettingsFile(), ours));
    ASSERT_EQ(ours.getAllProperties().size(), static_cast<int>(std::size(values)));
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
    {
        const auto key = "k" + juce::String(i);
        EXPECT_EQ(ours.getValue(key), juceRead.getValue(key)) << values[i];
    }
}

TEST_F(StoredSettingsTest, EveryLoadIsCheckedAndMovesAnUnsafeFileAsideByteForByte)
{
    SettingsStore::UserSettings settings;
    settings.setStorageParameters(SettingsStore::openOptions(SettingsLocation::getSettingsOptions()));

    // Appears after start, before the first use: a truncated file JUCE would read as empty.
    const juce::String truncated = "<PROPERTIES><VALUE name=\"vol00\" val=\"-3\"/><VALUE name=\"vol01\"";
    const auto f = file(truncated);

    auto* values = settings.getUserSettings();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->getAllProperties().size(), 0);
    EXPECT_FALSE(f.exists());
    auto backups = backupsOf(f);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups[0].loadFileAsString(), truncated);

    // A later reload goes through the same check; a sound file is read as it stands.
    file("<PROPERTIES><VALUE name=\"vol00\" val=\"-3\"/></PROPERTIES>");
    ASSERT_TRUE(SettingsStore::reload(*values));
    EXPECT_EQ(values->getValue("vol00"), "-3");

    const juce::String instruction = "<PROPERTIES><VALUE name=\"vol00\" val=\"-4\"/><?pi?>x</PROPERTIES>";
    file(instruction);
    EXPECT_FALSE(SettingsStore::reload(*values));
    EXPECT_EQ(values->getValue("vol00"), "-3");
    EXPECT_EQ(backupsOf(f).size(), 2);
}

TEST_F(StoredSettingsTest, AFirstSaveThatFailsLeavesNoFile)
{
    SettingsStore::UserSettings settings;
    settings.setStorageParameters(SettingsStore::openOptions(SettingsLocation::getSettingsOptions()));
    auto* values = settings.getUserSettings();
    ASSERT_NE(values, nullptr);
    values->setValue("Name", juce::String::repeatedString("x", 8192));

    {
        bool saved = true;
        ASSERT_TRUE(runWithSmallFileSizeLimit([&] { saved = SettingsStore::saveIfNeeded(*values); }));
        EXPECT_FALSE(saved);
    }

    const auto f = SettingsLocation::getSettingsFile();
    EXPECT_FALSE(f.exists());
    EXPECT_EQ(
        SettingsLocation::getSettingsFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"),
        0);

    // Created whole once it can be, as JUCE creates files.
    ASSERT_TRUE(SettingsStore::saveIfNeeded(*values));
    juce::PropertySet read(false);
    ASSERT_TRUE(SettingsFileFormat::load(f, read));
    EXPECT_EQ(read.getValue("Name").length(), 8192);
    struct stat status = {};
    ASSERT_EQ(::stat(f.getFullPathName().toRawUTF8(), &status), 0);
    const auto mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0644u & ~mask);
}

TEST_F(StoredSettingsTest, StaleTemporariesOfThePanelsOwnFilesAreRemovedAndNothingElse)
{
    const auto folder = SettingsLocation::getSettingsFolder();
    const auto elsewhere = appData.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.replaceWithText("keep"));

    const char* stale[] = {".Vantork6Panel.settings.aB3xY9", ".Snapshot 1.Vantork6.Qw12Er",
                           ".Snapshot 16.Vantork6.000000"};
    const char* kept[] = {".Vantork6Panel.settings.aB3xY",  ".Vantork6Panel.settings.aB3xY9z",
                          ".Vantork6Panel.settings.aB-xY9", "Vantork6Panel.settings.aB3xY9",
                          ".Snapshot 17.Vantork6.Qw12Er",   ".Other.settings.aB3xY9",
                          "Vantork6Panel.settings"};
    for (auto* name : stale)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("partial"));
    for (auto* name : kept)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("mine"));

    // A link or a folder under a temporary's name is not one of the panel's temporaries.
    ASSERT_TRUE(elsewhere.createSymbolicLink(folder.getChildFile(".Vantork6Panel.settings.LINK01"), true));
    ASSERT_TRUE(folder.getChildFile(".Snapshot 2.Vantork6.DIR001").createDirectory());

    SettingsStore::removeStaleTemporaries();

    for (auto* name : stale)
        EXPECT_FALSE(folder.getChildFile(name).exists()) << name;
    for (auto* name : kept)
        EXPECT_TRUE(folder.getChildFile(name).existsAsFile()) << name;
    EXPECT_TRUE(folder.getChildFile(".Vantork6Panel.settings.LINK01").isSymbolicLink());
    EXPECT_TRUE(folder.getChildFile(".Snapshot 2.Vantork6.DIR001").isDirectory());
    EXPECT_EQ(elsewhere.loadFileAsString(), "keep");
}
} // namespace
