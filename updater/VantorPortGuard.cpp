/*
 * Sorts a list of MIDI ports into those the updater may use and those it must leave alone, by
 * matching text in the name or identifier. allowedPorts turns the two predicates into flags, and
 * logSelection pairs flags with devices by index, so both need the same list in the same order.
 */
#include "VantorPortGuard.h"

namespace VantorPortGuard
{
bool isModelPort(const juce::MidiDeviceInfo& device)
{
    return device.name.containsIgnoreCase("Vantor k6") ||
           device.identifier.containsIgnoreCase("vid_2573&pid_0027");
}

bool isFallbackPort(const juce::MidiDeviceInfo& device)
{
    return device.name.containsIgnoreCase("DXPHK") ||
           device.identifier.containsIgnoreCase("vid_25fc&pid_0200");
}

juce::Array<bool> allowedPorts(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    // Settled over the whole list before the first flag is set, so a fallback port listed ahead of
    // a model port is still refused.
    const bool haveModelPort = std::any_of(devices.begin(), devices.end(), isModelPort);

    juce::Array<bool> flags;
    for (auto& device : devices)
        flags.add(haveModelPort ? isModelPort(device) : isFallbackPort(device));
    return flags;
}

juce::StringArray namesOf(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (auto& device : devices)
        names.add(device.name);
    return names;
}

void logSelection(const juce::String& tag, const juce::Array<juce::MidiDeviceInfo>& devices,
                  const juce::Array<bool>& flags)
{
    for (int i = 0; i < devices.size(); ++i)
    {
        const bool allowed = i < flags.size() && flags[i];
        juce::Logger::writeToLog("PortGuard " + tag + " [" + juce::String(i) + "] " +
                                 (allowed ? "OK    " : "skip  ") + devices[i].name + " [" +
                                 devices[i].identifier + "]");
    }
}
} // namespace VantorPortGuard
