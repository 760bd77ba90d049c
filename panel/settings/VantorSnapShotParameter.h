#pragma once

#include "MixerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The values of one snapshot, as they are copied between the mixer, the snapshot
    file and the edit window. */
struct VantorSnapShotValues
{
    /** What the reader puts in inputType1, inputType2 or loopbackSource when the file holds
        an id outside that control's items: a recall leaves that control as it is. */
    static constexpr juce::int32 keepCurrentId = -1;

    /** The longest name or description, in characters, taken from a file. The editor takes
        far fewer; the files have room for this many beside everything else, whatever the
        characters (see SettingsFileFormat::maxOwnEntryBytes). */
    static constexpr int maxTextLength = 128;

    juce::File snapshotFile;
    bool phase[4] = {}; // phase invert of inputs 1 to 4
    bool monAB = false;
    bool output34 = false;
    juce::int32 inputType1 = 0;
    juce::int32 inputType2 = 0;
    bool phantom48V1 = false;
    bool phantom48V2 = false;
    juce::int32 loopbackSource = 0;
    double stripMaster[MixerSize::targets][MixerSize::strips] = {};
    double stripPan[MixerSize::targets][MixerSize::strips] = {};
    double stripSPan12[MixerSize::targets] = {};
    double stripSPan34[MixerSize::targets] = {};
    bool stripValid[MixerSize::targets] = {};
    bool targetSelected[MixerSize::targets] = {};
    juce::int32 outputGroupId[MixerSize::targets] = {};
    double sourceVolume[MixerSize::sources][MixerSize::destinations] = {};
    bool sourceMute[MixerSize::sources][MixerSize::destinations] = {};
    bool outputSolo[MixerSize::destinations] = {};
    double outputVolume[MixerSize::destinations] = {};
    bool outputMute[MixerSize::destinations] = {};
    /** targetStereoMon12, targetStereoMon34, targetPBVCMono: copied to and from the mixer as one. */
    Vantork6Mixer::TargetFlags targetFlags;
    juce::String name;
    juce::String description;
};

/** One snapshot record. A component only so that its owners can hold it the way
    they hold the panel's other parts; it is never shown. */
class VantorSnapShotParameter : public juce::Component, public VantorSnapShotValues
{
public:
    VantorSnapShotParameter() = default;
    ~VantorSnapShotParameter() override = default;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorSnapShotParameter)
};

/** Reads a snapshot file into record. The file is accepted only when it is a plain file
    holding both "Name" and "Description", which are cut to maxTextLength; other keys take their defaults when
   missing, and an input type or loopback source outside its items reads as keepCurrentId. On refusal the
   record is left exactly as it was. The record's snapshotFile is never touched; slotIndex does not change the
   result. */
bool loadSnapShotAndValidate(juce::File& file, VantorSnapShotParameter* record, int slotIndex);
