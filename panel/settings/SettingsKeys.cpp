/*
 * Builds the names under which mixer state and panel settings are stored, and tells whether a
 * given key is one of them. The builders join a family name with one or two indexes, and the
 * lookup sets are filled through those same builders, so spelling is decided in one place. Each
 * set is built at its first use and only read afterwards. A new key needs adding to its set as
 * well: otherwise SettingsFile::take files it among the other values, and the snapshot loader
 * leaves it out of the properties it reads.
 */
#include "SettingsKeys.h"

#include "MixerModel.h"
#include "SettingsLocation.h"

#include <cstring>
#include <unordered_set>

namespace
{
juce::String indexed(const char* family, int index)
{
    return family + juce::String(index);
}

juce::String indexed(const char* family, int first, const char* separator, int second)
{
    return family + juce::String(first) + separator + juce::String(second);
}
} // namespace

namespace SettingsKey
{
// Nothing separates the indexes, so the destination must stay a single digit: vol(11, 3) gives
// "vol113", and so would vol(1, 13).
juce::String vol(int source, int destination)
{
    return indexed("vol", source, "", destination);
}
juce::String mute(int source, int destination)
{
    return indexed("mute", source, "", destination);
}
juce::String soloOut(int output)
{
    return indexed("soloOut", output);
}
juce::String volOut(int output)
{
    return indexed("volOut", output);
}
juce::String muteOut(int output)
{
    return indexed("muteOut", output);
}
juce::String phase(int input)
{
    return indexed("Phase", input);
}
juce::String inputType(int inputNumber)
{
    return indexed("InputType", inputNumber);
}
juce::String phantom48V(int inputNumber)
{
    return indexed("48V", inputNumber);
}
juce::String target(int target)
{
    return indexed("Target", target);
}
// The family name itself ends in digits, so target 3 gives "TargetSTEREOMon123".
juce::String targetStereoMon12(int target)
{
    return indexed("TargetSTEREOMon12", target);
}
juce::String targetStereoMon34(int target)
{
    return indexed("TargetSTEREOMon34", target);
}
// The pair comes before the target here, while stripMaster and stripPan put the target first:
// targetPBVCMono(1, 3) gives "TargetPBVCMono1_3", which is pair 1 of target 3.
juce::String targetPBVCMono(int monoPair, int target)
{
    return indexed("TargetPBVCMono", monoPair, "_", target);
}
juce::String outputGroupId(int target)
{
    return indexed("OutputGroupId", target);
}
juce::String stripMaster(int target, int strip)
{
    return indexed("StripMaster", target, "_", strip);
}
juce::String stripPan(int target, int strip)
{
    return indexed("StripPan", target, "_", strip);
}
juce::String stripSPan12(int target)
{
    return indexed("StripSPan12", target);
}
juce::String stripSPan34(int target)
{
    return indexed("StripSPan34", target);
}
juce::String stripValid(int target)
{
    return indexed("StripValid", target);
}

bool isMixerStateKey(const juce::String& key)
{
    // No key of the panel's is long: a long one is told apart without hashing it.
    if (std::strlen(key.toRawUTF8()) > 32)
        return false;

    // Initialised once, even when threads race to the first call. A key added here must fit the 32
    // bytes allowed above, or it is never found.
    static const auto keys = []
    {
        std::unordered_set<juce::String> all{monAB, output34, loopbackSource};
        for (int s = 0; s < MixerSize::sources; ++s)
            for (int d = 0; d < MixerSize::destinations; ++d)
                all.insert({vol(s, d), mute(s, d)});

        for (int n = 0; n < MixerSize::destinations; ++n)
            all.insert({soloOut(n), volOut(n), muteOut(n)});

        // The phase keys belong to inputs but are listed by the target count; the snapshot loader
        // reads both for indexes 0 to 3.
        for (int t = 0; t < MixerSize::targets; ++t)
        {
            all.insert({phase(t), target(t), targetStereoMon12(t), targetStereoMon34(t), outputGroupId(t),
                        stripSPan12(t), stripSPan34(t), stripValid(t)});
            for (int k = 0; k < MixerSize::playbackPairs; ++k)
                all.insert(targetPBVCMono(k, t));
            for (int j = 0; j < MixerSize::strips; ++j)
                all.insert({stripMaster(t, j), stripPan(t, j)});
        }

        // These inputs count from 1, so "InputType0" is not recognised.
        for (int input : {1, 2})
            all.insert({inputType(input), phantom48V(input)});

        return all;
    }();

    // The match is exact, including case and digits: "Phase1" is found, "phase1" and "Phase01" are
    // not.
    return keys.count(key) > 0;
}
} // namespace SettingsKey

namespace SettingsOnlyKey
{
juce::String snapshot(int slotIndex)
{
    return indexed("Snapshot", slotIndex);
}
// Counts from 1 and has a space, unlike the stored key: slot 0 has the key "Snapshot0" but shows
// "Snapshot 1".
juce::String defaultSnapshotText(int slotIndex)
{
    return indexed("Snapshot ", slotIndex + 1);
}

bool isOwnKey(const juce::String& key)
{
    static const auto keys = []
    {
        std::unordered_set<juce::String> all{enableContrlWhileUIopen, resetNextBoot, lastRLSettingsFilePath,
                                             windowPosition};
        for (int slot = 0; slot < SettingsLocation::numSnapshotSlots; ++slot)
            all.insert(snapshot(slot));
        return all;
    }();

    // The length test comes first, so a long foreign key is hashed for neither set.
    return std::strlen(key.toRawUTF8()) <= 32 && (keys.count(key) > 0 || SettingsKey::isMixerStateKey(key));
}
} // namespace SettingsOnlyKey

namespace SnapshotOnlyKey
{
// Settings-only keys such as "WindowPosition" are refused here, even when a snapshot file holds
// them.
bool isOwnKey(const juce::String& key)
{
    return key == name || key == description || key == lastFile || SettingsKey::isMixerStateKey(key);
}
} // namespace SnapshotOnlyKey
