/*
 * Checks the device library against the simulated platform: registration and event delivery,
 * property changes, power messages, sample rates and formats, channel controls, the routeline
 * record and the raw USB path. A typical test plugs simulated devices, registers or opens through
 * the library, and compares recorded events, sleeps, properties or USB requests with exact values.
 * Changes made after registration are delivered by the notifier thread or the message loop, so a
 * test waits before it reads. The raw USB tests also capture stdout, where the library prints its
 * outcome. Ids and the routeline toggle are process-wide, so tests clear or realign them.
 */
#include "DeviceLibFixture.h"

#include <cstring>

using namespace vantor::test;
using namespace vantor::deviceplatform;
using ::testing::ElementsAre;

namespace
{
AudioObjectPropertyAddress global(AudioObjectPropertySelector selector)
{
    return {selector, kAudioObjectPropertyScopeGlobal, 0};
}
} // namespace

//==============================================================================
// Registration and arrival

TEST_F(DeviceLibTest, PresentInterfaceIsReportedFromInsideInitDevice)
{
    // Plugged in before the registration, so the first search pass finds everything and no retry
    // wait is recorded.
    platform.plugInterface();
    registerDevice();

    // No message loop has run: event 1 came from inside the call.
    EXPECT_THAT(recorder.events(), ElementsAre(QVX_CallbackEvent_DeviceAttached));
    EXPECT_TRUE(recorder.snapshot()[0].onMessageThread);
    EXPECT_TRUE(hw_connected());
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(DeviceLibTest, AudioDevicesAppearingOnALaterAttemptGiveOneAttach)
{
    registerDevice();
    EXPECT_TRUE(recorder.events().empty());

    // The sleeper records the wait before it calls this hook, so a size of 1 means the first wait
    // is under way. The audio devices appear during it and the next pass finds them, which is why
    // exactly one wait of 1000 ms is expected.
    onSleep = [this](int)
    {
        if (sleeps.size() == 1)
        {
            platform.plugAudioDevice(interfaceInputSpec());
            platform.plugAudioDevice(interfaceOutputSpec());
        }
    };
    platform.plugUsbDevice(interfaceUsbSpec());

    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_DeviceAttached));
    EXPECT_THAT(sleeps, ElementsAre(1000));
    EXPECT_TRUE(recorder.snapshot()[0].onMessageThread);
    // Leaves time for a second attach to show up, which the wait above would not notice because it
    // stops at the first.
    runFor(50);
    EXPECT_EQ(recorder.count(QVX_CallbackEvent_DeviceAttached), 1);
}

TEST_F(DeviceLibTest, AudioDevicesNeverFoundGiveNoAttachButRemovalStillDetaches)
{
    registerDevice();
    const auto usb = platform.plugUsbDevice(interfaceUsbSpec());

    // Five waits of 1000 ms go by without an attach. The detach that follows shows that the
    // removal report depends on the USB device and not on an attach having been reported.
    ASSERT_TRUE(runUntil([this] { return sleeps.size() == 5; }));
    EXPECT_THAT(sleeps, ElementsAre(1000, 1000, 1000, 1000, 1000));
    EXPECT_TRUE(recorder.events().empty());

    platform.unplugUsbDevice(usb);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_DeviceDetached));
    EXPECT_THAT(recorder.events(), ElementsAre(QVX_CallbackEvent_DeviceDetached));
}

TEST_F(DeviceLibTest, RemovalDetachesAndForgetsTheAudioDevices)
{
    const auto devices = platform.plugInterface();
    registerDevice();
    // Runs inside the library's callback. Together with the check after the wait it fixes the
    // order: hw_connected stays true while the handler runs and turns false only afterwards.
    recorder.onEvent = [](QVX_CallbackEvent event)
    {
        // The ids are still set while the owner handles the removal.
        if (event == QVX_CallbackEvent_DeviceDetached)
        {
            EXPECT_TRUE(hw_connected());
        }
    };

    platform.unplugInterface(devices);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_DeviceDetached));
    EXPECT_FALSE(hw_connected());
    EXPECT_TRUE(recorder.snapshot().back().onMessageThread);

    platform.plugInterface();
    // The recorder was not cleared, so the attach from registerDevice counts as the first and the
    // new one is the second.
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_DeviceAttached, 2));
}

TEST_F(DeviceLibTest, OnlyTheInterfacesUsbIdentityStartsASearch)
{
    struct Case
    {
        const char* what;
        std::function<void(UsbDeviceSpec&)> change;
        bool attaches;
    };

    // Each case after the first spoils one property of an otherwise matching description, so a
    // failure names the property that was not compared. Names must match exactly, including case,
    // and a missing or unreadable value counts as no match.
    const Case cases[] = {
        {"the interface", [](UsbDeviceSpec&) {}, true},
        {"other vendor id", [](UsbDeviceSpec& s) { s.vendorId = 0x1234; }, false},
        {"other product id", [](UsbDeviceSpec& s) { s.productId = 0x28; }, false},
        {"vendor name differs in case", [](UsbDeviceSpec& s) { s.vendorName = "QVX TONWERK GMBH"; }, false},
        {"product name differs in case", [](UsbDeviceSpec& s) { s.productName = "vantor k6"; }, false},
        {"no product id", [](UsbDeviceSpec& s) { s.productId.reset(); }, false},
        {"no vendor name", [](UsbDeviceSpec& s) { s.vendorName = {}; }, false},
        {"properties unreadable", [](UsbDeviceSpec& s) { s.propertiesReadable = false; }, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases run inside one test, so each has to rebuild by hand the state that SetUp
        // gives: a reset platform, a recording sleeper and empty records.
        platform.reset();
        dp::setSleeper([this](int ms) { sleeps.push_back(ms); });
        sleeps.clear();
        recorder.clear();

        // Both audio devices are present in every case, so only the USB description can decide
        // whether an attach comes.
        platform.plugAudioDevice(interfaceInputSpec());
        platform.plugAudioDevice(interfaceOutputSpec());
        auto description = interfaceUsbSpec();
        c.change(description);
        platform.plugUsbDevice(description);
        registerDevice();

        EXPECT_EQ(recorder.count(QVX_CallbackEvent_DeviceAttached), c.attaches ? 1 : 0);
        // Holds for both outcomes: a match finds its audio devices on the first pass, and a device
        // that does not match never starts the search that would wait.
        EXPECT_TRUE(sleeps.empty());
        exitDevice();
        deleteDeviceObjects();
    }
}

TEST_F(DeviceLibTest, AudioDeviceNameAndManufacturerRules)
{
    struct Case
    {
        const char* name;
        const char* manufacturer;
        std::vector<uint32_t> inputBuffers;
        bool taken;
    };

    // The prefix rule works in one direction only. "Vantor" is accepted because it is a leading
    // part of the wanted name, while "Vantor k6 Pro" is refused because it goes on beyond it. The
    // manufacturer has to fit as well, and a device without input buffers cannot become the input.
    const Case cases[] = {
        {"Vantor k6", "QVX Tonwerk GmbH", {6}, true},
        {"VANTOR K6", "qvx tonwerk gmbh", {6}, true}, // whole name ignores case
        {"Vantor", "QVX Tonwerk GmbH", {6}, true},    // leading part of the wanted name
        {"vantor", "QVX Tonwerk GmbH", {6}, false},   // ... where case counts
        {"", "QVX Tonwerk GmbH", {6}, false},         // an empty name is no leading part
        {"Vantor k6 Pro", "QVX Tonwerk GmbH", {6}, false},
        {"Vantor k6", "Other GmbH", {6}, false},
        {"Vantor k6", "QVX Tonwerk GmbH", {}, false}, // no input buffers
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.name) + " / " + c.manufacturer);
        platform.reset();
        // No id may be left over from the case before, since a refused device is recognised by an
        // input id of 0.
        deleteDeviceObjects();
        // The last, empty list is the output buffers. The device can therefore only be taken as
        // input, and the output id is expected to stay 0 in every case.
        const auto device = platform.plugAudioDevice({"uid", c.name, c.manufacturer, c.inputBuffers, {}});

        const auto found = CreateInputDeviceArray(kDeviceName, kManufacturerName, &mydeviceStruct);

        EXPECT_EQ(gInAudioObjectID.load(), c.taken ? device : 0u);
        EXPECT_EQ(gOutAudioObjectID.load(), 0u);
        // An array, even an empty one, means that the pass was completed. A void result is kept
        // for a device list that could not be read.
        ASSERT_TRUE(found.isArray());
        EXPECT_EQ(found.size(), c.taken ? 1 : 0);
    }
}

TEST_F(DeviceLibTest, SearchPassPicksTheLastMatchAndSharesOneDeviceForBothDirections)
{
    // Two devices with the same description both match. The pass does not stop at the first, so
    // the one plugged in later ends up as the input.
    platform.plugAudioDevice(interfaceInputSpec());
    const auto later = platform.plugAudioDevice(interfaceInputSpec());
    CreateInputDeviceArray(kDeviceName, kManufacturerName, &mydeviceStruct);
    EXPECT_EQ(gInAudioObjectID.load(), later);

    // One device with both directions whose listener cannot be added a second
    // time: the output takes the input's id.
    platform.reset();
    deleteDeviceObjects();
    const auto both = platform.plugAudioDevice({"both", kDeviceName, kManufacturerName, {6}, {8}});
    CreateInputDeviceArray(kDeviceName, kManufacturerName, &mydeviceStruct);
    ASSERT_EQ(gInAudioObjectID.load(), both);
    platform.failAddListener(both, kAudioHardwareIllegalOperationError);
    // Cleared by hand, so that the id checked below can only come from the second pass. The input
    // id stays set, since it is the one the output has to take over.
    gOutAudioObjectID = 0;
    CreateInputDeviceArray(kDeviceName, kManufacturerName, &mydeviceStruct);
    EXPECT_EQ(gOutAudioObjectID.load(), both);
}

TEST_F(DeviceLibTest, SearchPassSurvivesUnreadableDevices)
{
    const auto broken = platform.plugAudioDevice(interfaceInputSpec());
    const auto input = platform.plugAudioDevice(interfaceInputSpec());
    const auto output = platform.plugAudioDevice(interfaceOutputSpec());
    // The first device fails when its UID is read, and the second when the size of its stream
    // configuration is asked for. Neither becomes the input, yet the pass goes on and still finds
    // the output device behind them.
    platform.failGet(broken, kAudioDevicePropertyDeviceUID, kAudioHardwareUnspecifiedError);
    platform.failGetSize(input, kAudioDevicePropertyStreamConfiguration, kAudioHardwareUnspecifiedError);

    CreateInputDeviceArray(kDeviceName, kManufacturerName, &mydeviceStruct);
    EXPECT_EQ(gInAudioObjectID.load(), 0u);
    EXPECT_EQ(gOutAudioObjectID.load(), output);

    // Now the list of devices itself cannot be read, which gives a void result instead of an empty
    // array.
    platform.failGet(kAudioObjectSystemObject, kAudioHardwarePropertyDevices, kAudioHardwareUnspecifiedError);
    EXPECT_TRUE(CreateInputDeviceArray(kDeviceName, kManufacturerName, &mydeviceStruct).isVoid());
}

TEST_F(DeviceLibTest, SecondInitDeviceReplacesTheFirstRegistration)
{
    const auto devices = platform.plugInterface();
    EventRecorder first;
    // This registration reports its attach to the first recorder from inside the call. The next
    // one has to report the present interface again, to the new recorder, although nothing was
    // plugged in between.
    initDevice(EventRecorder::callback, &first, kUsbVendorId, kUsbProductId, kDeviceName, kDeviceName,
               kManufacturerName);
    registerDevice();

    EXPECT_EQ(recorder.count(QVX_CallbackEvent_DeviceAttached), 1);

    platform.unplugInterface(devices);
    platform.sendSystemSleep();
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_SystemWillSleep));
    // Waiting for the sleep event proves only that the new recorder was reached. The extra time
    // lets a stray delivery to the first recorder appear before its single event is checked.
    runFor(50);
    EXPECT_THAT(recorder.events(),
                ElementsAre(QVX_CallbackEvent_DeviceAttached, QVX_CallbackEvent_DeviceDetached,
                            QVX_CallbackEvent_SystemWillSleep));
    EXPECT_THAT(first.events(), ElementsAre(QVX_CallbackEvent_DeviceAttached));
}

TEST_F(DeviceLibTest, NoEventReachesAWithdrawnRegistration)
{
    const auto devices = platform.plugInterface();
    registerDevice();
    exitDevice();
    // Drops the attach that came during registration, so that whatever is recorded from here on
    // arrived after the withdrawal.
    recorder.clear();

    // Covers three sources of events: a property change, a power message and a removal.
    platform.changeProperty(devices.input, global(kAudioDevicePropertyNominalSampleRate), 96000.0);
    platform.sendSystemSleep();
    platform.unplugInterface(devices);
    // Events are delivered on the notifier thread or on the message thread, so both need time to
    // run before an empty recorder means anything.
    ASSERT_TRUE(waitForNotifier());
    runFor(50);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(DeviceLibTest, WithdrawalWaitsForAnEventBeingDelivered)
{
    // The first event-3 call stays inside the callback until the owner has
    // withdrawn, or for 500 ms. Withdrawal must not return while it is inside.
    static std::atomic<bool> inside{false}, withdrawn{false}, calledAfterWithdrawal{false};
    static juce::WaitableEvent withdrawal;
    const auto devices = platform.plugInterface();
    initDevice(
        [](void*, void*, QVX_CallbackEvent event)
        {
            // The exchange lets only the first configuration event go on to the wait. Later ones
            // return at once and leave the result alone.
            if (event != QVX_CallbackEvent_ConfigurationChanged || inside.exchange(true))
                return;

            // The time limit keeps a withdrawal that waits for this callback and a callback that
            // waits for the withdrawal from blocking each other for good.
            withdrawal.wait(500);
            calledAfterWithdrawal = withdrawn.load();
        },
        nullptr, kUsbVendorId, kUsbProductId, kDeviceName, kDeviceName, kManufacturerName);

    platform.changeProperty(devices.input, {kAudioDevicePropertyMute, kAudioObjectPropertyScopeInput, 1}, 1u);
    ASSERT_TRUE(runUntil([] { return inside.load(); }));
    exitDevice();
    // Set after exitDevice has returned and before the signal. Had exitDevice returned too early,
    // the callback still inside would wake up and read true here, and the last check would fail.
    withdrawn = true;
    withdrawal.signal();
    ASSERT_TRUE(waitForNotifier());
    EXPECT_FALSE(calledAfterWithdrawal.load());
}

//==============================================================================
// Audio property changes

TEST_F(DeviceLibTest, RateChangeIsCarriedToTheOtherDeviceAndReportedFromTheNotifierThread)
{
    const auto devices = platform.plugInterface();
    registerDevice();
    recorder.clear();

    platform.changeProperty(devices.output, global(kAudioDevicePropertyNominalSampleRate), 96000.0);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_ConfigurationChanged));
    // The event may come before the rate has been carried over, so the input's rate is read only
    // once the notifier has nothing left to do.
    ASSERT_TRUE(waitForNotifier());
    EXPECT_EQ(nominalRate(devices.input), 96000.0);

    const auto entry = recorder.snapshot().front();
    EXPECT_TRUE(entry.onNotifierThread);
    EXPECT_FALSE(entry.onMessageThread);
    // The event comes from another thread, but with the message manager locked by it, so a handler
    // may touch data that otherwise belongs to the message thread.
    EXPECT_TRUE(entry.holdsMessageLock);

    // A rate outside the known ones is carried over too, but not reported.
    recorder.clear();
    platform.changeProperty(devices.input, global(kAudioDevicePropertyNominalSampleRate), 22050.0);
    ASSERT_TRUE(waitForNotifier());
    EXPECT_EQ(nominalRate(devices.output), 22050.0);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(DeviceLibTest, WatchedPropertiesGiveConfigurationChanged)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    struct Case
    {
        AudioObjectPropertyAddress address;
        PropertyValue value;
        bool reported;
    };

    // Volume is watched through its scalar value only: the same channel's decibel property changes
    // without a report. The elements differ on purpose, 0, 1 and 2, to show that the watch is not
    // tied to one channel.
    const Case cases[] = {
        {{kAudioDevicePropertyMute, kAudioObjectPropertyScopeInput, 1}, uint32_t(1), true},
        {{kAudioDevicePropertyPlayThru, kAudioObjectPropertyScopeInput, 2}, uint32_t(1), true},
        {{kAudioDevicePropertyDataSource, kAudioObjectPropertyScopeInput, 0}, uint32_t(3), true},
        {{kAudioDevicePropertyVolumeScalar, kAudioObjectPropertyScopeInput, 1}, 0.5f, true},
        {{kAudioDevicePropertyVolumeDecibels, kAudioObjectPropertyScopeInput, 1}, -6.0f, false},
    };

    for (const auto& c : cases)
    {
        recorder.clear();
        ASSERT_EQ(platform.changeProperty(devices.input, c.address, c.value), kAudioHardwareNoError);
        // These events are delivered by the notifier thread, so once it is idle a count of 0 means
        // that nothing was reported, not that the check came too early.
        ASSERT_TRUE(waitForNotifier());
        EXPECT_EQ(recorder.count(QVX_CallbackEvent_ConfigurationChanged), c.reported ? 1 : 0);
    }
}

//==============================================================================
// Power

TEST_F(DeviceLibTest, SleepIsAllowedOnlyAfterTheOwnerHandledItAndWakeComesInOrder)
{
    registerDevice();
    std::vector<size_t> acknowledgementsSeen;
    // Notes how many acknowledgements had been given at the moment each handler ran, which is the
    // only way to see the order between the two.
    recorder.onEvent = [&](QVX_CallbackEvent)
    { acknowledgementsSeen.push_back(platform.powerAcknowledgements().size()); };

    platform.sendPowerMessage(kIOMessageCanSystemSleep);
    platform.sendSystemSleep();
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_SystemWillSleep));
    EXPECT_EQ(acknowledgementsSeen, std::vector<size_t>{1}); // only the can-sleep question before the handler
    // The can-sleep question is acknowledged without any event. The sleep message is acknowledged
    // after its handler, so the handler saw 1 and the count is now 2.
    EXPECT_EQ(platform.powerAcknowledgements().size(), 2u);

    platform.sendSystemWake();
    // The restart message gives no event of its own, as the list of three below shows.
    platform.sendPowerMessage(kIOMessageSystemWillRestart);
    ASSERT_TRUE(waitForEvent(QVX_CallbackEvent_SystemHasPoweredOn));
    runFor(50);
    EXPECT_THAT(recorder.events(),
                ElementsAre(QVX_CallbackEvent_SystemWillSleep, QVX_CallbackEvent_SystemWillPowerOn,
                            QVX_CallbackEvent_SystemHasPoweredOn));
    EXPECT_TRUE(recorder.snapshot().back().onMessageThread);
}

TEST_F(DeviceLibTest, RefusedPowerRegistrationStillWatchesTheInterface)
{
    platform.refusePowerRegistration(true);
    platform.plugInterface();
    registerDevice();
    // Without the power registration the sleep message has no way to the owner, so the attach
    // remains the only event.
    platform.sendSystemSleep();
    runFor(50);
    EXPECT_THAT(recorder.events(), ElementsAre(QVX_CallbackEvent_DeviceAttached));
}

//==============================================================================
// Sample rate and format

TEST_F(DeviceLibTest, GetSampleRateBringsTheInputToTheOutputRate)
{
    InterfaceOptions options;
    options.inputRate = 44100;
    const auto devices = platform.plugInterface(options);
    registerDevice();

    // The getter also writes: the input starts at 44100 and the output at 48000, and the call sets
    // the input to the output's rate before it answers.
    EXPECT_EQ(hw_getSampleRate(), 48000.0);
    EXPECT_EQ(nominalRate(devices.input), 48000.0);

    // When the input refuses the output's rate there is no common rate.
    ASSERT_TRUE(waitForNotifier());
    platform.refuseRate(devices.input, 96000.0);
    // The input refuses 96000, so it stays behind at 48000 when the output changes.
    platform.changeProperty(devices.output, global(kAudioDevicePropertyNominalSampleRate), 96000.0);
    ASSERT_TRUE(waitForNotifier());
    EXPECT_EQ(hw_getSampleRate(), 0.0);
    // One wait for the whole test: the call that failed reread the rates after 300 ms, while the
    // successful one before it needed no second look.
    EXPECT_THAT(sleeps, ElementsAre(300));
}

TEST_F(DeviceLibTest, SetSampleRateSucceedsOnlyWithTheRequestedRateOnBothDevices)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    EXPECT_TRUE(hw_setSampleRate(96000));
    EXPECT_EQ(nominalRate(devices.input), 96000.0);
    EXPECT_EQ(nominalRate(devices.output), 96000.0);
    EXPECT_TRUE(sleeps.empty());

    // Both devices refuse: they agree, but not on the rate asked for.
    platform.refuseRate(devices.input, 44100.0);
    platform.refuseRate(devices.output, 44100.0);
    // Both devices are still at 96000. Comparing them only with each other would give success, so
    // the requested rate has to be part of the test.
    EXPECT_FALSE(hw_setSampleRate(44100));
    EXPECT_THAT(sleeps, ElementsAre(300));
}

TEST_F(DeviceLibTest, SetSampleRateRereadsAfter300Milliseconds)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    for (const bool outputCatchesUp : {true, false})
    {
        SCOPED_TRACE(outputCatchesUp);
        sleeps.clear();
        // The output refuses at first, so the first reading after the write finds only the input
        // at 88200.
        platform.refuseRate(devices.output, 88200.0);
        // Plays the part of a device that is slow to change. In the first pass the output takes
        // the rate during the 300 ms wait, and the reread succeeds. In the second pass nothing
        // happens and the call fails after the same single wait.
        onSleep = [&](int)
        {
            if (outputCatchesUp)
            {
                platform.refuseRate(devices.output, 88200.0, false);
                platform.changeProperty(devices.output, global(kAudioDevicePropertyNominalSampleRate),
                                        88200.0);
            }
        };

        EXPECT_EQ(hw_setSampleRate(88200), outputCatchesUp);
        EXPECT_THAT(sleeps, ElementsAre(300));
        ASSERT_TRUE(waitForNotifier());
        // Lifts the refusal and returns both devices to 48000, so that the next pass again starts
        // from a rate other than 88200.
        platform.refuseRate(devices.output, 88200.0, false);
        ASSERT_TRUE(hw_setSampleRate(48000));
    }
}

TEST_F(DeviceLibTest, SetSampleRate32kWritesATwoChannel16BitFormat)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    EXPECT_TRUE(hw_setSampleRate(32000));

    // Two channels of 16 bits make 2 * 2 = 4 bytes per frame, and with one frame per packet the
    // packet has 4 bytes too. This rate reduces both devices to two channels, although the output
    // has 8 otherwise.
    const AudioStreamBasicDescription expected{32000, kAudioFormatLinearPCM, 12, 4, 1, 4, 2, 16, 0};
    for (auto device : {devices.input, devices.output})
    {
        AudioStreamBasicDescription format;
        // The wildcard scope lets one address serve the input and the output device alike.
        ASSERT_EQ(getPropertyAs(device,
                                {kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeWildcard, 0},
                                format),
                  kAudioHardwareNoError);
        EXPECT_EQ(format, expected);
        EXPECT_EQ(nominalRate(device), 32000.0);
    }
}

TEST_F(DeviceLibTest, SetSampleRateExWritesBothFormatsAndLogsARefusal)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    // The arguments are rate, output channels, input channels and bits. At 24 bits a sample takes
    // 3 bytes, so the input frame has 6 * 3 = 18 bytes and the output frame 8 * 3 = 24.
    EXPECT_TRUE(hw_setSampleRateEx(96000, 8, 6, 24));
    AudioStreamBasicDescription in, out;
    getPropertyAs(devices.input, {kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeInput, 0}, in);
    getPropertyAs(devices.output, {kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeOutput, 0},
                  out);
    EXPECT_EQ(in, (AudioStreamBasicDescription{96000, kAudioFormatLinearPCM, 12, 18, 1, 18, 6, 24, 0}));
    EXPECT_EQ(out, (AudioStreamBasicDescription{96000, kAudioFormatLinearPCM, 12, 24, 1, 24, 8, 24, 0}));

    ASSERT_TRUE(waitForNotifier());
    platform.refuseRate(devices.output, 44100.0);
    // The two formats are written independently and nothing is rolled back. The input accepts
    // 44100 and keeps it, although the call as a whole fails because of the output.
    EXPECT_FALSE(hw_setSampleRateEx(44100, 8, 6, 24));
    getPropertyAs(devices.input, {kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeInput, 0}, in);
    EXPECT_EQ(in.mSampleRate, 44100.0);
    // The line is compared as a whole. It gives one status for each device, so the log tells which
    // of them refused.
    EXPECT_TRUE(log.contains("hw_setSampleRateEx(44100 Hz, Out 8 / In 6 Kanaele, 24 Bit) abgelehnt: "
                             "In-Status 0, Out-Status " +
                             juce::String(kAudioDeviceUnsupportedFormatError)));

    // This build writes no diagnostic lines of its own.
    for (auto& line : log.get())
        EXPECT_FALSE(line.startsWith("QVX ")) << line;
}

TEST_F(DeviceLibTest, WithoutDevicesEveryAccessFails)
{
    // Starting at -1 shows that a failed call sets both results to 0 instead of leaving them as
    // they were.
    int channels = -1, bits = -1;
    EXPECT_FALSE(hw_getChannelCountAndBitdepth(true, channels, bits));
    EXPECT_EQ(channels, 0);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(hw_getSampleRate(), 0.0);
    EXPECT_FALSE(hw_setSampleRate(48000));
    EXPECT_FALSE(hw_setSampleRateEx(48000, 8, 6, 24));
    EXPECT_FALSE(hw_setVolume(1, 1, -6));
    EXPECT_EQ(hw_getVolume(0, 1), 0.0);
    EXPECT_FALSE(hw_getMute(1, 1));
    EXPECT_FALSE(hw_getMonitoring(2, 1));
    EXPECT_FALSE(hw_connected());
}

TEST_F(DeviceLibTest, ChannelPropertiesReachTheDeviceOfTheirDirection)
{
    const auto devices = platform.plugInterface();
    registerDevice();

    int channels = 0, bits = 0;
    EXPECT_TRUE(hw_getChannelCountAndBitdepth(false, channels, bits));
    EXPECT_EQ(channels, 8);
    EXPECT_EQ(bits, 24);

    // The first argument is the direction, 0 for output and 1 for input. The stereo call sets the
    // given channel and the next one, here 3 and 4, so reading channel 4 proves the second half.
    EXPECT_TRUE(hw_setVolumeSTEREO(0, 3, -12.5));
    EXPECT_EQ(hw_getVolume(0, 4), -12.5);
    EXPECT_EQ(hw_getVolume(1, 4), 0.0);         // the input device was not touched
    EXPECT_FALSE(hw_setVolumeSTEREO(1, 6, -3)); // channel 7 does not exist on the input
    EXPECT_EQ(hw_getVolume(1, 6), -3.0);        // but channel 6 was still set

    EXPECT_TRUE(hw_setMute(1, 2, 1));
    EXPECT_TRUE(hw_getMute(1, 2));
    // Only channel 2 of the pair 1 and 2 is muted, so one muted channel is enough for the stereo
    // answer to be true.
    EXPECT_TRUE(hw_getMuteStereo(1, 1));
    EXPECT_FALSE(hw_getMuteStereo(1, 3));
    EXPECT_TRUE(hw_setMuteSTEREO(0, 1, 1));
    EXPECT_TRUE(hw_getMute(0, 2));

    EXPECT_TRUE(hw_setMonitoring(2, 1, 1));
    EXPECT_TRUE(hw_getMonitoring(2, 1));
    EXPECT_TRUE(hw_setMonitoring(1, 1, 0)); // no access for another direction
    EXPECT_FALSE(hw_getMonitoring(1, 1));
    // Still on: the 0 written for direction 1 reported success but did not reach the monitoring
    // switch of direction 2.
    EXPECT_TRUE(hw_getMonitoring(2, 1));

    hw_setInputClockSource(2);
    // Read straight from the device, because it is the property on the input that has to change.
    uint32_t source = 0;
    getPropertyAs(devices.input, {kAudioDevicePropertyDataSource, kAudioObjectPropertyScopeInput, 0}, source);
    EXPECT_EQ(source, 2u);
}

TEST_F(DeviceLibTest, FixedAnswers)
{
    EXPECT_EQ(hw_getToggleLoopbackMode(), -1);
    EXPECT_EQ(hw_getCurrentIrp() + hw_getCurrentLatency() + hw_toggleLoopbackMode(1) +
                  hw_sendDeviceIntoFWUpdateMode(1),
              0);
    EXPECT_FALSE(hw_setCurrentIRP(1) || hw_asioLowLatencySupported() || hw_getAsioLowLatency() ||
                 hw_setAsioLowLatency(true) || hw_setCurrentLatency(1) || hw_readOutputRouting(nullptr) ||
                 hw_getRawMixer(nullptr));
}

//==============================================================================
// Routeline

TEST_F(DeviceLibTest, RoutelineToggleAndReadPreset)
{
    // Compares every byte of the shared record with a zeroed one, so a value left over in any
    // group or slot shows up.
    auto isEmpty = []
    {
        const RoutelineRecord empty{};
        return std::memcmp(&MyDeviceMixer, &empty, sizeof(empty)) == 0;
    };
    auto slot = [](int g, int s)
    {
        auto& v = MyDeviceMixer.group[g][s].value;
        return std::vector<int64_t>(v, v + 5);
    };

    // The toggle is shared for the process; line up on the empty-record call.
    if (!hw_sendRouteline(nullptr))
        hw_sendRouteline(nullptr);
    EXPECT_TRUE(isEmpty());

    EXPECT_FALSE(hw_sendRouteline(nullptr));
    EXPECT_THAT(slot(2, 2), ElementsAre(0, 1, 0, 0, 0));
    EXPECT_THAT(slot(3, 0), ElementsAre(1, 0, 2, 1, 2));

    EXPECT_TRUE(hw_sendRouteline(nullptr));
    EXPECT_TRUE(isEmpty());

    // Puts the two-slot preset back into the record, so that reading can be seen to replace it and
    // not merely to fill an empty record.
    hw_sendRouteline(nullptr);
    RoutelineRecord copy;
    // A recognisable filling: any byte that the read does not write keeps 0x5A and makes the
    // comparison fail.
    std::memset(&copy, 0x5A, sizeof(copy));
    // Reading loads its own preset into the shared record and hands out the same bytes, so both
    // the copy and the record are checked.
    EXPECT_TRUE(hw_readRouteline(&copy));
    EXPECT_EQ(std::memcmp(&copy, &MyDeviceMixer, sizeof(copy)), 0);
    EXPECT_THAT(slot(0, 5), ElementsAre(1, 2, 2, 1, 5));
    EXPECT_THAT(slot(2, 3), ElementsAre(1, 1, 0, 1, 1));
    EXPECT_THAT(slot(3, 0), ElementsAre(0, 0, 0, 0, 0)); // the two-slot preset is gone
    EXPECT_THAT(slot(2, 2), ElementsAre(1, 1, 0, 1, 0));
}

//==============================================================================
// Raw USB device

class RawUsbTest : public DeviceLibTest
{
protected:
    // Returns what the function prints to stdout. GoogleTest allows one stdout capture at a time,
    // so calls must not be nested.
    std::string capture(const std::function<void()>& fn)
    {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }

    // Builds an expected request. The first two bytes are the same for all of them, and the length
    // is taken from the data, so the two cannot disagree.
    static RecordedUsbRequest request(uint16_t wValue, uint16_t wIndex, std::vector<uint8_t> data)
    {
        return {0x21, 0x01, wValue, wIndex, uint16_t(data.size()), data};
    }
};

namespace vantor::deviceplatform
{
// Declared in the namespace of the type, so that GoogleMock finds it by argument-dependent lookup
// when it compares lists of requests. PrintTo below is there for the same reason and makes a
// mismatch readable in hex.
bool operator==(const RecordedUsbRequest& a, const RecordedUsbRequest& b)
{
    return std::tie(a.bmRequestType, a.bRequest, a.wValue, a.wIndex, a.wLength, a.data) ==
           std::tie(b.bmRequestType, b.bRequest, b.wValue, b.wIndex, b.wLength, b.data);
}

void PrintTo(const RecordedUsbRequest& r, std::ostream* os)
{
    *os << juce::String::formatted("{%02x %02x %04x %04x %d [", r.bmRequestType, r.bRequest, r.wValue,
                                   r.wIndex, r.wLength)
        << juce::String::toHexString(r.data.data(), int(r.data.size())) << "]}";
}
} // namespace vantor::deviceplatform

TEST_F(RawUsbTest, PresentDeviceIsOpenedAndConfiguredAtInit)
{
    const auto usb = platform.plugUsbDevice(interfaceUsbSpec());
    // Shares the product id 0x27 with the interface and differs in the vendor id, so it would be
    // opened if only the product were compared.
    const auto other = platform.plugUsbDevice({0x1234, 0x27, 1, "Other", "Other"});

    std::string out = capture([] { EXPECT_EQ(initUSBDevice(), 0); });

    // The numbers are printed in decimal: product 39 is 0x27.
    EXPECT_NE(out.find("Found device (vendor = 9587, product = 39, release = 256)\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("unwanted"), std::string::npos);
    EXPECT_TRUE(platform.rawDeviceState(usb).open);
    EXPECT_EQ(platform.rawDeviceState(usb).configuration, 1);
    EXPECT_FALSE(platform.rawDeviceState(other).open);
    EXPECT_EQ(platform.liveDeviceInterfaces(), 1);
}

TEST_F(RawUsbTest, RequestsCarryTheirBytes)
{
    const auto usb = platform.plugUsbDevice(interfaceUsbSpec());
    capture([] { initUSBDevice(); });

    std::string out = capture(
        []
        {
            EXPECT_EQ(sendMonitoringVolume(3, 0x1234), kIOReturnSuccess);
            EXPECT_EQ(sendMonitoringVolumeSTEREO(4, 0x00FF), kIOReturnSuccess);
            EXPECT_EQ(sendVolume(0, 1, 0x8001), kIOReturnSuccess);
            EXPECT_EQ(sendMute(1, 2, 1), kIOReturnSuccess);
            EXPECT_EQ(sendVolume(3, 0, 5), kIOReturnSuccess);
            EXPECT_EQ(sendVolume(4, 0, 5), kIOReturnSuccess);
            EXPECT_EQ(sendMute(2, 0, 0), kIOReturnSuccess);
            EXPECT_EQ(usb_hw_toggleLoopbackMode(1), kIOReturnSuccess);
            // 250 + 16 = 266 = 0x10A, and only the low byte 0x0A is sent.
            EXPECT_EQ(usb_hw_SendMonitoringVolume(250), kIOReturnSuccess); // 266 keeps its low byte
        });

    // The value is printed as it is sent, low byte first: 0x1234 becomes 34, then 12.
    EXPECT_NE(out.find("WriteToDevice  add 0x203   val: 0x34-12\n"), std::string::npos) << out;

    // A command is sent as three requests of one byte each: 0x55, 0xAA and then the byte that
    // carries its meaning.
    const auto command = [](uint8_t byte) { return request(0x2000, 0x0300, {byte}); };
    // The low byte of wValue is the channel and the high byte tells volume, 2, from mute, 1.
    // Values go low byte first, so 0x8001 gives 01 80. The first argument of sendVolume and
    // sendMute selects wIndex. The stereo monitoring call adds 1 and 2 to its argument, so 4 gives
    // requests for channels 5 and 6.
    EXPECT_THAT(platform.usbRequests(usb),
                ElementsAre(request(0x0203, 0x0D00, {0x34, 0x12}), request(0x0205, 0x0D00, {0xFF, 0x00}),
                            request(0x0206, 0x0D00, {0xFF, 0x00}), request(0x0201, 0x0700, {0x01, 0x80}),
                            request(0x0102, 0x0A00, {0x01, 0x00}), request(0x0200, 0x0200, {0x05, 0x00}),
                            request(0x0200, 0x0400, {0x05, 0x00}), request(0x0100, 0x0000, {0x00, 0x00}),
                            command(0x55), command(0xAA), command(0x03), command(0x55), command(0xAA),
                            command(0x0A)));
}

TEST_F(RawUsbTest, OutOfRangeChannelsAndOversizedDataAreNotSent)
{
    const auto usb = platform.plugUsbDevice(interfaceUsbSpec());
    capture([] { initUSBDevice(); });

    EXPECT_EQ(sendMonitoringVolume(128, 1), kIOReturnBadArgument);
    // The pair would be 127 and 128. The second is out of range, and the empty request list below
    // shows that the first is not sent either.
    EXPECT_EQ(sendMonitoringVolumeSTEREO(126, 1), kIOReturnBadArgument);
    EXPECT_EQ(sendVolume(0, 200, 1), kIOReturnBadArgument);
    EXPECT_TRUE(platform.usbRequests(usb).empty());
    // A refused argument leaves the device open, unlike a request that fails on the device, which
    // closes it.
    EXPECT_TRUE(platform.rawDeviceState(usb).open);

    // A direct send of more than the 8-byte buffer is refused; up to 8 bytes go as they are.
    ASSERT_EQ(platform.liveDeviceInterfaces(), 1);
    IOCFPlugInInterface** plugIn = nullptr;
    IOUSBDeviceStruct942** device = nullptr;
    int32_t score = 0;
    // The device interface obtained by QueryInterface holds a reference of its own, so the plug-in
    // can be released directly afterwards.
    ASSERT_EQ(IOCreatePlugInInterfaceForService(usb, &plugIn, &score), kIOReturnSuccess);
    (*plugIn)->QueryInterface(&device);
    (*plugIn)->Release();
    // The library gives up its own interface first, so the device is free to be opened through the
    // one made here.
    closeUSBDevice();
    ASSERT_EQ((*device)->USBDeviceOpen(), kIOReturnSuccess);
    std::vector<uint8_t> big(20, 0x11);
    // The fourth byte count decides: 20 is beyond the buffer and nothing is sent, while exactly 8
    // is still accepted. Only the second call appears in the recorded requests.
    EXPECT_EQ(SendToControlInterface(device, 0x2000, 20, big.data(), 0x0300), kIOReturnBadArgument);
    EXPECT_EQ(SendToControlInterface(device, 0x2000, 8, big.data(), 0x0300), kIOReturnSuccess);
    (*device)->Release();
    EXPECT_THAT(platform.usbRequests(usb),
                ElementsAre(request(0x2000, 0x0300, std::vector<uint8_t>(8, 0x11))));
}

TEST_F(RawUsbTest, FailedRequestClosesTheDeviceUntilItIsPluggedInAgain)
{
    const auto usb = platform.plugUsbDevice(interfaceUsbSpec());
    capture([] { initUSBDevice(); });
    platform.setUsbRequestStatus(usb, kIOReturnNotOpen);

    std::string out = capture([] { EXPECT_EQ(usb_hw_toggleMonitoringHP(0), kIOReturnNotOpen); });
    // Compared as a whole, so the failure must be reported exactly once and nothing may be printed
    // for further requests.
    EXPECT_EQ(out, "WriteToDevice reset returned err 0xe00002cd\nUnable to send to device: e00002cd\n");
    EXPECT_FALSE(platform.rawDeviceState(usb).open);
    EXPECT_EQ(platform.liveDeviceInterfaces(), 0);
    // The failed request has closed the device, so later sends answer that there is none instead
    // of trying again.
    EXPECT_EQ(sendMonitoringVolume(1, 1), kIOReturnNoDevice);

    platform.unplugUsbDevice(usb);
    const auto again = platform.plugUsbDevice(interfaceUsbSpec());
    // No second initUSBDevice is needed: the watch set up by the first opens the device when it
    // arrives.
    ASSERT_TRUE(runUntil([&] { return platform.rawDeviceState(again).open; }));
    EXPECT_EQ(usb_hw_sendDeviceIntoFWUpdateMode(7), kIOReturnSuccess);
    // The argument 7 does not show up in the data. The last byte sent is 0x01.
    EXPECT_EQ(platform.usbRequests(again).back().data, std::vector<uint8_t>{0x01});
}

TEST_F(RawUsbTest, RemovalClosesAndReleasesTheDevice)
{
    // Finds nothing to open, but starts the watch that opens the device plugged in below.
    capture([] { initUSBDevice(); });
    EXPECT_EQ(sendMute(0, 0, 1), kIOReturnNoDevice);

    const auto usb = platform.plugUsbDevice(interfaceUsbSpec());
    ASSERT_TRUE(runUntil([&] { return platform.rawDeviceState(usb).open; }));

    platform.unplugUsbDevice(usb);
    ASSERT_TRUE(runUntil([&] { return platform.liveDeviceInterfaces() == 0; }));
    // The simulated state can still be read after the removal, and it shows that the device was
    // closed once and not again.
    EXPECT_EQ(platform.rawDeviceState(usb).closes, 1);
    EXPECT_EQ(sendMute(0, 0, 1), kIOReturnNoDevice);

    // A second init while open closes the first interface before opening anew.
    const auto next = platform.plugUsbDevice(interfaceUsbSpec());
    ASSERT_TRUE(runUntil([&] { return platform.rawDeviceState(next).open; }));
    capture([] { initUSBDevice(); });
    EXPECT_EQ(platform.liveDeviceInterfaces(), 1);
    // One open came from the arrival and one from the second init. The single close lies between
    // them, so the first interface was not leaked.
    EXPECT_EQ(platform.rawDeviceState(next).opens, 2);
    EXPECT_EQ(platform.rawDeviceState(next).closes, 1);
}

TEST_F(RawUsbTest, OpenFailuresLeaveNoDevice)
{
    struct Case
    {
        std::function<void(UsbDeviceSpec&)> change;
        const char* line;
    };

    // The cases follow the steps of opening: plug-in, device interface, open, configuration. In
    // the last two the configuring step returns -1, printed as ffffffff. Without any configuration
    // there is none to set, so only the general line appears.
    const Case cases[] = {
        {[](UsbDeviceSpec& s) { s.plugInStatus = kIOReturnNoResources; },
         "Unable to create a plug-in (e00002be)\n"},
        {[](UsbDeviceSpec& s) { s.interfaceStatus = kIOReturnNoMemory; },
         "Couldn’t create a device interface (e00002bd)\n"},
        {[](UsbDeviceSpec& s) { s.openStatus = kIOReturnExclusiveAccess; },
         "Unable to open device: e00002c5\n"},
        {[](UsbDeviceSpec& s) { s.setConfigurationStatus = kIOReturnError; },
         "Couldn’t set configuration to value 1 (err = e00002bc)\n"
         "Unable to configure device: ffffffff\n"},
        {[](UsbDeviceSpec& s) { s.numConfigurations = 0; }, "Unable to configure device: ffffffff\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        platform.reset();
        auto description = interfaceUsbSpec();
        c.change(description);
        const auto usb = platform.plugUsbDevice(description);

        // The result stays 0, because a device that cannot be opened does not make the setup of
        // the watch fail. Only setup errors give -1.
        std::string out = capture([] { EXPECT_EQ(initUSBDevice(), 0); });
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_FALSE(platform.rawDeviceState(usb).open);
        // Whatever step fails, the interfaces obtained before it have to be released. When
        // configuring fails, the device was already open and must be closed as well.
        EXPECT_EQ(platform.liveDeviceInterfaces(), 0);
        EXPECT_EQ(sendMonitoringVolume(1, 1), kIOReturnNoDevice);
    }
}

TEST_F(RawUsbTest, SetUpFailuresAndCloseWithoutInit)
{
    // Closing prints its line even when no device is open. Init begins with a close, so the same
    // line leads its output in both failures below.
    EXPECT_EQ(capture([] { closeUSBDevice(); }), "Raw Device Removed called....\n");

    platform.setMasterPortStatus(kIOReturnNoResources);
    EXPECT_EQ(capture([] { EXPECT_EQ(initUSBDevice(), -1); }),
              "Raw Device Removed called....\nERR: Couldn’t create a master I/O Kit port(e00002be)\n");

    // The port has to work again, otherwise init would stop there and never get to the matching
    // dictionary.
    platform.setMasterPortStatus(kIOReturnSuccess);
    platform.setMatchingDictionaryAvailable(false);
    EXPECT_EQ(capture([] { EXPECT_EQ(initUSBDevice(), -1); }),
              "Raw Device Removed called....\nCouldn’t create a USB matching dictionary\n");
}
