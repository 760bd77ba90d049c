#pragma once

#include <juce_core/juce_core.h>

/** Key names of the mixer state, shared by the settings file and the snapshot files.
    Index numbers are written in decimal without leading zeros; in "vol<s><d>" and
    "mute<s><d>" the destination is always the last digit. */
namespace SettingsKey
{
juce::String vol(int source, int destination);
juce::String mute(int source, int destination);
juce::String soloOut(int output);
juce::String volOut(int output);
juce::String muteOut(int output);
juce::String phase(int input);
juce::String inputType(int inputNumber);  // inputNumber 1 or 2
juce::String phantom48V(int inputNumber); // inputNumber 1 or 2
juce::String target(int target);
juce::String targetStereoMon12(int target);
juce::String targetStereoMon34(int target);
juce::String targetPBVCMono(int monoPair, int target);
juce::String outputGroupId(int target);
juce::String stripMaster(int target, int strip);
juce::String stripPan(int target, int strip);
juce::String stripSPan12(int target);
juce::String stripSPan34(int target);
juce::String stripValid(int target);

inline const juce::String monAB{"MonAB"};
inline const juce::String output34{"Output34"};
inline const juce::String loopbackSource{"LoopbackSource"};

/** Whether key is one of the mixer-state keys above. */
bool isMixerStateKey(const juce::String& key);
} // namespace SettingsKey

/** Keys that only the settings file holds. */
namespace SettingsOnlyKey
{
juce::String snapshot(int slotIndex);
/** Button text for a slot whose stored name is missing or empty: "Snapshot 1" for slot index 0. */
juce::String defaultSnapshotText(int slotIndex);

inline const juce::String enableContrlWhileUIopen{"EnableContrlWhileUIopen"};
inline const juce::String resetNextBoot{"ResetNextBoot"};
inline const juce::String lastRLSettingsFilePath{"LastRLSettingsFilePath"};
inline const juce::String windowPosition{"WindowPosition"};

/** Whether key is one the panel keeps in its settings file: a mixer-state key or one of these. */
bool isOwnKey(const juce::String& key);
} // namespace SettingsOnlyKey

/** Keys that only the snapshot files hold. */
namespace SnapshotOnlyKey
{
inline const juce::String name{"Name"};
inline const juce::String description{"Description"};
inline const juce::String lastFile{"LastFile"};

/** Whether key is one the panel writes into a snapshot file: a mixer-state key or one of these. */
bool isOwnKey(const juce::String& key);
} // namespace SnapshotOnlyKey
