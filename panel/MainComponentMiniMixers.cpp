// The four mini mixers: their sliders, names and actions. Slider j of a mini
// mixer makes strip j's call with itself in place of the strip fader; the
// strip handler edits that mini mixer's target when it is not selected.
#include "MainComponent.h"

void MainComponent::configMiniMixer()
{
    const char* names[] = {"Mixer Out A", "Mixer Out B", "Mixer HP 1", "Mixer HP 2"};
    // The group fader's lowest value serves as both the floor and the starting level, so each mini
    // mixer begins with its levels at the bottom.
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

        // The position in these lists decides which link property initSlidersWithValueObject
        // binds: slider i of list k gets propertyId(k, i). Reordering them would link the wrong
        // sliders.
        m_miniMixerSliderLists.add(m_miniMixerSliders[k]);
    }

    for (int k = 0; k < MixerSize::targets; ++k)
        m_miniMixers[k].setSliderList(m_miniMixerSliders[k]);

    for (int k = 0; k < MixerSize::targets; ++k)
        for (int j = 0; j < m_miniMixerSliders[k].size(); ++j)
        {
            auto* slider = m_miniMixerSliders[k][j];
            slider->mixerIndex = k;
            slider->addListener(this);
            slider->setName("miniSlider: " + juce::String(k) + " " + juce::String(j));
            // A skew above 1 gives the upper end of the range more of the slider's travel.
            slider->setSkewFactor(3.0, false);
        }

    for (int k = 0; k < MixerSize::targets; ++k)
        for (int j = 0; j < m_miniMixerSliders[k].size() && j < MixerSize::strips; ++j)
        {
            int left = 0, right = 0;
            getStripSources(j, left, right);

            std::function<void()> moved;
            // Strips 0 to 3 have one source, 4 + j, so strip 2 passes source 6 and 0 for the right
            // side. Later strips pass the pair from getStripSources. The indices are captured by
            // value because the call runs long after the loops.
            if (j < 4)
                moved = [this, k, j]
                {
                    sliderHWInValueChanged(m_miniMixerSliders[k][j], m_hSliders1[j], (char)(4 + j), 0,
                                           m_muteInButtons[j], m_soloInButtons[j]);
                };
            else
                moved = [this, k, j, left, right]
                {
                    sliderPBValueChanged(m_miniMixerSliders[k][j], m_hSliders1[j], (char)left, (char)right,
                                         m_muteInButtons[j], m_soloInButtons[j]);
                };

            if (j < 4)
            {
                // Two blocks of 16 slots hold the same action: for k = 2 and j = 1 these are slots
                // 19 and 35. The first block ends at 25, just before the second starts.
                m_callbackSlots[10 + 4 * k + j] = moved;
                m_callbackSlots[26 + 4 * k + j] = moved;
            }

            m_miniMixerSliders[k][j]->onValueChange = moved;
        }
}
