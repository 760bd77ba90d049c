#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Routeline dialog's drawn connections. The panel creates no such dialog
    on this platform; its owner only clears it when one exists. */
class RoutelineDialog : public juce::Component
{
public:
    RoutelineDialog() = default;
    ~RoutelineDialog() override;

    /** Switches the four toggles off without notification, deletes every
        connection path and marks every endpoint unconnected. */
    void clearRLConnections();

    struct Endpoint : juce::Component
    {
        bool connected = false;
    };

    juce::ToggleButton toggles[4];
    juce::OwnedArray<juce::Component> connections;
    juce::Array<Endpoint*> endpointLists[3];

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RoutelineDialog)
};
