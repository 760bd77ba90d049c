#pragma once

// The device platform's Linux form: fills the device registry from the real
// system so that the programs see the interface arrive and leave, its sound
// card's devices and rate, and the computer's sleep and wake. Its own thread
// follows udev's monitor, the card's rate and the system bus; everything it
// reports reaches the programs through the registry's usual callbacks.

#include "SoundServer.h"
#include "UsbAccess.h"

#include <memory>
#include <string>

namespace vantor::platform
{
struct SystemFeederOptions
{
    std::string busAddress;         // empty: the system bus
    int rateCheckIntervalMs = 1000; // how often a card's running rate is read
    int cardReadAttempts = 5; // a card whose files are not there yet is tried this often, once per check
    std::shared_ptr<SoundServer> soundServer; // empty: PipeWire
    std::shared_ptr<UsbSystem> usb;           // empty: libusb
};

class LinuxDeviceFeeder
{
public:
    explicit LinuxDeviceFeeder(SystemFeederOptions options = {});
    ~LinuxDeviceFeeder();

    /** Puts what is plugged in now into the registry before it returns, then
        follows changes on its thread. False, with a log line, when udev
        cannot be used. Call on the message thread. */
    bool start();
    /** Stops following and takes every device it put in out of the registry. */
    void stop();

    /** Whether sleep and wake are followed (a bus was there at start and still is). */
    bool followsPower() const;
    /** Whether logind's delay inhibitor is held. */
    bool holdsSleepInhibitor() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

/** Starts the one feeder of the program; further calls do nothing. */
bool startSystemFeeder();
/** Stops it; call before the program shuts JUCE down. */
void stopSystemFeeder();
} // namespace vantor::platform
