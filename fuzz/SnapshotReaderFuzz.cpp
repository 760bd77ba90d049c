// Feeds arbitrary bytes to the snapshot reader as a snapshot file. Whatever the file
// holds, the reader must not crash, and an accepted file must give values the mixer
// can use: finite levels in the fader range, pans in -1..1, valid item ids or the
// mark that leaves a control as it is.
#include "FuzzScratchFile.h"
#include "VantorSnapShotParameter.h"

#include <cmath>

namespace
{
fuzz::ScratchFile& scratch()
{
    static fuzz::ScratchFile instance("vantor-snapshot-fuzz-", "Snapshot 1.Vantork6");
    return instance;
}

using fuzz::check;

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
    auto* file = scratch().holding(data, size);
    if (file == nullptr)
        return 0;

    VantorSnapShotParameter record;
    if (!loadSnapShotAndValidate(*file, &record, 0))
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

    const auto keep = VantorSnapShotValues::keepCurrentId;
    for (auto id : {record.inputType1, record.inputType2})
        check(id == keep || (id >= comboItemLine && id <= comboItemMic));
    check(record.loopbackSource == keep ||
          (record.loopbackSource >= comboItemLineA && record.loopbackSource <= comboItemHP2));
    return 0;
}
