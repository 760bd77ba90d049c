// The settings file and the reader under hostile content: what JUCE's XML parser
// would recurse on or take minutes over is refused, every load of the settings is
// checked whenever it happens, a first save never leaves a partial file, and what
// cut-short saves left behind is cleared.
#include "SettingsLocation.h"
#include "SettingsStore.h"
#include "SettingsTestSupport.h"
#include "StoredFile.h"
#include "StoredValues.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String valueElements(int count)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < count; ++i)
        out << "<VALUE name=\"k" << i << "\" val=\"" << i << "\"/>";
    return out.toString();
}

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
        const auto f = file(content);
        const bool read = StoredValues::loadPropertiesFile(f, values);
        EXPECT_EQ(read, StoredValues::isSafeToLoad(f));
        return read;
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

    // Nesting within bounds reads as before.
    const auto shallow = juce::String::repeatedString("<b>", 20) + juce::String::repeatedString("</b>", 20);
    EXPECT_TRUE(reads("<PROPERTIES><VALUE name=\"x\">" + shallow + "</VALUE></PROPERTIES>"));
}

TEST_F(StoredSettingsTest, LargeFilesAreReadUpToTheirLimitsAndRefusedBeyond)
{
    juce::PropertySet values(false);
    ASSERT_TRUE(StoredValues::loadPropertiesFile(
        file("<PROPERTIES>" + valueElements(StoredValues::maxEntries) + "</PROPERTIES>"), values));
    EXPECT_EQ(values.getAllProperties().size(), StoredValues::maxEntries);
    EXPECT_EQ(values.getValue("k8191"), "8191");

    // Within the size limit, each of these would keep JUCE's parser, or the values it
    // fills, busy for seconds to hours.
    juce::MemoryOutputStream names, tags;
    for (int i = 0; i < 3000; ++i)
        names << " a" << i << "=\"\"";
    for (int i = 0; i < 30000; ++i)
        tags << "<t" << i << "/>";

    const juce::String tooMuch[] = {
        "<PROPERTIES>" + valueElements(StoredValues::maxEntries + 1) + "</PROPERTIES>",
        // Each reference makes JUCE copy the whole value so far: 4 MiB of them take 7 s.
        "<PROPERTIES><VALUE name=\"x\" val=\"" + juce::String::repeatedString("&amp;", 200000) +
            "\"/></PROPERTIES>",
        // Each new attribute name goes into a global sorted array: 300,000 take JUCE 90 s.
        "<PROPERTIES><VALUE name=\"x\" val=\"\"" + names.toString() + "/></PROPERTIES>",
        // Tag names go into the same array, whose cost grows with the square of their number.
        "<PROPERTIES>" + tags.toString() + "</PROPERTIES>",
        "<PROPERTIES>" + juce::String::repeatedString("<x/>", 200000) + "</PROPERTIES>",
    };
    for (const auto& content : tooMuch)
        EXPECT_FALSE(reads(content)) << content.substring(0, 60);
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
    ASSERT_TRUE(StoredValues::loadPropertiesFile(f, read));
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
