/*
 * Exercises the in-process MIDI bus, the functions that close and drop entries of a device list,
 * JUCE's own MIDI system and the swapping of the system in use. On the bus, a message from the
 * device passes through a queue to the input's callback on another thread, while a host's direct
 * send runs the output's callback within the call. Tests therefore wait with runUntil for what
 * must arrive, and let a fixed time pass with runFor where nothing may. The device list tests
 * share a fixture with three ports in each direction and a logger that records what gets closed.
 */
#include "MessageLoop.h"
#include "MidiTestSupport.h"
#include "midiio/JuceMidiSystem.h"
#include "midiio/MidiBus.h"
#include "midiio/MidiDeviceList.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vantor;
using vantor::test::bytes;
using vantor::test::bytesOf;

namespace
{
// Keeps the order of the ports, so the comparisons below check the listing order too.
juce::StringArray namesOf(const juce::Array<juce::MidiDeviceInfo>& ports)
{
    juce::StringArray names;
    for (auto& port : ports)
        names.add(port.name);
    return names;
}

// Values wrap at 128 to stay valid data bytes: message 130 carries 2. Neighbours always differ, so
// two swapped messages show up.
std::vector<juce::MidiMessage> numbered(int count)
{
    std::vector<juce::MidiMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back(juce::MidiMessage::controllerEvent(1, 7, i % 128));
    return messages;
}
} // namespace

TEST(MidiBus, PortsAppearVanishAndRefuseToOpen)
{
    midiio::MidiBus bus;
    bus.addInput("Alpha", "a");
    bus.addOutput(
        "Alpha", [](const juce::MidiMessage&) {}, "a");
    bus.addInput("Beta", "b");

    EXPECT_EQ(namesOf(bus.getAvailableInputs()), juce::StringArray({"Alpha", "Beta"}));
    EXPECT_EQ(namesOf(bus.getAvailableOutputs()), juce::StringArray({"Alpha"}));

    test::CollectingCallback callback;
    EXPECT_EQ(bus.openInput("missing", &callback), nullptr);
    EXPECT_EQ(bus.openOutput("b"), nullptr) << "b has no output";

    // The setting goes by identifier and holds for both directions of the port.
    bus.setOpenFails("a", true);
    EXPECT_EQ(bus.openInput("a", &callback), nullptr);
    EXPECT_EQ(bus.openOutput("a"), nullptr);
    bus.setOpenFails("a", false);
    EXPECT_NE(bus.openOutput("a"), nullptr);

    bus.removeInput("a");
    bus.removeOutput("a");
    EXPECT_EQ(namesOf(bus.getAvailableInputs()), juce::StringArray({"Beta"}));
    EXPECT_TRUE(bus.getAvailableOutputs().isEmpty());
}

TEST(MidiBus, HostSendsReachTheDeviceAtOnce)
{
    midiio::MidiBus bus;
    std::vector<juce::MidiMessage> received;
    bus.addOutput(
        "Dev", [&](const juce::MidiMessage& m) { received.push_back(m); }, "dev");

    auto output = bus.openOutput("dev");
    ASSERT_NE(output, nullptr);
    // The callback runs inside this call, so the next line can check the result without waiting or
    // locking.
    output->sendMessageNow(bytes({0x90, 60, 100}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(bytesOf(received[0]), std::vector<int>({0x90, 60, 100}));

    bus.removeOutput("dev");
    output->sendMessageNow(bytes({0x80, 60, 0}));
    EXPECT_EQ(received.size(), 1u) << "a vanished port swallows what is sent to it";
}

TEST(MidiBus, DeviceMessagesArriveInOrderOnTheBusThread)
{
    midiio::MidiBus bus;
    bus.addInput("Dev", "dev");

    test::CollectingCallback callback;
    auto input = bus.openInput("dev", &callback);
    ASSERT_NE(input, nullptr);

    bus.sendFromDevice("dev", bytes({0xB0, 1, 1}));
    // An absence cannot be waited for, so a fixed time passes. The early message must not be kept
    // for later either: it would then show up ahead of the numbered ones.
    test::runFor(50);
    EXPECT_EQ(callback.size(), 0u) << "nothing arrives before start()";

    input->start();
    const auto sent = numbered(500);
    // Overtaken by everything below, however slowly a loaded machine sends it.
    bus.sendFromDevice("dev", bytes({0xB0, 2, 2}), 1000);
    for (auto& m : sent)
        bus.sendFromDevice("dev", m);

    // 500 prompt messages and the delayed one make 501.
    ASSERT_TRUE(test::runUntil([&] { return callback.size() == sent.size() + 1; }));
    const auto got = callback.getMessages();
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(bytesOf(got[i]), bytesOf(sent[i])) << "message " << i;
    EXPECT_EQ(bytesOf(got.back()), std::vector<int>({0xB0, 2, 2}));

    for (auto thread : callback.getThreads())
        EXPECT_NE(thread, std::this_thread::get_id()) << "delivered on the message thread";

    input->stop();
    bus.sendFromDevice("dev", bytes({0xB0, 3, 3}));
    // Gives a message sent after stop() time to arrive wrongly; the count must stay at 501.
    test::runFor(50);
    EXPECT_EQ(callback.size(), sent.size() + 1);
}

TEST(MidiBus, UnpluggedInputDeliversNothingEvenWhenReplugged)
{
    midiio::MidiBus bus;
    bus.addInput("Dev", "dev");

    test::CollectingCallback oldCallback, newCallback;
    auto oldInput = bus.openInput("dev", &oldCallback);
    oldInput->start();

    bus.sendFromDevice("dev", bytes({0xB0, 1, 1}), 40); // still queued when the port goes
    bus.removeInput("dev");
    // Sent while no port has this identifier, so neither the old input nor the next one may
    // receive it.
    bus.sendFromDevice("dev", bytes({0xB0, 1, 2}));

    // The same name and identifier again, yet the old handle must not come back to life with them.
    bus.addInput("Dev", "dev");
    auto newInput = bus.openInput("dev", &newCallback);
    newInput->start();
    bus.sendFromDevice("dev", bytes({0xB0, 1, 3}));

    ASSERT_TRUE(test::runUntil([&] { return newCallback.size() == 1; }));
    // Outlasts the 40 ms delay of the message queued before the unplugging, so it would have
    // reached either callback by now.
    test::runFor(80);
    EXPECT_EQ(oldCallback.size(), 0u);
    ASSERT_EQ(newCallback.size(), 1u);
    EXPECT_EQ(bytesOf(newCallback.getMessages()[0]), std::vector<int>({0xB0, 1, 3}));
}

TEST(MidiBus, TimedBlocksLeaveFromTheBackgroundThreadInTimeOrder)
{
    midiio::MidiBus bus;
    // Guards values, which the output's callback fills on the background thread while the test
    // reads it.
    juce::CriticalSection lock;
    std::vector<int> values;
    std::atomic<bool> onCallingThread{false};
    const auto caller = std::this_thread::get_id();
    bus.addOutput(
        "Dev",
        [&](const juce::MidiMessage& m)
        {
            const juce::ScopedLock sl(lock);
            values.push_back(m.getControllerValue());
            if (std::this_thread::get_id() == caller)
                onCallingThread = true;
        },
        "dev");

    auto output = bus.openOutput("dev");
    EXPECT_FALSE(output->isBackgroundThreadRunning());
    output->startBackgroundThread();
    EXPECT_TRUE(output->isBackgroundThreadRunning());

    const auto now = juce::Time::getMillisecondCounterHiRes();
    juce::MidiBuffer later, sooner;
    later.addEvent(juce::MidiMessage::controllerEvent(1, 7, 2), 441); // 10 ms into the block
    sooner.addEvent(juce::MidiMessage::controllerEvent(1, 7, 1), 0);
    // Handed over in the wrong order on purpose: this one is due at now + 5 + 10 = 15 ms, the next
    // at now + 5 ms. Only sorting by time gives 1 before 2.
    output->sendBlockOfMessages(later, now + 5, 44100.0);
    output->sendBlockOfMessages(sooner, now + 5, 44100.0);

    ASSERT_TRUE(test::runUntil(
        [&]
        {
            const juce::ScopedLock sl(lock);
            return values.size() == 2;
        }));
    EXPECT_EQ(values, std::vector<int>({1, 2}));
    EXPECT_FALSE(onCallingThread);

    juce::MidiBuffer far;
    far.addEvent(juce::MidiMessage::controllerEvent(1, 7, 3), 0);
    // Due in a minute. A stop that waited for it would stall the test, and one that sent it early
    // would leave three values.
    output->sendBlockOfMessages(far, juce::Time::getMillisecondCounterHiRes() + 60000, 44100.0);
    output->stopBackgroundThread(); // drops what has not left yet, without waiting for it
    EXPECT_FALSE(output->isBackgroundThreadRunning());
    const juce::ScopedLock sl(lock);
    EXPECT_EQ(values.size(), 2u);
}

namespace
{
// The current logger is one for the whole process, so only one of these can record at a time. The
// destructor unsets it before the lines are destroyed, so that no later message reaches a dead
// object.
class RecordingLogger : public juce::Logger
{
public:
    RecordingLogger() { juce::Logger::setCurrentLogger(this); }
    ~RecordingLogger() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};

// Ports 1, 2 and 3 exist as input and output under the same identifiers, so a test can run the
// same steps for either direction. A list from makeList holds them in that order: list[1] is port
// 2.
struct DeviceListFixture : ::testing::Test
{
    DeviceListFixture()
    {
        for (auto id : {"1", "2", "3"})
        {
            bus.addInput("Port " + juce::String(id), id);
            bus.addOutput(
                "Port " + juce::String(id), [](const juce::MidiMessage&) {}, id);
        }
    }

    // One entry per bus port; the ports of the given identifiers are opened.
    midiio::MidiDeviceList makeList(bool isInput, juce::StringArray openIds)
    {
        midiio::MidiDeviceList list;
        for (auto& info : isInput ? bus.getAvailableInputs() : bus.getAvailableOutputs())
        {
            auto* entry = list.add(new midiio::MidiDeviceListEntry(info));
            // The entry stays in the list without a port, as a device that is known but not open.
            if (!openIds.contains(info.identifier))
                continue;
            if (isInput)
                entry->inputPort = bus.openInput(info.identifier, &callback);
            else
                entry->outputPort = bus.openOutput(info.identifier);
        }
        return list;
    }

    midiio::MidiBus bus;
    test::CollectingCallback callback;
    RecordingLogger logger;
};

juce::StringArray identifiersOf(const midiio::MidiDeviceList& list)
{
    juce::StringArray ids;
    for (auto* entry : list)
        ids.add(entry->portInfo.identifier);
    return ids;
}
} // namespace

TEST_F(DeviceListFixture, CloseUnpluggedDevicesClosesExactlyWhatVanished)
{
    for (bool isInput : {true, false})
    {
        SCOPED_TRACE(isInput ? "inputs" : "outputs");
        logger.lines.clear();
        auto list = makeList(isInput, {"1", "2"});
        // Holds the entry itself, so the test can tell later that it was left in place and not
        // replaced by an equal one.
        midiio::MidiDeviceListEntry::Ptr kept = list[1];

        // Port 1 vanished, port 3 (never opened) too; port 2 is still there.
        auto current = isInput ? bus.getAvailableInputs() : bus.getAvailableOutputs();
        // The higher index goes first. After remove(0) only two ports would be left, and index 2
        // would hit nothing.
        current.remove(2);
        current.remove(0);
        midiio::closeUnpluggedDevices(list, current, isInput);

        EXPECT_EQ(identifiersOf(list), juce::StringArray({"2"}));
        EXPECT_EQ(list[0], kept);
        EXPECT_TRUE(isInput ? kept->inputPort != nullptr : kept->outputPort != nullptr);
        // One line only: port 3 leaves the list too, but had nothing open to close. Name and
        // direction are joined without a space, as in "Port 1Input".
        EXPECT_EQ(logger.lines, juce::StringArray({juce::String("closeDevice: Close MIDI Port: Port 1") +
                                                   (isInput ? "Input" : "Output")}));
    }
}

TEST_F(DeviceListFixture, OfTwoPortsWithOneNameOnlyTheVanishedOneCloses)
{
    for (bool isInput : {true, false})
    {
        SCOPED_TRACE(isInput ? "inputs" : "outputs");
        // Each pass adds the twin only in its own direction. It is listed last, behind port 3, and
        // so lands at index 2 once port 1 has gone.
        if (isInput)
            bus.addInput("Port 1", "1b");
        else
            bus.addOutput(
                "Port 1", [](const juce::MidiMessage&) {}, "1b");

        auto list = makeList(isInput, {"1", "1b"});
        auto current = isInput ? bus.getAvailableInputs() : bus.getAvailableOutputs();
        current.removeIf([](const juce::MidiDeviceInfo& info) { return info.identifier == "1"; });

        midiio::closeUnpluggedDevices(list, current, isInput);

        EXPECT_EQ(identifiersOf(list), juce::StringArray({"2", "3", "1b"}));
        auto* twin = list[2].get();
        EXPECT_TRUE(isInput ? twin->inputPort != nullptr : twin->outputPort != nullptr);
    }
}

TEST_F(DeviceListFixture, ARenamedPortCountsAsAnotherPort)
{
    auto list = makeList(false, {"1"});
    auto current = bus.getAvailableOutputs();
    // Changes a copy of the bus's listing. The identifier is still "1", so the entry is dropped
    // because of its name alone.
    current.getReference(0).name = "Port 1 renamed";

    midiio::closeUnpluggedDevices(list, current, false);
    EXPECT_EQ(identifiersOf(list), juce::StringArray({"2", "3"}));
}

TEST_F(DeviceListFixture, CloseAndRemoveAllEmptiesTheListAndLogsEachOpenPort)
{
    auto list = makeList(true, {"2"});
    // Keeps the entry alive after the list lets go of it, so its port can be checked for closure.
    midiio::MidiDeviceListEntry::Ptr open = list[1];

    midiio::closeAndRemoveAllMIDIDevices(list, true);

    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(open->inputPort, nullptr);
    EXPECT_EQ(logger.lines, juce::StringArray({"closeDevice: Close MIDI Port: Port 2Input"}));
}

TEST_F(DeviceListFixture, ClosedInputDeliversNothingMore)
{
    auto list = makeList(true, {"1"});
    list[0]->inputPort->start();
    bus.sendFromDevice("1", bytes({0xB0, 1, 1}));
    // Proves that the path works, so the silence further down can only come from the closing.
    ASSERT_TRUE(test::runUntil([&] { return callback.size() == 1; }));

    // Closes the port of that name but leaves its entry in the list, which still has three.
    midiio::closeDevice(list, true, "Port 1");
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->inputPort, nullptr);

    bus.sendFromDevice("1", bytes({0xB0, 1, 2}));
    test::runFor(50);
    EXPECT_EQ(callback.size(), 1u);
}

TEST(JuceMidiSystem, ScanningWithoutMidiHardwarePrintsNothing)
{
    // Captures the stderr of the whole process. The inner block ends before the text is read, so
    // anything printed while the system is destroyed counts as well.
    testing::internal::CaptureStderr();
    {
        midiio::JuceMidiSystem system;
        for (int i = 0; i < 3; ++i)
        {
            system.getAvailableInputs();
            system.getAvailableOutputs();
        }
        test::CollectingCallback callback;
        EXPECT_EQ(system.openInput("no such port", &callback), nullptr);
        EXPECT_EQ(system.openOutput("no such port"), nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MidiSystem, InstalledSystemReplacesTheDefaultWhileItLives)
{
    auto& standard = midiio::getMidiSystem();
    {
        midiio::MidiBus bus;
        // Declared after the bus and therefore destroyed first, so the installed system never
        // refers to a dead bus.
        const midiio::ScopedMidiSystem installed(bus);
        EXPECT_EQ(&midiio::getMidiSystem(), &bus);
    }
    EXPECT_EQ(&midiio::getMidiSystem(), &standard);
}
