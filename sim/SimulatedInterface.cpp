/*
 * Plugs and unplugs a set of port handlers as one device and tells listeners about it. There is no
 * lock here, so calls must come from one thread at a time. Handlers and listeners are held as
 * plain pointers and must be removed before they are destroyed.
 */
#include "SimulatedInterface.h"

#include <algorithm>

namespace vantor::sim
{
SimulatedInterface::SimulatedInterface(midiio::MidiBus& busToUse)
    : bus(busToUse)
    , mixer(busToUse)
{
    handlers.push_back(&mixer);
}

SimulatedInterface::~SimulatedInterface()
{
    unplug();
}

void SimulatedInterface::plugIn()
{
    if (pluggedIn)
        return;

    // Set before the calls below, so a listener that asks isPluggedIn sees the new state.
    pluggedIn = true;
    for (auto* handler : handlers)
        handler->plugIn();
    for (auto* listener : plugListeners)
        listener->simulatedInterfacePlugged(*this, true);
}

void SimulatedInterface::unplug()
{
    if (!pluggedIn)
        return;

    pluggedIn = false;
    for (auto* listener : plugListeners)
        listener->simulatedInterfacePlugged(*this, false);
    for (auto* handler : handlers)
        handler->unplug();
}

void SimulatedInterface::addPortHandler(SimPortHandler* handler)
{
    handlers.push_back(handler);
    if (pluggedIn)
        handler->plugIn();
}

void SimulatedInterface::removePortHandler(SimPortHandler* handler)
{
    // Unplugged here because the interface no longer reaches the handler once it is off the list.
    handler->unplug();
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

void SimulatedInterface::addPlugListener(PlugListener* listener)
{
    // The listener hears only of later changes, not of the current state.
    plugListeners.push_back(listener);
}

void SimulatedInterface::removePlugListener(PlugListener* listener)
{
    plugListeners.erase(std::remove(plugListeners.begin(), plugListeners.end(), listener),
                        plugListeners.end());
}
} // namespace vantor::sim
