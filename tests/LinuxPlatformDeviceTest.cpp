// The Linux feeder's sound card rate, raw USB requests and sleep and wake,
// against emulated devices, stand-ins for the sound server and libusb, and
// a private message bus with a stand-in of logind.
#include "LinuxPlatformFixture.h"
#include "LogindStandIn.h"
#include "devicelib/platform/linux/AlsaCard.h"

#include <libusb.h>

using namespace vantor::test;
using namespace vantor::platform;

namespace
{
/** Records what reaches libusb and answers with the codes it is given. */
struct FakeUsb : UsbSystem
{
    // One control transfer as the fake received it. The bytes are copied, so a test can compare
    // them after the caller's buffer is gone.
    struct Transfer
    {
        uint8_t requestType, request;
        uint16_t value, index;
        std::vector<uint8_t> data;

        bool operator==(const Transfer& o) const
        {
            return std::tie(requestType, request, value, index, data) ==
                   std::tie(o.requestType, o.request, o.value, o.index, o.data);
        }
    };

    // An open device. It keeps a reference to the fake, so it must not outlive it, and everything
    // it is asked is recorded there.
    struct Handle : UsbHandle
    {
        explicit Handle(FakeUsb& o)
            : owner(o)
        {
        }
        // Destroying the handle is how a device is closed, so this count shows whether and how
        // often the code under test let one go.
        ~Handle() override { ++owner.closes; }

        int activeConfiguration(int& value) override
        {
            value = owner.activeConfiguration;
            return 0;
        }

        // Records the value even when the answer is a failure. The active configuration does not
        // change by itself; a test sets that separately.
        int setConfiguration(int value) override
        {
            owner.configurationsSet.push_back(value);
            return owner.setConfigurationResult;
        }

        int controlTransfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                            uint16_t length, unsigned) override
        {
            // Recorded before the answer is chosen, so a failing request is listed too. A result
            // of 0 stands for success and is answered with the full length, as libusb returns the
            // number of bytes moved; a negative result is passed on unchanged.
            owner.transfers.push_back({type, request, value, index, {data, data + length}});
            return owner.transferResult < 0 ? owner.transferResult : length;
        }

        FakeUsb& owner;
    };

    int open(int bus, int address, std::unique_ptr<UsbHandle>& handle) override
    {
        // Attempts are listed whether or not they succeed. On failure the handle is left
        // untouched.
        opened.emplace_back(bus, address);

        if (openResult == 0)
            handle = std::make_unique<Handle>(*this);

        return openResult;
    }

    // The device's configuration is 1 in every case. As activeConfiguration also starts at 1,
    // nothing needs setting unless a test changes that.
    int configurationValue(int, int, uint8_t, uint8_t& value) override
    {
        value = 1;
        return 0;
    }

    int openResult = 0, activeConfiguration = 1, setConfigurationResult = 0, transferResult = 0;
    std::vector<std::pair<int, int>> opened;
    std::vector<int> configurationsSet;
    std::vector<Transfer> transfers;
    int closes = 0;
};

class LinuxDeviceTest : public LinuxPlatformTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the fixture first; the fake is then put in the options before a
        // test calls startFeeder.
        LinuxPlatformTest::SetUp();
        options.usb = usb;
    }

    // Adds the USB device first, because the card is attached to its path. May be called again
    // after the device is removed, and usbPath then names the new one.
    void plugInterface()
    {
        usbPath = bed.addInterface();
        bed.addCard(usbPath, 1, k6Streams());
    }

    // Counts lines, not occurrences: a line that holds the text twice counts once.
    int linesContaining(const juce::String& text) const
    {
        int count = 0;

        for (auto& line : log.get())
            count += line.contains(text) ? 1 : 0;

        return count;
    }

    // Shared with the options, so the test can read the records while the feeder uses the same
    // object.
    std::shared_ptr<FakeUsb> usb = std::make_shared<FakeUsb>();
    std::string usbPath;
};
} // namespace

//==============================================================================
TEST(AlsaCardFiles, StreamNamesAndRatesAreParsedAndOddTextGivesNothing)
{
    const auto streams = parseStreamInfo(k6Streams());
    ASSERT_EQ(streams.playback.size(), 1u);
    ASSERT_EQ(streams.capture.size(), 1u);
    EXPECT_EQ(streams.playback[0].channels, 8u);
    EXPECT_EQ(streams.capture[0].channels, 6u);
    EXPECT_EQ(streams.capture[0].bits, 24u);
    EXPECT_TRUE(streams.capture[0].supports(96000));
    EXPECT_FALSE(streams.capture[0].supports(32000));

    // A running stream's status lines are not formats; a second altset and a continuous range are.
    const auto running = parseStreamInfo("Playback:\n  Status: Running\n    Interface = 1\n    Altset = 2\n"
                                         "    Momentary freq = 48000 Hz (0x6.0000)\n"
                                         "  Interface 1\n    Altset 1\n    Format: S16_LE\n    Channels: 2\n"
                                         "    Rates: 44100, 48000\n"
                                         "    Altset 2\n    Format: S32_LE\n    Channels: 2\n"
                                         "    Rates: 8000 - 96000 (continuous)\n    Bits: 24\n");
    ASSERT_EQ(running.playback.size(), 2u);
    EXPECT_EQ(running.playback[0].bits, 16u);
    // The Bits line gives 24 although S32_LE is a 32-bit container.
    EXPECT_EQ(running.playback[1].bits, 24u);
    // 22050 appears nowhere in the text, but lies within the range of 8000 to 96000.
    EXPECT_TRUE(running.playback[1].supports(22050));
    EXPECT_TRUE(running.capture.empty());

    // In turn: no text, channels outside any altset, a channel count that is not a number, and one
    // too large for 32 bits.
    for (const char* odd :
         {"", "Capture:\n    Channels: 6\n", "Capture:\n  Interface 2\n    Altset 1\n    Channels: x6\n",
          "Capture:\n  Interface 2\n    Altset 1\n    Format: S24_3LE\n    Channels: 99999999999\n"})
    {
        const auto parsed = parseStreamInfo(odd);
        EXPECT_TRUE(parsed.capture.empty() && parsed.playback.empty()) << odd;
    }

    const std::string cards = " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                              "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                              " 1 [k6             ]: USB-Audio - Vantor k6\n"
                              "                      QVX Tonwerk GmbH Vantor k6 at usb-0000:00:14.0-3\n";
    // The name is what follows " - " on the line that starts with the card's number. A number not
    // listed, or a line without that separator, gives no name.
    EXPECT_EQ(parseCardName(cards, 1), std::optional<std::string>("Vantor k6"));
    EXPECT_EQ(parseCardName(cards, 2), std::nullopt);
    EXPECT_EQ(parseCardName(" 1 [k6]: USB-Audio\n", 1), std::nullopt);

    // The rate is the number before the bracket. ALSA writes "closed" while no stream is open, so
    // there is then no rate to report.
    EXPECT_EQ(parseHwParamsRate("access: RW_INTERLEAVED\nrate: 44100 (44100/1)\n"), 44100.0);
    EXPECT_EQ(parseHwParamsRate("closed\n"), std::nullopt);
    EXPECT_EQ(parseHwParamsRate("rate: fast\n"), std::nullopt);
}

TEST(AlsaCardFiles, EachAltsetStandsOnItsOwnAndAbsurdValuesAreRefused)
{
    // One altset and what should come of it. Empty rates mean that the whole altset is refused;
    // the other expectations are then not looked at.
    struct Case
    {
        const char* name;
        std::string lines; // of one playback altset, after its "Altset 1"
        std::vector<double> rates;
        // When true, rates holds just the lowest and highest rate of a range.
        bool continuous;
        // The defaults match the Format and Channels lines the test writes itself.
        uint32_t channels = 2, bits = 16;
    };
    // The last usable Rates line counts, and a later one does not add to it: a range followed by
    // "Rates: 0" leaves nothing. A bad Bits line only falls back to the format's 16 bits, while a
    // bad channel count or format name costs the altset. In the last case the lines under
    // Interface 2 must not alter the altset before it.
    const std::vector<Case> cases = {
        {"a list after a range replaces it",
         "Rates: 8000 - 96000\nRates: 44100, 96000\n",
         {44100, 96000},
         false},
        {"a range after a list replaces it",
         "Rates: 44100\nRates: 8000 - 96000 (continuous)\n",
         {8000, 96000},
         true},
        {"zero rates in a list are left out", "Rates: 0, 48000, x, 44100\n", {48000, 44100}, false},
        {"a rate of 768 kHz is the highest", "Rates: 768000, 768001\n", {768000}, false},
        {"a range of one rate", "Rates: 48000 - 48000\n", {48000, 48000}, true},
        {"the Bits line wins over the format's name", "Rates: 48000\nBits: 24\n", {48000}, false, 2, 24},
        {"an absurd Bits line is ignored", "Rates: 48000\nBits: 65\n", {48000}, false},
        {"a zero range", "Rates: 0 - 0\n", {}, false},
        {"a reversed range", "Rates: 96000 - 8000\n", {}, false},
        {"a range beyond any card", "Rates: 8000 - 999999999\n", {}, false},
        {"no rates", "", {}, false},
        {"a range then a list of nothing", "Rates: 8000 - 96000\nRates: 0\n", {}, false},
        {"too many channels", "Rates: 48000\nChannels: 256\n", {}, false},
        {"no channels", "Rates: 48000\nChannels: 0\n", {}, false},
        {"a sample size beyond 64 bits", "Rates: 48000\nFormat: S999_LE\n", {}, false},
        {"another interface's lines",
         "Rates: 48000\n  Interface 2\n    Channels: 8\n    Rates: 96000\n",
         {48000},
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The altset's own Format and Channels lines come first, so a case's lines can override them.
        const bool formatGiven = c.lines.find("Format:") != std::string::npos;
        // A case with its own Format line replaces the default one. A case's Channels line comes
        // second instead, so "Channels: 256" overrides the 2 before it.
        const auto streams = parseStreamInfo("Playback:\n  Interface 1\n    Altset 1\n" +
                                             std::string(formatGiven ? "" : "    Format: S16_LE\n") +
                                             "    Channels: 2\n" + c.lines);
        EXPECT_TRUE(streams.capture.empty());

        if (c.rates.empty())
        {
            EXPECT_TRUE(streams.playback.empty());
            continue;
        }

        ASSERT_EQ(streams.playback.size(), 1u);
        const auto& format = streams.playback[0];
        EXPECT_EQ(format.rates, c.rates);
        EXPECT_EQ(format.continuous, c.continuous);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.bits, c.bits);
    }
}

//==============================================================================
TEST_F(LinuxDeviceTest, RunningRateReachesThePropertyListener)
{
    plugInterface();
    startFeeder();
    registerDevice();
    ASSERT_TRUE(hw_connected());

    bed.writeProc("asound/card1/pcm0p/sub0/hw_params", "access: MMAP_INTERLEAVED\nrate: 96000 (96000/1)\n");
    // Nothing was set through the library here: the feeder has to notice the changed hw_params
    // file and raise the event itself.
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_ConfigurationChanged));
    EXPECT_TRUE(recorder.snapshot().back().onNotifierThread);
    EXPECT_EQ(hw_getSampleRate(), 96000.0);
    EXPECT_TRUE(soundServer->requests().empty()) << "a rate the card reports is not set again";

    // A card that left while its rate was read keeps its last rate until its removal.
    bed.removeProc("asound/card1/pcm0p/sub0/hw_params");
    // That nothing changes cannot be waited for, so the feeder gets some time to look at the
    // missing file before the rate is checked.
    runFor(100);
    EXPECT_EQ(hw_getSampleRate(), 96000.0);
}

TEST_F(LinuxDeviceTest, RateIsSetThroughTheSoundServerOrRefused)
{
    plugInterface();
    startFeeder();
    registerDevice();
    ASSERT_TRUE(hw_connected());

    EXPECT_TRUE(hw_setSampleRate(96000));
    // Exactly one request, holding the rate asked for, has reached the server.
    EXPECT_EQ(soundServer->requests(), std::vector<int>{96000});
    EXPECT_EQ(hw_getSampleRate(), 96000.0);

    // Rates the card does not list, and a 2-channel 16-bit format, never reach the server.
    EXPECT_FALSE(hw_setSampleRate(192000));
    EXPECT_FALSE(hw_setSampleRate(32000));
    EXPECT_FALSE(hw_setSampleRateEx(44100, 8, 6, 16));
    // Still the one request from 96000, so the three refusals were decided before the server was
    // asked.
    EXPECT_EQ(soundServer->requests().size(), 1u);

    // The card's own channels and sample size are honoured.
    EXPECT_TRUE(hw_setSampleRateEx(48000, 8, 6, 24));
    EXPECT_EQ(soundServer->requests().back(), 48000);

    // Without a sound server the rate stays and the refusal is told once per attempt.
    soundServer->refuse = true;
    EXPECT_FALSE(hw_setSampleRate(88200));
    // The last rate that was accepted stays in force; a refused one must not be reported as
    // running.
    EXPECT_EQ(hw_getSampleRate(), 48000.0);
    EXPECT_GE(linesContaining("Sample rate 88200 Hz not set"), 1);
}

TEST(PipeWireSoundServer, RefusesWhenNoServerAnswers)
{
    // These machines run no PipeWire: the tool is missing or finds no server.
    PipeWireSoundServer server;
    // Filled in on failure, so the caller has something to log or show.
    juce::String reason;
    EXPECT_FALSE(server.forceRate(48000, reason));
    EXPECT_TRUE(reason.isNotEmpty());
}

//==============================================================================
TEST_F(LinuxDeviceTest, RawRequestsReachLibusbAsControlTransfers)
{
    plugInterface();
    startFeeder();
    // Comes after the feeder has started. The device opened is the one on the test bed, at bus 1,
    // address 7.
    ASSERT_EQ(initUSBDevice(), 0);

    ASSERT_EQ(usb->opened, (std::vector<std::pair<int, int>>{{1, 7}}));
    EXPECT_TRUE(usb->configurationsSet.empty()) << "the active configuration is not set again";

    // The 16-bit volume travels low byte first, so 0x1234 is sent as 34 12.
    EXPECT_EQ(sendVolume(0, 1, 0x1234), dp::kIOReturnSuccess);
    EXPECT_EQ(usb_hw_toggleLoopbackMode(1), dp::kIOReturnSuccess);
    // Switching loopback takes three transfers to the same place, 0x55, 0xAA and then 0x03.
    // Comparing whole lists also checks their order and that nothing else was sent.
    const std::vector<FakeUsb::Transfer> expected{{0x21, 0x01, 0x0201, 0x0700, {0x34, 0x12}},
                                                  {0x21, 0x01, 0x2000, 0x0300, {0x55}},
                                                  {0x21, 0x01, 0x2000, 0x0300, {0xAA}},
                                                  {0x21, 0x01, 0x2000, 0x0300, {0x03}}};
    EXPECT_EQ(usb->transfers, expected);

    // The kernel's audio driver holds the control interface: the request fails and the device is let go.
    usb->transferResult = LIBUSB_ERROR_BUSY;
    EXPECT_EQ(sendMute(1, 0, 1), dp::kIOReturnExclusiveAccess);
    // The failed request destroyed the handle, so the same call below finds no open device and
    // gets a different status.
    EXPECT_EQ(usb->closes, 1);
    EXPECT_EQ(sendMute(1, 0, 1), dp::kIOReturnNoDevice);

    // Unplugged and plugged in again, it is opened again; a configuration not yet active is set.
    usb->transferResult = 0;
    // Set before the device returns, because it is opened as soon as the feeder finds it.
    usb->activeConfiguration = 0;
    bed.remove(usbPath);
    // The feeder must see the device gone first; a removal and return between two looks could pass
    // unnoticed.
    ASSERT_TRUE(runUntil([] { return audioDevices().empty(); }));
    plugInterface();
    // The second opening happens without another initUSBDevice call.
    ASSERT_TRUE(runUntil([this] { return usb->opened.size() == 2; }));
    // The device's configuration is 1 and the active one is 0, so 1 is set, once.
    EXPECT_EQ(usb->configurationsSet, std::vector<int>{1});
    closeUSBDevice();
    // One close from the failed request and one from closeUSBDevice.
    EXPECT_EQ(usb->closes, 2);
}

TEST_F(LinuxDeviceTest, WithoutAccessTheDeviceIsNotOpenedAndThatIsLoggedOnce)
{
    usb->openResult = LIBUSB_ERROR_ACCESS;
    plugInterface();
    startFeeder();
    // Succeeds although the device may not be opened; the lack of access shows only when a request
    // is sent.
    ASSERT_EQ(initUSBDevice(), 0);

    EXPECT_EQ(sendVolume(0, 1, 1), dp::kIOReturnNoDevice);
    EXPECT_TRUE(usb->transfers.empty());
    // Counted after the send, so neither the start nor the request has logged it a second time.
    EXPECT_EQ(linesContaining("may not be opened by this user"), 1);
}

TEST(LibusbStatus, ErrorsBecomeDeviceInterfaceStatuses)
{
    // Zero and positive codes are successes, as libusb returns a byte count such as 12. Two libusb
    // errors share the missing-device status, and those without a closer match become the general
    // error.
    const std::pair<int, dp::IOReturn> cases[] = {
        {0, dp::kIOReturnSuccess},
        {12, dp::kIOReturnSuccess},
        {LIBUSB_ERROR_ACCESS, dp::kIOReturnNotPermitted},
        {LIBUSB_ERROR_NO_DEVICE, dp::kIOReturnNoDevice},
        {LIBUSB_ERROR_NOT_FOUND, dp::kIOReturnNoDevice},
        {LIBUSB_ERROR_BUSY, dp::kIOReturnExclusiveAccess},
        {LIBUSB_ERROR_TIMEOUT, dp::kIOReturnTimeout},
        {LIBUSB_ERROR_PIPE, dp::kIOUSBPipeStalled},
        {LIBUSB_ERROR_NO_MEM, dp::kIOReturnNoMemory},
        {LIBUSB_ERROR_INVALID_PARAM, dp::kIOReturnBadArgument},
        {LIBUSB_ERROR_NOT_SUPPORTED, dp::kIOReturnUnsupported},
        {LIBUSB_ERROR_IO, dp::kIOReturnError},
        {LIBUSB_ERROR_OTHER, dp::kIOReturnError},
    };

    for (auto [code, status] : cases)
        EXPECT_EQ(statusFromLibusb(code), status) << code;
}

//==============================================================================
TEST_F(LinuxDeviceTest, SleepAndWakeThroughLogind)
{
    PrivateBus bus;

    // Without a bus daemon there is nothing to test against, so the test is skipped and does not
    // fail.
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon cannot be started here";

    LogindStandIn logind(bus.address);
    ASSERT_TRUE(logind.ready());
    options.busAddress = bus.address;
    startFeeder();

    // The feeder takes its inhibitor on starting, before any sleep is announced, so that it can
    // hold up the first one.
    ASSERT_TRUE(runUntil([&] { return logind.heldInhibitors() == 1; }));
    const auto arguments = logind.lastInhibitArguments();
    ASSERT_EQ(arguments.size(), 4u);
    // The first argument of logind's Inhibit names what is held up and the fourth how: "delay"
    // postpones a sleep for a limited time and does not forbid it.
    EXPECT_EQ(arguments[0], "sleep");
    EXPECT_EQ(arguments[3], "delay");

    // Nobody registered yet: the sleep is let go at once.
    logind.prepareForSleep(true);
    // Giving up the inhibitor is what tells logind that it may go on.
    ASSERT_TRUE(runUntil([&] { return logind.heldInhibitors() == 0; }));
    logind.prepareForSleep(false);
    ASSERT_TRUE(runUntil([&] { return logind.heldInhibitors() == 1; }));

    // The wake was posted before the inhibitor came back: let it pass before registering.
    std::atomic<bool> flushed{false};
    juce::MessageManager::callAsync([&] { flushed = true; });
    // Messages are handled in the order they were posted, so once the flag is set the earlier wake
    // has been dealt with. Otherwise it could reach the new listener and add events to the list
    // compared below.
    ASSERT_TRUE(runUntil([&] { return flushed.load(); }));

    registerDevice();
    // No real count is negative, so -1 would show that the handler never ran.
    int heldWhileHandled = -1;
    // The handler refers to locals of this test, so it is taken off again at the end, before they
    // are destroyed.
    recorder.onEvent = [&](QVX_CallbackEvent event)
    {
        if (event == QVX_CallbackEvent_SystemWillSleep)
            heldWhileHandled = logind.heldInhibitors();
    };

    // Only logind may put the feeder to sleep.
    sendImpostorSleep(bus.address);
    // Sent after the impostor's signal. Had that one been obeyed too, the count of sleep events
    // below would be 2.
    logind.prepareForSleep(true);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_SystemWillSleep));
    EXPECT_EQ(heldWhileHandled, 1) << "the sleep waits for the handler";
    // The inhibitor is released only once the handler has returned.
    ASSERT_TRUE(runUntil([&] { return logind.heldInhibitors() == 0; }));
    EXPECT_EQ(recorder.count(QVX_CallbackEvent_SystemWillSleep), 1);

    logind.prepareForSleep(false);
    // Waits for the last of the two wake events, so the list compared next is complete.
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_SystemHasPoweredOn));
    EXPECT_EQ(recorder.events(), (std::vector<QVX_CallbackEvent>{QVX_CallbackEvent_SystemWillSleep,
                                                                 QVX_CallbackEvent_SystemWillPowerOn,
                                                                 QVX_CallbackEvent_SystemHasPoweredOn}));
    EXPECT_TRUE(runUntil([&] { return logind.heldInhibitors() == 1 && feeder->holdsSleepInhibitor(); }));
    recorder.onEvent = nullptr;
}

TEST_F(LinuxDeviceTest, LostOrMissingBusEndsOnlyPowerEvents)
{
    {
        PrivateBus bus;

        // Skipping returns from the whole test, so the part without a bus is not run either.
        if (!bus.running())
            GTEST_SKIP() << "dbus-daemon cannot be started here";

        LogindStandIn logind(bus.address);
        options.busAddress = bus.address;
        startFeeder();
        registerDevice();
        // Waits until the connection is fully in use; stopping the bus earlier would test a failed
        // start and not a loss.
        ASSERT_TRUE(runUntil([&] { return feeder->followsPower() && logind.heldInhibitors() == 1; }));

        bus.stop();
        ASSERT_TRUE(runUntil([&] { return !feeder->followsPower(); }));
        EXPECT_EQ(linesContaining("went away"), 1);
        // An inhibitor ends with its connection, so the feeder must not go on believing that it
        // holds one.
        EXPECT_FALSE(feeder->holdsSleepInhibitor());
    }

    // The interface is still followed.
    waitForCardOnSleep();
    plugInterface();
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_DeviceAttached));
    // The running feeder is stopped before the address changes, so the next one starts with the
    // new address.
    stopFeeder();

    // No bus at all: one line, no power events, devices as before.
    options.busAddress = "unix:path=/nonexistent/vantor-test-bus";
    startFeeder();
    ASSERT_TRUE(runUntil([&] { return linesContaining("no system bus") == 1; }));
    // Checked after the log line appears, when the attempt to connect has already failed.
    EXPECT_FALSE(feeder->followsPower());
}
