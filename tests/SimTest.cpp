/*
 * Drives a simulated interface over a MIDI bus from the host's side and checks what it keeps,
 * answers and ignores. Each test sends through one output port, then reads the device's state
 * directly or waits for its messages to collect in a shared callback. That collection is not
 * cleared within a test, so expected counts are running totals. Settings are checked straight
 * after sending, while replies need the message loop to run first. The tests cover settings,
 * malformed input, queries, pings, meters and unplugging.
 */
#include "MessageLoop.h"
#include "MidiTestSupport.h"
#include "MixerProtocol.h"
#include "sim/SimulatedInterface.h"

#include <gtest/gtest.h>

#include <set>

using namespace vantor;
using vantor::test::bytes;
using vantor::test::bytesOf;
using PingMode = sim::SimMixerProtocol::PingMode;

namespace
{
/** The host's end of the interface's DAW Control port. */
struct SimFixture : ::testing::Test
{
    // The device is plugged in first because its ports are on the bus only while it is plugged in,
    // and both are opened here by its identifier.
    SimFixture()
    {
        device.plugIn();
        const auto id = device.getMixer().getPortIdentifier();
        output = bus.openOutput(id);
        input = bus.openInput(id, &fromDevice);
        input->start();
    }

    // Waits for a total of count messages since the fixture was built, not count new ones, and
    // returns them all. The extra wait lets a surplus message show up as a larger size. A timeout
    // fails the test but still returns, so callers assert the size before indexing.
    std::vector<juce::MidiMessage> replies(size_t count)
    {
        EXPECT_TRUE(test::runUntil([&] { return fromDevice.size() >= count; }));
        test::runFor(30); // and nothing more
        return fromDevice.getMessages();
    }

    // Members are destroyed in reverse order: the input port goes before the callback it points
    // to, and the ports and device go before the bus they use.
    midiio::MidiBus bus;
    sim::SimulatedInterface device{bus};
    test::CollectingCallback fromDevice;
    std::unique_ptr<midiio::MidiOutputPort> output;
    std::unique_ptr<midiio::MidiInputPort> input;
};
} // namespace

TEST_F(SimFixture, KeepsAndEchoesTheSettingsItIsSent)
{
    // The encoder message comes last because it has no echo, so echo i lines up with setting i for
    // the other six. Level 16422 exceeds 16383, the most two 7-bit MIDI data bytes can hold;
    // losing the higher bits would leave 38.
    const std::vector<juce::MidiMessage> settings{
        MixerSysEx::makeCrosspointMessage(9, 5, 3277, true),
        MixerSysEx::makeOutputLevelMessage(3, 16422, true),
        MixerSysEx::makeInputTypeMessage(0, 0x08),
        MixerSysEx::makeInputTypeMessage(1, 0x04),
        MixerSysEx::makeMixerMessage(MixerSysExCommand::routingAndPhase, {0x15}),
        MixerSysEx::makeLoopbackSourceMessage(7),
        MixerSysEx::makeMixEncoderMessage(0x33), // kept, not echoed
    };
    for (auto& m : settings)
        output->sendMessageNow(m);

    const auto state = device.getMixer().getMixerState();
    EXPECT_EQ(state.crosspointLevel[9][5], 3277);
    EXPECT_TRUE(state.crosspointMuted[9][5]);
    // 9 is binary 1001 and 1 is 0001, so losing the source's fourth bit would write to source 1
    // instead.
    EXPECT_EQ(state.crosspointLevel[1][5], 0) << "source 9 is not source 1";
    EXPECT_EQ(state.outputLevel[3], 16422);
    EXPECT_TRUE(state.outputMuted[3]);
    EXPECT_EQ(state.inputType[0], 0x08);
    EXPECT_EQ(state.inputType[1], 0x04);
    EXPECT_EQ(state.phaseAndRouting, 0x15);
    // The state holds the encoded source, 0x0C, not the 7 passed to the message maker.
    EXPECT_EQ(state.loopbackSource, 0x0C);
    EXPECT_EQ(state.encoderPosition, 0x33);

    const auto echoes = replies(settings.size() - 1);
    ASSERT_EQ(echoes.size(), settings.size() - 1);
    for (size_t i = 0; i < echoes.size(); ++i)
        EXPECT_EQ(bytesOf(echoes[i]), bytesOf(settings[i])) << "echo " << i;

    // With echoes off the setting must still be stored, while the running total of replies stays
    // at six.
    device.getMixer().setEchoSettings(false);
    output->sendMessageNow(MixerSysEx::makeOutputLevelMessage(3, 1, false));
    EXPECT_EQ(device.getMixer().getMixerState().outputLevel[3], 1);
    EXPECT_EQ(replies(echoes.size()).size(), echoes.size());
}

TEST_F(SimFixture, IgnoresWhatIsNotAWellFormedMixerSetting)
{
    const std::vector<juce::MidiMessage> junk{
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x29, 0x21, 0x19, 0xF7}),       // crosspoint one byte short
        bytes({0xF0, 0x00, 0x20, 0x54, 0x35, 0x29, 0x21, 0x19, 0x4D, 0xF7}), // boot-loader family
        bytes({0xF0, 0x00, 0x20, 0x55, 0x34, 0x29, 0x21, 0x19, 0x4D, 0xF7}), // another maker
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x2F, 0x21, 0x19, 0x4D, 0xF7}), // source 15
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x67, 0x48, 0x19, 0x4D, 0xF7}), // output 9
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0x62, 0x15, 0x00, 0xF7}),       // routing one byte long
        bytes({0xF0, 0x00, 0x20, 0x54, 0x34, 0xF7}),
        bytes({0xF0, 0xF7}),
        bytes({0x90, 0x3C, 0x64}),
    };
    for (auto& m : junk)
        output->sendMessageNow(m);

    // A fresh device starts with these values at zero, so any junk message taken as a level or
    // routing setting would show here.
    const auto state = device.getMixer().getMixerState();
    for (auto& row : state.crosspointLevel)
        for (auto level : row)
            EXPECT_EQ(level, 0);
    for (auto level : state.outputLevel)
        EXPECT_EQ(level, 0);
    EXPECT_EQ(state.phaseAndRouting, 0);
    EXPECT_TRUE(replies(0).empty());
    // Rejected messages are logged too, which proves the junk reached the device and the zeros
    // above are not just a lost send.
    EXPECT_EQ(device.getMixer().getReceivedMessages().size(), junk.size());
}

TEST_F(SimFixture, AnswersSerialNumberAndFirmwareVersions)
{
    output->sendMessageNow(MixerSysEx::makeSerialNumberRequest());
    output->sendMessageNow(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::stc));
    output->sendMessageNow(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp));

    // The first three replies have not been collected yet, but must still carry the earlier
    // values: an answer is fixed when its request is handled.
    device.getMixer().setSerialNumber("K6-2024-00042");
    device.getMixer().setFirmwareVersions("0123", "0456");
    output->sendMessageNow(MixerSysEx::makeSerialNumberRequest());
    output->sendMessageNow(FirmwareVersionQuery::makeRequest(FirmwareVersionQuery::dxp));

    const auto got = replies(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(MixerSysEx::decodeSerialNumberReply(got[0]).has_value());
    EXPECT_EQ(FirmwareVersionQuery::decodeReply(got[1])->displayText(), "02.00");
    EXPECT_EQ(FirmwareVersionQuery::decodeReply(got[2])->displayText(), "02.0E");
    EXPECT_EQ(FirmwareVersionQuery::decodeReply(got[2])->packedWord(),
              FirmwareVersionQuery::packWord('2', '0', 'e'));
    EXPECT_EQ(MixerSysEx::decodeSerialNumberReply(got[3]), juce::String("K6-2024-00042"));
    EXPECT_EQ(FirmwareVersionQuery::decodeReply(got[4])->displayText(), "04.56");
}

TEST_F(SimFixture, StateRequestSendsTheWholeMixer)
{
    output->sendMessageNow(MixerSysEx::makeCrosspointMessage(11, 7, 32767, false));
    output->sendMessageNow(MixerSysEx::makeOutputLevelMessage(6, 100, true));
    device.getMixer().setEchoSettings(false);
    // Both settings were sent with echoes on, so this is 2 and marks where the state reply begins.
    const auto echoes = replies(2).size();

    output->sendMessageNow(MixerSysEx::makeStateRequest());
    // 12 sources by 8 destinations give 96 crosspoints; with 8 output levels and 4 further
    // messages that is 108, or 110 with the echoes. Turning echoes off must not silence this
    // reply.
    const auto got = replies(echoes + 12 * 8 + 8 + 4);
    ASSERT_EQ(got.size(), echoes + 12 * 8 + 8 + 4);

    // A set, so a crosspoint sent twice cannot stand in for a missing one.
    std::set<std::pair<int, int>> crosspoints;
    bool sawRouting = false, sawLoopback = false;
    for (size_t i = echoes; i < got.size(); ++i)
    {
        if (auto c = MixerSysEx::decodeCrosspoint(got[i]))
        {
            crosspoints.insert({c->source, c->destination});
            if (c->source == 11 && c->destination == 7)
            {
                EXPECT_EQ(c->level, 32767);
            }
        }
        else if (auto o = MixerSysEx::decodeOutputLevel(got[i]); o && o->output == 6)
        {
            EXPECT_EQ(o->level, 100);
            EXPECT_TRUE(o->muted);
        }
        sawRouting |= MixerSysEx::decodeRoutingAndPhase(got[i]).has_value();
        sawLoopback |= MixerSysEx::decodeLoopbackSource(got[i]).has_value();
    }
    EXPECT_EQ(crosspoints.size(), 96u);
    EXPECT_TRUE(sawRouting && sawLoopback);
}

TEST_F(SimFixture, PingIsAnsweredIgnoredOrAnsweredLate)
{
    auto& mixer = device.getMixer();

    output->sendMessageNow(MixerSysEx::makePing());
    auto got = replies(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(bytesOf(got[0]), bytesOf(MixerSysEx::makePing()));

    mixer.setPingMode(PingMode::silent);
    output->sendMessageNow(MixerSysEx::makePing());
    // The total stays at 1, so the silent ping added nothing.
    EXPECT_EQ(replies(1).size(), 1u);

    mixer.setPingMode(PingMode::late, 150);
    const auto sentAt = juce::Time::getMillisecondCounterHiRes();
    output->sendMessageNow(MixerSysEx::makePing());
    got = replies(2);
    ASSERT_EQ(got.size(), 2u);
    // Time stamps are in seconds and sentAt in milliseconds, hence the factor of 1000. The bound
    // allows 5 ms of slack on the 150 ms delay.
    EXPECT_GE(got[1].getTimeStamp() * 1000.0, sentAt + 145.0);
    // The unanswered ping counts as well.
    EXPECT_EQ(mixer.getPingCount(), 3);
}

TEST_F(SimFixture, SendsReportsOnRequest)
{
    auto& mixer = device.getMixer();
    mixer.sendMeterLevel(MeterIndex::hp4, 0x40);
    mixer.sendMidiStatus(0x25);
    mixer.sendEncoderTarget(2);
    mixer.sendEncoderPosition(0x33);
    mixer.sendInputType(1, 0x0B);

    const auto got = replies(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(MixerSysEx::decodeMeter(got[0])->index, MeterIndex::hp4);
    EXPECT_EQ(MixerSysEx::decodeMeter(got[0])->level, 0x40);
    // The status byte is split in two: 0x25 is 0x01 for the colour plus 0x24 for activity.
    EXPECT_EQ(MixerSysEx::decodeMidiStatus(got[1])->ledColourBits, 0x01);
    EXPECT_EQ(MixerSysEx::decodeMidiStatus(got[1])->activityBits, 0x24);
    EXPECT_EQ(MixerSysEx::decodeEncoderTarget(got[2]), 2);
    EXPECT_EQ(MixerSysEx::decodeMixEncoder(got[3]), 0x33);
    EXPECT_EQ(MixerSysEx::decodeInputType(got[4])->input, 1);
    EXPECT_TRUE(MixerSysEx::decodeInputType(got[4])->isHiZ());

    mixer.startMeterStream(5);
    // Five reports are already in, so this waits for two meter messages per index on average.
    ASSERT_TRUE(test::runUntil([&] { return fromDevice.size() >= 5 + 2 * MeterIndex::count; }));
    mixer.stopMeterStream();
    // The bus keeps the order: once a marker sent now arrives, every meter already sent has too.
    const auto marker = MixerSysEx::makeMixEncoderMessage(0x11);
    mixer.sendToHost(marker);
    // The earlier encoder report was 0x33, so it cannot be mistaken for this 0x11 marker.
    ASSERT_TRUE(test::runUntil(
        [&] { return MixerSysEx::decodeMixEncoder(fromDevice.getMessages().back()) == 0x11; }));
    const auto streamed = fromDevice.size();
    test::runFor(30);
    EXPECT_EQ(fromDevice.size(), streamed) << "nothing after the stream stopped";

    std::set<int> meters;
    for (auto& m : fromDevice.getMessages())
        if (auto meter = MixerSysEx::decodeMeter(m))
            meters.insert(meter->index);
    EXPECT_EQ(meters.size(), (size_t)MeterIndex::count);
}

TEST_F(SimFixture, UnpluggedItsPortsVanishAndComeBack)
{
    // Notes how many inputs the bus lists at the moment of each call, which shows whether
    // listeners run before or after the ports change.
    struct Recorder : sim::SimulatedInterface::PlugListener
    {
        void simulatedInterfacePlugged(sim::SimulatedInterface& d, bool pluggedIn) override
        {
            calls.push_back({pluggedIn, d.getBus().getAvailableInputs().size()});
        }
        std::vector<std::pair<bool, int>> calls;
    } recorder;
    device.addPlugListener(&recorder);

    device.unplug();
    EXPECT_TRUE(bus.getAvailableInputs().isEmpty());
    EXPECT_TRUE(bus.getAvailableOutputs().isEmpty());
    output->sendMessageNow(MixerSysEx::makeOutputLevelMessage(0, 500, false));
    EXPECT_EQ(device.getMixer().getMixerState().outputLevel[0], 0);

    device.plugIn();
    EXPECT_EQ(bus.getAvailableOutputs().size(), 1);
    output->sendMessageNow(MixerSysEx::makeOutputLevelMessage(0, 500, false));
    EXPECT_EQ(device.getMixer().getMixerState().outputLevel[0], 0) << "an old handle stays dead";

    // The identifier still works after replugging, but only a newly opened port reaches the
    // device.
    auto reopened = bus.openOutput(device.getMixer().getPortIdentifier());
    ASSERT_NE(reopened, nullptr);
    reopened->sendMessageNow(MixerSysEx::makeOutputLevelMessage(0, 500, false));
    EXPECT_EQ(device.getMixer().getMixerState().outputLevel[0], 500);

    // Listeners hear of the unplug while the ports are still there, of the plug-in once they are.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<bool, int>>{{false, 1}, {true, 1}}));
    // The recorder is local to this test while the device belongs to the fixture and outlives it,
    // so the device must not keep a pointer to it.
    device.removePlugListener(&recorder);
}
