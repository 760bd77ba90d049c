/*
 * Cuts down the font files JUCE opens by steering it to the folders of its default sans-serif
 * family. The folders and caches named in fonts.conf go into a private fontconfig configuration,
 * JUCE's choice of family is repeated on the fonts found there, and the folders of that family's
 * files are passed to JUCE in an environment variable that is set only while JUCE builds its list.
 * If no choice can be made, all the folders are passed instead. The steps that repeat JUCE's
 * behaviour have to match it, or the family chosen here would differ from the one JUCE picks.
 */
#include "FontSearch.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace vantor::fonts
{
namespace
{
constexpr auto fontPathVariable = "JUCE_FONT_PATH";

// JUCE reads these files, with these extensions, and keeps the scalable faces.
constexpr auto juceFontExtensions = "ttf;pfb;pcf;otf";

/** JUCE's test for a sans-serif family. */
bool isSansSerif(const juce::String& family)
{
    // A match anywhere in the name is enough: "Noto Sans Mono" counts, "DejaVu Serif" does not.
    for (auto* name : {"Sans", "Verdana", "Arial", "Ubuntu"})
        if (family.containsIgnoreCase(name))
            return true;
    return false;
}

/** JUCE's choice of its default sans-serif among the sans-serif families, in
    the order it keeps them. */
juce::String pickDefaultSans(const juce::StringArray& names)
{
    // The order is the preference, but an exact match of a later choice beats a partial match of
    // an earlier one: with "DejaVu Sans" and "Verdana Pro" the first pass already returns "DejaVu
    // Sans".
    static constexpr const char* choices[]{"Verdana",         "Bitstream Vera Sans", "Luxi Sans",
                                           "Liberation Sans", "DejaVu Sans",         "Sans"};
    for (auto* choice : choices)
        if (names.contains(choice, true))
            return choice;
    for (auto* choice : choices)
        for (const auto& name : names)
            if (name.startsWithIgnoreCase(choice))
                return name;
    for (auto* choice : choices)
        for (const auto& name : names)
            if (name.containsIgnoreCase(choice))
                return name;
    // Reached when no name contains a choice, as with "Ubuntu" alone. The caller makes sure there
    // is at least one name.
    return names[0];
}

juce::File resolved(const juce::String& path)
{
    // A relative path counts from the working directory; getChildFile() takes an absolute one as
    // it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool isWithin(const juce::File& file, const juce::File& folder)
{
    return file == folder || file.isAChildOf(folder);
}

struct ConfigDeleter
{
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

/** A font file JUCE would read, with the family names fontconfig found in it,
    the one JUCE reads first. */
struct KnownFont
{
    juce::File file;
    juce::StringArray families;
};

std::vector<KnownFont> fontsWithin(FcConfig* config, const juce::Array<juce::File>& folders)
{
    // An empty pattern matches every font in the configuration; the object set below limits what
    // is returned for each to the three properties read here.
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(), FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> wanted(
        FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_SCALABLE, nullptr), FcObjectSetDestroy);
    if (any == nullptr || wanted == nullptr)
        return {};
    const std::unique_ptr<FcFontSet, FontSetDeleter> listed(FcFontList(config, any.get(), wanted.get()));
    if (listed == nullptr)
        return {};

    std::vector<KnownFont> fonts;
    for (int i = 0; i < listed->nfont; ++i)
    {
        auto* pattern = listed->fonts[i];
        // This and family below point into the listed set, so the text is copied into JUCE strings
        // while the set is alive.
        FcChar8* path = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch ||
            FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
            continue;
        KnownFont font{juce::File(juce::String::fromUTF8((const char*)path)), {}};
        // Fontconfig also lists formats that JUCE passes over, such as .ttc collections; counting
        // them could lead to a family JUCE never sees.
        if (!font.file.hasFileExtension(juceFontExtensions) ||
            !std::any_of(folders.begin(), folders.end(),
                         [&](const juce::File& folder) { return isWithin(font.file, folder); }))
            continue;
        FcChar8* family = nullptr;
        // A font can carry several family names, for instance one per language; the loop ends at
        // the first index without one.
        for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &family) == FcResultMatch; ++n)
            font.families.add(juce::String::fromUTF8((const char*)family));
        // Leaving out fonts without a name lets callers use families[0] unchecked.
        if (!font.families.isEmpty())
            fonts.push_back(std::move(font));
    }
    return fonts;
}

/** The system's fonts.conf, from where JUCE looks for it. */
std::unique_ptr<juce::XmlElement> systemFontsConf()
{
    // The first file that parses wins; a missing or malformed one falls through to the next.
    for (auto* path : {"/etc/fonts/fonts.conf", "/usr/share/fonts/fonts.conf",
                       "/usr/local/etc/fonts/fonts.conf", "/usr/share/defaults/fonts/fonts.conf"})
        if (auto config = juce::parseXML(juce::File(path)))
            return config;
    return nullptr;
}

/** A fontconfig configuration that reads the given folders only, from the
    caches the system keeps for them. */
std::unique_ptr<FcConfig, ConfigDeleter> configFor(const juce::Array<juce::File>& folders,
                                                   const juce::XmlElement& caches)
{
    // Only folders and cache locations go in, so the substitution rules and further folders of the
    // system's configuration have no effect on the result.
    juce::XmlElement description("fontconfig");
    for (const auto& folder : folders)
        description.createNewChildElement("dir")->addTextElement(folder.getFullPathName());
    // Copied because description owns and deletes its children, while these still belong to
    // caches.
    for (auto* cache : caches.getChildWithTagNameIterator("cachedir"))
        description.addChildElement(new juce::XmlElement(*cache));
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcConfigCreate());
    if (config == nullptr ||
        !FcConfigParseAndLoadFromMemory(config.get(), (const FcChar8*)description.toString().toRawUTF8(),
                                        FcFalse) ||
        !FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}
} // namespace

juce::StringArray juceDefaultFontFolders()
{
    juce::StringArray folders;
    // An entry with the prefix "xdg" is taken below the user's data folder: "fonts" becomes
    // ".local/share/fonts" in the home folder when XDG_DATA_HOME is unset or blank. Other entries
    // are kept as written.
    if (const auto config = systemFontsConf())
        for (auto* dir : config->getChildWithTagNameIterator("dir"))
        {
            auto path = dir->getAllSubText().trim();
            if (path.isEmpty())
                continue;
            if (dir->getStringAttribute("prefix") == "xdg")
            {
                auto dataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
                if (dataHome.trimStart().isEmpty())
                    dataHome = "~/.local/share";
                path = juce::File(dataHome).getChildFile(path).getFullPathName();
            }
            folders.add(path);
        }
    // Covers both a missing fonts.conf and one without a usable entry.
    if (folders.isEmpty())
        folders.add("/usr/X11R6/lib/X11/fonts");
    // False keeps case significant, as folders differing only in case are distinct on Linux.
    folders.removeDuplicates(false);
    return folders;
}

std::unique_ptr<juce::XmlElement> systemFontCaches()
{
    auto caches = std::make_unique<juce::XmlElement>("fontconfig");
    if (const auto config = systemFontsConf())
        for (auto* cache : config->getChildWithTagNameIterator("cachedir"))
            caches->addChildElement(new juce::XmlElement(*cache));
    // Without any entry, two usual places stand in: the system-wide cache and, through the "xdg"
    // prefix, the user's own cache folder.
    if (caches->getNumChildElements() == 0)
    {
        caches->createNewChildElement("cachedir")->addTextElement("/var/cache/fontconfig");
        auto* own = caches->createNewChildElement("cachedir");
        own->setAttribute("prefix", "xdg");
        own->addTextElement("fontconfig");
    }
    return caches;
}

juce::StringArray foldersHoldingDefaultSans(const juce::StringArray& folders, const juce::XmlElement& caches)
{
    juce::Array<juce::File> scanned;
    for (const auto& folder : folders)
        scanned.add(resolved(folder));
    // The same resolved folders build the configuration and later filter its fonts, so both steps
    // agree on what lies within them.
    const auto config = configFor(scanned, caches);
    if (config == nullptr)
        return {};

    const auto fonts = fontsWithin(config.get(), scanned);
    // JUCE names a face by the family FreeType reads first, and keeps its sans-serif names in order.
    std::set<juce::String> sansFamilies;
    // The set sorts the names and drops repeats. The order decides partial matches: of "Noto Sans"
    // and "Open Sans", both found only through "Sans", the first is picked.
    for (const auto& font : fonts)
        if (isSansSerif(font.families[0]))
            sansFamilies.insert(font.families[0]);
    // With no names there would be nothing to pick from; the empty answer makes readFontsWithin()
    // use all the folders.
    if (sansFamilies.empty())
        return {};
    juce::StringArray names;
    for (const auto& family : sansFamilies)
        names.add(family);
    const auto pick = pickDefaultSans(names);

    juce::StringArray holding;
    // Every name of a font is compared, not just the first, so a file that lists the picked family
    // second still adds its folder. A separator inside a single folder's name voids the whole
    // answer: "/opt/a,b" would be read as "/opt/a" and "b".
    for (const auto& font : fonts)
        if (font.families.contains(pick))
            holding.addIfNotAlreadyThere(font.file.getParentDirectory().getFullPathName());
    // JUCE_FONT_PATH is a list split at these.
    for (const auto& folder : holding)
        if (folder.containsAnyOf(";,"))
            return {};
    return holding;
}

void readFontsWithin(const juce::StringArray& folders, const juce::XmlElement& caches)
{
    const auto holding = foldersHoldingDefaultSans(folders, caches);
    // The fallback costs time but loses no fonts, since JUCE then gets every folder it was to
    // read.
    const auto searched = holding.isEmpty() ? folders : holding;
    ::setenv(fontPathVariable, searched.joinIntoString(";").toRawUTF8(), 1);
    // Called for its side effect, the names are not used. It has to stand between setting and
    // removing the variable, because JUCE looks at the variable while it builds the list.
    juce::Font::findAllTypefaceNames(); // JUCE reads the list now and keeps it for the process
    // The programs each start the other: that one finds its own fonts.
    ::unsetenv(fontPathVariable);
}

void limitFontSearch()
{
    juce::StringArray userFolders;
    userFolders.addTokens(juce::SystemStats::getEnvironmentVariable(fontPathVariable, {}), ";,", "");
    userFolders.removeEmptyStrings(true);
    // A variable holding only blanks and separators, such as " ; ", leaves no tokens and counts as
    // not set. If the user did name folders, nothing is done here and the variable stays in place
    // for JUCE to read later.
    if (userFolders.isEmpty())
        readFontsWithin(juceDefaultFontFolders(), *systemFontCaches());
}
} // namespace vantor::fonts
