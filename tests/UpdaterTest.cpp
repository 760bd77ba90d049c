// The updater's main component end to end: the simulated interface on the
// in-process bus and the device registry, intervals shortened.
#include "FirmwareImageLayout.h"
#include "QVXBIN.h"
#include "Screenshot.h"
#include "StcLoaderMessage.h"
#include "TimedDialog.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::test;
using Fault = sim::SimStcBootLoader::Fault;

namespace
{
// These texts are compared with the component's status as a whole, line breaks included.
const juce::String connectedText = "Vantor k6\nis connected!";
const juce::String waitingText = "Please connect your\nVantor k6";
const juce::String checksumErrorText = "Upload failed, because of a checksum error\nPlease try again!";

// Copies the first part of the embedded image. Each call returns a new block, so a pointer into
// the result lasts only as long as that block does.
juce::MemoryBlock stcPart()
{
    return {QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_bin, (size_t)firmware::stcPartSize};
}

// Covers the updater from arrival of the interface to closing, mostly its boot-loader stage. The
// base fixture supplies the simulated interface, the boot loader and the recorded boxes, log
// lines, quit values and launches. A test sets its fault, calls start, then startUpdate, and waits
// on the status text; the loader's statistics then show what really went over the wire.
class UpdaterTest : public UpdaterFixture
{
protected:
    /** Plugs the interface in, waits for its ports and confirms an update. */
    void startUpdate(bool answerOk = true)
    {
        plugInAndWaitForUpdate();
        // The answer must be chosen before the click. 0 stands for the first button, OK, and 1 for
        // the second, No.
        answer = answerOk ? 0 : 1;
        component->getUpdateButton().triggerClick();
        // The wait needs boxes to be empty beforehand: with an old box still listed it would end
        // at once. A test that starts a second update clears the list first.
        ASSERT_TRUE(runUntil([this] { return !boxes.isEmpty(); }));
    }

    // Finds the text anywhere within a line.
    bool logContains(const juce::String& text) const
    {
        for (auto& line : log.get())
            if (line.contains(text))
                return true;
        return false;
    }
};
} // namespace

TEST_F(UpdaterTest, ArrivalShowsTheVersionsAndRemovalReturnsToWaiting)
{
    auto& updater = start();
    EXPECT_EQ(updater.getStatusText(), waitingText);
    EXPECT_FALSE(updater.getUpdateButton().isEnabled());

    plugIn();
    ASSERT_TRUE(waitForStatus(connectedText));
    // The versions arrive after the connected status, in answers from the interface, so they need
    // a wait of their own.
    ASSERT_TRUE(runUntil([&] { return updater.getDxpVersionText().isNotEmpty(); }));
    EXPECT_EQ(updater.getStcVersionText(), "Current STC  v02.00\t->\t update to: v02.00");
    EXPECT_EQ(updater.getDxpVersionText(), "Current DXP v02.0E\t->\t update to: v02.0E");
    EXPECT_TRUE(updater.getUpdateButton().isEnabled());
    EXPECT_TRUE(log.contains("QVX_CallbackEvent_DeviceAttached"));
    EXPECT_TRUE(
        runUntil([&] { return log.contains("Close all MIDI Ports for discovering FW Version...."); }));

    unplug();
    ASSERT_TRUE(waitForStatus(waitingText));
    EXPECT_FALSE(updater.getUpdateButton().isEnabled());
    EXPECT_TRUE(updater.getStcVersionText().isEmpty());
    EXPECT_TRUE(log.contains("QVX_CallbackEvent_DeviceDetached"));
    // Gives a mistaken quit time to appear. Removal closes the updater only once an update has
    // ended; here none was started.
    runFor(100);
    EXPECT_TRUE(quitValues.isEmpty());
}

// For people to look at: the window with the interface connected, and the
// closing box, both over the background picture.
TEST_F(UpdaterTest, ScreenshotsOfTheWindowAndTheClosingBox)
{
    plugIn();
    auto& updater = start();
    ASSERT_TRUE(runUntil([&] { return updater.getDxpVersionText().isNotEmpty(); }));
    const auto window = updater.createComponentSnapshot(updater.getLocalBounds());
    // The two arguments are width and height, with the origin at 0, 0.
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(450, 220));
    writeScreenshot(window, "updater-window.png");

    DialogContent box("The app will close automatically. \nNo action is required.");
    writeScreenshot(box.createComponentSnapshot(box.getLocalBounds()), "updater-closing-box.png");
}

TEST_F(UpdaterTest, PresentInterfaceIsReportedDuringConstruction)
{
    // The interface is there before the component exists. The status is then compared without
    // running the message loop for it, so the report has to come while start builds the component.
    plugIn();
    auto& updater = start();
    EXPECT_EQ(updater.getStatusText(), connectedText);
}

TEST_F(UpdaterTest, VersionDecoderReadsOnlyCompleteAnswers)
{
    auto& updater = start();
    plugIn();
    ASSERT_TRUE(runUntil([&] { return updater.getDxpVersionText().isNotEmpty(); }));

    // MidiMessage copies the bytes it is given, so the temporary vector may go at the end of the
    // statement.
    auto sysex = [](std::initializer_list<juce::uint8> bytes)
    { return juce::MidiMessage(std::vector<juce::uint8>(bytes).data(), (int)bytes.size()); };
    auto& port = device.getMixer();
    // A complete answer carries 0x79 and then four version characters, of which this one has only
    // the first.
    port.sendToHost(sysex({0xF0, 0x00, 0x20, 0x54, 0x34, 0x79, 0x31, 0xF7})); // too short
    port.sendToHost(
        sysex({0xF0, 0x00, 0x20, 0x54, 0x34, 0x55, 0x31, 0x32, 0x33, 0x34, 0xF7})); // other command
    port.sendToHost(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    port.sendToHost(
        sysex({0xF0, 0x00, 0x20, 0x54, 0x11, 0x79, 0x30, 0x33, 0x30, 0x61, 0xF7})); // other family
    // The last message carries the characters "030a", shown as 03.0A, and its family byte 0x11
    // makes it the STC version. Waiting for its effect gives the refused messages before it time
    // to be handled, so the unchanged DXP text below means something.
    ASSERT_TRUE(runUntil([&] { return updater.getStcVersionText().contains("03.0A"); }));
    EXPECT_EQ(updater.getDxpVersionText(), "Current DXP v02.0E\t->\t update to: v02.0E");
}

TEST_F(UpdaterTest, ConfirmedUpdateSendsTheStcPartAndStartsTheDxpStage)
{
    auto& updater = start();
    startUpdate();
    EXPECT_EQ(boxes[0].title, "Vantor k6 firmware upload");
    EXPECT_EQ(boxes[0].text, "Do you want to update\nthe firmware?");
    EXPECT_EQ(boxes[0].buttons, juce::StringArray({"OK", "No"}));
    EXPECT_TRUE(log.contains("Yes"));
    EXPECT_FALSE(updater.getUpdateButton().isEnabled());

    ASSERT_TRUE(waitForStatus(stcDoneText, 60000)) << updater.getStatusText();
    // The loader must hold exactly the STC part, without padding and without any of the DXP part.
    EXPECT_EQ(bootLoader.getReceivedImage(), stcPart());
    EXPECT_EQ(updater.getStallResendCount(), 0);
    EXPECT_FALSE(updater.isProgressBarVisible());
    // One more than the 1760 whole packets that packetCountOf gives for 56320 bytes. The fault
    // tests count from the same number.
    EXPECT_EQ(bootLoader.getStatistics().packets, 1761);

    juce::MemoryBlock written;
    ASSERT_TRUE(juce::File(updater.getStcFilePath()).loadFileAsData(written));
    // The part is also written to disk, and the file must hold the same bytes as were sent.
    EXPECT_EQ(written, stcPart());
    EXPECT_TRUE(juce::File(updater.getStcFilePath()).isAChildOf(updater.splitFolder));

    const auto sum =
        juce::String::toHexString((int)StcLoaderMessage::fileChecksum(written.getData(), written.getSize()));
    // The same sum has to stand on both sides: once as reported by the device, once as computed
    // from the file.
    EXPECT_EQ(updater.getMessageText(), "device checksum: " + sum + ",firmware checksum: " + sum);

    // The wire: the probe's hello, then after the pair is connected the hello
    // again, the start, and the packets.
    const auto received = bootLoader.getReceivedMessages();
    ASSERT_GE(received.size(), 4u);
    EXPECT_EQ(StcLoaderMessage::bytesOf(received[0]), StcLoaderMessage::makeHello());
    // The start is searched for and not expected at a fixed index, because the number of hellos
    // before it depends on the probe's timing.
    EXPECT_TRUE(std::any_of(received.begin(), received.end(),
                            [](auto& m)
                            { return StcLoaderMessage::bytesOf(m) == StcLoaderMessage::makeStart(); }));
    // The index counts all outputs, allowed or not; the boot loader's port is the second of them.
    EXPECT_TRUE(logContains("PortGuard STC out [1] OK    Vantor k6 MIDI [sim-k6-boot-loader]"));

    // Three protocol ticks later the flash programmer gets the DXP part.
    ASSERT_TRUE(
        runUntil([&] { return updater.getFlashProgrammer()->transState == WavTransClass::ImageGiven; }));
}

TEST_F(UpdaterTest, NoInTheBoxChangesNothing)
{
    auto& updater = start();
    startUpdate(false);
    EXPECT_TRUE(log.contains("Cancel"));
    EXPECT_EQ(updater.getStatusText(), connectedText);
    EXPECT_TRUE(updater.getUpdateButton().isEnabled());
    // Time for a probe to begin by mistake. The loader must then have received nothing, not even a
    // hello.
    runFor(100);
    EXPECT_TRUE(bootLoader.getReceivedMessages().empty());
}

// One fault, the packet it applies to and the cost expected for it. stallResends counts how often
// the updater went back after a stall, and packetsSentAgain is the surplus in the loader's packet
// count.
struct FaultCase
{
    const char* name;
    Fault fault;
    int packet;
    int stallResends;
    int packetsSentAgain; // beyond the 1761 of the image
};

// Takes over UpdaterTest's helpers and adds the fault as a parameter.
class UpdaterFaultTest : public UpdaterTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(UpdaterFaultTest, RecoverableFaultsStillDeliverTheExactImage)
{
    const auto& c = GetParam();
    // Faults are set before the updater starts, so they are in place from the first message on.
    bootLoader.setFault(c.fault, c.packet);
    // 600 ms in all, past the 420-ms stall limit, but each gap well below it.
    bootLoader.setBusyReports(6, 100);

    auto& updater = start();
    startUpdate();
    ASSERT_TRUE(waitForStatus(stcDoneText, 60000)) << updater.getStatusText();

    // Whatever was sent twice, the image must come out whole and in order.
    EXPECT_EQ(bootLoader.getReceivedImage(), stcPart());
    EXPECT_EQ(updater.getStallResendCount(), c.stallResends);
    EXPECT_EQ(bootLoader.getStatistics().packets - 1761, c.packetsSentAgain);
}

// A block is 1024 / 32 = 32 packets. Packet 45 lies in the block that starts at 32, so after the
// stall 32 to 44 arrive a second time, which is 13; 45 itself was dropped and counts once. With
// the answer to packet 31 lost, the loader already has 0 to 31 and gets all 32 again. The other
// faults must be settled without a stall.
INSTANTIATE_TEST_SUITE_P(Faults, UpdaterFaultTest,
                         ::testing::Values(FaultCase{"repeat", Fault::repeatPacket, 5, 0, 0},
                                           // A stall goes back to the start of the 1024-byte block.
                                           FaultCase{"droppedPacket", Fault::dropPacket, 45, 1, 13},
                                           FaultCase{"droppedAnswer", Fault::dropAnswer, 31, 1, 32},
                                           FaultCase{"busy", Fault::busy, 10, 0, 0},
                                           FaultCase{"ignoredEnd", Fault::ignoreEnd, 0, 0, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdaterTest, IgnoredEndMessageIsSentAgain)
{
    bootLoader.setFault(Fault::ignoreEnd);
    start();
    startUpdate();
    ASSERT_TRUE(waitForStatus(stcDoneText, 60000));
    // The ignored message and its repetition. The packets are not sent again for it, as the
    // ignoredEnd case above shows.
    EXPECT_EQ(bootLoader.getStatistics().ends, 2);
}

TEST_F(UpdaterTest, ChecksumMismatchEndsTheUpdateAndPowerOffClosesTheUpdater)
{
    bootLoader.setFault(Fault::wrongChecksum);
    auto& updater = start();
    startUpdate();
    ASSERT_TRUE(waitForStatus(checksumErrorText, 60000)) << updater.getStatusText();
    EXPECT_TRUE(updater.getDoneButton().isVisible());
    // After this failure the update cannot be repeated from the window: Done takes the place of
    // Update.
    EXPECT_TRUE(updater.getDoneButton().isEnabled());
    EXPECT_FALSE(updater.getUpdateButton().isVisible());

    // No DXP stage after a failed STC stage.
    runFor(200);
    // After a good STC stage the programmer would have its image within a few protocol ticks.
    // NoJob after 200 ms shows that the failure holds that step back.
    EXPECT_EQ(updater.getFlashProgrammer()->transState, WavTransClass::NoJob);
    EXPECT_EQ(updater.getStatusText(), checksumErrorText);

    unplug();
    ASSERT_TRUE(runUntil([&] { return !quitValues.isEmpty(); }));
    // The failed update counts as ended too, so switching off closes the updater with 2, just as
    // after a successful one.
    EXPECT_EQ(quitValues, juce::Array<int>(2));
}

TEST_F(UpdaterTest, SilentLoaderAsksForAPowerCycle)
{
    bootLoader.setFault(Fault::silent);
    auto& updater = start();
    startUpdate();
    ASSERT_TRUE(waitForStatus(powerCycleText));
    EXPECT_FALSE(updater.getUpdateButton().isEnabled());
    // The probe goes on while the user is asked to act, so a loader that starts after the power
    // cycle can still be found.
    EXPECT_TRUE(updater.getProbe()->isProbing());
    // Nothing is announced to a loader that has not answered.
    EXPECT_EQ(bootLoader.getStatistics().starts, 0);
}

TEST_F(UpdaterTest, WrongHelloIsNeverTakenAsTheLoadersAnswer)
{
    bootLoader.setFault(Fault::wrongHello);
    auto& updater = start();
    startUpdate();
    ASSERT_TRUE(waitForStatus(powerCycleText));
    EXPECT_TRUE(updater.getProbe()->isProbing());
    EXPECT_FALSE(updater.getProbe()->CheckMidiOutSwitch());
    // A second hello shows that the probe kept asking after the wrong answer.
    EXPECT_GE(bootLoader.getStatistics().hellos, 2);
    EXPECT_EQ(bootLoader.getStatistics().starts, 0);
}

TEST_F(UpdaterTest, IapOnlyUpdateFinishesAfterTheStcStage)
{
    auto& updater = start();
    // The toggle is set without a notification and before the update is confirmed.
    updater.getIapOnlyToggle().setToggleState(true, juce::dontSendNotification);
    startUpdate();
    ASSERT_TRUE(waitForStatus("Upload finished!", 60000));
    EXPECT_TRUE(updater.getDoneButton().isVisible());
    // Leaves time for the DXP stage to begin, which it must not do here.
    runFor(300);
    EXPECT_EQ(updater.getFlashProgrammer()->transState, WavTransClass::NoJob);
}

TEST_F(UpdaterTest, RemovalDuringTheTransferStopsItAndARetryStartsAfresh)
{
    auto& updater = start();
    startUpdate();
    // Waits until more than a tenth is sent, so that the removal falls in the middle of the
    // packets.
    ASSERT_TRUE(runUntil([&] { return updater.isTransferRunning() && updater.getProgress() > 0.1; }, 60000));

    unplug();
    ASSERT_TRUE(waitForStatus(waitingText));
    // The update had not ended, so removal leads back to waiting and does not close the updater.
    EXPECT_TRUE(quitValues.isEmpty());
    EXPECT_FALSE(updater.isTransferRunning());
    // This is a copy of the counters. They keep counting over the retry, so the checks below
    // compare against it.
    const auto atRemoval = bootLoader.getStatistics();

    // Back during an update with nothing sent: Update is offered again once the
    // wait for progress has passed, which is longer than the stall limit.
    plugIn();
    ASSERT_TRUE(waitForStatus(connectedText));
    ASSERT_TRUE(runUntil([&] { return updater.getUpdateButton().isEnabled(); }));
    // The retry begins from zero and not from where the first transfer broke off.
    EXPECT_EQ(updater.getProgress(), 0.0);
    EXPECT_EQ(bootLoader.getStatistics().packets, atRemoval.packets);

    // The retry greets the loader on the pair it connects and announces the
    // transfer before any packet (the loader drops packets without a start).
    boxes.clear();
    // Clicks the button directly, since startUpdate would plug the interface in again. The answer
    // chosen by startUpdate still holds, so the box is confirmed.
    component->getUpdateButton().triggerClick();
    ASSERT_TRUE(waitForStatus(stcDoneText, 60000)) << updater.getStatusText();
    const auto done = bootLoader.getStatistics();
    EXPECT_EQ(bootLoader.getReceivedImage(), stcPart());
    // The retry announces itself exactly once.
    EXPECT_EQ(done.starts, atRemoval.starts + 1);
    EXPECT_GE(done.hellos, atRemoval.hellos + 2); // the probe's and the connected pair's
    EXPECT_EQ(done.packetsWithoutStart, 0);
}

TEST_F(UpdaterTest, TransferEndsOnlyWithTheWholeImageSentOnce)
{
    // Messages of the loader that arrive in the middle of the transfer, as if
    // the loader had restarted or a late answer had come in.
    struct Case
    {
        const char* name;
        StcLoaderMessage::Bytes message;
    };
    // Both blocks are temporaries, but they last to the end of the full expression and so through
    // the call. The second block only supplies the size.
    const auto sum = StcLoaderMessage::fileChecksum(stcPart().getData(), stcPart().getSize());
    const auto low = (juce::uint8)(sum & 0xFF), high = (juce::uint8)(sum >> 8);
    // The second message holds the correct sum of the image, so it looks exactly like the report
    // that normally ends a transfer; only its timing is wrong. It is packed the way loaderChecksum
    // reads it: bit 7 of each half goes into the first byte and seven bits of each follow. A sum
    // of 0xFFFF would become 03 7F 7F.
    const Case cases[] = {
        {"hello answer", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x01, 0x00, 0x01, 0x02, 0x3F, 0xF7}},
        {"checksum report before the end message",
         {0xF0, 0x00, 0x20, 0x54, 0x35, 0x05, 0x00, (juce::uint8)((low >> 7) | ((high >> 7) << 1)),
          (juce::uint8)(low & 0x7F), (juce::uint8)(high & 0x7F), 0x00, 0xF7}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets an updater of its own; the one before was destroyed at the end of the
        // loop.
        auto& updater = start();
        boxes.clear();
        startUpdate();
        ASSERT_TRUE(
            runUntil([&] { return updater.isTransferRunning() && updater.getProgress() > 0.1; }, 60000));
        // The loader lives through both cases and its counters go on, so only differences are
        // compared.
        const auto before = bootLoader.getStatistics();
        bus.sendFromDevice(sim::SimStcBootLoader::defaultPortIdentifier, StcLoaderMessage::toMidi(c.message));

        // Waits for the transfer to stop, for whatever reason, and then checks the status. An
        // early or failed end shows up here and is not hidden by a longer wait.
        ASSERT_TRUE(runUntil([&] { return !updater.isTransferRunning(); }, 60000));
        EXPECT_EQ(updater.getStatusText(), stcDoneText);
        const auto after = bootLoader.getStatistics();
        // An unchanged count shows that the message did not make the updater begin again.
        EXPECT_EQ(after.starts, before.starts);
        EXPECT_EQ(after.ends, before.ends + 1);
        // The announced length is that of the whole STC part.
        EXPECT_EQ(after.announcedLength, (std::uint32_t)stcPart().getSize());
        EXPECT_EQ(bootLoader.getReceivedImage(), stcPart());

        // Nor does the same message start anything once the transfer is over.
        bus.sendFromDevice(sim::SimStcBootLoader::defaultPortIdentifier, StcLoaderMessage::toMidi(c.message));
        runFor(30 * fastTimings().protocolTickMs); // past the 20 ticks before a packet 0
        EXPECT_EQ(bootLoader.getStatistics().starts, after.starts);
        EXPECT_EQ(bootLoader.getStatistics().packets, after.packets);

        // The updater goes before the interface is unplugged. Otherwise it would see the removal
        // after an ended update and ask to quit.
        component.reset();
        unplug();
    }
}

TEST_F(UpdaterTest, DxpOnlyUpdateAndFlashReports)
{
    auto& updater = start();
    updater.getDxpOnlyToggle().setToggleState(true, juce::dontSendNotification);
    startUpdate();
    EXPECT_EQ(updater.getStatusText(), "Begin to update DXP.");
    ASSERT_TRUE(
        runUntil([&] { return updater.getFlashProgrammer()->transState == WavTransClass::ImageGiven; }));
    // The boot loader is left out entirely: not one hello.
    EXPECT_EQ(bootLoader.getStatistics().hellos, 0);

    // From here the test sets the programmer's state by hand and calls the callback itself,
    // without a flash loader taking part.
    auto* programmer = updater.getFlashProgrammer();
    programmer->transState = WavTransClass::Writing;
    programmer->transProgress = 0.456;
    updater.WavClassMessageCallback(programmer);
    // 0.456 is 45.6 percent and shows as 45: the fraction is cut off, not rounded.
    EXPECT_EQ(updater.getStatusText(), "write 45/100");

    WavTransClass stranger(&updater);
    stranger.setName("other");
    // Finished would complete the update if it came from the updater's own programmer. From
    // another one it must leave the status as it is.
    stranger.transState = WavTransClass::Finished;
    updater.WavClassMessageCallback(&stranger);
    EXPECT_EQ(updater.getStatusText(), "write 45/100");

    programmer->transState = WavTransClass::Finished;
    updater.WavClassMessageCallback(programmer);
    EXPECT_EQ(updater.getStatusText(), completedText);
    EXPECT_TRUE(updater.getDoneButton().isVisible());
    // After the final report the updater no longer holds this programmer. From here on the pointer
    // is only compared, not followed.
    EXPECT_NE(updater.getFlashProgrammer(), programmer);

    // A click by the user leaves the window open; switching the interface off closes it.
    updater.getDoneButton().triggerClick();
    runFor(200);
    EXPECT_TRUE(quitValues.isEmpty());
    unplug();
    ASSERT_TRUE(runUntil([&] { return !quitValues.isEmpty(); }));
    EXPECT_EQ(quitValues, juce::Array<int>(2));
}

TEST_F(UpdaterTest, SilentFlashLoaderRaisesTheWatchdogBox)
{
    auto& updater = start();
    updater.getDxpOnlyToggle().setToggleState(true, juce::dontSendNotification);
    startUpdate();
    // The first box is the confirmation, hence the test for more than one. This fixture adds no
    // SimFlashLoader, so the image has been given but the flash stage gets no answer.
    ASSERT_TRUE(runUntil(
        [&]
        {
            return boxes.size() > 1 &&
                   boxes.getLast().text == "Device not responding. Please power-cycle the device.";
        }));
    EXPECT_EQ(boxes.getLast().icon, juce::MessageBoxIconType::WarningIcon);
}

TEST_F(UpdaterTest, ClosingRelaunchesOnlyTheControlPanel)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    const auto panel = folder.getFile().getChildFile("Vantor k6 Control");
    // The right name, an existing file and the execute permission are all needed for the relaunch.
    // Plain line feeds keep the first line of the script valid.
    ASSERT_TRUE(panel.replaceWithText("#!/bin/sh\n", false, false, "\n") && panel.setExecutePermission(true));

    // The path contains spaces, so it is quoted as on a real command line.
    start(fastTimings(), {"/panel=\"" + panel.getFullPathName() + "\""});
    EXPECT_TRUE(log.contains("-->Panel path: " + panel.getFullPathName()));
    // The relaunch belongs to the updater's destruction, so the launches are read only afterwards.
    component.reset();
    const auto started = launches.getLaunches();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].executable, panel);
    EXPECT_TRUE(started[0].arguments.isEmpty());
    EXPECT_TRUE(log.contains("EXE path: " + panel.getFullPathName()));

    // Anything else named on the command line is not started.
    start(fastTimings(), {"/panel=/bin/sh"});
    EXPECT_TRUE(log.contains("Fallback: Updater wurde von Hand gestartet, Panel laeuft evtl. noch"));
    EXPECT_TRUE(log.contains("-->Panel path: "));
    component.reset();
    // Still the one launch from the first half of the test.
    EXPECT_EQ(launches.getLaunches().size(), 1);
}

namespace
{
/** Records what the probe reports. */
struct ProbeOwner : usnconnectcallback
{
    void handleIncomingMidiMessage_fun(const juce::MidiDeviceInfo& source, const juce::MidiMessage&) override
    {
        forwarded.add(source.name);
    }
    void usbisconnectornot(juce::uint8 connected) override { reports.add(connected); }
    void jinruleboot() override {}
    void selectusbport(juce::String) override {}
    juce::uint8 selecttool(juce::uint8 value) override { return value; }
    void messagetypesent(juce::uint8 type) override { silenceReports.add(type); }

    juce::StringArray forwarded;
    juce::Array<int> reports, silenceReports;
};
} // namespace

TEST(UsbConnect, ProbesAllowedOutputsFromTheLastAndConnectsTheAnsweringPair)
{
    test::LogCapture log;
    juce::Logger::setCurrentLogger(&log);
    midiio::MidiBus bus;
    // Puts the probe on this test's own bus, so that it sees just the ports added below.
    midiio::ScopedMidiSystem scopedBus{bus};

    // Guards hellos, which the output callbacks write and the test reads. Both are declared
    // outside the probe's block, because the callbacks refer to them for as long as the probe can
    // send.
    std::mutex lock;
    juce::StringArray hellos;
    // The guard allows only the outputs at indexes 1 and 3. The ports between and around them show
    // that the probe skips what is not allowed.
    const char* names[] = {"Synth 0", "Vantor k6 A", "Synth 2", "Vantor k6 B", "Synth 4"};
    for (auto* name : names)
        bus.addOutput(
            name,
            [&, name](const juce::MidiMessage& m)
            {
                // Compares the whole message, so nothing but an exact hello is counted.
                if (StcLoaderMessage::bytesOf(m) == StcLoaderMessage::makeHello())
                {
                    std::lock_guard<std::mutex> guard(lock);
                    hellos.add(name);
                }
            },
            juce::String("out-") + name);
    const auto loaderInput = bus.addInput("Vantor k6 A", "in-a");
    const auto foreignInput = bus.addInput("Synth 9", "in-x");

    ProbeOwner owner;
    {
        // The inner block destroys the probe before its owner, and before the logger is taken away
        // below.
        usbconnect probe(&owner);
        // The program's pauses, shortened as the other tests shorten them.
        const auto timings = fastTimings();
        // The tick is shortened before the probe is started.
        probe.connectTickMs = timings.probeConnectTickMs;
        probe.starttrytogetstc(timings.probePeriodMs);

        auto helloCount = [&]
        {
            std::lock_guard<std::mutex> guard(lock);
            return hellos.size();
        };
        ASSERT_TRUE(runUntil([&] { return helloCount() >= 3; }));
        {
            std::lock_guard<std::mutex> guard(lock);
            // The probe begins at the last allowed output, goes down the list and starts over:
            // index 3, index 1, then 3 again.
            EXPECT_EQ(hellos[0], "Vantor k6 B");
            EXPECT_EQ(hellos[1], "Vantor k6 A");
            EXPECT_EQ(hellos[2], "Vantor k6 B");
        }
        // Each selection logs one line per output, so the lines for index 0 count the selections.
        // One line after at least three hellos means that the ports are not chosen anew for every
        // hello.
        int selectionLines = 0;
        for (auto& line : log.get())
            selectionLines += line.startsWith("PortGuard STC out [0]") ? 1 : 0;
        EXPECT_EQ(selectionLines, 1);

        // Ports outside the guard are not even listened to; the host's own hello echoed is no answer.
        const auto answer =
            StcLoaderMessage::toMidi({0xF0, 0x00, 0x20, 0x54, 0x35, 0x01, 0x00, 0x01, 0x02, 0x3F, 0xF7});
        // The bytes are a proper answer, but they come from a port that the guard does not allow.
        bus.sendFromDevice(foreignInput.identifier, answer);
        bus.sendFromDevice(loaderInput.identifier, StcLoaderMessage::toMidi(StcLoaderMessage::makeHello()));
        // Time for a wrong reaction to either message, before the checks that nothing was passed
        // on and the probe still runs.
        runFor(50);
        EXPECT_TRUE(owner.forwarded.isEmpty());
        EXPECT_TRUE(probe.isProbing());

        // Wait until the hello has just gone to output 1, then answer on the allowed input.
        ASSERT_TRUE(runUntil(
            [&]
            {
                std::lock_guard<std::mutex> guard(lock);
                return hellos[hellos.size() - 1] == "Vantor k6 A";
            }));
        bus.sendFromDevice(loaderInput.identifier, answer);
        ASSERT_TRUE(runUntil([&] { return !owner.reports.isEmpty(); }));
        // One report with the value 1: the connection is announced once.
        EXPECT_EQ(owner.reports, juce::Array<int>(1));
        EXPECT_EQ(probe.getConnectedInput().identifier, "in-a");
        EXPECT_EQ(probe.getConnectedOutput().identifier, "out-Vantor k6 A");
        // One entry means that only the answer was passed on, and not the echoed hello sent
        // earlier from the same input.
        EXPECT_EQ(owner.forwarded, juce::StringArray("Vantor k6 A"));

        const auto hello = StcLoaderMessage::makeHello();
        // Once the pair is connected, sending over it succeeds.
        EXPECT_TRUE(probe.msgsentout(hello.data(), (int)hello.size()));
    }
    juce::Logger::setCurrentLogger(nullptr);
}

TEST_F(UpdaterTest, DoubleClickInTheCornerShowsTheServiceToggles)
{
    auto& updater = start();
    // Calls the handler directly with an event built by hand, so neither the real mouse nor the
    // system's double-click time plays a part. The 2 near the end is the number of clicks.
    auto doubleClickAt = [&](float x, float y)
    {
        const juce::Point<float> at(x, y);
        const auto now = juce::Time::getCurrentTime();
        updater.mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &updater, &updater, now, at,
                                                  now, 2, false));
    };

    // The window is 450 by 220, so this point lies near its lower right corner.
    doubleClickAt(400.0f, 200.0f);
    EXPECT_TRUE(updater.getIapOnlyToggle().isVisible() && updater.getIapOnlyToggle().isEnabled());
    EXPECT_TRUE(updater.getDxpOnlyToggle().isVisible() && updater.getDxpOnlyToggle().isEnabled());

    // A double click elsewhere, here at the upper left, hides the toggles again and disables them.
    doubleClickAt(20.0f, 20.0f);
    EXPECT_FALSE(updater.getIapOnlyToggle().isVisible());
    EXPECT_FALSE(updater.getDxpOnlyToggle().isEnabled());
}
