#pragma once

#include "MainComponent.h"

/** What the device events, the updater hand-off, the menus and the actions
    share, and the timer handlers they start. Message thread only. */
namespace PanelEvents
{
/** The updater's program name; it is installed beside the panel. */
inline constexpr const char* updaterProgramName = "VantorFWUpdatek6";

/** firmwareCheckTimer: the reported versions against the ones the updater carries. */
void checkFirmwareVersions(MainComponent& panel);

/** sampleRatePollTimer: one look at the audio devices' rate after a configuration change. */
void pollSampleRate(MainComponent& panel);

/** factoryResetTimer: one run of the factory reset. */
void runFactoryReset(MainComponent& panel);

/** The output-group faders and balances show the output levels; the headphone
    groups' faders stay at their maximum. */
void setGroupFadersFromOutputs(MainComponent& panel);

/** The main window (the component's parent) is shown again, with the settings
    dialog in front of it when one is open. */
void showMainWindowAgain(MainComponent& panel);

/** Where the updater is looked for first: the folder the panel runs from. */
juce::File panelProgramFolder();
} // namespace PanelEvents
