// The control panel: a fader move up to the MIDI port and the decoding of the
// interface's messages, beside the bare port's send; the program's start to
// its window being shown and the main component's construction, beside a
// bare JUCE window.
#include "BareWindow.h"
#include "Bench.h"
#include "MainComponent.h"
#include "MixerProtocol.h"
#include "PanelProcess.h"
#include "PanelSimRig.h"
#include "ScopedSettingsFolder.h"
#include "XWindowProbe.h"

#include <algorithm>
#include <chrono>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int sendRuns = 5000;
constexpr int startRuns = 7;
constexpr int constructionRuns = 7;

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

struct Timing
{
    double medianUs, p99Us;
};

// A port's send takes well under a microsecond, below what nowMs() resolves.
Timing timeEach(int runs, const std::function<void(int)>& step)
{
    std::vector<double> us;
    us.reserve((size_t)runs);
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        step(i);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[(us.size() * 99) / 100]};
}

void printTimings(const juce::String& name, const Timing& timing, const Timing& baseline)
{
    printFigure(name + " (median)", timing.medianUs, "us", "bare port send (median)", baseline.medianUs);
    printFigure(name + " (p99)", timing.p99Us, "us", "bare port send (p99)", baseline.p99Us);
}

} // namespace

VANTOR_BENCHMARK(panelLevels)
{
    LinkedPanel linked;
    if (!linked.linked)
        return fail("the panel never linked to the simulated interface");
    auto& panel = *linked.panel;
    auto& bus = linked.rig.bus;

    auto bare = bus.openOutput(bus.addOutput("bare", [](const juce::MidiMessage&) {}).identifier);
    if (bare == nullptr)
        return fail("no bare port");
    const auto message = MixerSysEx::makeCrosspointMessage(4, 4, 16422, false);
    const auto port = timeEach(sendRuns, [&](int) { bare->sendMessageNow(message); });
    const auto link = timeEach(sendRuns, [&](int) { panel.m_midiConnection.send(message); });

    // A stereo strip: four crosspoints per selected target and move.
    const auto move = [&](int i)
    { panel.m_vSliders1[4]->setValue(i % 2 == 0 ? -6.0 : -12.0, juce::sendNotificationSync); };
    const auto oneTarget = timeEach(sendRuns, move);
    panel.m_selectedTargets = {0, 1, 2, 3};
    const auto fourTargets = timeEach(sendRuns, move);

    constexpr int queued = 20000;
    {
        const juce::ScopedLock sl(panel.m_midiQueueLock);
        for (int i = 0; i < queued; ++i)
            panel.m_midiQueue.add(i % 3 == 0   ? MixerSysEx::makeMeterMessage(i % 22, (juce::uint8)(i & 0x7F))
                                  : i % 3 == 1 ? MixerSysEx::makeCrosspointMessage(i % 12, i % 8, 1000, false)
                                               : MixerSysEx::makeOutputLevelMessage(i % 8, 2000, false));
    }
    const auto start = std::chrono::steady_clock::now();
    panel.processQueuedMidiMessages();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    printTimings("link send (to the port)", link, port);
    printTimings("fader move, 1 target", oneTarget, port);
    printTimings("fader move, 4 targets", fourTargets, port);
    printFigure("decoded through the queue", queued / seconds, "/s", "bare port sends",
                1.0e6 / port.medianUs);
}

namespace
{
/** Milliseconds from starting the program to a window of it being shown, median of several runs. */
double medianStartToWindowMs(const std::string& program)
{
    const test::XWindowProbe x;
    if (!x.isOpen())
    {
        fail("no X display");
        return 0.0;
    }

    std::vector<double> times;
    for (int run = 0; run < startRuns; ++run)
    {
        test::PanelSandbox sandbox;
        const auto start = nowMs();
        test::PanelProcess process(sandbox, {}, program);
        // Another process: only polling the X server tells when it shows its window.
        while (x.viewableWindowsOf(process.pid).empty() && !process.hasExited() &&
               nowMs() - start < test::startDeadlineMs)
            juce::Thread::sleep(1);
        times.push_back(nowMs() - start);
        if (process.hasExited())
            fail(juce::String(program) + " ended before showing a window");
    }
    return median(times);
}

/** Milliseconds that make() takes, median of several runs; each result is dropped before the next. */
template<typename Make> double medianConstructionMs(Make make)
{
    std::vector<double> times;
    for (int run = 0; run < constructionRuns; ++run)
    {
        const auto start = nowMs();
        auto made = make();
        times.push_back(nowMs() - start);
        made.reset();
        DispatchLoop::run(50); // whatever the last one posted runs before the next
    }
    return median(times);
}
} // namespace

// Aim: the panel's window within 500 ms of the start.
VANTOR_BENCHMARK(panelStart)
{
    const auto panel = medianStartToWindowMs(VANTOR_PANEL_APP);
    const auto bare = medianStartToWindowMs(VANTOR_BARE_WINDOW_APP);
    printFigure("start to window shown (median)", panel, "ms", "bare JUCE window", bare);
}

VANTOR_BENCHMARK(panelConstruction)
{
    const ScopedSettingsFolder settings;
    const auto panel = medianConstructionMs([] { return std::make_unique<MainComponent>(); });
    const auto bare = medianConstructionMs(makeBareWindow);
    printFigure("main component made (median)", panel, "ms", "bare JUCE window made, shown", bare);
}
