#pragma once

#include "SimMixerProtocol.h"

#include <vector>

namespace vantor::sim
{
/** The simulated Vantor k6 on the in-process MIDI bus. It starts unplugged;
    plugging it in makes its ports appear, unplugging makes them vanish.

    Each protocol the interface speaks is a SimPortHandler on ports of its own;
    the mixer protocol is always there. Whatever else must follow the
    interface's presence (its USB and audio devices) attaches as a
    PlugListener. */
class SimulatedInterface
{
public:
    class PlugListener
    {
    public:
        virtual ~PlugListener() = default;
        /** Called on the thread that plugged or unplugged, after the ports
            appeared or before they vanish. */
        virtual void simulatedInterfacePlugged(SimulatedInterface& device, bool pluggedIn) = 0;
    };

    explicit SimulatedInterface(midiio::MidiBus& bus);
    ~SimulatedInterface();

    SimulatedInterface(const SimulatedInterface&) = delete;
    SimulatedInterface& operator=(const SimulatedInterface&) = delete;

    void plugIn();
    void unplug();
    bool isPluggedIn() const { return pluggedIn; }

    SimMixerProtocol& getMixer() noexcept { return mixer; }
    const SimMixerProtocol& getMixer() const noexcept { return mixer; }
    midiio::MidiBus& getBus() noexcept { return bus; }

    /** Further protocol handlers (not owned) follow the interface's plug state. */
    void addPortHandler(SimPortHandler* handler);
    void removePortHandler(SimPortHandler* handler);

    void addPlugListener(PlugListener* listener);
    void removePlugListener(PlugListener* listener);

private:
    midiio::MidiBus& bus;
    SimMixerProtocol mixer;
    std::vector<SimPortHandler*> handlers;
    std::vector<PlugListener*> plugListeners;
    bool pluggedIn = false;
};
} // namespace vantor::sim
