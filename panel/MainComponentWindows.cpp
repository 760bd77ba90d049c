// Small windows around the main component.
#include "MainComponent.h"

void MainComponent::showRouteLINEDialog(juce::DialogWindow* dialogWindow, int)
{
    if (dialogWindow == nullptr)
        return;

    dialogWindow->setVisible(true);
    const auto wasOnTop = dialogWindow->isAlwaysOnTop();
    // Forced on top only while it is placed; the earlier setting is put back at the end.
    dialogWindow->setAlwaysOnTop(true);

    const auto corner = getScreenPosition();
    const auto width = getWidth();
    const auto dialogWidth = dialogWindow->getWidth();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    const auto monitorWidth = display != nullptr ? display->totalArea.getWidth() : 0;

    // A main window that reaches past the monitor's right edge counts from the next monitor.
    auto roomRight = monitorWidth - (corner.x + width);
    auto correction = 0;

    if (roomRight < 0)
    {
        // On a 1920 wide monitor a window at x 2000, 800 wide, gives -880, which becomes 1040. A
        // 400 wide dialog then has -320 on the left, so it goes to the right, at x 2800.
        roomRight += monitorWidth;
        correction = monitorWidth;
    }

    const auto roomLeft = corner.x - dialogWidth - correction;
    // Equal room on both sides sends it to the left.
    const auto x = roomLeft < roomRight ? corner.x + width : corner.x - dialogWidth;

    dialogWindow->setBounds(x, corner.y, dialogWindow->getWidth(), dialogWindow->getHeight());
    dialogWindow->setAlwaysOnTop(wasOnTop);
}
