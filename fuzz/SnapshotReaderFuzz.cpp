// Feeds arbitrary bytes to the snapshot reader as a snapshot file. Whatever the file
// holds, the reader must not crash, and an accepted file must give values the mixer
// can use: finite levels in the fader range, pans in -1..1, valid item ids.
#include "VantorSnapShotParameter.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File& scratchFile()
{
    static juce::File file =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("vantor-snapshot-fuzz-" + juce::String(static_cast<int>(getpid())))
            .getChildFile("Snapshot 1.Vantork6");
    return file;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isLevel(double v)
{
    return std::isfinite(v) && v >= faderFloorDb && v <= 0.0;
}
bool isPan(double v)
{
    return std::isfinite(v) && v >= -1.0 && v <= 1.0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folderMade = scratchFile().getParentDirectory().createDirectory().wasOk();
    check(folderMade);

    auto& file = scratchFile();
    if (!file.replaceWithData(data, size))
        return 0;

    VantorSnapShotParameter record;
    if (!loadSnapShotAndValidate(file, &record, 0))
    {
        check(record.name.isEmpty() && record.sourceVolume[0][0] == 0.0);
        return 0;
    }

    for (auto& row : record.sourceVolume)
        for (auto v : row)
            check(isLevel(v));

    for (auto v : record.outputVolume)
        check(isLevel(v));

    for (int t = 0; t < MixerSize::targets; ++t)
    {
        if (!record.stripValid[t])
            continue;

        for (int j = 0; j < MixerSize::strips; ++j)
            check(isLevel(record.stripMaster[t][j]) && isPan(record.stripPan[t][j]));

        check(isPan(record.stripSPan12[t]) && isPan(record.stripSPan34[t]));
    }

    check(record.inputType1 >= comboItemLine && record.inputType1 <= comboItemMic);
    check(record.inputType2 >= comboItemLine && record.inputType2 <= comboItemMic);
    check(record.loopbackSource >= comboItemLineA && record.loopbackSource <= comboItemHP2);
    return 0;
}
