#pragma once

namespace vantor::test
{
/** Creates the window-manager atoms JUCE expects on a bare X server (Xvfb),
    before JUCE opens its display. Safe to call without a display. */
void internWindowManagerAtoms();
} // namespace vantor::test
