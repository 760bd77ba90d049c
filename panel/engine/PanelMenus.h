#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The ids of the panel's menu items, in blocks of 256. */
namespace PanelMenuItemId
{
enum : int
{
    alwaysOnTop = 8192,
    audioSettings = 8193,
    quit = 8194,
    factoryDefaults = 8195,
    resetMonitoring = 8196,
    routelineDialog = 8197,
    loopbackDialog = 8198,
    about = 8199,
    checkForUpdate = 8200,
    allowHardwareControl = 8201,

    sampleRateFirst = 8448, // 8448-8453: the rates of PanelMenus::sampleRates, in order
    reservedFirst = 8704,   // 8704-8709: no effect
    latencyFirst = 8960,    // 8960-8966: the values of PanelMenus::latencies, in order
    routelinePresetOpen = 9216,
    routelinePresetSave = 9217,
    routelineToggle = 9218,
};
} // namespace PanelMenuItemId

namespace PanelMenus
{
inline constexpr int numSampleRates = 6;
inline constexpr double sampleRates[numSampleRates] = {44100.0, 48000.0,  88200.0,
                                                       96000.0, 176400.0, 192000.0};
inline constexpr int numLatencies = 7;
inline constexpr int latencies[numLatencies] = {32, 64, 128, 256, 512, 1024, 2048};

/** A rate item's text, padded to nine characters: "44100  Hz", "192000 Hz". */
juce::String sampleRateLabel(double rate);

/** The Config menu's sample-rate sub-menu title: the rate as a whole number, or
    nothing after the colon when no rate could be established. */
juce::String sampleRateTitle(double rate);

/** The rate of a "srate" action's value (kilohertz as a decimal number), only
    when it is one of the menu's rates: anything else could put the interface
    into a state its own menu cannot show. */
std::optional<double> sampleRateFromAction(const juce::String& kilohertz);

/** The log line of a rate the audio devices refused. */
juce::String refusedRateLine(double rate);
} // namespace PanelMenus
