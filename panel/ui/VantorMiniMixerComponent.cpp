/*
 * Drives a row of level sliders that belong to someone else. setSliderList styles them and adds
 * them as children, resized gives them their places, and setMiniMixerSliderValues turns a matrix
 * of crosspoint levels into one level per strip, kept in m_levels, and passes it on to the
 * sliders. Strips 0 to 3 show single inputs and 4 to 7 show source pairs. Handing over a list does
 * not lay it out, so new sliders have no bounds until resized runs.
 */
#include "VantorMiniMixerComponent.h"

#include <cmath>

VantorMiniMixerComponent::VantorMiniMixerComponent(int index)
    : m_index(index)
{
    std::fill(std::begin(m_levels), std::end(m_levels), faderFloorDb);
    m_lookAndFeel.setColour(juce::Slider::thumbColourId, inputThumbColour);
    m_lookAndFeel.setColour(juce::Slider::trackColourId, trackColour);
}

// The sliders are the owner's and go before the mini mixer does.
VantorMiniMixerComponent::~VantorMiniMixerComponent() = default;

void VantorMiniMixerComponent::setSliderList(juce::Array<VantorVSlider*> sliders)
{
    if (sliders != m_sliders)
        m_sliders = sliders;

    for (int j = 0; j < m_sliders.size(); ++j)
    {
        auto* slider = m_sliders[j];
        if (slider == nullptr)
            continue;

        // Setting a look-and-feel passes no ownership, and this one is a member here, so the
        // sliders must not outlive it.
        slider->setLookAndFeel(&m_lookAndFeel);
        slider->setSliderStyle(juce::Slider::LinearVertical);
        slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        addAndMakeVisible(slider);
        // Steps of 0.5 mean a slider may show a rounded value while m_levels keeps the exact one.
        slider->setRange(faderFloorDb, 0.0, 0.5);
        slider->setColour(juce::Slider::trackColourId, trackColour);
        slider->setColour(juce::Slider::thumbColourId, j < 4 ? inputThumbColour : playbackThumbColour);
    }
}

void VantorMiniMixerComponent::resized()
{
    if (m_sliders.isEmpty())
        return;

    const auto n = m_sliders.size();
    // The half column is the gap after the fourth slider. With 8 sliders and width 170 a column is
    // 20 and the gap 10. At width 100 it is 11.76, rounded to 12, and the last slider gets the
    // remaining 10.
    const auto column = static_cast<int>(std::nearbyint(getWidth() / (n + 0.5)));
    auto area = getLocalBounds();

    for (int j = 0; j < n; ++j)
    {
        if (j == 4)
            m_gapArea = area.removeFromLeft(column / 2);

        const auto bounds = area.removeFromLeft(column);
        // A null entry still uses up its column, so the others keep their places.
        if (auto* slider = m_sliders[j])
            slider->setBounds(bounds);
    }
}

void VantorMiniMixerComponent::setMiniMixerSliderValues(
    double volumes[MixerSize::sources][MixerSize::destinations], int left, int right, Vantork6Mixer* mixer,
    bool refresh)
{
    // Compares the left source into the left destination with the right source into the right one;
    // the crossed paths are not looked at.
    const auto louder = [&](int leftSource, int rightSource)
    { return juce::jmax(volumes[leftSource][left], volumes[rightSource][right]); };

    for (int j = 0; j < 4; ++j)
        m_levels[j] = louder(4 + j, 4 + j);

    m_levels[4] = louder(0, 1);
    m_levels[5] = louder(2, 3);
    m_levels[6] = louder(8, 9);
    m_levels[7] = louder(10, 11);

    // A pair linked as stereo is one fader: both its sliders show the pair's
    // level, also where a balance off centre leaves one input silent. They are
    // linked to each other, so a lower level on the second would pull both down.
    if (mixer != nullptr && m_index >= 0 && m_index < MixerSize::targets)
    {
        const auto& flags = mixer->targetFlags;
        if (flags.targetStereoMon12[m_index] != 0)
            m_levels[0] = m_levels[1] = louder(4, 5);
        if (flags.targetStereoMon34[m_index] != 0)
            m_levels[2] = m_levels[3] = louder(6, 7);
    }

    // The levels are already stored by now, so m_levels is current even without sliders.
    if (m_sliders.isEmpty())
        return;

    for (int j = 0; j < m_sliders.size(); ++j)
    {
        auto* slider = m_sliders[j];
        if (slider == nullptr)
            continue;

        if (j < MixerSize::strips)
        {
            m_levels[j] = juce::jmax(m_levels[j], m_floorLevel);
            if (refresh)
                slider->setValue(m_levels[j], juce::dontSendNotification);
        }

        // Back to the plain colours first, so a mark from an earlier call disappears once its flag
        // is cleared.
        slider->setColour(juce::Slider::thumbColourId, j < 4 ? inputThumbColour : playbackThumbColour);
        slider->setColour(juce::Slider::trackColourId, trackColour);
    }

    if (mixer == nullptr || m_index < 0 || m_index >= MixerSize::targets)
        return;

    const auto& targetFlags = mixer->targetFlags;
    const auto mark = [this](int j)
    {
        // An Array index out of range yields a null pointer, so a short list is simply left
        // unmarked.
        if (auto* slider = m_sliders[j])
            slider->setColour(juce::Slider::trackColourId, markedTrackColour);
    };

    if (targetFlags.targetStereoMon12[m_index] != 0)
    {
        mark(0);
        mark(1);
    }

    if (targetFlags.targetStereoMon34[m_index] != 0)
    {
        mark(2);
        mark(3);
    }

    for (int k = 0; k < MixerSize::playbackPairs; ++k)
        if (m_sliders.size() > 4 + k && targetFlags.targetPBVCMono[k][m_index] != 0)
            mark(4 + k);
}
