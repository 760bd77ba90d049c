// The control panel's cost while the simulated interface streams all 22 meters
// at its own rate, beside the same panel unlinked and idle, and the most one
// meter update repaints. Only the panel's own threads count: the simulated
// interface runs in the same process, on threads of its own.
#include "Bench.h"
#include "MainComponent.h"
#include "PanelSimRig.h"
#include "ScopedSettingsFolder.h"
#include "x11/StrandedXEventWatch.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int benchSeconds = 30;
constexpr int meterIntervalMs = 30;
constexpr int linkTimeoutMs = 20000;
constexpr double aimPercent = 5.0;

// The threads of the panel's MIDI ports on the in-process bus, in place of the
// system's: the input one runs the panel's callback for each of the
// interface's messages, the output one carries the panel's sends. They count
// as the panel's, as a MIDI driver's threads in the program would.
const juce::StringArray midiBusThreads{"MIDI bus input", "MIDI bus output"};

/** Seconds each of this process's threads has run, by thread id. */
std::map<int, double> threadSeconds()
{
    std::map<int, double> seconds;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc/self/task"), false, "*",
                                                           juce::File::findDirectories))
    {
        // The first field is the time on the CPU in nanoseconds.
        const auto schedstat = entry.getFile().getChildFile("schedstat").loadFileAsString();
        if (schedstat.isNotEmpty())
            seconds[entry.getFile().getFileName().getIntValue()] =
                schedstat.upToFirstOccurrenceOf(" ", false, false).getLargeIntValue() * 1e-9;
    }
    return seconds;
}

juce::String threadName(int tid)
{
    return juce::File("/proc/self/task/" + juce::String(tid) + "/comm").loadFileAsString().trim();
}

/** Seconds the X server has run, read from its /proc entry; the server's pid
    is in the lock file it keeps for its display. Negative when unknown. */
double xServerSeconds()
{
    const auto display = juce::SystemStats::getEnvironmentVariable("DISPLAY", {})
                             .fromFirstOccurrenceOf(":", false, false)
                             .upToFirstOccurrenceOf(".", false, false);
    const auto pid = juce::File("/tmp/.X" + display + "-lock").loadFileAsString().trim().getIntValue();
    if (pid <= 0)
        return -1.0;
    // After the command in parentheses: state, then utime and stime at fields 14 and 15.
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", {});
    if (fields.size() < 14)
        return -1.0;
    return (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double)::sysconf(_SC_CLK_TCK);
}

/** Shares of one core over the benchmark's span: the panel's own threads, and
    of them the message thread and the MIDI ports' threads; the simulated
    interface's, which do not count; and the X server's, drawing for the panel. */
struct CoreShare
{
    double panel = 0.0, messageThread = 0.0, midiBus = 0.0, interface = 0.0, xServer = -1.0;
};

/** Runs the loop for the benchmark's span; the threads in interfaceThreads are
    the simulated interface's. The loop sleeps in poll() between messages, so
    only the work is counted. */
CoreShare coreShareWhileRunning(const std::set<int>& interfaceThreads)
{
    const auto before = threadSeconds();
    const auto xBefore = xServerSeconds();
    const auto wall = std::chrono::steady_clock::now();
    DispatchLoop::run(benchSeconds * 1000);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    const auto after = threadSeconds();
    const auto xAfter = xServerSeconds();

    const int messageThread = (int)::getpid(); // the main thread's id is the process's
    CoreShare share;
    if (xBefore >= 0.0 && xAfter >= 0.0)
        share.xServer = 100.0 * (xAfter - xBefore) / elapsed;
    for (const auto& [tid, seconds] : after)
    {
        const auto started = before.find(tid);
        const auto percent = 100.0 * (seconds - (started != before.end() ? started->second : 0.0)) / elapsed;
        if (interfaceThreads.count(tid) != 0)
        {
            share.interface += percent;
            continue;
        }
        share.panel += percent;
        if (tid == messageThread)
            share.messageThread += percent;
        else if (midiBusThreads.contains(threadName(tid)))
            share.midiBus += percent;
    }
    return share;
}

std::set<int> threadIds()
{
    std::set<int> ids;
    for (const auto& [tid, seconds] : threadSeconds())
        ids.insert(tid);
    return ids;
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
        // As the program's window has: its check runs at every frame.
        const StrandedXEventWatch strandedEvents(window);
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

        // The thread the interface starts for its stream is its own.
        const auto threadsBefore = threadIds();
        rig.mixer().startMeterStream(meterIntervalMs);
        std::set<int> interfaceThreads;
        for (auto tid : threadIds())
            if (threadsBefore.count(tid) == 0)
                interfaceThreads.insert(tid);
        const auto streaming = coreShareWhileRunning(interfaceThreads);
        rig.mixer().stopMeterStream();

        panel.m_midiConnection.stop();
        panel.enableAllElements(false);
        const auto idle = coreShareWhileRunning({});

        const auto meter = panel.m_vuMeters[0]->getBounds();
        const auto surface = panel.getLocalBounds();
        std::printf("  22 meters every %d ms for %d s; one meter is %d x %d px\n", meterIntervalMs,
                    benchSeconds, meter.getWidth(), meter.getHeight());
        printFigure("panel's threads, meters streaming", streaming.panel, "%", "unlinked and idle",
                    idle.panel);
        printFigure("  of which the message thread", streaming.messageThread, "%", "unlinked and idle",
                    idle.messageThread);
        printFigure("  of which the MIDI ports' threads", streaming.midiBus, "%", "unlinked and idle",
                    idle.midiBus);
        printFigure("sim. interface's, not counted", streaming.interface, "%", "unlinked and idle",
                    idle.interface);
        if (streaming.xServer >= 0.0 && idle.xServer >= 0.0)
            printFigure("X server's, drawing the panel", streaming.xServer, "%", "unlinked and idle",
                        idle.xServer);
        else
            std::printf("  the X server's share is unknown: no lock file gives its pid\n");
        printFigure("most one meter update repaints", (double)meter.getWidth() * meter.getHeight(), "px",
                    "the whole surface", (double)surface.getWidth() * surface.getHeight());
        printAim("meters streaming, panel's threads", streaming.panel, "%", "at most 5 % of one core",
                 streaming.panel <= aimPercent);
        window.clearContentComponent();
    }
}
