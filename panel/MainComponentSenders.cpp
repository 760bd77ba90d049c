// Turning the panel's state into mixer messages for the MIDI link.
#include "MainComponent.h"

#include "LevelSenders.h"
#include "PanelLevelHelpers.h"

namespace
{
/** Hands a setting to the link, remembering it so its echo is known as one. */
void sendSetting(MainComponent& panel, const juce::MidiMessage& message)
{
    // The echo record is made before the message goes out, so a quick echo already finds its entry
    // when it comes back.
    panel.m_sentEchoes.sent(message, juce::Time::getMillisecondCounter());
    panel.m_midiConnection.send(message);
}
} // namespace

// The message is built from the crosspoint arrays together with the new values. When
// crosspointMessage returns none, nothing is sent and no echo is expected.
void MainComponent::sendVolumeFromInputToSelectedOutputs(unsigned char source, unsigned char destination,
                                                         double dB, bool mute, bool solo)
{
    LevelSenders::CrosspointModel model{m_sourceVolumeArray, m_sourceMuteArray, m_sourceSoloArray};
    if (const auto message = LevelSenders::crosspointMessage(model, source, destination, dB, mute, solo))
        sendSetting(*this, *message);
}

void MainComponent::sendOutputVolume(char output, double dB, bool mute)
{
    if (const auto message = LevelSenders::outputMessage(output, dB, mute))
        sendSetting(*this, *message);
}

// One message carries both routing switches and all phase buttons, so a change to any of them
// sends the others' current state too. Callers must therefore set the buttons first.
void MainComponent::setPhaseMode()
{
    MixerSysEx::RoutingAndPhase settings;
    settings.routingAB = m_routingABButton.getToggleState();
    settings.routing34 = m_routing34Button.getToggleState();

    // Button i sets bit i: with buttons 0 and 2 on, the value is 1 | 4 = 5. The cast to eight bits
    // leaves room for buttons 0 to 7.
    for (int i = 0; i < m_phaseButtons.size(); ++i)
        if (m_phaseButtons[i]->getToggleState())
            settings.phaseInverted = (std::uint8_t)(settings.phaseInverted | (1 << i));

    sendSetting(*this, MixerSysEx::makeRoutingAndPhaseMessage(settings));
}

// Sends what the two combos and phantom buttons show now, not the remembered type ids. These
// messages go straight to the link, so they are not entered in m_sentEchoes.
void MainComponent::setInputChannelConfig()
{
    const std::pair<juce::ComboBox*, juce::Button*> inputs[] = {{&m_inputOptionCombo1, &m_48V1},
                                                                {&m_inputOptionCombo2, &m_48V2}};

    for (int input = 0; input < 2; ++input)
    {
        const auto [combo, phantom] = inputs[input];
        m_midiConnection.send(MixerSysEx::makeInputTypeMessage(
            input, MixerSysEx::inputTypeCodeFor(combo->getSelectedId(), phantom->getToggleState())));
    }
}

// Sends each crosspoint with the level and mute the arrays hold, passing solo as false. Load the
// arrays before calling this, as a recall does.
void MainComponent::sendAllSourceLevelsDownToHW(bool)
{
    for (int source = 0; source < MixerSize::sources; ++source)
        for (int destination = 0; destination < MixerSize::destinations; ++destination)
            sendVolumeFromInputToSelectedOutputs((unsigned char)source, (unsigned char)destination,
                                                 m_sourceVolumeArray[source][destination],
                                                 m_sourceMuteArray[source][destination], false);
}

// Works in two passes: the group faders and balances first overwrite m_outputVolumeArray, then
// every output is sent from that array. New output levels put only into the array would be lost,
// so the faders have to be set from them beforehand.
void MainComponent::sendAllOutputLevelsDownToHW(bool)
{
    // Outputs 0-3 are the headphone groups, whose faders are held at 0 dB.
    const juce::Slider* groupLevel[MixerSize::targets] = {m_vSliders2[0], m_vSliders2[1], &m_hp1LevelFader,
                                                          &m_hp2LevelFader};

    // The second bound stops at the last balance slider; the outputs of a group without one keep
    // the level already in the array.
    for (int group = 0; group < MixerSize::targets && group < m_hSliders2.size(); ++group)
    {
        const auto sides =
            LevelSenders::groupLevels(PanelLevels::readGroupControls(groupLevel[group], m_hSliders2[group]));
        const auto pair = getTargetOutputPair(group);
        m_outputVolumeArray[pair.left] = sides.left;
        m_outputVolumeArray[pair.right] = sides.right;
    }

    for (int output = 0; output < MixerSize::destinations; ++output)
        sendOutputVolume((char)output, m_outputVolumeArray[output],
                         PanelLevels::outputMuteToSend(*this, output, m_outputMuteArray[output]));
}

// Besides being a listener callback, this is called directly by restoreProperties, which sends the
// shown loopback source even when the selection did not change.
void MainComponent::comboBoxChanged(juce::ComboBox* box)
{
    // The input-type combos act through their own callbacks.
    if (box != &m_loopbackSourceCombo)
        return;

    const int itemId = box->getSelectedId();
    // The buttons follow the order of the item ids: comboItemLineA + 2 belongs to button 2. An id
    // outside the range leaves buttons and glow alone but is still sent below.
    if (itemId >= comboItemLineA && itemId <= comboItemHP2)
    {
        const int chosen = itemId - comboItemLineA;
        if (chosen < m_loopbackButtons.size())
            m_loopbackButtons[chosen]->setToggleState(true, juce::dontSendNotification);

        for (int i = 0; i < m_loopbackButtons.size(); ++i)
        {
            auto* button = m_loopbackButtons[i];
            auto* glow = i == chosen ? &m_loopbackGlow : nullptr;
            // Comparing first avoids repainting buttons whose glow stays the same. The effect is a
            // shared member that the buttons only point to, so it must stay alive while one of
            // them uses it.
            if (button->getComponentEffect() != glow)
            {
                button->setComponentEffect(glow);
                button->repaint();
            }
        }
    }

    m_midiConnection.send(MixerSysEx::makeLoopbackSourceMessage(itemId));
    resized();
}

void MainComponent::buttonClicked(juce::Button*) {}

void MainComponent::sliderValueChanged(juce::Slider*)
{
    // A moved slider no longer shows the recalled snapshot.
    for (auto* button : m_snapshotButtons)
        button->setToggleState(false, juce::dontSendNotification);
}
