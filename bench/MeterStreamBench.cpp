// The control panel's cost while the simulated interface streams all 22 meters
// at its own rate, beside the same panel unlinked and idle, and the area one
// meter update repaints.
#include "Bench.h"
#include "MainComponent.h"
#include "PanelSimRig.h"
#include "SettingsLocation.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int seconds = 30;
constexpr int meterIntervalMs = 30;
constexpr int linkTimeoutMs = 20000;

double cpuSeconds()
{
    return (double)std::clock() / CLOCKS_PER_SEC;
}

/** Share of one core the message loop uses over the benchmark's span; the
    loop sleeps in poll() between messages, so only the work is counted. */
double coreShareWhileRunning()
{
    const double cpu = cpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    DispatchLoop::run(seconds * 1000);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    return 100.0 * (cpuSeconds() - cpu) / elapsed;
}
} // namespace

VANTOR_BENCHMARK(panelMeterStream)
{
    juce::TemporaryFile settingsFolder;
    settingsFolder.getFile().createDirectory();
    SettingsLocation::setApplicationDataFolder(settingsFolder.getFile());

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
            SettingsLocation::setApplicationDataFolder({});
            return;
        }
        // The settings restore is not measured: the surface is enabled from the defaults.
        panel.stopTimer(restoreAfterLinkTimer);
        panel.m_ignoreDeviceLevels = false;
        panel.enableAllElements(true);

        rig.mixer().startMeterStream(meterIntervalMs);
        const double streaming = coreShareWhileRunning();
        rig.mixer().stopMeterStream();

        panel.m_midiConnection.stop();
        panel.enableAllElements(false);
        const double idle = coreShareWhileRunning();

        const auto meter = panel.m_vuMeters[0]->getBounds();
        const auto surface = panel.getLocalBounds();
        std::printf(
            "  22 meters every %d ms for %d s; aim: at most 5 %% of one core; one meter is %d x %d px\n",
            meterIntervalMs, seconds, meter.getWidth(), meter.getHeight());
        printFigure("linked, meters streaming", streaming, "%", "unlinked and idle", idle);
        printFigure("area per meter update", (double)meter.getWidth() * meter.getHeight(), "px",
                    "the whole surface", (double)surface.getWidth() * surface.getHeight());
        window.clearContentComponent();
    }

    SettingsLocation::setApplicationDataFolder({});
}
