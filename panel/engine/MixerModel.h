#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Sizes of the interface's mixer. Sources and destinations are numbered as in
    sourceID_Name and destinationID_NameFull. */
struct MixerSize
{
    static constexpr int sources = 12;
    static constexpr int destinations = 8; // also the eight outputs
    static constexpr int targets = 4;      // monitor targets Out 1/2, Out 3/4, HP1, HP2
    static constexpr int strips = 8;       // four mono inputs, four stereo playback pairs
    static constexpr int playbackPairs = 4;
};

/** Display texts of the sources, indexed by source number. */
inline constexpr const char* sourceID_Name[MixerSize::sources] = {
    "DAW 1", "DAW 2", "DAW 3",    "DAW 4",    "In 1",     "In 2",
    "In 3",  "In 4",  "VC out 1", "VC out 2", "VC out 3", "VC out 4"};

/** Display texts of the destinations, indexed by destination (and output) number. */
inline constexpr const char* destinationID_NameFull[MixerSize::destinations] = {
    "HP1 L", "HP1 R", "HP2 L", "HP2 R", "Out 1", "Out 2", "Out 3", "Out 4"};

/** The lowest level a fader sets, and the level of an unrouted crosspoint. */
inline constexpr double faderFloorDb = -90.0;

/** Output level of a fresh panel and of an output the settings do not hold. */
inline constexpr double defaultOutputLevelDb = -25.0;

/** The factory crosspoint matrix [source][destination] in dB: DAW n to Out n and
    VC out n to the n-th headphone channel at 0 dB, everything else silent. */
inline constexpr double static_default_volume_array_VC[MixerSize::sources][MixerSize::destinations] = {
    // HP1 L  HP1 R  HP2 L  HP2 R  Out 1  Out 2  Out 3  Out 4
    {-90.0, -90.0, -90.0, -90.0, 0.0, -90.0, -90.0, -90.0},   // DAW 1
    {-90.0, -90.0, -90.0, -90.0, -90.0, 0.0, -90.0, -90.0},   // DAW 2
    {-90.0, -90.0, -90.0, -90.0, -90.0, -90.0, 0.0, -90.0},   // DAW 3
    {-90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0, 0.0},   // DAW 4
    {-90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0}, // In 1
    {-90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0}, // In 2
    {-90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0}, // In 3
    {-90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0}, // In 4
    {0.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0},   // VC out 1
    {-90.0, 0.0, -90.0, -90.0, -90.0, -90.0, -90.0, -90.0},   // VC out 2
    {-90.0, -90.0, 0.0, -90.0, -90.0, -90.0, -90.0, -90.0},   // VC out 3
    {-90.0, -90.0, -90.0, 0.0, -90.0, -90.0, -90.0, -90.0},   // VC out 4
};

/** Maps a strip (0-3 the inputs In 1 to In 4, 4-7 the pairs DAW 1/2, DAW 3/4,
    VC 1/2, VC 3/4) to its left and right source. A strip outside 0-7 leaves
    both untouched and returns false. */
bool getStripSources(int strip, int& left, int& right);

/** The left and right destination of a monitor target. */
struct DestinationPair
{
    int left = 0;
    int right = 0;

    bool operator==(const DestinationPair& other) const { return left == other.left && right == other.right; }
};

/** Destination pair of monitor target 0-3: (4, 5) Out 1/2, (6, 7) Out 3/4,
    (0, 1) HP1, (2, 3) HP2; (0, 0) for any other number. */
DestinationPair getTargetOutputPair(int target);

/** Recomputes which sources cannot be heard on which monitor target at the
    given sample rate: above 196 kHz HP2 loses In 3, In 4, VC out 1 and VC out 2. */
void updateSourceUnavailable(bool (&unavailable)[MixerSize::targets][MixerSize::sources], double sampleRate);

/** What the strips show for one monitor target. */
struct TargetUIState
{
    struct Strip
    {
        double stripMaster = 0.0; // fader, dB
        double stripPan = 0.0;    // pan or balance, -1..1
    };

    Strip strips[MixerSize::strips];
    double stripSPan12 = 0.0; // balance of In 1/2 while linked as stereo
    double stripSPan34 = 0.0; // balance of In 3/4 while linked as stereo
    bool stripValid = false;
};

/** Device facts and options of the panel. Plain data: copyable, all zero when new. */
struct Vantork6Mixer
{
    /** The per-target link and mono-sum flags. They travel together (group joins,
        snapshot records), so they form one block that is copied by assignment. */
    struct TargetFlags
    {
        std::int32_t targetStereoMon12[MixerSize::targets]{};
        std::int32_t targetStereoMon34[MixerSize::targets]{};
        std::int32_t targetPBVCMono[MixerSize::playbackPairs][MixerSize::targets]{}; // [pair][target]

        bool operator==(const TargetFlags& other) const;
        bool operator!=(const TargetFlags& other) const { return !(*this == other); }
    };

    TargetFlags targetFlags;
    std::uint8_t midiModeBits = 0; // colours of the two MIDI lamps
    std::uint8_t midiFlags = 0;    // MIDI activity bits 2-5 not yet shown
    int dxpFirmwareVersion = 0;    // three ASCII characters, 0 = not reported
    int stcFirmwareVersion = 0;
    juce::String serialNumber;
    double sampleRate = 0.0;
    int usbBufferSetting = 0;
    int bufferSizeSetting = 0;
};

/** The item sets an option combo box can be loaded with. */
enum VantorInputOption : int
{
    inputOptionMicrophone = 1,
    inputOptionLineInstrument = 2,
    inputOptionLoopbackSource = 3,
};

/** Item ids of the option combo boxes; 4-7 are the loopback sources. Plain enum
    on purpose: callers also pass -1 or other numbers for "none". */
enum VantorComboItemID : int
{
    comboItemLine = 1,
    comboItemHiZ = 2,
    comboItemMic = 3,
    comboItemLineA = 4,
    comboItemLineB = 5,
    comboItemHP1 = 6,
    comboItemHP2 = 7,
};

/** The text shown for a combo item id ("LINE", "HI-Z", "MIC", "Line A" ...),
    empty for an unknown id. */
juce::String getComboItemText(int itemId);
