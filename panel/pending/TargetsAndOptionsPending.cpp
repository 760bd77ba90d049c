// PLACEHOLDERS: delete each body when its real one is added (options,
// availability, targets and groups, mini-mixer wiring).
#include "MainComponent.h"

// Fills the input type combos, switches the panel's controls on or off as a whole, and wires the
// mini mixers to their sliders. The combo and its phantom button are set together from the input
// option. Enabling works through lists of components, and configMiniMixer fills one of them,
// m_miniMixerList, so mixers follow the switch only once it has run.
void MainComponent::setInputOptions(VantorInputOption option, juce::ComboBox* combo,
                                    juce::ImageButton* phantomButton, VantorComboItemID selectId)
{
    combo->clear(juce::dontSendNotification);

    // Hidden first for every option; the end of the method shows it again where it applies.
    if (phantomButton != nullptr)
        phantomButton->setVisible(false);

    if (option == inputOptionMicrophone)
    {
        combo->addItem(getComboItemText(comboItemMic), comboItemMic);
        combo->setSelectedId(comboItemMic, juce::dontSendNotification);
    }
    else if (option == inputOptionLineInstrument)
    {
        combo->addItem(getComboItemText(comboItemLine), comboItemLine);
        combo->addItem(getComboItemText(comboItemHiZ), comboItemHiZ);
        combo->setSelectedId(comboItemLine, juce::dontSendNotification);
    }
    else if (option == inputOptionLoopbackSource)
    {
        for (int id = comboItemLineA; id <= comboItemHP2; ++id)
            combo->addItem(getComboItemText(id), id);

        // Only this option uses selectId. An id outside comboItemLineA to comboItemHP2 falls back
        // to comboItemLineA, so the combo never ends up without a selection.
        const auto selected =
            selectId >= comboItemLineA && selectId <= comboItemHP2 ? int(selectId) : comboItemLineA;
        combo->setSelectedId(selected, juce::dontSendNotification);
    }

    // A disabled button stays hidden, so its enabled state must be settled before this call.
    if (phantomButton != nullptr && option != inputOptionLineInstrument && phantomButton->isEnabled())
        phantomButton->setVisible(true);
}

void MainComponent::enableAllElements(bool enable)
{
    m_elementsEnabled = enable;

    const auto set = [enable](juce::Component* component)
    {
        if (component != nullptr)
        {
            component->setEnabled(enable);
            component->setVisible(enable);
        }
    };

    const auto hide = [](juce::Component* component)
    {
        component->setEnabled(false);
        component->setVisible(false);
    };

    // Hidden whatever enable says, as are the mono buttons below.
    hide(&m_settingsButton);

    for (auto* component : std::initializer_list<juce::Component*>{
             &m_48V1, &m_48V2, &m_stereo12, &m_stereo34, &m_phase1, &m_phase2, &m_phase3, &m_phase4,
             &m_burgerMenu, &m_routingABButton, &m_routing34Button, &m_muteAllButton, &m_midiLed1,
             &m_midiLed2, &m_midiReconnectButton, &m_snapshotViewport, &m_loopbackSourceCombo,
             &m_labelSelectVCSource})
        set(component);

    hide(&m_mono12);
    hide(&m_mono34);

    const auto setAll = [&set](const auto& list)
    {
        for (auto* component : list)
            set(component);
    };

    setAll(m_pbvcMonoButtons);
    setAll(m_loopbackButtons);
    setAll(m_monitorButtons);
    setAll(m_muteInButtons);
    setAll(m_muteOutButtons);
    setAll(m_soloInButtons);
    setAll(m_soloOutButtons);
    setAll(m_targetButtons);
    setAll(m_snapshotButtons);
    setAll(m_snapshotEditButtons);
    setAll(m_inputTypeCombos);
    setAll(m_miniMixerList);
    setAll(m_vSliders1);
    setAll(m_vSliders2);
    setAll(m_hSliders1);
    setAll(m_hSliders2);
    setAll(m_vuMeters);

    // Must follow the setAll calls: with enable true they have just shown the input solo and
    // monitor buttons, and these loops hide them again.
    for (auto* button : m_soloInButtons)
        hide(button);

    for (auto* button : m_monitorButtons)
        hide(button);

    repaint();
}

void MainComponent::updateOutputGroupButtonColours() {}

void MainComponent::configMiniMixer()
{
    const char* names[] = {"Mixer Out A", "Mixer Out B", "Mixer HP 1", "Mixer HP 2"};
    // The first group fader's minimum serves as the silent level for all mixers, so that fader's
    // range must be set before this runs.
    const auto floor = m_groupFader[0].getMinimum();

    m_miniMixerList.clear();

    for (int k = 0; k < MixerSize::targets; ++k)
    {
        auto& mixer = m_miniMixers[k];
        m_miniMixerList.add(&mixer);
        mixer.setName(names[k]);
        addAndMakeVisible(mixer);
        mixer.setLookAndFeel(&m_comboLookAndFeel);
        mixer.m_floorLevel = floor;
        std::fill(std::begin(mixer.m_levels), std::end(mixer.m_levels), floor);
    }

    for (int k = 0; k < MixerSize::targets; ++k)
    {
        m_miniMixerSliders[k].clear();

        for (auto& slider : m_miniMixerSlider[k])
            m_miniMixerSliders[k].add(&slider);

        m_miniMixerSliderLists.add(m_miniMixerSliders[k]);
    }

    // Runs after the loop above, since each mixer is given its list once it is filled.
    for (int k = 0; k < MixerSize::targets; ++k)
        m_miniMixers[k].setSliderList(m_miniMixerSliders[k]);

    for (int k = 0; k < MixerSize::targets; ++k)
        for (int j = 0; j < m_miniMixerSliders[k].size(); ++j)
        {
            auto* slider = m_miniMixerSliders[k][j];
            slider->mixerIndex = k;
            slider->addListener(this);
            slider->setName("miniSlider: " + juce::String(k) + " " + juce::String(j));
            // A skew above 1 gives the upper values more of the travel: the position is the
            // value's proportion cubed, so the slider's midpoint stands at about 79% of the range
            // (0.5 to the power 1/3).
            slider->setSkewFactor(3.0, false);
        }
}
