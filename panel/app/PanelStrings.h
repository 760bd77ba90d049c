#pragma once

#include <juce_core/juce_core.h>

/** The action texts the settings window sends to the main component. Whole texts are
    compared exactly; the last four are prefixes followed by a value. */
namespace PanelActionString
{
inline const juce::String tryIconClicked{"try_icon_clicked"};
inline const juce::String volumeUpdate{"volume_update"};
inline const juce::String routelineUpdate{"routeline_update"};
inline const juce::String loopbackUpdate{"loopback_update"};
inline const juce::String settingsSetFactoryDefault{"settings_set_factory_default"};
inline const juce::String settingsResetMonitoring{"settings_reset_monitoring"};
inline const juce::String settingsUpdate{"settings_update"};
inline const juce::String settingsStartUpdate{"settings_start_update"};
inline const juce::String settingsHwCntrSetting{"settings_hw_cntr_setting"};

inline const juce::String settingsAsioLowLatencyPrefix{"settings_asio_low_latency"};
inline const juce::String sampleRatePrefix{"srate"};
inline const juce::String usbBufferPrefix{"irp"};
inline const juce::String latencyPrefix{"ltcy"};
} // namespace PanelActionString
