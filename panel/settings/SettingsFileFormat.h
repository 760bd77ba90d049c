#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/** The settings file format, which the settings file and the snapshot files share: XML,
    "PROPERTIES" holding one "VALUE" element per key with the attributes "name" and
    "val", as juce::PropertiesFile stores it. The reader and the writer agree: whatever
    the writer writes, the reader reads back unchanged, and the writer refuses what the
    reader would refuse. */
namespace SettingsFileFormat
{
/** Files beyond this size are not the panel's and are not read; nor written. */
inline constexpr juce::int64 maxFileSize = 4 * 1024 * 1024;
/** The most distinct keys a file may hold. */
inline constexpr int maxEntries = 8192;
/** The deepest nesting of elements a file may hold, its root counting as 1. */
inline constexpr int maxDepth = 64;

/** Keys and values in file order, each key once, looked up through a hash map. */
class Values
{
public:
    /** Sets key to value: a key already held keeps its place, a new one goes last. */
    void set(const juce::String& key, const juce::String& value);
    const juce::String* find(const juce::String& key) const;
    int size() const noexcept { return static_cast<int>(entries.size()); }

    const std::vector<std::pair<juce::String, juce::String>>& getEntries() const noexcept { return entries; }

    /** Keeps only the entries for which keep is true, in their order. */
    void keepOnly(const std::function<bool(size_t index)>& keep);

    /** The entries whose keys keep accepts, in their order. */
    Values withOnly(const std::function<bool(const juce::String& key)>& keep) const;

private:
    /** Hashes a key's bytes as they stand: JUCE's own hash decodes every character. Not
        noexcept, so that the map keeps each key's hash and compares two keys only when their
        hashes match: keys may share long beginnings. */
    struct KeyHash
    {
        size_t operator()(const juce::String& key) const
        {
            return std::hash<std::string_view>{}(key.toRawUTF8());
        }
    };

    std::vector<std::pair<juce::String, juce::String>> entries;
    std::unordered_map<juce::String, size_t, KeyHash> positions;
};

/** Reads the text of a file in this format. Nothing when the text is not strict UTF-8
    without NUL, is not well-formed XML, holds a document type, a processing instruction,
    a CDATA section, a reference other than the five named ones and character references,
    nests deeper than maxDepth or holds more than maxEntries keys; and when its root is not
    "PROPERTIES". The first refusal stops the read. Values read as juce::PropertiesFile
    reads them: a "VALUE" whose first child is an element or text gives that child written
    on one line, as JUCE writes it; other values give their "val" attribute. Linear in the
    size of the text. */
std::optional<Values> read(const void* data, size_t numBytes);

/** The values of file; nothing when it is missing, no regular file, larger than
    maxFileSize or not readable as above. */
std::optional<Values> readFile(const juce::File& file);

/** Reads file into properties, replacing the values they held; false, leaving them as
    they were, when readFile gives nothing. */
bool load(const juce::File& file, juce::PropertySet& properties);

/** Puts values into properties, replacing what they held. JUCE's property set costs
    n log n comparisons of keys for this, and a lookup among all keys for every later
    read: meant for the few hundred keys a program uses. */
void putInto(const Values& values, juce::PropertySet& properties);

/** Room a read leaves for the keys a program writes itself: as many keys, each entry
    taking at most maxOwnEntryBytes once written. Far more than the panel's own keys and
    values take. */
inline constexpr int reservedKeys = 512;
inline constexpr juce::int64 maxOwnEntryBytes = 1024;
inline constexpr juce::int64 reservedBytes = reservedKeys * maxOwnEntryBytes;

/** Cuts values read from a file down to what a save can write back beside the keys the
    program writes itself (isOwnKey). An own key is kept when its entry takes at most
    maxOwnEntryBytes once written; the other keys are kept in file order while they number
    at most maxEntries - reservedKeys and take at most maxFileSize - reservedBytes. What a
    save writes from the values kept is kept whole when read again. The number of entries
    dropped. */
int fitForSaving(Values& values, const std::function<bool(const juce::String&)>& isOwnKey);

/** The file's text for keyValues, every value as a "val" attribute, in their order; or
    nothing, with the reason in whyNot, when the reader would refuse that text: more than
    maxEntries keys, an empty or repeated key, a character XML cannot hold (a control
    character other than tab, line feed and carriage return, U+FFFE, U+FFFF), or a text
    larger than maxFileSize. */
std::optional<juce::MemoryBlock> write(const std::vector<std::pair<juce::String, juce::String>>& keyValues,
                                       juce::String& whyNot);
std::optional<juce::MemoryBlock> write(const juce::StringPairArray& keyValues, juce::String& whyNot);

enum class WhenMissing
{
    refuse,
    create
};

/** Replaces the content of the existing file with the text write gives. The old content
    stays until the new one is complete; a link stays a link and the file keeps its
    permissions. A missing file is made whole in one step when whenMissing says create.
    False when file is no regular file or cannot be written, and when write refuses the
    values: the old file then stays as it was, and the reason goes to the log (stderr). */
bool save(const juce::File& file, const juce::StringPairArray& keyValues,
          WhenMissing whenMissing = WhenMissing::refuse);
bool save(const juce::File& file, const Values& values, WhenMissing whenMissing = WhenMissing::refuse);

/** The bytes write gives one entry, to budget a file's size. */
size_t writtenSize(const juce::String& key, const juce::String& value);
} // namespace SettingsFileFormat
