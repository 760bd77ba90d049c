#pragma once

#include <juce_core/juce_core.h>

/** Starts target with the arguments, detached; logs when that fails. Nothing
    happens when target does not exist. */
void launchExternalExe(const juce::File& target, const juce::StringArray& arguments);

/** Where a running program of that name lives; this system never looks, so
    the result is always no file. */
juce::File getRunningProcessPath(const juce::String& processName);

namespace PanelRelaunch
{
constexpr const char* panelProgramName = "Vantor k6 Control";

/** The file named by the first "/panel=" parameter (case ignored): the text
    after the "=", unquoted and trimmed; no file when there is none. */
juce::File fromCommandLine(const juce::StringArray& parameters);

/** The path comes from outside: only an existing, executable regular file
    that is the control panel's program may be started again. */
bool isControlPanelProgram(const juce::File& file);
} // namespace PanelRelaunch
