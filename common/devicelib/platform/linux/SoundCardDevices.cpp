/*
 * Publishes one sound card as up to two registry devices and keeps their nominal rate in step with
 * the hardware. plug() creates the devices and unplug() removes them, with the ids and the last
 * known rate guarded by one mutex. Rate changes arrive from two sides: observeRate() reports what
 * the card was found running at, and setProperty() leads through setRate() to the sound server and
 * then to observeRate(). Both end in publishRate(), which runs without the lock.
 */
#include "SoundCardDevices.h"

#include <algorithm>
#include <cmath>

namespace vantor::platform
{
namespace dp = deviceplatform;

namespace
{
constexpr double kDefaultRate = 48000.0; // a desktop sound server's usual rate
constexpr double kHighestRate = 768000.0;
} // namespace

SoundCardDevices::SoundCardDevices(SoundCardInfo info, std::shared_ptr<SoundServer> soundServer)
    : card(std::move(info))
    , server(std::move(soundServer))
{
}

dp::AudioObjectID SoundCardDevices::inputDevice() const
{
    std::lock_guard<std::mutex> guard(lock);
    return input;
}

dp::AudioObjectID SoundCardDevices::outputDevice() const
{
    std::lock_guard<std::mutex> guard(lock);
    return output;
}

bool SoundCardDevices::supports(double candidate) const
{
    // A direction without formats does not limit the rate.
    for (const auto* formats : {&card.streams.capture, &card.streams.playback})
        if (!formats->empty() && std::none_of(formats->begin(), formats->end(),
                                              [&](const StreamFormat& f) { return f.supports(candidate); }))
            return false;

    return true;
}

double SoundCardDevices::startingRate() const
{
    // The default is taken when both directions allow it. With playback at 44100 and 96000 and
    // capture at 44100 only, 48000 fails and the search below returns 44100. For a continuous
    // range just its two ends are tried.
    if (supports(kDefaultRate))
        return kDefaultRate;

    for (const auto* formats : {&card.streams.playback, &card.streams.capture})
        for (const auto& format : *formats)
            for (auto candidate : format.rates)
                if (supports(candidate))
                    return candidate;

    // No listed rate suits both directions, so the devices still get a usable number to show.
    return kDefaultRate;
}

void SoundCardDevices::plug(double runningRate)
{
    auto& platform = dp::DevicePlatform::get();
    const auto startRate = runningRate > 0 ? runningRate : startingRate();

    // Needs a list that is not empty, which the callers below check. The first format sets the
    // channels and sample size shown; the other formats matter later, in supports() and
    // setProperty(). With the id k6 the uids are "alsa:k6:capture" and "alsa:k6:playback".
    auto describe = [&](const char* side, const std::vector<StreamFormat>& formats, bool isInput)
    {
        dp::AudioDeviceSpec description;
        description.uid = "alsa:" + card.id + ":" + side;
        description.name = card.name;
        description.manufacturer = card.manufacturer;
        (isInput ? description.inputBuffers : description.outputBuffers) = {formats.front().channels};
        description.sampleRate = startRate;
        description.bitsPerChannel = formats.front().bits;
        description.channelControls = false;
        // This object must already be owned by a shared_ptr, or shared_from_this() throws.
        description.backend = shared_from_this();
        return description;
    };

    // Held until both ids are stored, so another thread that asks for a device waits and does not
    // see half a card.
    std::lock_guard<std::mutex> guard(lock);
    rate = startRate;

    if (!card.streams.capture.empty())
        input = platform.plugAudioDevice(describe("capture", card.streams.capture, true));

    if (!card.streams.playback.empty())
        output = platform.plugAudioDevice(describe("playback", card.streams.playback, false));
}

void SoundCardDevices::unplug()
{
    auto& platform = dp::DevicePlatform::get();
    std::lock_guard<std::mutex> guard(lock);

    for (auto* device : {&input, &output})
    {
        // An id of 0 means that there is no such device. Resetting it makes a second unplug() do
        // nothing.
        if (*device != 0)
            platform.unplugAudioDevice(*device);

        *device = 0;
    }
}

void SoundCardDevices::observeRate(double observed)
{
    {
        std::lock_guard<std::mutex> guard(lock);

        // The rate is checked again and again while the card runs, and an unchanged one must not
        // tell the listeners each time.
        if (observed == rate)
            return;

        rate = observed;
    }

    // The lock is released by now because publishRate() asks for the ids, which takes the same
    // mutex, and that mutex is not recursive.
    publishRate(observed);
}

void SoundCardDevices::publishRate(double newRate)
{
    // The address names the nominal rate of the whole device, the same property that setProperty()
    // accepts for writing.
    const dp::AudioObjectPropertyAddress address{dp::kAudioDevicePropertyNominalSampleRate,
                                                 dp::kAudioObjectPropertyScopeGlobal,
                                                 dp::kAudioObjectPropertyElementMaster};
    auto& platform = dp::DevicePlatform::get();

    // Both devices are one card: store the rate on both before either
    // listener can look at the other.
    for (auto device : {inputDevice(), outputDevice()})
        if (device != 0)
            platform.changeProperty(device, address, newRate);
}

dp::OSStatus SoundCardDevices::setRate(double wanted)
{
    // Written as a negated range so that NaN is refused too, since every comparison with it is
    // false. Fractions such as 44100.5 are refused because the sound server takes the rate as an
    // int.
    if (!(wanted > 0 && wanted <= kHighestRate) || wanted != std::floor(wanted))
        return dp::kAudioHardwareIllegalOperationError;

    if (!supports(wanted))
        return dp::kAudioDeviceUnsupportedFormatError;

    {
        std::lock_guard<std::mutex> guard(lock);

        // The card already runs at this rate, so the request succeeds even without a sound server.
        if (wanted == rate)
            return dp::kAudioHardwareNoError;
    }

    juce::String reason;

    // The lock is not held here, because the server may take seconds to answer and the id getters
    // would wait for it.
    if (server == nullptr || !server->forceRate(int(wanted), reason))
    {
        juce::Logger::writeToLog("Sample rate " + juce::String(int(wanted)) + " Hz not set on " + card.name +
                                 ": " + (server == nullptr ? juce::String("no sound server") : reason));
        return dp::kAudioHardwareIllegalOperationError;
    }

    // Records the new rate at once instead of waiting for the next check, which then finds it
    // unchanged and stays quiet.
    observeRate(wanted);
    return dp::kAudioHardwareNoError;
}

dp::OSStatus SoundCardDevices::setProperty(dp::AudioObjectID device,
                                           const dp::AudioObjectPropertyAddress& address,
                                           const dp::PropertyValue& value)
{
    if (address.mSelector == dp::kAudioDevicePropertyNominalSampleRate)
        return setRate(std::get<double>(value));

    if (address.mSelector != dp::kAudioStreamPropertyPhysicalFormat)
        return dp::kAudioHardwareIllegalOperationError;

    // Only the rate of a format can change here: the channels and sample size
    // are the card's own and the sound server picks the encoding.
    const auto& format = std::get<dp::AudioStreamBasicDescription>(value);
    // Any device other than the input is measured against the playback formats.
    const auto& formats = device == inputDevice() ? card.streams.capture : card.streams.playback;
    // Channels and sample size must match within one and the same format. On a card with just 2
    // channels at 24 bits, a request for 2 channels at 16 bits is refused, while 2 at 24 goes on
    // to setRate(), which checks the rate against both directions.
    const bool cardHasIt =
        format.mFormatID == dp::kAudioFormatLinearPCM &&
        std::any_of(formats.begin(), formats.end(),
                    [&](const StreamFormat& f)
                    { return f.channels == format.mChannelsPerFrame && f.bits == format.mBitsPerChannel; });

    if (!cardHasIt)
        return dp::kAudioDeviceUnsupportedFormatError;

    return setRate(format.mSampleRate);
}
} // namespace vantor::platform
