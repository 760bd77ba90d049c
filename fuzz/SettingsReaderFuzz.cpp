// Differential target for the settings reader: whatever it accepts is loaded by
// JUCE's own PropertiesFile as well, on a thread with a small stack, so input that
// would make JUCE's recursive parser run deep crashes here. The values both read
// must be the same.
#include "FuzzScratchFile.h"
#include "StoredValues.h"

#include <pthread.h>

namespace
{
fuzz::ScratchFile& scratch()
{
    static fuzz::ScratchFile instance("vantor-settings-fuzz-", "Vantork6Panel.settings");
    return instance;
}

using fuzz::check;

struct JuceLoad
{
    const juce::File* file;
    juce::StringPairArray values;
};

void* loadWithJuce(void* context)
{
    auto& load = *static_cast<JuceLoad*>(context);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.doNotSave = true;
    juce::PropertiesFile juceFile(*load.file, options);
    load.values = juceFile.getAllProperties();
    return nullptr;
}

/** JUCE's load of file on a thread whose stack is 1 MiB. */
juce::StringPairArray loadOnSmallStack(const juce::File& file)
{
    JuceLoad load{&file, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1024 * 1024);
    pthread_t thread;
    check(pthread_create(&thread, &attributes, &loadWithJuce, &load) == 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return load.values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* file = scratch().holding(data, size);
    if (file == nullptr)
        return 0;

    juce::PropertySet ours(false);
    if (!StoredValues::loadPropertiesFile(*file, ours))
    {
        check(ours.getAllProperties().size() == 0);
        return 0;
    }

    const auto& read = ours.getAllProperties();
    const auto juceRead = loadOnSmallStack(*file);
    check(read.size() <= StoredValues::maxEntries);
    check(juceRead == read);
    return 0;
}
