/*
 * Resets the dialog to no connections, then repaints it and lays it out again.
 */
#include "RoutelineDialog.h"

RoutelineDialog::~RoutelineDialog() = default;

void RoutelineDialog::clearRLConnections()
{
    for (auto& toggle : toggles)
        toggle.setToggleState(false, juce::dontSendNotification);

    for (int i = connections.size(); --i >= 0;)
        connections.remove(i);

    connections.clear(true);

    for (auto& list : endpointLists)
        for (auto* endpoint : list)
            if (endpoint != nullptr)
                endpoint->connected = false;

    repaint();
    resized();
}
