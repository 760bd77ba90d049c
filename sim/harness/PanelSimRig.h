#pragma once

// The simulated interface as the control panel meets it: its MIDI ports on the
// in-process bus (installed as the MIDI system while the rig lives) and its
// USB and audio devices in the device registry.
#include "devicelib/platform/DevicePlatform.h"
#include "midiio/MidiBus.h"
#include "sim/SimulatedInterface.h"

namespace vantor::sim
{
class PanelSimRig
{
public:
    PanelSimRig() = default;

    ~PanelSimRig()
    {
        device.getMixer().stopMeterStream();
        unplug();
    }

    void plugIn()
    {
        if (device.isPluggedIn())
            return;

        device.plugIn();
        usb = deviceplatform::DevicePlatform::get().plugInterface();
    }

    void unplug()
    {
        if (!device.isPluggedIn())
            return;

        deviceplatform::DevicePlatform::get().unplugInterface(usb);
        device.unplug();
    }

    SimMixerProtocol& mixer() { return device.getMixer(); }

    midiio::MidiBus bus;
    midiio::ScopedMidiSystem scopedBus{bus};
    SimulatedInterface device{bus};
    deviceplatform::InterfaceDevices usb;

    PanelSimRig(const PanelSimRig&) = delete;
    PanelSimRig& operator=(const PanelSimRig&) = delete;
};
} // namespace vantor::sim
