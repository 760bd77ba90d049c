// Strip and output-group mutes and solos. The device has no mute command of
// its own: a mute travels with the level, so a click re-sends the levels.
#include "MainComponent.h"

#include "PanelLevelHelpers.h"

void MainComponent::muteInChannels(juce::Slider* level, juce::Slider* balance, juce::uint8 leftSource,
                                   juce::uint8 rightSource, juce::Button* mute, juce::Button* solo)
{
    const auto controls = PanelLevels::readStripControls(level, balance, mute, solo);
    const auto targets = m_selectedTargets;

    // The cross feeds keep their mono sum: muting must not change the mix
    // that un-muting brings back.
    for (int target : targets)
    {
        StripLevels::SendList sends;
        StripLevels::playbackSends(PanelLevels::stripModel(*this), target, false, leftSource, rightSource,
                                   controls, sends);
        PanelLevels::sendCrosspoints(*this, sends);
    }

    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::syncStereoMonMutePartner(juce::Button* clicked)
{
    if (clicked == nullptr)
        return;

    const auto syncPair = [this, clicked](int first)
    {
        auto* a = m_muteInButtons[first];
        auto* b = m_muteInButtons[first + 1];
        if (clicked != a && clicked != b)
            return false;

        auto* partner = clicked == a ? b : a;
        if (partner != nullptr)
            partner->setToggleState(clicked->getToggleState(), juce::dontSendNotification);
        return true;
    };

    if (m_stereo12.getToggleState() && syncPair(0))
        return;

    if (m_stereo34.getToggleState())
        syncPair(2);
}

void MainComponent::muteOutChannels(juce::Slider* level, juce::Slider* balance, juce::uint8 group,
                                    juce::Button* mute)
{
    PanelLevels::sendOutputGroup(*this, level, balance, group, mute, true);
}

void MainComponent::soloOutChannels(juce::uint8)
{
    storeOutputSoloToArray();

    for (int group = 0; group < m_hSliders2.size(); ++group)
    {
        // The headphone groups have no fader on the surface: 0 dB.
        const auto sides =
            LevelSenders::groupLevels(PanelLevels::readGroupControls(m_vSliders2[group], m_hSliders2[group]));
        const auto pair = getTargetOutputPair(group);

        for (auto [output, dB] : {std::pair{pair.left, sides.left}, std::pair{pair.right, sides.right}})
            sendOutputVolume((char)output, dB,
                             PanelLevels::outputMuteToSend(*this, output, m_outputMuteArray[output]));
    }
}

void MainComponent::storeOutputSoloToArray()
{
    for (int i = 0; i < m_soloOutButtons.size() && i < m_targetOutputPairs.size(); ++i)
    {
        const auto pair = m_targetOutputPairs[i];
        const bool soloed = m_soloOutButtons[i]->getToggleState();
        for (int output : {pair.left, pair.right})
            if (LevelSenders::isDestination(output))
                m_outputSoloArray[output] = soloed;
    }
}
