// The updater's build of the library writes its diagnostic lines through the
// JUCE logger; these tests check the lines people read in the updater's log.
#include "DeviceLibFixture.h"

using namespace vantor::test;
using namespace vantor::deviceplatform;

TEST_F(DeviceLibTest, RegistrationAndSearchAreLogged)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    // This copy is taken before the unplug below, so the first and last entries checked here frame
    // the registration alone; lines logged later are looked up through log.contains instead.
    const auto lines = log.get();
    EXPECT_EQ(lines[0], "QVX startSleepNotification");
    EXPECT_TRUE(lines.contains("QVX USBPlugCallback"));
    EXPECT_TRUE(lines.contains("QVX VantorK6:input"));
    EXPECT_TRUE(lines.contains("QVX IN --ID: " + juce::String(devices.input)));
    EXPECT_TRUE(lines.contains("QVX OUT --ID: " + juce::String(devices.output)));
    EXPECT_EQ(lines[lines.size() - 1], "QVX 0");

    platform.unplugInterface(devices);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_DeviceDetached));
    EXPECT_TRUE(log.contains("QVX ASDASDAS"));
}

TEST_F(DeviceLibTest, PowerAndRateLinesAreLogged)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    platform.sendSystemSleep();
    platform.sendPowerMessage(0x12345);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_SystemWillSleep));
    // The event awaited above answers the sleep message, so the line for the second message,
    // 0x12345, needs a wait of its own.
    ASSERT_TRUE(runUntil([this] { return log.contains("QVX default sleep"); }));
    // The message number is logged in decimal: 3758097024 is 0xE0000280, the value of
    // kIOMessageSystemWillSleep, which the next check expects by name.
    EXPECT_TRUE(log.contains("QVX MySleepCallback: 3758097024"));
    EXPECT_TRUE(log.contains("QVX kIOMessageSystemWillSleep"));

    platform.changeProperty(
        devices.input, {kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0}, 22050.0);
    ASSERT_TRUE(waitForNotifier());
    EXPECT_TRUE(log.contains("QVX Ups not known sample rate: 22050"));

    EXPECT_TRUE(hw_setSampleRate(48000));
    EXPECT_TRUE(log.contains("QVX HW_SETSMPLERATE 48000"));
    // This call also writes the line checked next, so the two must stay in this order.
    EXPECT_EQ(hw_getSampleRate(), 48000.0);
    EXPECT_TRUE(log.contains("QVX HW_GET->SAMPLERATE 48000 <- IN: OUT-> 48000"));

    int channels = 0, bits = 0;
    hw_getChannelCountAndBitdepth(true, channels, bits);
    EXPECT_TRUE(log.contains("QVX In: 24"));
    EXPECT_TRUE(log.contains("QVX In: 6"));

    // Either result passes, provided the logged line agrees with it: true goes with RL NULL, false
    // with RL FEUER.
    const bool toggle = hw_sendRouteline(nullptr);
    EXPECT_TRUE(log.contains(toggle ? "QVX RL NULL" : "QVX RL FEUER"));
}
