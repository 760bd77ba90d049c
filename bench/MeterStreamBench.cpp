// The control panel's cost while the simulated interface streams all 22 meters
// at its own rate, beside the same panel unlinked and idle, and the area one
// meter update repaints.
#include "Bench.h"
#include "MainComponent.h"
#include "PanelSimRig.h"
#include "ScopedSettingsFolder.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int benchSeconds = 30;
constexpr int meterIntervalMs = 30;
constexpr int linkTimeoutMs = 20000;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto toSeconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

/** Shares of one core used over the benchmark's span, by the whole process and
    by the message thread alone; the loop sleeps in poll() between messages, so
    only the work is counted. */
struct CoreShare
{
    double process = 0.0, messageThread = 0.0;
};

CoreShare coreShareWhileRunning()
{
    const double process = cpuSeconds(RUSAGE_SELF);
    const double thread = cpuSeconds(RUSAGE_THREAD);
    const auto wall = std::chrono::steady_clock::now();
    DispatchLoop::run(benchSeconds * 1000);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    return {100.0 * (cpuSeconds(RUSAGE_SELF) - process) / elapsed,
            100.0 * (cpuSeconds(RUSAGE_THREAD) - thread) / elapsed};
}
} // namespace

VANTOR_BENCHMARK(panelMeterStream)
{
    const ScopedSettingsFolder settings;
    {
        sim::PanelSimRig rig;
        rig.mixer().setEchoSettings(false);
        rig.plugIn();

        MainComponent panel;
        panel.setSize(942, 1292);
        juce::DocumentWindow window("bench", juce::Colours::black, 0);
        window.setContentNonOwned(&panel, true);
        window.setVisible(true);

        if (!DispatchLoop::runUntil(
                [&]
                { return panel.m_midiConnection.getState() == VantorMidiConnection::LinkState::Connected; },
                linkTimeoutMs))
        {
            fail("the panel did not link to the simulated interface");
            window.clearContentComponent();
            return;
        }
        // The settings restore is not measured: the surface is enabled from the defaults.
        panel.stopTimer(restoreAfterLinkTimer);
        panel.m_ignoreDeviceLevels = false;
        panel.enableAllElements(true);

        rig.mixer().startMeterStream(meterIntervalMs);
        const auto streaming = coreShareWhileRunning();
        rig.mixer().stopMeterStream();

        panel.m_midiConnection.stop();
        panel.enableAllElements(false);
        const auto idle = coreShareWhileRunning();

        const auto meter = panel.m_vuMeters[0]->getBounds();
        const auto surface = panel.getLocalBounds();
        std::printf(
            "  22 meters every %d ms for %d s; aim: at most 5 %% of one core; one meter is %d x %d px\n",
            meterIntervalMs, benchSeconds, meter.getWidth(), meter.getHeight());
        printFigure("linked, meters streaming", streaming.process, "%", "unlinked and idle", idle.process);
        printFigure("  of which the message thread", streaming.messageThread, "%", "unlinked and idle",
                    idle.messageThread);
        printFigure("area per meter update", (double)meter.getWidth() * meter.getHeight(), "px",
                    "the whole surface", (double)surface.getWidth() * surface.getHeight());
        window.clearContentComponent();
    }
}
