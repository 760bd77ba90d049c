// PLACEHOLDERS: delete each body when its real one is added (targets, groups,
// availability, per-target strip state, stereo linking).
#include "MainComponent.h"

void MainComponent::applyChannelGreyOut() {}
void MainComponent::captureUIStateToTargets() {}
void MainComponent::configStereoLinking() {}
void MainComponent::updateStereoBalanceHighlight() {}
void MainComponent::setTargetOutput(int, bool) {}
void MainComponent::setOutputGroupsFromIds(const int*) {}
