// PLACEHOLDERS: delete each body when its real one is added (menus). Called by
// the periodic save.
#include "MainComponent.h"

void MainComponent::refreshSidePanelMenu() {}
