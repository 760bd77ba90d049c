// Limiting the fonts JUCE reads changes no pixel. JUCE reads its font list once
// per process, so each picture is drawn by a process of this suite of its own:
// the program's main component and a strip of text in the default sans-serif,
// once with JUCE reading every font and once with the limit, and compared.
// Built once for each program, as the two cannot share an executable.
#include "fonts/FontSearch.h"
#ifdef VANTOR_FONT_TEST_PANEL
#include "MainComponent.h"
#include "SettingsLocation.h"
#else
#include "UpdaterTestSupport.h"
#endif

#include <gtest/gtest.h>

namespace
{
using namespace vantor;

// Set only in the drawing processes: where to write, and how to limit the fonts.
constexpr auto outputVariable = "VANTOR_FONT_TEST_OUTPUT";
constexpr auto limitVariable = "VANTOR_FONT_TEST_LIMIT";
constexpr auto programsOwnLimit = "program";

/** Text in the default sans-serif, plain and bold, at the heights the programs use. */
class TextStrip : public juce::Component
{
public:
    TextStrip() { setSize(420, 360); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::black);
        int y = 0;
        for (const auto height : {10.0f, 13.0f, 15.0f, 16.0f, 20.0f, 24.0f})
            for (const auto style : {juce::Font::plain, juce::Font::bold})
            {
                g.setFont(juce::Font(height, style));
                g.drawText("Snapshot 12 -inf dB +6.0 Update MIDI", 4, y, getWidth() - 8, 30,
                           juce::Justification::left);
                y += 30;
            }
    }
};

void writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

/** What a drawing process leaves: its pictures, and JUCE's font families
    followed by the default sans-serif's name. */
struct Drawing
{
    juce::Image component, text;
    juce::StringArray families;
    juce::String defaultSans;
};

/** Where fontconfig keeps what it reads of a copy of the font folders: beside the copy. */
std::unique_ptr<juce::XmlElement> copyCaches()
{
    const juce::File output(juce::SystemStats::getEnvironmentVariable(outputVariable, {}));
    auto caches = std::make_unique<juce::XmlElement>("fontconfig");
    caches->createNewChildElement("cachedir")
        ->addTextElement(output.getSiblingFile("cache").getFullPathName());
    return caches;
}

/** In a drawing process, limits the fonts as it was asked to, before
    anything makes a typeface. False in any other process. */
bool limitFontsForDrawing()
{
    if (juce::SystemStats::getEnvironmentVariable(outputVariable, {}).isEmpty())
        return false;
    const auto limit = juce::SystemStats::getEnvironmentVariable(limitVariable, {});
    if (limit == programsOwnLimit)
        fonts::limitFontSearch();
    else if (limit.isNotEmpty())
        fonts::readFontsWithin(juce::StringArray::fromTokens(limit, ";", {}), *copyCaches());
    return true;
}

void drawForComparison(juce::Component& component)
{
    const auto output = juce::SystemStats::getEnvironmentVariable(outputVariable, {});
    writePng(component.createComponentSnapshot(component.getLocalBounds()),
             juce::File(output + "-component.png"));
    TextStrip strip;
    writePng(strip.createComponentSnapshot(strip.getLocalBounds()), juce::File(output + "-text.png"));
    auto names = juce::Font::findAllTypefaceNames();
    names.add(juce::Font::getDefaultTypefaceForFont(juce::Font())->getName());
    ASSERT_TRUE(juce::File(output + "-fonts.txt").replaceWithText(names.joinIntoString("\n")));
}

/** Runs this suite's drawing test in a process of its own, with the
    environment given (each "NAME=value", or "-u NAME" to remove one). */
Drawing drawInOwnProcess(const juce::String& limit, const juce::StringArray& environment,
                         const juce::File& folder, const juce::String& name)
{
    const auto output = folder.getChildFile(name).getFullPathName();
    juce::StringArray command{"env", "-u", "JUCE_FONT_PATH"};
    command.addArray(environment);
    command.add(juce::String(outputVariable) + "=" + output);
    command.add(juce::String(limitVariable) + "=" + limit);
    command.add(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName());
    command.add("--gtest_filter=*DrawsForTheFontComparison");
    juce::ChildProcess process;
    Drawing drawing;
    if (!process.start(command))
    {
        ADD_FAILURE() << "could not start " << command.joinIntoString(" ");
        return drawing;
    }
    const auto log = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(120000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << name << " did not draw:\n" << log;
        return drawing;
    }
    drawing.component = juce::ImageFileFormat::loadFrom(juce::File(output + "-component.png"));
    drawing.text = juce::ImageFileFormat::loadFrom(juce::File(output + "-text.png"));
    drawing.families = juce::StringArray::fromLines(juce::File(output + "-fonts.txt").loadFileAsString());
    drawing.defaultSans = drawing.families[drawing.families.size() - 1];
    drawing.families.remove(drawing.families.size() - 1);
    return drawing;
}

int differentPixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || a.getBounds() != b.getBounds())
        return -1;
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return different;
}

void expectSamePictures(const Drawing& everyFont, const Drawing& limited)
{
    EXPECT_EQ(differentPixels(everyFont.component, limited.component), 0);
    EXPECT_EQ(differentPixels(everyFont.text, limited.text), 0);
    EXPECT_EQ(limited.defaultSans, everyFont.defaultSans);
    for (const auto& family : limited.families)
        EXPECT_TRUE(everyFont.families.contains(family)) << family;
    std::printf("  default sans-serif %s; %d font families read with the limit, %d without\n",
                limited.defaultSans.toRawUTF8(), limited.families.size(), everyFont.families.size());
}

/** A copy of the system's font folders made of links to the font files JUCE
    reads, with the files whose names contain leftOut left out. */
struct FontFolderCopy
{
    FontFolderCopy(const juce::File& folder, const juce::String& leftOut)
        : root(folder.getChildFile("fonts"))
    {
        for (const auto& path : fonts::juceDefaultFontFolders())
        {
            const auto original = juce::File::getCurrentWorkingDirectory().getChildFile(path);
            if (!original.isDirectory())
                continue;
            for (const auto& entry :
                 juce::RangedDirectoryIterator(original, true, "*", juce::File::findFiles))
            {
                const auto file = entry.getFile();
                if (!file.hasFileExtension("ttf;pfb;pcf;otf") || file.getFileName().contains(leftOut))
                    continue;
                const auto link = root.getChildFile(file.getFullPathName().substring(1));
                link.getParentDirectory().createDirectory();
                file.createSymbolicLink(link, true);
            }
        }
    }

    const juce::File root;
};

class FontSearch : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::TemporaryFile folder;
};

TEST_F(FontSearch, TheSystemsFontsDrawEveryPixelAsWithoutTheLimit)
{
    // The limit applies here: fontconfig finds the default sans-serif among JUCE's folders.
    EXPECT_FALSE(fonts::foldersHoldingDefaultSans(fonts::juceDefaultFontFolders(), *fonts::systemFontCaches())
                     .isEmpty());
    const auto everyFont = drawInOwnProcess({}, {}, folder.getFile(), "every-font");
    const auto limited = drawInOwnProcess(programsOwnLimit, {}, folder.getFile(), "limited");
    expectSamePictures(everyFont, limited);
}

// Where the system has Liberation Sans, JUCE picks it: here the same system
// without it, where JUCE picks another.
TEST_F(FontSearch, TheSystemsFontsWithoutLiberationDrawEveryPixelAsWithoutTheLimit)
{
    const FontFolderCopy copy(folder.getFile(), "Liberation");
    const auto root = copy.root.getFullPathName();
    const auto everyFont = drawInOwnProcess({}, {"JUCE_FONT_PATH=" + root}, folder.getFile(), "every-font");
    const auto limited = drawInOwnProcess(root, {}, folder.getFile(), "limited");
    EXPECT_LT(limited.families.size(), everyFont.families.size()) << "the limit left every font";
    expectSamePictures(everyFont, limited);
}

TEST_F(FontSearch, TheUsersFontPathIsKept)
{
    const FontFolderCopy copy(folder.getFile(), "DejaVu");
    const auto users = "JUCE_FONT_PATH=" + copy.root.getFullPathName();
    const auto theirs = drawInOwnProcess({}, {users}, folder.getFile(), "theirs");
    const auto kept = drawInOwnProcess(programsOwnLimit, {users}, folder.getFile(), "kept");
    EXPECT_EQ(kept.families, theirs.families);
    EXPECT_EQ(differentPixels(theirs.text, kept.text), 0);
}

#ifdef VANTOR_FONT_TEST_PANEL
class FontComparison : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsFolder.getFile().createDirectory());
        SettingsLocation::setApplicationDataFolder(settingsFolder.getFile());
    }
    void TearDown() override
    {
        SettingsLocation::setApplicationDataFolder({});
        settingsFolder.getFile().deleteRecursively();
    }

    juce::TemporaryFile settingsFolder;
};

TEST_F(FontComparison, DrawsForTheFontComparison)
{
    if (!limitFontsForDrawing())
        GTEST_SKIP() << "draws only in a process of the font comparison";
    MainComponent panel;
    drawForComparison(panel);
}
#else
class FontComparison : public test::UpdaterFixture
{
};

TEST_F(FontComparison, DrawsForTheFontComparison)
{
    if (!limitFontsForDrawing())
        GTEST_SKIP() << "draws only in a process of the font comparison";
    drawForComparison(start());
}
#endif
} // namespace
