// The interface arriving and leaving on an emulated udev tree, as each
// program's build of the device-access library sees it.
#include "LinuxPlatformFixture.h"

using namespace vantor::test;

namespace
{
constexpr auto attached = QVX_CallbackEvent_DeviceAttached;
constexpr auto detached = QVX_CallbackEvent_DeviceDetached;
} // namespace

TEST_F(LinuxPlatformTest, InterfacePresentAtStartIsReportedFromInsideInitDevice)
{
    const auto usb = bed.addInterface();
    bed.addCard(usb, 1, k6Streams());
    startFeeder();

    registerDevice();
    EXPECT_EQ(recorder.events(), std::vector<QVX_CallbackEvent>{attached});
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(hw_connected());

    int channels = 0, bits = 0;
    EXPECT_TRUE(hw_getChannelCountAndBitdepth(true, channels, bits));
    EXPECT_EQ(channels, 6);
    EXPECT_EQ(bits, 24);
    EXPECT_TRUE(hw_getChannelCountAndBitdepth(false, channels, bits));
    EXPECT_EQ(channels, 8);
    EXPECT_EQ(hw_getSampleRate(), 48000.0);

    bed.remove(usb);
    ASSERT_TRUE(waitForEvent(detached));
    EXPECT_FALSE(hw_connected());
    EXPECT_TRUE(runUntil([] { return audioDevices().empty(); }));

#if VANTOR_DEVICELIB_DIAGNOSTICS
    EXPECT_TRUE(log.contains("QVX USBPlugCallback"));
    EXPECT_TRUE(log.contains("QVX alsa:k6:capture"));
    EXPECT_TRUE(log.contains("QVX ASDASDAS"));
#endif
}

TEST_F(LinuxPlatformTest, PlugAndUnplugWhileRunningIgnoringOtherDevices)
{
    startFeeder();
    registerDevice();
    waitForCardOnSleep();

    // Another maker's device comes and goes unnoticed.
    const auto other = bed.addUsbDevice("2-1", {"idVendor", "046d", "idProduct", "c077", "manufacturer",
                                                "Logi", "product", "Mouse", "busnum", "2", "devnum", "3"});
    bed.remove(other);

    // The card follows its USB device, as the kernel announces them.
    const auto usb = bed.addInterface();
    bed.addCard(usb, 2, k6Streams());
    ASSERT_TRUE(waitForEvent(attached));
    EXPECT_EQ(recorder.events(), std::vector<QVX_CallbackEvent>{attached});

    bed.remove(usb);
    ASSERT_TRUE(waitForEvent(detached));
    EXPECT_TRUE(runUntil([] { return audioDevices().empty(); }));

    // Plugged in again, it is found again.
    const auto again = bed.addInterface();
    bed.addCard(again, 3, k6Streams());
    ASSERT_TRUE(waitForEvent(attached, 2));
    EXPECT_EQ(recorder.events(), (std::vector<QVX_CallbackEvent>{attached, detached, attached}));
}

TEST_F(LinuxPlatformTest, CardLateOrNever)
{
    options.cardReadAttempts = 1000; // the files may come late on a loaded machine
    startFeeder();
    registerDevice();
    waitForCardOnSleep();

    // The card is announced before the driver has written its stream file.
    const auto usb = bed.addInterface();
    bed.addCardDevice(usb, 4);
    bed.writeCardFiles(4, k6Streams());
    ASSERT_TRUE(waitForEvent(attached));

    bed.remove(usb);
    ASSERT_TRUE(waitForEvent(detached));

    // Without its card, the interface is searched for, never reported, and its removal still reported.
    recorder.clear();
    sleeps.clear();
    onSleep = nullptr;
    const auto lonely = bed.addInterface("1-4");
    ASSERT_TRUE(runUntil([this] { return sleeps.size() == 5; }));
    EXPECT_TRUE(recorder.events().empty());

    bed.remove(lonely);
    ASSERT_TRUE(waitForEvent(detached));
}

TEST_F(LinuxPlatformTest, OddDevicesAndCardsLeaveNothingBehind)
{
    // Right ids but the product name in other case, and a device whose ids cannot be read.
    bed.addInterface("1-5", "VANTOR K6");
    bed.addUsbDevice("1-6", {"idVendor", "25x3", "idProduct", "0027"});
    startFeeder();
    registerDevice();
    runFor(100);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_TRUE(sleeps.empty());

    // A card whose stream file never appears is given up after a few tries.
    const auto usb = bed.addInterface("1-7");
    bed.addCardDevice(usb, 5);
    EXPECT_TRUE(runUntil([this] { return log.get().joinIntoString("\n").contains("could not be read"); }));
    EXPECT_TRUE(audioDevices().empty());

    // One whose file is cut short gives no audio devices either.
    bed.writeCardFiles(6, "Playback:\n  Interface 1\n    Altset 1\n    Channels: \n");
    bed.addCardDevice(usb, 6);
    runFor(100);
    EXPECT_TRUE(audioDevices().empty());

    bed.remove(usb);
    ASSERT_TRUE(waitForEvent(detached));
    stopFeeder();
    EXPECT_EQ(platform.liveDeviceInterfaces(), 0);
}

TEST_F(LinuxPlatformTest, StoppingTakesEverythingOutOfTheRegistry)
{
    const auto usb = bed.addInterface();
    bed.addCard(usb, 1, k6Streams());
    startFeeder();
    registerDevice();
    ASSERT_TRUE(hw_connected());

    stopFeeder();
    ASSERT_TRUE(waitForEvent(detached));
    EXPECT_TRUE(audioDevices().empty());
}
