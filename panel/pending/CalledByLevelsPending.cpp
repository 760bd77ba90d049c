// PLACEHOLDERS: delete each body when its real one is added (targets, options,
// mix encoder, per-target strip state and control refresh).
#include "MainComponent.h"

void MainComponent::setRoutingModeAB(juce::Button*) {}
void MainComponent::setRoutingMode34(juce::Button*) {}
void MainComponent::handleMixEncoder(char, char) {}
void MainComponent::restoreInputMuteButtonsFromArray(int) {}
void MainComponent::updateLevelValues(int) {}
void MainComponent::updateUIFromSettings() {}
void MainComponent::updateMainEncoderLevel() {}
void MainComponent::applyUIStateFromTarget(int) {}
