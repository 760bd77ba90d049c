/*
 * Runs the MIDI link against a simulated interface on an in-process bus and watches it find ports,
 * shake hands by ping, stay alive, lose the connection and recover. The fixture shortens the
 * link's times before start(), and the tests steer how the simulated mixer answers pings. Results
 * come back through a recording listener, the link's state and what the mixer received. Since the
 * link works in the background, the tests wait for a state or an event before going on.
 */
#include "MessageLoop.h"
#include "MidiTestSupport.h"
#include "VantorMidiConnection.h"
#include "sim/SimulatedInterface.h"

#include <gtest/gtest.h>

using namespace vantor;
using vantor::test::bytes;
using vantor::test::bytesOf;
using LinkState = VantorMidiConnection::LinkState;
using PingMode = sim::SimMixerProtocol::PingMode;

namespace
{
/** Records the link's events; incoming messages arrive on the bus thread. */
class RecordingListener : public VantorMidiConnection::Listener
{
public:
    struct Failure
    {
        int failCount, retryDelayMs;
    };

    void midiDeviceConnected(const juce::MidiDeviceInfo& in, const juce::MidiDeviceInfo& out) override
    {
        ++connected;
        lastInput = in;
        lastOutput = out;
        events.add("connected");
    }

    void midiDeviceDisconnected() override
    {
        ++disconnected;
        events.add("disconnected");
    }

    void midiHandshakeTimedOut(int attempt, int maxAttempts) override
    {
        events.add("timeout " + juce::String(attempt) + "/" + juce::String(maxAttempts));
    }

    void midiHandshakeFailed(int failCount, int retryDelayMs) override
    {
        failures.push_back({failCount, retryDelayMs});
        events.add("failed " + juce::String(failCount));
    }

    void midiMessageReceived(const juce::MidiMessage& message) override
    {
        // Only the messages are guarded. The counters and events are written and read without a
        // lock, so the link has to report those on the thread that runs the test.
        const juce::ScopedLock sl(lock);
        messages.push_back(message);
    }

    std::vector<juce::MidiMessage> getMessages() const
    {
        // Hands out a copy, so a test can walk through it while more messages arrive.
        const juce::ScopedLock sl(lock);
        return messages;
    }

    int connected = 0, disconnected = 0;
    juce::MidiDeviceInfo lastInput, lastOutput;
    // All kinds of event share one list, so a test can check their order across kinds.
    juce::StringArray events;
    std::vector<Failure> failures;

private:
    juce::CriticalSection lock;
    std::vector<juce::MidiMessage> messages;
};

struct MidiLinkFixture : ::testing::Test
{
    // The times depend on each other: with a keep-alive every 20 ms, about seven fit into the 150
    // ms link timeout, so one late reply does not lose the link. Retry delays can double three
    // times, from 10 to 80 ms, before they reach their limit.
    MidiLinkFixture()
    {
        link.setListener(&listener);
        link.scanIntervalMs = 10;
        link.handshakeTimeoutMs = 40;
        link.initialRetryDelayMs = 10;
        link.maxRetryDelayMs = 80;
        link.keepAliveIntervalMs = 20;
        link.linkTimeoutMs = 150;
    }

    ~MidiLinkFixture() override { link.stop(); }

    int pingsReceived() const { return device.getMixer().getPingCount(); }

    bool connectLink()
    {
        device.plugIn();
        link.start();
        return test::runUntil([&] { return link.getState() == LinkState::Connected; });
    }

    // The order of declaration matters: the device and the link refer to the bus, and the link
    // reports to the listener. The link comes last and so is destroyed first.
    midiio::MidiBus bus;
    sim::SimulatedInterface device{bus};
    RecordingListener listener;
    VantorMidiConnection link{bus};
};

} // namespace

TEST(MidiLinkFilter, OpensOnlyTheInterfacesDawControlPort)
{
    const struct
    {
        const char* name;
        bool matches;
    } cases[] = {
        {"Vantor k6 DAW Control", true},
        {"Vantor k6 (2) DAW Control Port 1", true},
        {"DAW Control Vantor k6", true},
        {"Vantor k6 MIDI", false},
        {"Other Box DAW Control", false},
        {"vantor k6 DAW Control", false},
        {"Vantor k6 daw control", false},
        {"VANTOR K6 DAW CONTROL", false},
        {"", false},
    };

    // The identifier is the same for each row, so only the name can decide. The rows ask for both
    // parts in exact case, in either order and with other text around them.
    for (auto& c : cases)
        EXPECT_EQ(VantorMidiConnection::matchesTargetDevice({c.name, "id"}), c.matches) << c.name;
}

TEST_F(MidiLinkFixture, AnAnswerConnectsAtOnce)
{
    link.handshakeTimeoutMs = 60000; // a connect at the handshake tick would never come in time
    device.getMixer().setPingMode(PingMode::late, 50);

    ASSERT_TRUE(connectLink());
    // A single event: no handshake attempt timed out before the connection.
    EXPECT_EQ(listener.events, juce::StringArray({"connected"}));
    EXPECT_EQ(listener.lastInput.name, "Vantor k6 DAW Control");
    EXPECT_EQ(listener.lastOutput.identifier, device.getMixer().getPortIdentifier());
}

TEST_F(MidiLinkFixture, SilentInterfaceFailsItsHandshakesWithGrowingDelays)
{
    device.getMixer().setPingMode(PingMode::silent);
    device.plugIn();
    link.start();

    // Five series of three 40 ms attempts take 600 ms, and the four delays between them 10 + 20 +
    // 40 + 80 = 150 ms. The long limit leaves room for a loaded machine.
    ASSERT_TRUE(test::runUntil([&] { return listener.failures.size() == 5; }, 20000));
    EXPECT_EQ(listener.connected, 0);

    std::vector<int> counts, delays;
    for (auto& f : listener.failures)
    {
        counts.push_back(f.failCount);
        delays.push_back(f.retryDelayMs);
    }
    EXPECT_EQ(counts, std::vector<int>({1, 2, 3, 4, 5}));
    // The delay doubles up to maxRetryDelayMs: the fifth would be 160 and is held at 80.
    EXPECT_EQ(delays, std::vector<int>({10, 20, 40, 80, 80}));

    juce::StringArray series{"timeout 1/3", "timeout 2/3", "timeout 3/3", "failed 1"};
    EXPECT_EQ(juce::StringArray(listener.events.begin(), 4), series);

    EXPECT_EQ(pingsReceived(), 15) << "three pings a series";

    // A new start counts failures from 1 again; the delay goes on growing from where it was.
    link.stop();
    listener.failures.clear();
    // Tells the two cases apart: a delay that began afresh would be 1, not 80.
    link.initialRetryDelayMs = 1;
    link.start();
    ASSERT_TRUE(test::runUntil([&] { return listener.failures.size() == 1; }));
    EXPECT_EQ(listener.failures[0].failCount, 1);
    EXPECT_EQ(listener.failures[0].retryDelayMs, 80);
}

TEST_F(MidiLinkFixture, PingRepliesStayWithTheLinkEverythingElseReachesTheListenerInOrder)
{
    ASSERT_TRUE(connectLink());

    const std::vector<juce::MidiMessage> passed{
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x70, 0x03, 0x40, 0x00, 0xF7}),
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x60, 0x05, 0xF7}),
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x7F, 0x7F, 0x00, 0xF7}), // 9 bytes: no ping reply
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x7F, 0x01, 0xF7}),
        bytes({0xB0, 0x07, 0x7F}),
    };
    const std::vector<juce::MidiMessage> replies{
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x7F, 0x7F, 0xF7}),
        bytes({0xF0, 0x01, 0x02, 0x03, 0x04, 0x7F, 0x7F, 0x00}), // other header and end: still a reply
    };

    device.getMixer().setPingMode(PingMode::silent); // no keep-alive replies in between
    auto& mixer = device.getMixer();
    for (size_t i = 0; i < passed.size(); ++i)
    {
        // A reply goes before each message that must pass, the two forms taking turns, so a filter
        // that swallowed a neighbour or changed the order would be noticed.
        mixer.sendToHost(replies[i % replies.size()]);
        mixer.sendToHost(passed[i]);
    }

    // With >=, a reply that slips through does not spoil the wait; the exact count after the pause
    // catches it.
    ASSERT_TRUE(test::runUntil([&] { return listener.getMessages().size() >= passed.size(); }));
    test::runFor(50);
    const auto got = listener.getMessages();
    ASSERT_EQ(got.size(), passed.size());
    for (size_t i = 0; i < passed.size(); ++i)
        EXPECT_EQ(bytesOf(got[i]), bytesOf(passed[i])) << "message " << i;
}

TEST_F(MidiLinkFixture, SilenceLosesTheLinkAndAnyMessageKeepsItAlive)
{
    ASSERT_TRUE(connectLink());

    device.getMixer().setPingMode(PingMode::silent);
    device.getMixer().startMeterStream(10);
    // 450 ms without a single ping reply, three times what the link tolerates in silence.
    test::runFor(3 * link.linkTimeoutMs);
    EXPECT_EQ(link.getState(), LinkState::Connected) << "meters alone keep the link";
    EXPECT_EQ(listener.disconnected, 0);

    device.getMixer().stopMeterStream();
    ASSERT_TRUE(test::runUntil([&] { return listener.disconnected == 1; }));
    EXPECT_NE(link.getState(), LinkState::Connected);

    // The link scans and handshakes again by itself.
    ASSERT_TRUE(test::runUntil([&] { return !listener.failures.empty(); }));
    device.getMixer().setPingMode(PingMode::answer);
    ASSERT_TRUE(test::runUntil([&] { return listener.connected == 2; }));
}

TEST_F(MidiLinkFixture, VanishedPortsLoseTheLinkAndItComesBackWithThem)
{
    ASSERT_TRUE(connectLink());

    link.linkTimeoutMs = 60000; // only the ports' absence can end it
    device.unplug();
    ASSERT_TRUE(test::runUntil([&] { return listener.disconnected == 1; }));
    EXPECT_EQ(link.getState(), LinkState::Scanning);

    // About five scans that find no ports; the link must go on looking without leaving the state.
    test::runFor(50);
    EXPECT_EQ(link.getState(), LinkState::Scanning);

    device.plugIn();
    ASSERT_TRUE(test::runUntil([&] { return listener.connected == 2; }));
    // No timeout or failure in between: without ports, no handshake was begun.
    EXPECT_EQ(listener.events, juce::StringArray({"connected", "disconnected", "connected"}));
}

TEST_F(MidiLinkFixture, OnlyTheFirstMatchingPortsAreTried)
{
    bus.addInput("Vantor k6 DAW Control", "broken");
    bus.addOutput(
        "Vantor k6 DAW Control", [](const juce::MidiMessage&) {}, "broken");
    bus.setOpenFails("broken", true);

    device.plugIn(); // listed after the broken pair
    link.start();
    // About 20 scans. Each stops at the broken pair, so the working interface behind it never gets
    // a ping.
    test::runFor(20 * link.scanIntervalMs);
    EXPECT_EQ(link.getState(), LinkState::Scanning);
    EXPECT_EQ(pingsReceived(), 0);

    bus.removeInput("broken");
    bus.removeOutput("broken");
    // With the broken pair gone, the interface's own ports are the first match.
    ASSERT_TRUE(test::runUntil([&] { return listener.connected == 1; }));
}

TEST_F(MidiLinkFixture, DisabledLinkNeitherStartsNorSends)
{
    device.plugIn();
    link.setEnabled(false);
    link.start();
    test::runFor(100);
    EXPECT_EQ(link.getState(), LinkState::Idle);
    EXPECT_EQ(pingsReceived(), 0);

    // Enabling is enough to start the link; start() is not called again.
    link.setEnabled(true);
    ASSERT_TRUE(test::runUntil([&] { return link.getState() == LinkState::Connected; }));

    const auto crosspoint = bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x29, 0x21, 0x19, 0x4D, 0xF7});
    link.setEnabled(false);
    link.send(crosspoint);
    link.setEnabled(true);
    ASSERT_TRUE(test::runUntil([&] { return link.getState() == LinkState::Connected; }));
    // Time for the message to turn up, had the disabled link kept it for the next connection
    // instead of dropping it.
    test::runFor(50);
    EXPECT_EQ(device.getMixer().getMixerState().crosspointLevel[9][5], 0);
}

TEST_F(MidiLinkFixture, SentMessagesLeaveInOrderFromTheOutputThread)
{
    ASSERT_TRUE(connectLink());
    // Clears what came in while connecting, so only later traffic is compared.
    device.getMixer().clearReceivedMessages();

    std::vector<juce::MidiMessage> sent;
    // The shifted byte runs 0, 8, 16 up to 56, so it differs in each message and stays below 128,
    // as a data byte must.
    for (int output = 0; output < 8; ++output)
        sent.push_back(bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x67, output << 3, 0x10, output, 0xF7}));
    for (auto& m : sent)
        link.send(m);

    // Keep-alive pings go on between the messages, so only those with 0x67 at index 5 are
    // compared.
    const auto outputsOnly = [&]
    {
        std::vector<std::vector<int>> got;
        for (auto& m : device.getMixer().getReceivedMessages())
            if (m.getRawData()[5] == 0x67)
                got.push_back(bytesOf(m));
        return got;
    };
    ASSERT_TRUE(test::runUntil([&] { return outputsOnly().size() == sent.size(); }));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(outputsOnly()[i], bytesOf(sent[i]));
}

TEST(MidiLinkStress, MeterFloodWhileTheLinkStopsRestartsAndDies)
{
    midiio::MidiBus bus;
    sim::SimulatedInterface device{bus};
    device.plugIn();
    device.getMixer().startMeterStream(0);

    for (int round = 0; round < 20; ++round)
    {
        // Declared before the link, so it outlives the link even when a failed assertion leaves
        // the round early.
        RecordingListener listener;
        auto link = std::make_unique<VantorMidiConnection>(bus);
        link->setListener(&listener);
        link->scanIntervalMs = 1;
        link->keepAliveIntervalMs = 5;

        link->start();
        ASSERT_TRUE(test::runUntil([&] { return listener.connected == 1; }));
        // Makes sure the flood has reached this listener, so stop() meets real traffic.
        ASSERT_TRUE(test::runUntil([&] { return !listener.getMessages().empty(); }));

        link->stop();
        link->start();
        ASSERT_TRUE(test::runUntil([&] { return listener.connected == 2; }));
        // In every other round the link is destroyed right after a send, when the message may not
        // have left yet.
        if (round % 2 == 0)
            link->send(bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x7F, 0x01, 0xF7}));

        link.reset(); // destroyed while connected and flooded
    }

    device.getMixer().stopMeterStream();
}
