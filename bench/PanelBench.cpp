// The control panel's traffic: its link's send, a fader move and the decoding
// of the interface's messages, each beside the same messages handled the plain
// way: sent straight to the same port, or decoded without the queue.
#include "Bench.h"
#include "MainComponent.h"
#include "MixerProtocol.h"
#include "PanelSimRig.h"
#include "ScopedSettingsFolder.h"

#include <algorithm>
#include <chrono>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int sendRuns = 5000;
constexpr int decodedMessages = 20000;
constexpr int decodeRounds = 5;

/** A main component linked to the simulated interface, at the program's own intervals. */
struct LinkedPanel
{
    LinkedPanel()
    {
        rig.plugIn();
        panel = std::make_unique<MainComponent>();
        linked = DispatchLoop::runUntil(
            [this]
            { return panel->m_midiConnection.getState() == VantorMidiConnection::LinkState::Connected; },
            30000);
        // What follows the link is not measured: the moves count from now.
        panel->stopTimer(restoreAfterLinkTimer);
        panel->m_ignoreDeviceLevels = false;
        DispatchLoop::run(20);
        rig.mixer().setEchoSettings(false);
        rig.mixer().clearReceivedMessages();
    }

    ScopedSettingsFolder settings;
    sim::PanelSimRig rig;
    std::unique_ptr<MainComponent> panel;
    bool linked = false;
};

/** The port the panel's link sends to, opened once more, as a program would
    open it to send the same messages itself. */
std::unique_ptr<midiio::MidiOutputPort> openInterfacePort(midiio::MidiBus& bus)
{
    for (const auto& output : bus.getAvailableOutputs())
        if (VantorMidiConnection::matchesTargetDevice(output))
            if (auto port = bus.openOutput(output.identifier))
            {
                port->startBackgroundThread();
                return port;
            }
    return nullptr;
}

/** Hands the messages to the port's sending thread, as the link does: each due
    a few milliseconds from now. */
void sendStraight(midiio::MidiOutputPort& port, const std::vector<juce::MidiMessage>& messages)
{
    for (const auto& message : messages)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent(message, 0);
        port.sendBlockOfMessages(buffer, juce::Time::getMillisecondCounter() + 5.0, 44100.0);
    }
}

struct Timing
{
    double medianUs = 0.0, p99Us = 0.0;
};

Timing summarise(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[(us.size() * 99) / 100]};
}

double microsecondsOf(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

/** Times step and its baseline in turns, so both meet the same load. A send
    takes about a microsecond, below what nowMs() resolves. */
std::pair<Timing, Timing> timeInTurns(int runs, const std::function<void(int)>& step,
                                      const std::function<void(int)>& baseline)
{
    std::vector<double> stepUs, baselineUs;
    for (int i = 0; i < runs; ++i)
    {
        stepUs.push_back(microsecondsOf([&] { step(i); }));
        baselineUs.push_back(microsecondsOf([&] { baseline(i); }));
    }
    return {summarise(stepUs), summarise(baselineUs)};
}

void printTimings(const juce::String& name, const juce::String& baselineName,
                  const std::pair<Timing, Timing>& timings)
{
    printFigure(name + " (median)", timings.first.medianUs, "us", baselineName + " (median)",
                timings.second.medianUs);
    printFigure(name + " (p99)", timings.first.p99Us, "us", baselineName + " (p99)", timings.second.p99Us);
}

/** Waits until everything sent has reached the interface (nothing more for a
    while), then forgets it. */
void drain(sim::SimMixerProtocol& mixer)
{
    for (size_t count = mixer.getReceivedMessages().size();;)
    {
        DispatchLoop::run(100);
        const auto now = mixer.getReceivedMessages().size();
        if (now == count)
            break;
        count = now;
    }
    mixer.clearReceivedMessages();
}

/** What one call of step sends to the interface. */
std::vector<juce::MidiMessage> messagesSentBy(sim::SimMixerProtocol& mixer, const std::function<void()>& step)
{
    drain(mixer);
    step();
    DispatchLoop::runUntil([&] { return !mixer.getReceivedMessages().empty(); }, 10000, 1);
    DispatchLoop::run(100); // the rest of what it sent arrives within its few milliseconds
    return mixer.getReceivedMessages();
}
} // namespace

VANTOR_BENCHMARK(panelLevels)
{
    LinkedPanel linked;
    if (!linked.linked)
        return fail("the panel never linked to the simulated interface");
    auto& panel = *linked.panel;
    auto& mixer = linked.rig.mixer();
    const auto port = openInterfacePort(linked.rig.bus);
    if (port == nullptr)
        return fail("the interface's port did not open");

    const std::vector<juce::MidiMessage> crosspoint{MixerSysEx::makeCrosspointMessage(4, 4, 16422, false)};
    const auto link = timeInTurns(
        sendRuns, [&](int) { panel.m_midiConnection.send(crosspoint.front()); },
        [&](int) { sendStraight(*port, crosspoint); });
    drain(mixer);

    // A stereo strip: four crosspoints per selected target and move. The
    // baseline is a stock slider of the same range, moved the same way, whose
    // listener sends what one of the panel's moves sends straight to the port.
    const auto move = [&](int i)
    { panel.m_vSliders1[4]->setValue(i % 2 == 0 ? -6.0 : -12.0, juce::sendNotificationSync); };
    juce::Slider plainSlider;
    plainSlider.setRange(panel.m_vSliders1[4]->getRange(), panel.m_vSliders1[4]->getInterval());
    const auto timeMoves = [&](const juce::String& name)
    {
        const auto sent =
            messagesSentBy(mixer, [&] { panel.m_vSliders1[4]->setValue(-9.0, juce::sendNotificationSync); });
        if (sent.empty())
            return fail(name + " sent nothing");
        plainSlider.onValueChange = [&] { sendStraight(*port, sent); };
        const auto plainMove = [&](int i)
        { plainSlider.setValue(i % 2 == 0 ? -6.0 : -12.0, juce::sendNotificationSync); };
        const auto timings = timeInTurns(sendRuns, move, plainMove);
        printTimings(name + " (" + juce::String((int)sent.size()) + " msgs)",
                     "stock slider sending the same to the port", timings);
    };

    printTimings("link send", "sent straight to the port", link);
    timeMoves("fader move, 1 target");
    panel.m_selectedTargets = {0, 1, 2, 3};
    timeMoves("fader move, 4 targets");
    drain(mixer);

    // The interface's mix of reports. The MIDI input thread queues them (not
    // timed here); the message thread decodes the queue. The baseline hands the
    // same messages to the decoder one by one.
    std::vector<juce::MidiMessage> incoming;
    for (int i = 0; i < decodedMessages; ++i)
        incoming.push_back(i % 3 == 0   ? MixerSysEx::makeMeterMessage(i % 22, (juce::uint8)(i & 0x7F))
                           : i % 3 == 1 ? MixerSysEx::makeCrosspointMessage(i % 12, i % 8, 1000, false)
                                        : MixerSysEx::makeOutputLevelMessage(i % 8, 2000, false));
    std::vector<double> queuedUs, directUs;
    const auto throughQueue = [&]
    {
        {
            const juce::ScopedLock sl(panel.m_midiQueueLock);
            for (const auto& message : incoming)
                panel.m_midiQueue.add(message);
        }
        return microsecondsOf([&] { panel.processQueuedMidiMessages(); });
    };
    const auto direct = [&]
    {
        return microsecondsOf(
            [&]
            {
                for (const auto& message : incoming)
                    panel.handleProtocolMessage(message);
            });
    };
    // The first round brings the model to what the messages say; the rounds
    // after it take turns at going first.
    throughQueue();
    for (int round = 0; round < decodeRounds; ++round)
    {
        if (round % 2 == 0)
            queuedUs.push_back(throughQueue());
        directUs.push_back(direct());
        if (round % 2 != 0)
            queuedUs.push_back(throughQueue());
    }
    printFigure("decoded through the queue (median)", decodedMessages * 1.0e6 / median(queuedUs), "/s",
                "decoded without it (median)", decodedMessages * 1.0e6 / median(directUs));
}
