#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** Decides which MIDI ports the updater may open, probe or send to: the
    interface's own ports whenever one of them is present, else the ports it
    shows while its DXP processor is in boot mode. Stateless: every call works
    on the list the caller has just read. */
namespace VantorPortGuard
{
bool isModelPort(const juce::MidiDeviceInfo& device);
bool isFallbackPort(const juce::MidiDeviceInfo& device);

/** One flag per device, at the same index. Model ports and boot-mode ports are
    never allowed together. */
juce::Array<bool> allowedPorts(const juce::Array<juce::MidiDeviceInfo>& devices);

juce::StringArray namesOf(const juce::Array<juce::MidiDeviceInfo>& devices);

/** One log line per device; a missing flag counts as not allowed. */
void logSelection(const juce::String& tag, const juce::Array<juce::MidiDeviceInfo>& devices,
                  const juce::Array<bool>& flags);
} // namespace VantorPortGuard
