// The strip faders, pan and balance sliders and mini-mixer sliders: which
// targets a move edits and the crosspoint or output levels it sends.
#include "MainComponent.h"

#include "PanLaw.h"
#include "PanelLevelHelpers.h"

namespace
{
int miniMixerOf(const VantorVSlider* slider)
{
    return slider != nullptr ? slider->mixerIndex : -1;
}

/** After a move: the strip fader follows a slider of a selected target; an
    edited target that is not shown keeps the level in its strip record. */
void syncStripFader(MainComponent& panel, const StripLevels::EditTargets& edit, int strip, double level)
{
    if (strip < 0 || strip >= MixerSize::strips)
        return;

    if (edit.pointed)
    {
        for (int target : edit.targets)
            if (target >= 0 && target < MixerSize::targets)
                panel.m_targetUIStates[target].strips[strip].stripMaster = level;
    }
    else if (auto* fader = panel.m_vSliders1[strip])
    {
        fader->setValue(level, juce::dontSendNotification);
    }
}

/** The selected targets' strip records follow every move of the surface: a
    refresh shows the record again and must find what the user set, not the
    positions of the last target switch. */
void keepStripRecords(MainComponent& panel, const StripLevels::EditTargets& edit)
{
    if (!edit.pointed)
        panel.captureUIStateToTargets();
}
} // namespace

void MainComponent::sliderPBValueChanged(VantorVSlider* level, juce::Slider* pan, char leftSource,
                                         char rightSource, juce::Button* mute, juce::Button* solo)
{
    const auto edit = StripLevels::editTargets(m_selectedTargets, m_outputGroups, miniMixerOf(level));
    const auto controls = PanelLevels::readStripControls(level, pan, mute, solo);

    for (int target : edit.targets)
    {
        const auto model = PanelLevels::stripModel(*this);
        if (StripLevels::isPairUnavailable(model, target, leftSource, rightSource))
            continue;

        StripLevels::SendList sends;
        StripLevels::playbackSends(model, target, edit.pointed, leftSource, rightSource, controls, sends);
        PanelLevels::sendCrosspoints(*this, sends);
    }

    const int pair = StripLevels::playbackPairOf(leftSource);
    if (pair >= 0)
        syncStripFader(*this, edit, 4 + pair, controls.level);

    keepStripRecords(*this, edit);
    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::sliderHWInValueChanged(VantorVSlider* level, juce::Slider* pan, char source, char,
                                           juce::Button* mute, juce::Button* solo)
{
    const auto edit = StripLevels::editTargets(m_selectedTargets, m_outputGroups, miniMixerOf(level));
    const auto controls = PanelLevels::readStripControls(level, pan, mute, solo);

    for (int target : edit.targets)
    {
        const auto model = PanelLevels::stripModel(*this);
        if (StripLevels::isSourceUnavailable(model, target, source))
            continue;

        if (StripLevels::isStereoLinked(model.flags, source, target))
        {
            // The linked pair moves as one from its first input's mini-mixer
            // slider, on this target alone: the others are handled in turn.
            const bool firstPair = source == 4 || source == 5;
            const int firstSlider = firstPair ? 0 : 2;
            const auto& sliders = m_miniMixerSliders[target];
            PanelLevels::sendStereoInputPair(*this, {target}, edit.pointed, sliders[firstSlider],
                                             firstPair ? &m_stereoBalance12 : &m_stereoBalance34,
                                             firstPair ? 4 : 6, firstPair ? 5 : 7,
                                             m_muteInButtons[firstSlider], m_soloInButtons[firstSlider]);
            continue;
        }

        StripLevels::SendList sends;
        StripLevels::monoInputSends(model, target, edit.pointed, source, controls, sends);
        PanelLevels::sendCrosspoints(*this, sends);
    }

    syncStripFader(*this, edit, source - 4, controls.level);
    keepStripRecords(*this, edit);
    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::sliderHWInStereoBalanceValueChanged(VantorVSlider* level, juce::Slider* balance,
                                                        char leftSource, char rightSource, juce::Button* mute,
                                                        juce::Button* solo)
{
    const auto edit = StripLevels::editTargets(m_selectedTargets, m_outputGroups, miniMixerOf(level));
    PanelLevels::sendStereoInputPair(*this, edit.targets, edit.pointed, level, balance, leftSource,
                                     rightSource, mute, solo);
    keepStripRecords(*this, edit);
    PanelLevels::refreshMiniMixers(*this);
}

void MainComponent::sliderOut34ValueChanged(juce::Slider* level, juce::Slider* balance, juce::uint8 group,
                                            char, char, juce::Button* mute, juce::Button*)
{
    PanelLevels::sendOutputGroup(*this, level, balance, group, mute, true);
}

void MainComponent::sliderOutHP12ValueChanged(juce::Slider* level, juce::Slider* balance, juce::uint8 group,
                                              char, char, juce::Button* mute, juce::Button*)
{
    // The headphone groups' balance leaves the mute array to their mute buttons.
    PanelLevels::sendOutputGroup(*this, level, balance, group, mute, false);
}

juce::String MainComponent::myValueToString(double value, juce::String prefix)
{
    return PanLaw::valueText(value, prefix);
}

void setLeftRightLevelWithBalance(double left, double right, juce::Slider* level, juce::Slider* balance)
{
    const double floor = level != nullptr ? level->getMinimum() : faderFloorDb;
    const double current = balance != nullptr ? balance->getValue() : 0.0;
    const auto result = PanLaw::levelAndBalanceFor(left, right, floor, current,
                                                   balance != nullptr ? balance->getMinimum() : -1.0,
                                                   balance != nullptr ? balance->getMaximum() : 1.0);

    if (level != nullptr)
        level->setValue(result.level, juce::dontSendNotification);
    if (balance != nullptr)
        balance->setValue(result.balance, juce::dontSendNotification);
}
