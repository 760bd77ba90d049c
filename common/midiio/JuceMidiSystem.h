#pragma once

#include "MidiPorts.h"

namespace vantor::midiio
{
/** The computer's own MIDI ports through JUCE's MidiInput and MidiOutput. */
class JuceMidiSystem : public MidiSystem
{
public:
    JuceMidiSystem();

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput(const juce::String& identifier,
                                             MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(const juce::String& identifier) override;
};
} // namespace vantor::midiio
