/*
 * Reads and writes the sample rate, physical format, volume, mute and monitoring of the current
 * input and output audio device. The two devices are separate audio objects whose ids live in
 * shared globals, so a rate change is written to both and then read back from both. Channel
 * controls go through one helper that turns a direction code and a channel into a device and a
 * property address. Failures come back as false or 0, and in places only as a log line. The
 * functions at the end touch no device.
 */
#include "DeviceAccessInternal.h"

using namespace vantor::deviceplatform;

namespace
{
// How long hw_setSampleRate blocks its caller before the second and last read-back.
constexpr int kRateSettleWaitMs = 300;

constexpr AudioObjectPropertyAddress kRateAddress{kAudioDevicePropertyNominalSampleRate,
                                                  kAudioObjectPropertyScopeWildcard,
                                                  kAudioObjectPropertyElementMaster};

// A failed read leaves rate at 0, so callers can compare rates without looking at the status
// first.
OSStatus readRate(AudioObjectID device, double& rate)
{
    const auto status = getPropertyAs(device, kRateAddress, rate);

    if (status != kAudioHardwareNoError)
        rate = 0;

    return status;
}

// Describes interleaved packed signed integers with one frame per packet, so the packet and frame
// sizes are equal: 2 channels of 16 bits give 2 * (16 / 8) = 4 bytes for both. The division is by
// whole bytes, so bits must be a multiple of 8.
AudioStreamBasicDescription linearPcm(double rate, int channels, int bits)
{
    const auto bytes = uint32_t(channels * (bits / 8));
    return {rate,
            kAudioFormatLinearPCM,
            kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked,
            bytes,
            1,
            bytes,
            uint32_t(channels),
            uint32_t(bits),
            0};
}

/** Direction code 1 is the input device in the input scope, anything else the output device. */
std::pair<AudioObjectID, AudioObjectPropertyAddress> channelProperty(int direction, int channel,
                                                                     AudioObjectPropertySelector selector)
{
    // The channel number is used directly as the property element, without any offset.
    if (direction == 1)
        return {gInAudioObjectID.load(), {selector, kAudioObjectPropertyScopeInput, uint32_t(channel)}};

    return {gOutAudioObjectID.load(), {selector, kAudioObjectPropertyScopeOutput, uint32_t(channel)}};
}

// T decides the type handed to the property call, so callers cast first: float for decibels,
// uint32_t for mute.
template<typename T>
bool setChannelProperty(int direction, int channel, AudioObjectPropertySelector selector, T value)
{
    const auto [device, address] = channelProperty(direction, channel, selector);
    return AudioObjectSetPropertyData(device, &address, value) == kAudioHardwareNoError;
}

template<typename T>
OSStatus getChannelProperty(int direction, int channel, AudioObjectPropertySelector selector, T& value)
{
    const auto [device, address] = channelProperty(direction, channel, selector);
    return getPropertyAs(device, address, value);
}

// Play-through is addressed in the input scope, whatever direction code the monitoring functions
// were given.
AudioObjectPropertyAddress playThruAddress(int channel)
{
    return {kAudioDevicePropertyPlayThru, kAudioObjectPropertyScopeInput, uint32_t(channel)};
}
} // namespace

//==============================================================================
double hw_getSampleRate()
{
    double inRate = 0, outRate = 0;
    readRate(gInAudioObjectID, inRate);
    const auto outStatus = readRate(gOutAudioObjectID, outRate);

    qvxLog("HW_GET->SAMPLERATE " + rateText(inRate) + " <- IN: OUT-> " + rateText(outRate));

    // Also taken when both reads failed, since both rates are then 0 and 0 is the answer.
    if (inRate == outRate)
        return inRate;

    // The output device's rate wins: the input device is brought to it.
    qvxLog("GET: sample rate missmatch I/O");

    // With the input at 44100 and the output at 48000, both are set to 48000 and 48000 is
    // returned. An input that could not be read counts as 0 and takes this path too; an unreadable
    // output gives no rate to aim for.
    if (outStatus == kAudioHardwareNoError && hw_setSampleRate(outRate))
        return outRate;

    return 0;
}

// Success is judged by reading the rates back, not by the write results.
bool hw_setSampleRate(double rate)
{
    qvxLog("HW_SETSMPLERATE " + rateText(rate));
    // The ids are loaded once, so the writes and both read-backs address the same pair even if the
    // globals change meanwhile.
    const AudioObjectID devices[] = {gInAudioObjectID.load(), gOutAudioObjectID.load()};
    OSStatus writes[2];

    for (int i = 0; i < 2; ++i)
    {
        if (rate == 32000.0)
        {
            // 32 kHz is reached through the physical format: two packed 16-bit channels.
            const AudioObjectPropertyAddress formatAddress{kAudioStreamPropertyPhysicalFormat,
                                                           kAudioObjectPropertyScopeWildcard,
                                                           kAudioObjectPropertyElementMaster};
            writes[i] = AudioObjectSetPropertyData(devices[i], &formatAddress, linearPcm(32000.0, 2, 16));
        }
        else
        {
            writes[i] = AudioObjectSetPropertyData(devices[i], &kRateAddress, rate);
        }
    }

    // Differing write results are only logged; the read-back below decides.
    if (writes[0] != writes[1])
        qvxLog("SET: sample rate missmatch I/O");

    double inRate = 0, outRate = 0;
    auto inStatus = readRate(devices[0], inRate);
    auto outStatus = readRate(devices[1], outRate);

    // Both devices must report the rate that was asked for, not merely agree.
    auto settled = [&] { return inStatus == outStatus && inRate == outRate && inRate == rate; };

    if (!settled())
    {
        qvxLog("GET: Try again I/O");
        // A device may take up a new rate some time after the write returned, so a first mismatch
        // is not yet a failure.
        sleepFor(kRateSettleWaitMs);
        inStatus = readRate(devices[0], inRate);
        outStatus = readRate(devices[1], outRate);

        if (!settled())
        {
            qvxLog("GET: sample rate missmatch I/O");
            return false;
        }
    }

    // Asking for rate 0 with two failing reads would count as settled, because failed reads also
    // give 0; the status check turns that into false.
    return inStatus == kAudioHardwareNoError;
}

// Sets rate, channel count and bit depth in one write per device. True means both writes were
// accepted; unlike hw_setSampleRate, nothing is read back.
bool hw_setSampleRateEx(double rate, int outChannels, int inChannels, int bits)
{
    qvxLog("HW_SETSMPLERATE " + rateText(rate));

    const AudioObjectPropertyAddress inAddress{kAudioStreamPropertyPhysicalFormat,
                                               kAudioObjectPropertyScopeInput,
                                               kAudioObjectPropertyElementMaster};
    const AudioObjectPropertyAddress outAddress{kAudioStreamPropertyPhysicalFormat,
                                                kAudioObjectPropertyScopeOutput,
                                                kAudioObjectPropertyElementMaster};

    const auto inStatus =
        AudioObjectSetPropertyData(gInAudioObjectID, &inAddress, linearPcm(rate, inChannels, bits));
    const auto outStatus =
        AudioObjectSetPropertyData(gOutAudioObjectID, &outAddress, linearPcm(rate, outChannels, bits));

    // Both writes have been issued by now, so false can also mean that one device took its new
    // format.
    if (inStatus == kAudioHardwareNoError && outStatus == kAudioHardwareNoError)
        return true;

    juce::Logger::writeToLog("hw_setSampleRateEx(" + rateText(rate) + " Hz, Out " +
                             juce::String(outChannels) + " / In " + juce::String(inChannels) + " Kanaele, " +
                             juce::String(bits) + " Bit) abgelehnt: In-Status " + juce::String(inStatus) +
                             ", Out-Status " + juce::String(outStatus));
    return false;
}

bool hw_getChannelCountAndBitdepth(bool input, int& channels, int& bits)
{
    const auto device = input ? gInAudioObjectID.load() : gOutAudioObjectID.load();
    const AudioObjectPropertyAddress address{kAudioStreamPropertyPhysicalFormat,
                                             input ? kAudioObjectPropertyScopeInput
                                                   : kAudioObjectPropertyScopeOutput,
                                             kAudioObjectPropertyElementMaster};
    AudioStreamBasicDescription format;
    const auto status = getPropertyAs(device, address, format);

    // Clears the format so that the caller gets 0 channels and 0 bits after a failed read.
    if (status != kAudioHardwareNoError)
        format = {};

    channels = int(format.mChannelsPerFrame);
    bits = int(format.mBitsPerChannel);

    juce::String label(input ? "In: " : "Out: ");

    if (status != kAudioHardwareNoError)
        label << "Error: " << juce::String(status) << " :";

    qvxLog(label + juce::String(format.mBitsPerChannel));
    qvxLog(label + juce::String(format.mChannelsPerFrame));
    return status == kAudioHardwareNoError;
}

// Id 0 stands for no device; both ids must be set.
bool hw_connected()
{
    return gInAudioObjectID != 0 && gOutAudioObjectID != 0;
}

//==============================================================================
bool hw_setVolume(int direction, int channel, double dB)
{
    return setChannelProperty(direction, channel, kAudioDevicePropertyVolumeDecibels, float(dB));
}

// A failed read gives 0, which a caller cannot tell from a real level of 0 dB.
double hw_getVolume(int direction, int channel)
{
    float value = 0;

    if (getChannelProperty(direction, channel, kAudioDevicePropertyVolumeDecibels, value) !=
        kAudioHardwareNoError)
        return 0;

    return value;
}

// Works on channel and channel + 1, so channel 1 covers 1 and 2. Both writes are made before the
// results are combined, so a failure on the left does not keep the right from being set.
bool hw_setVolumeSTEREO(int direction, int channel, double dB)
{
    const bool left = hw_setVolume(direction, channel, dB);
    const bool right = hw_setVolume(direction, channel + 1, dB);
    return left && right;
}

bool hw_setMute(int direction, int channel, unsigned value)
{
    return setChannelProperty(direction, channel, kAudioDevicePropertyMute, uint32_t(value));
}

// A failed read counts as not muted.
bool hw_getMute(int direction, int channel)
{
    uint32_t value = 0;
    return getChannelProperty(direction, channel, kAudioDevicePropertyMute, value) == kAudioHardwareNoError &&
           value != 0;
}

bool hw_setMuteSTEREO(int direction, int channel, unsigned value)
{
    const bool left = hw_setMute(direction, channel, value);
    const bool right = hw_setMute(direction, channel + 1, value);
    return left && right;
}

// One muted channel is enough for the pair to count as muted.
bool hw_getMuteStereo(int direction, int channel)
{
    const bool left = hw_getMute(direction, channel);
    const bool right = hw_getMute(direction, channel + 1);
    return left || right;
}

bool hw_setMonitoring(int direction, int channel, unsigned value)
{
    // Only direction 2 has monitoring here; any other code is accepted without a write and reads
    // back as false in hw_getMonitoring.
    if (direction != 2)
        return true;

    const auto address = playThruAddress(channel);
    const auto status = AudioObjectSetPropertyData(gInAudioObjectID, &address, uint32_t(value));

    if (status != kAudioHardwareNoError)
        qvxLog("in hw_setMonitoring: " + juce::String(value) + " " + juce::String(status));

    return status == kAudioHardwareNoError;
}

bool hw_getMonitoring(int direction, int channel)
{
    if (direction != 2)
        return false;

    uint32_t value = 0;
    const auto status = getPropertyAs(gInAudioObjectID.load(), playThruAddress(channel), value);

    if (status != kAudioHardwareNoError)
    {
        qvxLog("hw_getMonitoring: " + juce::String(status));
        return false;
    }

    return value != 0;
}

// The result of the write reaches only the log, so the caller is not told whether the source was
// accepted.
void hw_setInputClockSource(int source)
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyDataSource, kAudioObjectPropertyScopeInput,
                                             kAudioObjectPropertyElementMaster};
    qvxLog(juce::String::formatted("Vorher current %d", source));
    const auto status = AudioObjectSetPropertyData(gInAudioObjectID, &address, uint32_t(source));
    qvxLog(juce::String::formatted("%d  ", int(status)));
}

//==============================================================================
// Controls this interface does not have; they answer with fixed values.
int hw_getCurrentIrp()
{
    return 0;
}
bool hw_setCurrentIRP(unsigned)
{
    return false;
}
bool hw_asioLowLatencySupported()
{
    return false;
}
bool hw_getAsioLowLatency()
{
    return false;
}
bool hw_setAsioLowLatency(bool)
{
    return false;
}
int hw_getCurrentLatency()
{
    return 0;
}
bool hw_setCurrentLatency(unsigned)
{
    return false;
}
// Answers -1, unlike the other int functions here, which answer 0.
int hw_getToggleLoopbackMode()
{
    return -1;
}
int hw_toggleLoopbackMode(int)
{
    return 0;
}
int hw_sendDeviceIntoFWUpdateMode(int)
{
    return 0;
}
void hw_sendOutputRouting(void*) {}
// The caller's buffer is left untouched, as in hw_getRawMixer; false tells it that nothing was
// filled in.
bool hw_readOutputRouting(void*)
{
    return false;
}
bool hw_getRawMixer(void*)
{
    return false;
}
void hw_setRawMixer(void*) {}
