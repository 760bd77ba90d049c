#pragma once

// What the panel suites share when they talk to the simulated interface.
#include "MainComponent.h"
#include "MessageLoop.h"
#include "MixerProtocol.h"
#include "PanelSimRig.h"
#include "Screenshot.h"
#include "SettingsLocation.h"
#include "sim/SimMixerProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vantor::test
{
/** What the interface was sent, pings left out, once count messages match the
    filter (or the deadline passed). */
inline std::vector<juce::MidiMessage>
receivedByInterface(sim::SimMixerProtocol& mixer, size_t count,
                    const std::function<bool(const juce::MidiMessage&)>& filter = {})
{
    std::vector<juce::MidiMessage> matching;
    runUntil(
        [&]
        {
            matching.clear();
            for (const auto& m : mixer.getReceivedMessages())
                if (!MixerSysEx::isPing(m) && (!filter || filter(m)))
                    matching.push_back(m);
            return matching.size() >= count;
        });
    return matching;
}

/** A fresh device platform and settings folder for each test. The rig is held
    by pointer so that a test can let the interface go; at the end the panel
    goes first, then the rig, and the platform is reset only once its notifier
    has handled what their going set off. */
class PanelSimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform.reset();
        deviceplatform::setSleeper([](int) {});
        ASSERT_TRUE(settingsFolder.getFile().createDirectory());
        SettingsLocation::setApplicationDataFolder(settingsFolder.getFile());
    }

    void TearDown() override
    {
        dropPanel();
        rig.reset();
        runUntil([this] { return platform.notifierIdle(); });
        platform.reset();
        SettingsLocation::setApplicationDataFolder({});
    }

    /** Lets the panel, and whatever holds it, go while the rig still stands. */
    virtual void dropPanel() = 0;

    deviceplatform::DevicePlatform& platform = deviceplatform::DevicePlatform::get();
    juce::TemporaryFile settingsFolder;
    std::unique_ptr<sim::PanelSimRig> rig = std::make_unique<sim::PanelSimRig>();
};

/** The settings folder and rig of a fixture that makes and links its panel as
    it is constructed. The fixture's own panel member is destroyed before this
    base, and so before the rig. */
class LinkedPanelFixture : public ::testing::Test
{
protected:
    LinkedPanelFixture()
    {
        settingsFolder.getFile().createDirectory();
        SettingsLocation::setApplicationDataFolder(settingsFolder.getFile());
    }

    ~LinkedPanelFixture() override { SettingsLocation::setApplicationDataFolder({}); }

    /** Waits until the interface was sent count messages matching the filter. */
    std::vector<juce::MidiMessage> received(size_t count,
                                            const std::function<bool(const juce::MidiMessage&)>& filter = {})
    {
        return receivedByInterface(rig.mixer(), count, filter);
    }

    juce::TemporaryFile settingsFolder;
    sim::PanelSimRig rig;
};

/** Shortens a new panel's intervals by one factor, and its link's to what the
    simulated interface answers well within. */
inline void shortenIntervals(MainComponent& panel, double factor, int linkTimeoutMs)
{
    panel.m_timerIntervals.factor = factor;
    auto& link = panel.m_midiConnection;
    link.keepAliveIntervalMs = 50;
    link.linkTimeoutMs = linkTimeoutMs;
    link.scanIntervalMs = 20;
}

/** Whether linkToRig() enables the panel's controls. */
enum class LinkedControls
{
    LeftAsTheyAre,
    Enabled
};

/** Links a new panel, at shortened intervals, with the rig's interface plugged
    in before the panel was made. The restore after the link is not under test
    where this is used and is stopped: what the interface is sent and the
    levels count from here, and the controls stay disabled unless they are
    enabled from the defaults. */
inline void linkToRig(MainComponent& panel, sim::PanelSimRig& rig,
                      LinkedControls controls = LinkedControls::LeftAsTheyAre)
{
    shortenIntervals(panel, 0.1, 500);
    EXPECT_TRUE(runUntil(
        [&] { return panel.m_midiConnection.getState() == VantorMidiConnection::LinkState::Connected; }));
    panel.stopTimer(restoreAfterLinkTimer);
    panel.m_ignoreDeviceLevels = false;
    if (controls == LinkedControls::Enabled)
        panel.enableAllElements(true);
    runFor(20);
    rig.mixer().clearReceivedMessages();
}

} // namespace vantor::test
