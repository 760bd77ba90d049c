// Feeds arbitrary bytes to the sample manager's wave loader as a wave file.
// Nothing may be read past the file (ASan shows it), and a file it accepts must
// give what the sample manager relies on: one or two channels of 24-bit samples,
// each as long as the sample count, with the eight silent samples at the end.
#include "SampleManager.h"
#include "notify/UserNotifier.h"

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // Alerts about unreadable formats go nowhere.
    static const bool quiet = []
    {
        vantor::notify::setHandler([](const vantor::notify::Message&, std::function<void(int)>) {});
        return true;
    }();
    check(quiet);

    const juce::MemoryBlock file(data, size);
    CWaveFile wave;
    const int result = wave.LoadWave(file, "/fuzz/input.wav");
    check(result == 0 || result == 3 || result == 4);
    if (result != 0)
        return 0;

    check(wave.getChannels() == 1 || wave.getChannels() == 2);
    check(wave.getSampleCount() >= 8);
    check(wave.getBits() == 8 || wave.getBits() == 16 || wave.getBits() == 24);
    for (int channel = 0; channel < wave.getChannels(); ++channel)
    {
        const auto& track = wave.getTrack(channel);
        check((int)track.size() == wave.getSampleCount());
        for (auto sample : track)
            check(sample >= -(1 << 23) && sample < (1 << 23));
        for (size_t i = track.size() - 8; i < track.size(); ++i)
            check(track[i] == 0);
    }
    check(wave.getShowData().loopStart == wave.getSampleCount() - 6);
    return 0;
}
