// PLACEHOLDERS: delete each body when its real one is added (menus, actions,
// device events, settings file).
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

// Nothing is written yet, so there is nothing to wait for.
bool MainComponent::saveProperties()
{
    return true;
}

void MainComponent::setFactoryDefaults() {}
