// PLACEHOLDERS: delete each body when its real one is added (settings file).
#include "MainComponent.h"

// Nothing is written yet, so there is nothing to wait for.
bool MainComponent::saveProperties()
{
    return true;
}
