// The job runner's wave files: loading stays inside the file's chunks.
#include "SampleManager.h"
#include "notify/UserNotifier.h"

#include <gtest/gtest.h>

namespace
{
struct WaveBytes
{
    std::vector<uint8_t> bytes;

    WaveBytes& text(const char* four)
    {
        // Copies exactly four characters, so the literal's terminator stays out of the file. The
        // argument must hold at least four, which is why "fmt " carries its space.
        bytes.insert(bytes.end(), four, four + 4);
        return *this;
    }
    WaveBytes& le(uint32_t value, int n)
    {
        // Lowest byte first: le(16, 4) appends 10 00 00 00. A count above four would shift a
        // 32-bit value by 32 bits or more, which C++ leaves undefined.
        for (int i = 0; i < n; ++i)
            bytes.push_back((uint8_t)(value >> (8 * i)));
        return *this;
    }
    WaveBytes& raw(std::initializer_list<uint8_t> data)
    {
        bytes.insert(bytes.end(), data);
        return *this;
    }
};

// Builds the first 36 bytes: 12 of RIFF header and 24 of format chunk. The caller appends the data
// chunk. The RIFF size stays 0 in these tests, and files that load with it show that the loader
// does not depend on it.
WaveBytes header(int tag, int channels, int bits, uint32_t riffSize = 0)
{
    WaveBytes w;
    w.text("RIFF").le(riffSize, 4).text("WAVE");
    w.text("fmt ").le(16, 4).le((uint32_t)tag, 2).le((uint32_t)channels, 2).le(48000, 4);
    // Bytes per second, then bytes per frame: 16-bit stereo gives 192000 and 4.
    w.le((uint32_t)(48000 * channels * bits / 8), 4)
        .le((uint32_t)(channels * bits / 8), 2)
        .le((uint32_t)bits, 2);
    return w;
}

class SampleManagerTest : public ::testing::Test
{
protected:
    // Each call overwrites the same temporary file and loads it into the same wave object, so a
    // test also covers loading over an earlier result.
    int load(const WaveBytes& w)
    {
        file.getFile().replaceWithData(w.bytes.data(), w.bytes.size());
        return wave.LoadWave(file.getFile().getFullPathName());
    }

    juce::TemporaryFile file{".wav"};
    CWaveFile wave;
    juce::Array<vantor::notify::Message> alerts;
    // Declared after alerts, so it is destroyed first and cannot add to an array that is already
    // gone.
    vantor::notify::ScopedHandler handler{[this](const vantor::notify::Message& m, auto) { alerts.add(m); }};
};

TEST_F(SampleManagerTest, SampleFormatsBecomeSignedTwentyFourBitValues)
{
    // 16-bit little-endian stereo: two frames.
    auto w = header(1, 2, 16);
    w.text("data").le(8, 4).raw({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F});
    ASSERT_EQ(load(w), 0);
    // Samples are scaled to 24 bits: 0x0001 becomes 0x100 and 0x8000, the lowest 16-bit value,
    // becomes -0x800000. The eight zeros are the silent tail that follows the two frames.
    EXPECT_EQ(wave.getTrack(0), (std::vector<int32_t>{0x100, -0x800000, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(wave.getTrack(1), (std::vector<int32_t>{-0x100, 0x7FFF00, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(wave.getShowData().loopStart, 4);
    EXPECT_EQ(wave.getShowData().loopEnd, 8);
    EXPECT_EQ(wave.getFormatText(), "Windows PCM(LSB)");

    // 24-bit big-endian mono, and 8-bit unsigned mono.
    auto big = header(0xFE02, 1, 24);
    big.text("data").le(6, 4).raw({0x80, 0x00, 0x01, 0x12, 0x34, 0x56});
    ASSERT_EQ(load(big), 0);
    // Read high byte first, 80 00 01 is 0x800001, which is -0x7FFFFF as a signed 24-bit value.
    EXPECT_EQ(wave.getTrack(0)[0], -0x7FFFFF);
    EXPECT_EQ(wave.getTrack(0)[1], 0x123456);
    EXPECT_EQ(wave.getFormatText(), "MAC PCM(MSB)");

    auto small = header(1, 1, 8);
    small.text("data").le(2, 4).raw({0x80, 0xFF});
    ASSERT_EQ(load(small), 0);
    // Eight-bit samples are unsigned around 0x80, so 0x80 is silence and 0xFF is 127 steps above
    // it.
    EXPECT_EQ(wave.getTrack(0)[0], 0);
    EXPECT_EQ(wave.getTrack(0)[1], 127 * 65536);
}

TEST_F(SampleManagerTest, MalformedFilesAreRefusedWithoutReadingPastTheirEnd)
{
    auto overlongData = header(1, 1, 16);
    overlongData.text("data").le(0x7FFFFFF0, 4).raw({0x10, 0x00, 0x20}); // claims far more than it holds
    // Three bytes at two a sample give one sample, and the odd byte is dropped. The claimed size
    // is so near the signed 32-bit limit that adding 16 to it would overflow.
    ASSERT_EQ(load(overlongData), 0);
    EXPECT_EQ(wave.getSampleCount(), 1 + 8); // the one whole sample present, then the silent tail

    WaveBytes brokenChunk;
    brokenChunk.text("RIFF").le(0, 4).text("WAVE").text("LIST").le(0x7FFFFFF0, 4);
    brokenChunk.bytes.resize(64, 0);
    EXPECT_EQ(load(brokenChunk), 4);

    auto noData = header(1, 1, 16);
    noData.text("junk").le(4, 4).raw({1, 2, 3, 4});
    EXPECT_EQ(load(noData), 4);

    auto threeChannels = header(1, 3, 16);
    threeChannels.text("data").le(6, 4).raw({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(load(threeChannels), 3);

    auto shortFile = header(1, 1, 16);
    // Cuts the format chunk in the middle of its bytes-per-second field.
    shortFile.bytes.resize(30);
    EXPECT_EQ(load(shortFile), 4);

    // The refusals so far raise no message. The unsupported format below returns the same 4, so
    // only the message tells it apart.
    EXPECT_TRUE(alerts.isEmpty());
    auto floatFormat = header(3, 1, 16);
    floatFormat.text("data").le(2, 4).raw({0, 0});
    EXPECT_EQ(load(floatFormat), 4);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, "Error Message");
    EXPECT_TRUE(alerts[0].text.startsWith("Invalid wave format. Please delete this file "));

    EXPECT_EQ(wave.LoadWave(file.getFile().getSiblingFile("missing.wav").getFullPathName()), 1);
    EXPECT_EQ(alerts.getLast().text, "null");
}

TEST_F(SampleManagerTest, SavedWaveLoadsBackWithItsSamples)
{
    CWaveFile source;
    source.setWaveInfo(2, 3, 44100, 16);
    // Multiples of 0x100 survive 16-bit storage without loss; other values would not compare equal
    // after loading.
    source.setTrackData({0x100, -0x200, 0x7FFF00}, 0);
    source.setTrackData({-0x800000, 0, 0x300}, 1);
    const auto path = file.getFile().getFullPathName();
    ASSERT_EQ(source.SaveWave(path), 0);
    // A wave with nothing in it is refused with 2 and leaves the file as it was, since the load
    // below still finds the saved samples.
    EXPECT_EQ(CWaveFile().SaveWave(path), 2);

    ASSERT_EQ(wave.LoadWave(path), 0);
    EXPECT_EQ(wave.getSampleRate(), 44100);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::vector<int32_t>(wave.getTrack(c).begin(), wave.getTrack(c).begin() + 3),
                  source.getTrack(c));
}

TEST(SampleBankRecord, LongNamesKeepTheirStartAndTheExtension)
{
    FileSampleInfo info;
    info.setName(juce::String::repeatedString("n", 40));
    // 27 characters and the four of the extension make 31.
    EXPECT_EQ(juce::String(info.name), juce::String::repeatedString("n", 27) + ".wav");
    info.setName("kick.wav");
    EXPECT_EQ(juce::String(info.name), "kick.wav");
}
} // namespace
