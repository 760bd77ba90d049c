// PLACEHOLDERS: delete each body when its real one is added (targets and groups,
// per-target strip state, stereo linking, availability, menus). Called by the
// settings restore, the snapshot recall and the lifecycle timers.
#include "MainComponent.h"

void MainComponent::setOutputGroupsFromIds(const int*) {}
void MainComponent::selectGroupOf(int) {}
void MainComponent::captureUIStateToTargets() {}
void MainComponent::deriveUIStateFromArray(int target)
{
    m_targetUIStates[target].stripValid = true;
}
void MainComponent::configStereoLinking() {}
void MainComponent::setInputChannelMonoStereo(juce::ImageButton*) {}
void MainComponent::setTargetOutput(int, bool) {}
void MainComponent::applyChannelGreyOut() {}
void MainComponent::refreshSidePanelMenu() {}
