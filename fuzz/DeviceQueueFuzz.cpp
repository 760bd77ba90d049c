// Feeds arbitrary bytes, cut into messages, through the panel's incoming queue
// and the decoding that applies them to the mixer model, and checks that the
// model stays within what the interface can report.
#include "DeviceMessages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDeviceLevel(double dB)
{
    // Levels 1 to 0xFFFE: -90.309 dB to +6.02 dB.
    return std::isfinite(dB) && dB >= -90.31 && dB <= 6.03;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;

    double volume[12][8];
    std::memcpy(volume, static_default_volume_array_VC, sizeof volume);
    double outputVolume[8];
    std::fill(std::begin(outputVolume), std::end(outputVolume), defaultOutputLevelDb);
    bool outputMute[8]{};
    bool outputSolo[8]{};
    std::uint8_t meters[MeterIndex::count]{};
    Vantork6Mixer mixer;
    int encoderTarget = 0;

    // The first byte chooses the flags; then each message is a length byte and that many bytes.
    juce::CriticalSection lock;
    juce::Array<juce::MidiMessage> queue;
    size_t at = 1;
    while (at < size)
    {
        const size_t length = juce::jmin<size_t>(data[at], size - at - 1);
        ++at;
        if (length > 0)
        {
            const juce::ScopedLock sl(lock);
            queue.add(juce::MidiMessage(data + at, (int)length));
        }
        at += length;
    }

    const std::uint8_t flags = size > 0 ? data[0] : 0;
    outputSolo[flags & 7] = (flags & 8) != 0;
    DeviceMessages::Model model{volume, outputVolume,  outputMute,        outputSolo,       meters,
                                mixer,  encoderTarget, (flags & 16) != 0, (flags & 32) != 0};
    DeviceMessages::Refresh refresh;

    for (const auto& message : DeviceMessages::takeQueue(lock, queue))
    {
        const auto action = DeviceMessages::apply(message, model, refresh);
        check(action.kind != DeviceMessages::Action::inputType || action.input == 0 || action.input == 1);
    }

    check(queue.isEmpty());
    for (const auto& row : volume)
        for (double dB : row)
            check(isDeviceLevel(dB) || dB == faderFloorDb || dB == 0.0);
    for (double dB : outputVolume)
        check(isDeviceLevel(dB) || dB == defaultOutputLevelDb);
    check(encoderTarget >= 0 && encoderTarget < 0x80);
    check(mixer.serialNumber.length() <= MixerSysEx::maxSerialNumberLength);
    check((mixer.midiModeBits & ~0x03) == 0 && (mixer.midiFlags & ~0x3C) == 0);
    check((mixer.stcFirmwareVersion & 0xFF000000) == 0 && (mixer.dxpFirmwareVersion & 0xFF000000) == 0);
    return 0;
}
