// Sliders that move together: each strip fader and mini-mixer slider keeps
// its value in a property of the link model, and the link groups follow the
// selection, the output groups and the stereo switches.
#include "MainComponent.h"

namespace
{
/** Binds a slider to a property once. A slider that is bound the first time
    hands its value to the property, so binding moves nothing on the surface. */
void bind(juce::Slider& slider, LinkingModel& model, const juce::Identifier& property)
{
    auto value = model.sliderTree.getPropertyAsValue(property, nullptr, false);
    if (slider.getValueObject().refersToSameSourceAs(value))
        return;

    // Taking over a slider's value is no change to copy to linked ones.
    const auto wasPropagating = model.isPropagating;
    model.isPropagating = true;
    model.sliderTree.setProperty(property, slider.getValue(), nullptr);
    model.isPropagating = wasPropagating;

    slider.getValueObject().referTo(value);
}
} // namespace

void MainComponent::initSlidersWithValueObject()
{
    for (int k = 0; k < m_miniMixerSliderLists.size() && k < MixerSize::targets; ++k)
    {
        const auto& sliders = m_miniMixerSliderLists.getReference(k);
        for (int i = 0; i < sliders.size(); ++i)
            if (auto* slider = sliders[i])
                bind(*slider, m_linkingModel, LinkingModel::propertyId(k, i));
    }

    for (int i = 0; i < m_vSliders1.size(); ++i)
        if (auto* fader = m_vSliders1[i])
            bind(*fader, m_linkingModel, LinkingModel::propertyId(LinkingModel::mainPrefix, i));
}

void MainComponent::configStereoLinking()
{
    m_linkingModel.clearLinkGroups();

    const auto& targetFlags = m_mixer.targetFlags;
    for (const auto& ids : buildLinkGroups(m_selectedTargets, m_outputGroups, targetFlags.targetStereoMon12,
                                           targetFlags.targetStereoMon34))
        m_linkingModel.addLinkGroup(ids);
}

void MainComponent::updateStereoBalanceHighlight()
{
    const auto colour = juce::Colours::lightblue;
    const bool on12 = m_stereo12.getToggleState(), on34 = m_stereo34.getToggleState();

    VantorSliderLookAndFeel::setTrackHighlight(m_stereoBalance12, on12, colour);
    VantorSliderLookAndFeel::setTrackHighlight(m_stereoBalance12b, on12, colour);
    VantorSliderLookAndFeel::setTrackHighlight(m_stereoBalance34, on34, colour);
    VantorSliderLookAndFeel::setTrackHighlight(m_stereoBalance34b, on34, colour);
}
