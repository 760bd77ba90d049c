// PLACEHOLDERS: delete each body when its real one is added (menus, actions,
// device events).
#include "MainComponent.h"

juce::StringArray MainComponent::getMenuBarNames()
{
    return {};
}

juce::PopupMenu MainComponent::getMenuForIndex(int, const juce::String&)
{
    return {};
}

void MainComponent::menuItemSelected(int, int) {}
void MainComponent::actionListenerCallback(const juce::String&) {}
void MainComponent::OnApiCallback(void*, void*, QVX_CallbackEvent) {}

void MainComponent::setFactoryDefaults() {}
