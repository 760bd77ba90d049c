/*
 * Records the MIDI messages an input port delivers and converts between byte lists and
 * juce::MidiMessage. The callback stores each message and its thread's id under one lock; the
 * getters take the same lock and return copies, so a test can look while another thread still
 * delivers.
 */
#pragma once

#include "midiio/MidiPorts.h"

#include <initializer_list>
#include <thread>
#include <vector>

namespace vantor::test
{
/** Collects what an input port delivers, with the thread it arrived on. */
class CollectingCallback : public midiio::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(midiio::MidiInputPort*, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl(lock);
        messages.push_back(message);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<juce::MidiMessage> getMessages() const
    {
        const juce::ScopedLock sl(lock);
        return messages;
    }

    // Entry i belongs to message i. A message arriving between this call and getMessages() makes
    // the later copy longer.
    std::vector<std::thread::id> getThreads() const
    {
        const juce::ScopedLock sl(lock);
        return threads;
    }

    size_t size() const
    {
        const juce::ScopedLock sl(lock);
        return messages.size();
    }

private:
    juce::CriticalSection lock;
    std::vector<juce::MidiMessage> messages;
    std::vector<std::thread::id> threads;
};

inline juce::MidiMessage bytes(std::initializer_list<int> values)
{
    std::vector<juce::uint8> data;
    for (auto v : values)
        data.push_back((juce::uint8)v);
    return juce::MidiMessage(data.data(), (int)data.size());
}

inline std::vector<int> bytesOf(const juce::MidiMessage& message)
{
    return {message.getRawData(), message.getRawData() + message.getRawDataSize()};
}
} // namespace vantor::test
