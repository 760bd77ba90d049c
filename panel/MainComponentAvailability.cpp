// Which controls can be used: the whole surface while the interface is
// linked, and per strip whether the selected targets can hear its sources.
#include "MainComponent.h"

#include "ControlAvailability.h"
#include "PanelLevelHelpers.h"
#include "TargetGroups.h"

namespace
{
/** Faded out: disabled and fully transparent, only the background shows. */
void fade(juce::Component* component, bool out)
{
    // Null is expected here, as playback strips have no phase or monitor button.
    if (component == nullptr)
        return;

    // Visibility is left alone, so a control hidden for another reason, such as the balance of an
    // unlinked pair, does not appear when its strip is usable again.
    component->setEnabled(!out);
    component->setAlpha(out ? 0.0f : 1.0f);
}

} // namespace

// Turns m_sourceUnavailable into the look of the controls. Mini mixers follow their own target,
// while strips and input pairs follow the selection, so this has to run again when either the
// availability or the selection changes.
void MainComponent::applyChannelGreyOut()
{
    // The table is built on the first call and kept. The control lists must be filled by then,
    // because a juce::Array returns null for a missing index and that null would stay in the
    // table.
    if (m_greyOutStrips.isEmpty())
        for (int strip = 0; strip < MixerSize::strips; ++strip)
        {
            GreyOutStrip entry;
            getStripSources(strip, entry.leftSource, entry.rightSource);
            // Strips 0 to 3 are the inputs; only they have phase and monitor buttons.
            const bool input = strip < 4;
            entry.controls[0] = m_vSliders1[strip];
            entry.controls[1] = m_hSliders1[strip];
            entry.controls[2] = m_muteInButtons[strip];
            entry.controls[3] = m_soloInButtons[strip];
            entry.controls[4] = input ? m_phaseButtons[strip] : nullptr;
            entry.controls[5] = input ? m_monitorButtons[strip] : nullptr;
            entry.miniMixerSlider = strip;
            m_greyOutStrips.add(entry);
        }

    for (const auto& strip : m_greyOutStrips)
    {
        // Mini mixer k shows target k, so its sliders follow that target alone.
        for (int k = 0; k < m_miniMixerSliderLists.size(); ++k)
        {
            const auto& sliders = m_miniMixerSliderLists.getReference(k);
            // A list may hold fewer sliders than there are strips, so the index is checked first.
            if (strip.miniMixerSlider < sliders.size())
                fade(sliders[strip.miniMixerSlider],
                     ControlAvailability::isStripUnavailable(m_sourceUnavailable, k, strip.leftSource,
                                                             strip.rightSource));
        }

        // Judged over the whole selection, unlike the mini mixers above, since one strip on the
        // surface serves all selected targets.
        const bool off = ControlAvailability::isStripOff(m_sourceUnavailable, m_selectedTargets,
                                                         strip.leftSource, strip.rightSource);
        for (auto* control : strip.controls)
            fade(control, off);
    }

    // Sources 4 and 5 are the first input pair. Its balance, mirror and link switches belong to no
    // single strip, so the table does not cover them.
    const bool off12 = ControlAvailability::isInputPairOff(m_sourceUnavailable, m_selectedTargets, 4, 5);
    for (juce::Component* control :
         {(juce::Component*)&m_stereoBalance12, (juce::Component*)&m_stereoBalance12b,
          (juce::Component*)&m_stereo12, (juce::Component*)&m_mono12})
        fade(control, off12);

    // The same for sources 6 and 7, the second input pair.
    const bool off34 = ControlAvailability::isInputPairOff(m_sourceUnavailable, m_selectedTargets, 6, 7);
    for (juce::Component* control :
         {(juce::Component*)&m_stereoBalance34, (juce::Component*)&m_stereoBalance34b,
          (juce::Component*)&m_stereo34, (juce::Component*)&m_mono34})
        fade(control, off34);
}

// Shows or hides the whole surface. The order matters: first all controls get the same state, then
// the exceptions are hidden, then the stereo links show their balances again, and the grey-out
// comes last.
void MainComponent::enableAllElements(bool enable)
{
    // Stored first, so code called from the callbacks below already sees the new state.
    m_elementsEnabled = enable;

    const auto set = [enable](juce::Component* component)
    {
        // Lists may hold null: m_vSliders2 has no faders for the two headphone groups.
        if (component != nullptr)
        {
            component->setEnabled(enable);
            component->setVisible(enable);
        }
    };

    // Ignores the enable value, for controls that stay out of sight even on a linked interface.
    const auto hide = [](juce::Component* component)
    {
        component->setEnabled(false);
        component->setVisible(false);
    };

    const auto setAll = [&set](const auto& list)
    {
        for (auto* component : list)
            set(component);
    };

    // The settings button and the mono switches of the input pairs are never
    // shown; the burger menu and the stereo switches stand for them.
    hide(&m_settingsButton);
    set(&m_48V1);
    set(&m_48V2);
    hide(&m_mono12);
    hide(&m_mono34);
    set(&m_stereo12);
    set(&m_stereo34);
    setAll(m_pbvcMonoButtons);

    for (auto* component :
         std::initializer_list<juce::Component*>{&m_phase1, &m_phase2, &m_phase3, &m_phase4})
        set(component);

    setAll(m_loopbackButtons);

    for (auto* component : std::initializer_list<juce::Component*>{
             &m_burgerMenu, &m_routingABButton, &m_routing34Button, &m_muteAllButton, &m_midiLed1,
             &m_midiLed2, &m_midiReconnectButton})
        set(component);

    // Shown here together with the solo buttons, but both lists are hidden again below, so those
    // loops must stay after this block.
    setAll(m_monitorButtons);
    setAll(m_muteInButtons);
    setAll(m_muteOutButtons);
    setAll(m_soloInButtons);
    setAll(m_soloOutButtons);
    setAll(m_targetButtons);
    set(&m_snapshotViewport);
    setAll(m_snapshotButtons);
    setAll(m_snapshotEditButtons);
    setAll(m_inputTypeCombos);
    set(&m_loopbackSourceCombo);
    set(&m_labelSelectVCSource);
    setAll(m_miniMixerList);
    setAll(m_vSliders1);
    setAll(m_vSliders2);
    setAll(m_hSliders1);
    setAll(m_hSliders2);
    setAll(m_vuMeters);

    // The balance sliders of the input pairs show only for a linked pair: the
    // stereo switches below show them again.
    for (auto* balance : {&m_stereoBalance12, &m_stereoBalance12b, &m_stereoBalance34, &m_stereoBalance34b})
    {
        // Enabled like the rest but kept hidden until a link shows them.
        balance->setEnabled(enable);
        balance->setVisible(false);
    }

    for (auto* button : m_soloInButtons)
        hide(button);

    for (auto* button : m_monitorButtons)
        hide(button);

    // Switched off first, so a target with the link on runs the switch's
    // callback, which links the pair on every selected target.
    const auto& targetFlags = m_mixer.targetFlags;
    // Setting a button to the state it already has calls nothing, so without this step a link that
    // was already on would not be applied again.
    m_stereo12.setToggleState(false, juce::dontSendNotification);
    m_stereo34.setToggleState(false, juce::dontSendNotification);

    // Runs over a copy, so a callback that changes the selection cannot disturb the loop.
    for (int t : juce::Array<int>(m_selectedTargets))
    {
        if (t < 0 || t >= MixerSize::targets)
            continue;

        // targetFlags is a reference, so the flag is read live: what a callback sets for a later
        // target counts when the loop gets there. With flags 0 and 1 on two targets, the first
        // leaves the switch off and the second turns it on and links.
        m_stereo12.setToggleState(targetFlags.targetStereoMon12[t] != 0, juce::sendNotificationSync);
        m_stereo34.setToggleState(targetFlags.targetStereoMon34[t] != 0, juce::sendNotificationSync);
    }

    // A mono button lights as soon as one selected target has the flag. It is only a display here,
    // so no callback runs.
    for (int pair = 0; pair < m_pbvcMonoButtons.size() && pair < MixerSize::playbackPairs; ++pair)
        m_pbvcMonoButtons[pair]->setToggleState(
            TargetGroups::anyHasFlag(m_selectedTargets, targetFlags.targetPBVCMono[pair]),
            juce::dontSendNotification);

    if (enable)
    {
        for (int t = 0; t < m_targetButtons.size(); ++t)
            if (m_targetButtons[t]->getToggleState())
            {
                // Only the first lit button counts; selecting its group covers the targets linked
                // with it.
                selectGroupOf(t);
                break;
            }

        updateOutputGroupButtonColours();
    }

    PanelLevels::refreshMiniMixers(*this, true);
    initSlidersWithValueObject();
    configStereoLinking();

    // Skipped when disabling: the grey-out enables the controls of every usable strip and would
    // undo the state set above.
    if (enable)
    {
        // The availability depends on the sample rate and must be known before the controls are
        // faded.
        updateSourceUnavailable(m_sourceUnavailable, m_mixer.sampleRate);
        applyChannelGreyOut();
    }

    repaint();
}
