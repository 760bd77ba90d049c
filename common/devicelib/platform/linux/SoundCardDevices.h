#pragma once

// One USB sound card in the device registry: its capture side as the input
// audio device and its playback side as the output device, with the card's
// rate as both devices' nominal rate. Rate writes go to the sound server.

#include "../DevicePlatform.h"
#include "AlsaCard.h"
#include "SoundServer.h"

#include <mutex>

namespace vantor::platform
{
struct SoundCardInfo
{
    int number = -1;
    juce::String id, name, manufacturer;
    CardStreams streams;
};

class SoundCardDevices final : public deviceplatform::AudioDeviceBackend,
                               public std::enable_shared_from_this<SoundCardDevices>
{
public:
    SoundCardDevices(SoundCardInfo info, std::shared_ptr<SoundServer> server);

    /** Puts the card's devices into the registry at the given rate (0: a rate both sides support). */
    void plug(double runningRate);
    void unplug();

    /** The card was found running at this rate. */
    void observeRate(double rate);

    const SoundCardInfo& info() const { return card; }
    deviceplatform::AudioObjectID inputDevice() const;
    deviceplatform::AudioObjectID outputDevice() const;

    deviceplatform::OSStatus setProperty(deviceplatform::AudioObjectID device,
                                         const deviceplatform::AudioObjectPropertyAddress& address,
                                         const deviceplatform::PropertyValue& value) override;

private:
    deviceplatform::OSStatus setRate(double rate);
    bool supports(double rate) const;
    double startingRate() const;
    /** Stores the rate on both devices, telling their listeners. */
    void publishRate(double rate);

    const SoundCardInfo card;
    const std::shared_ptr<SoundServer> server;

    mutable std::mutex lock;
    deviceplatform::AudioObjectID input = 0, output = 0;
    double rate = 0;
};
} // namespace vantor::platform
