// PLACEHOLDERS: delete each body when its real one is added (incoming
// messages, senders, timers).
#include "MainComponent.h"

// Passes MIDI messages from the thread that delivers them to a later pass: each is queued under
// m_midiQueueLock and an async update is triggered, while processQueuedMidiMessages drains the
// queue in arrival order.
void MainComponent::midiMessageReceived(const juce::MidiMessage& message)
{
    if (m_ignoreMidiInput)
        return;

    const juce::ScopedLock sl(m_midiQueueLock);
    m_midiQueue.add(message);
    m_midiAsync.triggerAsyncUpdate();
}

void MainComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    midiMessageReceived(message);
}

void MainComponent::processQueuedMidiMessages()
{
    juce::Array<juce::MidiMessage> messages;
    {
        // The lock covers only the swap, so the input thread never waits for a message to be
        // handled. Messages arriving during the loop below land in the emptied queue for the next
        // pass.
        const juce::ScopedLock sl(m_midiQueueLock);
        messages.swapWith(m_midiQueue);
    }

    for (const auto& message : messages)
        handleProtocolMessage(message);
}

void MainComponent::handleProtocolMessage(const juce::MidiMessage&) {}
void MainComponent::midiDeviceConnected(const juce::MidiDeviceInfo&, const juce::MidiDeviceInfo&) {}
void MainComponent::midiDeviceDisconnected() {}
void MainComponent::midiHandshakeFailed(int, int) {}
void MainComponent::buttonClicked(juce::Button*) {}
void MainComponent::comboBoxChanged(juce::ComboBox*) {}
void MainComponent::sliderValueChanged(juce::Slider*) {}
void MainComponent::timerCallback(int) {}
