#include "SettingsKeys.h"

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
juce::String targetStereoMon12(int target)
{
    return indexed("TargetSTEREOMon12", target);
}
juce::String targetStereoMon34(int target)
{
    return indexed("TargetSTEREOMon34", target);
}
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
} // namespace SettingsKey

namespace SettingsOnlyKey
{
juce::String snapshot(int slotIndex)
{
    return indexed("Snapshot", slotIndex);
}
juce::String defaultSnapshotText(int slotIndex)
{
    return indexed("Snapshot ", slotIndex + 1);
}
} // namespace SettingsOnlyKey
