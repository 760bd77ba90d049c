// The panel's device events, updater hand-off, menus and actions against the
// simulated interface: what the panel does when the interface comes and goes,
// the audio configuration changes or the system sleeps, what each menu item
// and action does, and how the interface is handed to the updater.
#include "DeviceLibFixture.h"
#include "MainComponent.h"
#include "MessageLoop.h"
#include "MixerProtocol.h"
#include "PanelMenus.h"
#include "PanelSimRig.h"
#include "PanelSimTestSupport.h"
#include "PanelStrings.h"
#include "VantorSettingsWindow.h"
#include "launch/ProgramLauncher.h"
#include "notify/UserNotifier.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>

namespace
{
using namespace vantor;
using LinkState = VantorMidiConnection::LinkState;
using test::runUntil;
namespace dp = deviceplatform;

// One address serves both sides of the rate tests: deviceRate() reads a device through it, and the
// configuration test changes the rate through it.
const dp::AudioObjectPropertyAddress rateAddress{dp::kAudioDevicePropertyNominalSampleRate,
                                                 dp::kAudioObjectPropertyScopeGlobal, 0};

double deviceRate(dp::AudioObjectID device)
{
    // The result of the read is not looked at, so rate starts at 0: if the call leaves it
    // untouched, a comparison with a real rate fails instead of meeting an uninitialised value.
    double rate = 0;
    dp::getPropertyAs(device, rateAddress, rate);
    return rate;
}

/** Counts how often each timer fired. */
class EventsPanel : public MainComponent
{
public:
    void timerCallback(int timerId) override
    {
        // The panel handles the timer first, then the count goes up, then the hook runs. A test
        // that sees a count above 0 can therefore rely on the panel's work for that shot being
        // done, and onTimer sees the state that work left behind. Direct calls from a test are
        // counted as well.
        MainComponent::timerCallback(timerId);
        ++fired[timerId];
        if (onTimer)
            onTimer(timerId);
    }

    // Keyed by timer id. Looking up a timer that has not fired yet inserts and returns 0, so tests
    // can compare without checking for the key.
    std::map<int, int> fired;
    // Optional; an empty function is skipped. A hook that captures a test's locals by reference
    // must not fire after they are gone.
    std::function<void(int)> onTimer;
};

/** Lets an application object exist in a test program for its lifetime. */
struct StandaloneMark
{
    // JUCE treats the program as a standalone application when createInstance is not null, and its
    // application base class asserts this in its constructor. QuitRecorder therefore lists this
    // struct as its first base: the mark is set before the JUCEApplication part is built and taken
    // back after that part is destroyed.
    StandaloneMark()
        : previous(juce::JUCEApplicationBase::createInstance)
    {
        // The function has to exist but creates nothing: the tests construct their application
        // object themselves.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
    ~StandaloneMark() { juce::JUCEApplicationBase::createInstance = previous; }

    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

/** Stands in for the application object: records the quit requests. */
struct QuitRecorder : StandaloneMark, juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "panel events test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
    // Counts instead of passing the request on to quit(), so the message loop keeps running and
    // the test can go on examining the panel after the request.
    void systemRequestedQuit() override { ++quits; }

    int quits = 0;
};

/** What went to std::cerr while it lived. */
struct CerrCapture
{
    // Redirects the stream in the initialiser of previous, which needs text to be constructed
    // already. That holds because text is declared before previous; swapping the two members would
    // hand std::cerr the buffer of an unconstructed stream.
    CerrCapture()
        : previous(std::cerr.rdbuf(text.rdbuf()))
    {
    }
    // Runs before the members are destroyed, so std::cerr has its own buffer back before the one
    // in text goes away.
    ~CerrCapture() { std::cerr.rdbuf(previous); }

    std::ostringstream text;
    std::streambuf* previous;
};

/** Replaces PATH while it lives. */
struct ScopedPath
{
    // The old value is read in the initialiser, before the body overwrites PATH. Instances must
    // end in reverse order of creation, which block scope ensures.
    explicit ScopedPath(const juce::String& path)
        : saved(juce::SystemStats::getEnvironmentVariable("PATH", {}))
    {
        setenv("PATH", path.toRawUTF8(), 1);
    }
    ~ScopedPath() { setenv("PATH", saved.toRawUTF8(), 1); }

    juce::String saved;
};

juce::File makeExecutable(const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile(name);
    file.replaceWithText("#!/bin/sh\nexit 0\n");
    file.setExecutePermission(true);
    return file;
}

struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked;
};

/** Every item of a menu, sub-menus flattened; a sub-menu's own row has id 0. */
std::vector<MenuEntry> entriesOf(const juce::PopupMenu& menu)
{
    // The entries are copies, so callers may pass a temporary menu and keep the result after the
    // menu is gone.
    std::vector<MenuEntry> entries;
    // The second argument makes the iterator descend into sub-menus. next() has to succeed before
    // getItem() may be called, hence its place in the loop condition.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back({item.itemID, item.text, item.isTicked});
    }
    return entries;
}

// Holds one panel at a time and drives the simulated interface around it. Tests call make() or
// makeLinked() first, since plugIn(), unplug() and putInWindow() all use the panel; the
// interface's audio side is addressed through rig->usb, its MIDI side through rig->mixer().
class PanelEventsTest : public test::PanelSimFixture
{
protected:
    void dropPanel() override
    {
        // The panel goes first, while the window that is its parent still exists; the window holds
        // it as a child without owning it.
        panel.reset();
        window.reset();
    }

    /** A panel with every interval shortened; the interface is still unplugged. */
    EventsPanel& make()
    {
        // The new panel is built before the assignment destroys an old one. Loops that call this
        // repeatedly reset panel at the end of each pass, so that two panels never exist side by
        // side.
        panel = std::make_unique<EventsPanel>();
        test::shortenIntervals(*panel, 0.05, 1000);
        auto& link = panel->m_midiConnection;
        // The shorter timeout is set first, then the link is stopped and started so that it runs
        // afresh with it.
        link.handshakeTimeoutMs = 200;
        link.stop();
        link.start();
        return *panel;
    }

    /** make(), then the interface arrives and the link comes up. */
    EventsPanel& makeLinked(const dp::InterfaceOptions& options = {})
    {
        make();
        plugIn(options);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns a reference.
        EXPECT_TRUE(runUntil([this] { return linkState() == LinkState::Connected; }));
        // The restore after the link is not under test here.
        panel->stopTimer(restoreAfterLinkTimer);
        return *panel;
    }

    /** The USB notifications reach the panel on the message loop: this waits
        until the panel has handled the arrival, unless told otherwise. */
    void plugIn(const dp::InterfaceOptions& options = {}, bool waitForArrival = true)
    {
        rig->device.plugIn();
        // Keeps the ids of this arrival; the rate checks and unplug() use them, and the next
        // arrival replaces them.
        rig->usb = platform.plugInterface(options);
        if (waitForArrival)
        {
            // The burger menu's model serves as the sign of arrival: it is null without the
            // interface and points to the panel once the arrival is handled. If it is already set,
            // this returns at once and proves nothing.
            EXPECT_TRUE(runUntil([this] { return panel->m_burgerMenu.model == panel.get(); }));
        }
    }

    // Pass false after a hand-off: the panel then ignores device events, its menu model stays set,
    // and the wait would fail.
    void unplug(bool waitForRemoval = true)
    {
        rig->device.unplug();
        platform.unplugInterface(rig->usb);
        if (waitForRemoval)
        {
            EXPECT_TRUE(runUntil([this] { return panel->m_burgerMenu.model == nullptr; }));
        }
    }

    /** The panel inside a window, as the program shows it. */
    juce::Component& putInWindow()
    {
        window = std::make_unique<juce::Component>("main window");
        // Taken by reference, so the window does not own the panel; the fixture's unique_ptr keeps
        // ownership.
        window->addAndMakeVisible(*panel);
        window->setSize(panel->getWidth(), panel->getHeight());
        window->setVisible(true);
        return *window;
    }

    LinkState linkState() const { return panel->m_midiConnection.getState(); }

    // Returns copies of the matching messages in the order received. The list covers everything
    // since the last clearReceivedMessages(), so tests clear it before the step they want to
    // measure.
    std::vector<juce::MidiMessage> receivedWhere(const std::function<bool(const juce::MidiMessage&)>& filter)
    {
        std::vector<juce::MidiMessage> result;
        for (const auto& m : rig->mixer().getReceivedMessages())
            if (filter(m))
                result.push_back(m);
        return result;
    }

    // Declared before panel so that member destruction, too, removes the panel first.
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<EventsPanel> panel;
};
} // namespace

//==============================================================================
TEST_F(PanelEventsTest, ArrivalLinksTheInterfaceAndRemovalLetsEverythingGo)
{
    auto& p = make();
    EXPECT_EQ(p.m_burgerMenu.model, nullptr);

    plugIn({true, 96000.0, 96000.0});
    EXPECT_EQ(p.m_burgerMenu.model, &p);
    EXPECT_EQ(p.m_mixer.sampleRate, 96000.0);
    EXPECT_TRUE(p.isTimerRunning(firmwareCheckTimer));
    EXPECT_TRUE(p.isTimerRunning(attachIdleTimer));
    ASSERT_TRUE(runUntil([this] { return linkState() == LinkState::Connected; }));

    // Non-zero versions, a visible button and enabled controls give the removal something to undo;
    // without them the checks after unplug() could pass with nothing done.
    p.m_mixer.dxpFirmwareVersion = 0x323065;
    p.m_mixer.stcFirmwareVersion = 0x323030;
    p.m_updateFirmwareButton.setVisible(true);
    p.enableAllElements(true);

    unplug();
    EXPECT_EQ(p.m_mixer.dxpFirmwareVersion, 0);
    EXPECT_EQ(p.m_mixer.stcFirmwareVersion, 0);
    EXPECT_FALSE(p.isTimerRunning(firmwareCheckTimer));
    EXPECT_FALSE(p.m_updateFirmwareButton.isVisible());
    EXPECT_FALSE(p.m_mixerStateValid);
    EXPECT_EQ(gInAudioObjectID.load(), 0u);
    EXPECT_EQ(gOutAudioObjectID.load(), 0u);

    // The link ends idle with its ports closed and does not scan again.
    ASSERT_TRUE(
        runUntil([&] { return linkState() == LinkState::Idle && p.fired[disableControlsTimer] > 0; }));
    // The controls are switched off by a timer and not by the removal itself, which is why the
    // wait also asks for a shot of disableControlsTimer.
    EXPECT_FALSE(p.m_elementsEnabled);
    // That something does not happen can only be shown by letting time pass: a link that scanned
    // again would have left Idle by now.
    test::runFor(100);
    EXPECT_EQ(linkState(), LinkState::Idle);

    // The next arrival starts it again.
    plugIn();
    EXPECT_TRUE(runUntil([this] { return linkState() == LinkState::Connected; }));
}

TEST_F(PanelEventsTest, OnlyARateAbove196kHzTakesSourcesFromHeadphones2)
{
    // One rate on either side of the limit: 192000 must leave all sources available, while 384000
    // must take exactly sources 6 to 9 from target 3, four cells of the table.
    for (const double rate : {192000.0, 384000.0})
    {
        SCOPED_TRACE(rate);
        auto& p = make();
        plugIn({true, rate, rate});

        // Walks the whole table, so a source blocked for another target fails as well as one left
        // open on target 3.
        for (int target = 0; target < MixerSize::targets; ++target)
            for (int source = 0; source < MixerSize::sources; ++source)
                EXPECT_EQ(p.m_sourceUnavailable[target][source],
                          rate > 196000.0 && target == 3 && source >= 6 && source <= 9)
                    << target << " " << source;

        // unplug() waits on the panel's menu model, so it has to come before the panel is
        // destroyed.
        unplug();
        panel.reset();
    }
}

TEST_F(PanelEventsTest, ConfigurationChangePollsTheRateUntilItChangesOrSettles)
{
    auto& p = makeLinked();
    // Confirms the starting rate; if it were 96000 already, the wait below would end without a
    // poll having taken place.
    ASSERT_EQ(p.m_mixer.sampleRate, 48000.0);

    // A change the devices have already settled on is applied at the first look.
    platform.changeProperty(rig->usb.output, rateAddress, 96000.0);
    ASSERT_TRUE(runUntil([&] { return p.m_mixer.sampleRate == 96000.0; }));
    // The poll timer stops itself on the look that finds a new rate, so one shot is the whole
    // count.
    EXPECT_EQ(p.fired[sampleRatePollTimer], 1);
    EXPECT_FALSE(p.isTimerRunning(sampleRatePollTimer));
    // The test changed the output alone, so the input must have been brought along to the same
    // rate.
    EXPECT_EQ(deviceRate(rig->usb.input), 96000.0);

    // A configuration change that leaves the rate alone is taken as it is at the twentieth look.
    p.fired.clear();
    platform.changeProperty(
        rig->usb.output, {dp::kAudioDevicePropertyMute, dp::kAudioObjectPropertyScopeOutput, 0}, uint32_t(1));
    // Both conditions are needed: before the notification is handled the timer is not running
    // either, and that must not be taken for the end of polling.
    ASSERT_TRUE(
        runUntil([&] { return p.fired[sampleRatePollTimer] > 0 && !p.isTimerRunning(sampleRatePollTimer); }));
    EXPECT_EQ(p.fired[sampleRatePollTimer], 20);
    // Back at 0, so the next configuration change gets its full twenty looks.
    EXPECT_EQ(p.m_sampleRatePollCount, 0);
    EXPECT_EQ(p.m_mixer.sampleRate, 96000.0);
}

TEST_F(PanelEventsTest, SleepClosesTheLinkAndWakeLinksAgain)
{
    auto& p = makeLinked();

    platform.sendSystemSleep();
    ASSERT_TRUE(runUntil([this] { return linkState() == LinkState::Idle; }));
    // The system waits for an application to acknowledge a sleep message, so the panel has to
    // answer as well as close the link.
    EXPECT_FALSE(platform.powerAcknowledgements().empty());
    test::runFor(100);
    EXPECT_EQ(linkState(), LinkState::Idle);

    platform.sendSystemWake();
    EXPECT_TRUE(runUntil([this] { return linkState() == LinkState::Connected; }));
    // The shortened timer may have fired already or may still be pending; either one shows that
    // the wake started it.
    EXPECT_GT(p.fired[settleIdleTimer] + (p.isTimerRunning(settleIdleTimer) ? 1 : 0), 0);
}

TEST_F(PanelEventsTest, FirmwareCheckShowsTheUpdateButtonOnlyForOtherVersions)
{
    auto& p = makeLinked();
    // From here on the check runs when the test calls it. A shot of its own could otherwise fall
    // between setting the versions and looking at the button.
    p.stopTimer(firmwareCheckTimer);

    struct Case
    {
        // A version is three ASCII characters packed with the first in the highest byte: 0x323065
        // is 0x32 '2', 0x30 '0', 0x65 'e'.
        int dxp, stc;
        bool updateShown;
    };
    const Case cases[] = {
        {0x323065, 0x323030, false}, // "20e" and "200": what the updater carries
        {0x323045, 0x323030, true},  // an upper-case "E" is another version
        {0x323065, 0x323130, true},
        {0x313065, 0x323030, true},
    };

    for (const auto& c : cases)
    {
        // Hidden again before each case, so a button shown by the previous one cannot satisfy this
        // one.
        p.m_updateFirmwareButton.setVisible(false);
        p.m_mixer.dxpFirmwareVersion = c.dxp;
        p.m_mixer.stcFirmwareVersion = c.stc;
        p.timerCallback(firmwareCheckTimer);
        EXPECT_EQ(p.m_updateFirmwareButton.isVisible(), c.updateShown) << std::hex << c.dxp << " " << c.stc;
        // With both versions known the check has its answer and must not schedule another round.
        EXPECT_FALSE(p.isTimerRunning(firmwareCheckTimer));
    }

    // A version not yet known: both are asked for, and the serial number, until they come.
    p.m_updateFirmwareButton.setVisible(false);
    // 0 stands for unknown. The other version still holds 0x323030 from the last case, so this
    // also shows that one missing version is enough for both to be requested.
    p.m_mixer.dxpFirmwareVersion = 0;
    rig->mixer().clearReceivedMessages();
    p.timerCallback(firmwareCheckTimer);
    EXPECT_TRUE(p.isTimerRunning(firmwareCheckTimer));

    std::vector<int> asked;
    ASSERT_TRUE(runUntil(
        [&]
        {
            // Each poll gets the complete list again, so the result is rebuilt from scratch;
            // appending would count messages twice.
            asked.clear();
            // The link's pings arrive in between and are left out. Byte 5, counted from the
            // leading 0xF0, tells the requests apart.
            for (const auto& m : rig->mixer().getReceivedMessages())
                if (!MixerSysEx::isPing(m))
                    asked.push_back(m.getRawData()[5]);
            return asked.size() >= 3;
        }));
    // Only the first three are compared, because the timer is running and may already have sent
    // the next round.
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 3), (std::vector<int>{0x79, 0x7A, 0x78}));
}

TEST_F(PanelEventsTest, FactoryDefaultsRunTwiceAndOnlyTheLastRunShowsTheWindow)
{
    auto& p = makeLinked({true, 96000.0, 96000.0});
    auto& w = putInWindow();
    p.stopTimer(firmwareCheckTimer);

    // Each value is moved away from its default so that the reset has to bring it back. The phase
    // button is set silently, while mute-all is sent synchronously so that the panel's own mute
    // handling runs.
    p.m_sourceVolumeArray[4][4] = -3.0;
    p.m_sourceMuteArray[0][0] = true;
    p.m_outputVolumeArray[4] = 0.0;
    p.m_mixer.targetFlags.targetStereoMon12[1] = 1;
    p.m_phase2.setToggleState(true, juce::dontSendNotification);
    p.m_muteAllButton.setToggleState(true, juce::sendNotificationSync);
    // Mute-all sends every level again: those are not the reset's.
    const auto isCrosspoint = [](const juce::MidiMessage& m)
    { return MixerSysEx::decodeCrosspoint(m).has_value(); };
    // All 96 must be in before the list is cleared below; a late one would be counted with the
    // first run.
    ASSERT_TRUE(runUntil([&] { return receivedWhere(isCrosspoint).size() >= 96; }));
    p.m_routingABBackup[1][3] = -10.0;
    p.m_routingABBackupValid = true;
    p.m_selectedTargets = {1, 2};
    rig->mixer().clearReceivedMessages();

    std::vector<bool> windowShownAfterRun;
    p.onTimer = [&](int id)
    {
        // The hook runs after the panel has handled the shot, so this records the window as that
        // run left it: hidden after the first, shown after the second.
        if (id == factoryResetTimer)
            windowShownAfterRun.push_back(w.isVisible());
    };

    // The call itself hides the window, sets both devices to 48000 and arms the counter; the two
    // runs follow from factoryResetTimer, which is why the checks right below need no wait.
    p.menuItemSelected(PanelMenuItemId::factoryDefaults, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(deviceRate(rig->usb.input), 48000.0);
    EXPECT_EQ(deviceRate(rig->usb.output), 48000.0);
    EXPECT_EQ(p.m_factoryResetRuns, 2);

    ASSERT_TRUE(runUntil([&] { return windowShownAfterRun.size() >= 2; }));
    // Leaves room for an unwanted third run, which would add an entry to the list compared next.
    test::runFor(50);
    EXPECT_EQ(windowShownAfterRun, (std::vector<bool>{false, true}));
    EXPECT_EQ(p.m_factoryResetRuns, 0);
    EXPECT_FALSE(p.isTimerRunning(factoryResetTimer));

    // The model holds the levels as sent: within the rounding of the 16-bit level.
    EXPECT_NEAR(p.m_sourceVolumeArray[4][4], static_default_volume_array_VC[4][4], 0.5);
    EXPECT_FALSE(p.m_sourceMuteArray[0][0]);
    EXPECT_NEAR(p.m_outputVolumeArray[4], -25.0, 0.01);
    EXPECT_EQ(p.m_mixer.targetFlags, Vantork6Mixer::TargetFlags{});
    EXPECT_FALSE(p.m_phase2.getToggleState());
    EXPECT_FALSE(p.m_muteAllButton.getToggleState());
    EXPECT_FALSE(p.m_muteBackupValid);
    EXPECT_FALSE(p.m_routingABBackupValid);
    EXPECT_EQ(p.m_selectedTargets, juce::Array<int>{0});

    // Every level went out once per run, and the full state was asked for after each.
    const auto isStateRequest = [](const juce::MidiMessage& m) {
        return MixerSysEx::isStateRequest({m.getRawData(), m.getRawDataSize()});
    };
    ASSERT_TRUE(runUntil([&] { return receivedWhere(isStateRequest).size() >= 2; }));
    EXPECT_EQ(receivedWhere(isStateRequest).size(), 2u);
    // Starts with one count, and each state request opens another. Two runs that each send n
    // crosspoints and then a request give {n, n, 0}: size 3, with the last count for whatever
    // follows the second request.
    std::vector<size_t> crosspointsBeforeEachRequest{0};
    for (const auto& m : rig->mixer().getReceivedMessages())
    {
        if (isStateRequest(m))
            crosspointsBeforeEachRequest.push_back(0);
        else if (isCrosspoint(m))
            ++crosspointsBeforeEachRequest.back();
    }
    ASSERT_EQ(crosspointsBeforeEachRequest.size(), 3u);
    EXPECT_EQ(crosspointsBeforeEachRequest[0], (size_t)MixerSize::sources * MixerSize::destinations);
    EXPECT_EQ(crosspointsBeforeEachRequest[1], (size_t)MixerSize::sources * MixerSize::destinations);
    // The interface itself must have received the phase reset, not just the panel's button.
    EXPECT_EQ(rig->mixer().getMixerState().phaseAndRouting, 0);
}

TEST_F(PanelEventsTest, FactoryDefaultsCutShortByAFailedHandOffStillShowTheWindow)
{
    auto& p = makeLinked();
    auto& w = putInWindow();
    ScopedPath path("");
    // Swallows the message about the failed start, so no real box opens and waits for an answer.
    notify::ScopedHandler alerts([](const notify::Message&, std::function<void(int)>) {});

    p.actionListenerCallback(PanelActionString::settingsSetFactoryDefault);
    ASSERT_FALSE(w.isVisible());
    // Comes while the window is hidden and both reset runs are still outstanding. If the hand-off
    // stopped the reset timer and its failure did not resume it, the window would stay hidden for
    // good.
    p.openUpdater();

    EXPECT_TRUE(runUntil([&] { return w.isVisible(); }));
    EXPECT_EQ(p.fired[factoryResetTimer], 2);
}

TEST_F(PanelEventsTest, MenusShowTheirItemsAndTicks)
{
    auto& p = make();
    EXPECT_EQ(p.getMenuBarNames(), (juce::StringArray{"File", "Config", "Help"}));
    // Index 3 is one past the last menu and must yield an empty menu.
    EXPECT_TRUE(entriesOf(p.getMenuForIndex(3, "")).empty());

    // Without a window there is nothing to keep on top.
    auto file = entriesOf(p.getMenuForIndex(0, "File"));
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].text, "Always on top");
    EXPECT_FALSE(file[0].ticked);
    EXPECT_EQ(file[1].text, "macOS Audio Settings");
    p.menuItemSelected(PanelMenuItemId::alwaysOnTop, 0);

    auto& w = putInWindow();
    p.menuItemSelected(PanelMenuItemId::alwaysOnTop, 0);
    EXPECT_TRUE(w.isAlwaysOnTop());
    // The tick is fixed when a menu is built, so the menu has to be fetched again after each
    // change; the help lambda below does the same.
    EXPECT_TRUE(entriesOf(p.getMenuForIndex(0, ""))[0].ticked);
    p.menuItemSelected(PanelMenuItemId::alwaysOnTop, 0);
    EXPECT_FALSE(entriesOf(p.getMenuForIndex(0, ""))[0].ticked);

    // Allowing hardware control only changes the flag and the tick.
    const auto help = [&p] { return entriesOf(p.getMenuForIndex(2, "")); };
    ASSERT_EQ(help().size(), 3u);
    EXPECT_EQ(help()[0].text, "Check for FW Update");
    EXPECT_EQ(help()[1].text, "Allow hardware control");
    EXPECT_EQ(help()[2].text, "About");
    EXPECT_FALSE(help()[1].ticked);
    p.menuItemSelected(PanelMenuItemId::allowHardwareControl, 2);
    EXPECT_TRUE(p.m_allowHardwareControl);
    EXPECT_TRUE(help()[1].ticked);
    p.menuItemSelected(PanelMenuItemId::allowHardwareControl, 2);
    EXPECT_FALSE(help()[1].ticked);

    // Without the interface no rate is known.
    auto config = entriesOf(p.getMenuForIndex(1, ""));
    // Three leading items and six sample rates.
    ASSERT_EQ(config.size(), 9u);
    EXPECT_EQ(config[0].text, "Factory Defaults");
    EXPECT_EQ(config[1].text, "Reset monitoring");
    EXPECT_EQ(config[2].text, "Sample rate: ");
    for (size_t i = 3; i < config.size(); ++i)
        EXPECT_FALSE(config[i].ticked);

    // Ids no menu offers change nothing.
    for (const int id :
         std::initializer_list<int>{PanelMenuItemId::reservedFirst, PanelMenuItemId::routelinePresetOpen,
                                    PanelMenuItemId::routelinePresetSave, PanelMenuItemId::routelineDialog,
                                    PanelMenuItemId::loopbackDialog, PanelMenuItemId::latencyFirst, 12345})
        p.menuItemSelected(id, 0);
    // The flag was switched on and off again above, so false is its value from before the loop.
    EXPECT_FALSE(p.m_allowHardwareControl);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(PanelEventsTest, ConfigMenuBringsTheDevicesToOneRateAndTicksIt)
{
    auto& p = make();
    plugIn({true, 44100.0, 48000.0});

    auto config = entriesOf(p.getConfigPopupMenu());
    // The devices started at 44100 and 48000. Once the menu is built, the input must have followed
    // to 48000, the rate the menu names and ticks.
    EXPECT_EQ(deviceRate(rig->usb.input), 48000.0);
    ASSERT_EQ(config.size(), 9u);
    EXPECT_EQ(config[2].text, "Sample rate: 48000");

    // The five-digit rates carry a second space so that the unit lines up with the six-digit ones.
    const juce::String labels[] = {"44100  Hz", "48000  Hz", "88200  Hz",
                                   "96000  Hz", "176400 Hz", "192000 Hz"};
    for (int i = 0; i < 6; ++i)
    {
        // Rate i sits in row i + 3 and has the id sampleRateFirst + i; 48000 is i = 1 and so the
        // ticked one. The selections below count alike: + 3 is 96000, + 5 is 192000.
        EXPECT_EQ(config[(size_t)i + 3].id, PanelMenuItemId::sampleRateFirst + i);
        EXPECT_EQ(config[(size_t)i + 3].text, labels[i]);
        EXPECT_EQ(config[(size_t)i + 3].ticked, i == 1);
    }

    // A chosen rate goes to the devices; a refused one is logged and changes nothing.
    test::LogCapture log;
    // JUCE keeps a bare pointer to the logger. It must be set back to null before log leaves
    // scope, so nothing in between may leave the test early, such as a failing ASSERT.
    juce::Logger::setCurrentLogger(&log);
    p.menuItemSelected(PanelMenuItemId::sampleRateFirst + 3, 1);
    EXPECT_EQ(deviceRate(rig->usb.output), 96000.0);

    platform.refuseRate(rig->usb.output, 192000.0);
    p.menuItemSelected(PanelMenuItemId::sampleRateFirst + 5, 1);
    juce::Logger::setCurrentLogger(nullptr);
    EXPECT_EQ(deviceRate(rig->usb.output), 96000.0);
    EXPECT_TRUE(log.contains("Samplerate 192000 Hz wurde abgelehnt (Kanalzahl/Format pruefen)"));
}

TEST_F(PanelEventsTest, AudioSettingsStartTheDesktopsSoundSettingsWhenThereAreAny)
{
    auto& p = make();
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());

    // Installed comes first, so the second pass has a file to delete and shows that the program is
    // looked up anew each time.
    for (const bool installed : {true, false})
    {
        SCOPED_TRACE(installed);
        if (installed)
            makeExecutable(folder.getFile(), "pavucontrol");
        else
            folder.getFile().getChildFile("pavucontrol").deleteFile();

        // A program of the same name in a relative PATH entry is never taken.
        ScopedPath path("relative:" + folder.getFile().getFullPathName());
        launch::ScopedLaunchRecorder launches;
        CerrCapture cerr;
        p.menuItemSelected(PanelMenuItemId::audioSettings, 0);

        EXPECT_EQ(cerr.text.str(),
                  installed ? "Call Audio MIDI Setup: OK\n" : "Call Audio MIDI Setup: not OK\n");
        // With no program found, nothing may be launched at all, not even an attempt.
        ASSERT_EQ(launches.getLaunches().size(), installed ? 1 : 0);
        if (installed)
        {
            EXPECT_EQ(launches.getLaunches()[0].executable, folder.getFile().getChildFile("pavucontrol"));
        }
    }
}

TEST_F(PanelEventsTest, AboutBoxShowsTheFirmwareVersions)
{
    auto& p = make();
    auto* about = p.m_aboutWindow.getComponent();
    ASSERT_NE(about, nullptr);

    // Version 0 reads as not available. Otherwise the first character is followed by a dot and the
    // other two in upper case: 0x323065 is "20e" and becomes 2.0E, 0x323030 is "200" and becomes
    // 2.00.
    for (const auto& [dxp, stc, dxpLine, stcLine] :
         {std::tuple<int, int, const char*, const char*>{0, 0, "DXP: v not available",
                                                         "STC: v not available"},
          {0x323065, 0x323030, "DXP: v2.0E", "STC: v2.00"}})
    {
        p.m_mixer.dxpFirmwareVersion = dxp;
        p.m_mixer.stcFirmwareVersion = stc;
        // Queued before the menu item is chosen, because that call does not return until the modal
        // box is closed. The SafePointer covers a dialog destroyed before the delay is over.
        juce::Timer::callAfterDelay(
            50,
            [safe = juce::Component::SafePointer<juce::DialogWindow>(p.m_aboutDialogWindow.get())]
            {
                if (safe != nullptr)
                    safe->exitModalState(0);
            });
        p.menuItemSelected(PanelMenuItemId::about, 2);

        // Compares the full text, so the second case also shows that lines are replaced and not
        // added to those of the first.
        EXPECT_EQ(about->lines.joinIntoString("|"), about->titleLine + "|" + dxpLine + "|" + stcLine);
        // The dialog object outlives its closing and is merely hidden, ready for the next pass.
        EXPECT_FALSE(p.m_aboutDialogWindow->isVisible());
    }
}

TEST_F(PanelEventsTest, ActionsMatchWholeTextsAndOnlyTheMenusRates)
{
    auto& p = make();
    plugIn();

    struct Case
    {
        const char* action;
        // The cases build on each other: a refused action must keep the rate left by the one
        // before. "srate47" expects the 96000 set by "srate96", while "srate44.1" is accepted as
        // 44100.
        double rateAfter;
    };
    const Case cases[] = {
        {"srate44.1", 44100.0}, {"srate96", 96000.0},  {"srate", 96000.0},           {"srate47", 96000.0},
        {"srate-48", 96000.0},  {"srate1e3", 96000.0}, {"srate192", 192000.0},       {"SRATE48", 192000.0},
        {"srate 48", 48000.0},  {"irp48", 48000.0},    {"settings_update", 48000.0},
    };

    for (const auto& c : cases)
    {
        p.actionListenerCallback(c.action);
        EXPECT_EQ(deviceRate(rig->usb.output), c.rateAfter) << c.action;
    }

    // A listed text that differs in case or by a trailing space does nothing.
    p.actionListenerCallback("Settings_set_factory_default");
    p.actionListenerCallback("settings_set_factory_default ");
    // A recognised text would have started the reset, and that runs from this timer.
    EXPECT_FALSE(p.isTimerRunning(factoryResetTimer));

    // Without an open settings window the hardware-control action has nothing to read.
    p.actionListenerCallback(PanelActionString::settingsHwCntrSetting);
    EXPECT_FALSE(p.m_allowHardwareControl);
}

TEST_F(PanelEventsTest, MonitoringResetSilencesTheInputsAndSwitchesMonoSumOffOnTheInterface)
{
    auto& p = makeLinked();
    p.stopTimer(firmwareCheckTimer);

    auto& flags = p.m_mixer.targetFlags;
    flags.targetPBVCMono[0][0] = 1; // DAW 1/2 summed on Out A (outputs 4, 5)
    flags.targetPBVCMono[2][2] = 1; // VC out 1/2 summed on HP1 (outputs 0, 1)
    flags.targetStereoMon12[1] = 1;
    // The buttons are set silently, so the panel sends nothing for them and the flags above stay
    // as written.
    p.m_monoPB1.setToggleState(true, juce::dontSendNotification);
    p.m_stereo12.setToggleState(true, juce::dontSendNotification);
    p.m_phase1.setToggleState(true, juce::dontSendNotification);
    p.m_muteInButtons[0]->setToggleState(true, juce::dontSendNotification);
    p.m_sourceVolumeArray[5][2] = -6.0;
    p.m_sourceVolumeArray[0][5] = -12.0; // the DAW 1 cross feed
    rig->mixer().clearReceivedMessages();

    p.menuItemSelected(PanelMenuItemId::resetMonitoring, 1);

    // Sources 4 to 7 on destinations 0 to 7 are the 32 input crosspoints; -90 is the silent level,
    // with room for rounding.
    for (int source = 4; source < 8; ++source)
        for (int destination = 0; destination < 8; ++destination)
            EXPECT_NEAR(p.m_sourceVolumeArray[source][destination], -90.0, 0.5);
    EXPECT_EQ(flags, Vantork6Mixer::TargetFlags{});
    for (auto* button : {&p.m_monoPB1, &p.m_stereo12, &p.m_phase1})
        EXPECT_FALSE(button->getToggleState());
    EXPECT_FALSE(p.m_muteInButtons[0]->getToggleState());
    EXPECT_LT(p.m_sourceVolumeArray[0][5], -90.0 + 0.5);

    // 32 input crosspoints, then the two cross feeds of each pair that was summed.
    std::vector<std::pair<int, int>> silenced;
    ASSERT_TRUE(runUntil(
        [&]
        {
            silenced.clear();
            // A level of 0 or 1 counts as silent; the interface's state below holds 1 for a
            // silenced crosspoint.
            for (const auto& m : rig->mixer().getReceivedMessages())
                if (const auto c = MixerSysEx::decodeCrosspoint(m); c && c->level <= 1)
                    silenced.emplace_back(c->source, c->destination);
            return silenced.size() >= 36;
        }));
    // The wait ends at 36 or more; this makes it exactly 32 inputs plus two cross feeds for each
    // of two pairs.
    ASSERT_EQ(silenced.size(), 36u);
    // A summed pair also feeds each source to its partner's output. Sources 0 and 1 on outputs 4
    // and 5 cross as 0 to 5 and 1 to 4; sources 8 and 9 on outputs 0 and 1 cross as 8 to 1 and 9
    // to 0.
    const std::vector<std::pair<int, int>> crossFeeds{{0, 5}, {1, 4}, {8, 1}, {9, 0}};
    const std::vector<std::pair<int, int>> lastSent(silenced.begin() + 32, silenced.end());
    EXPECT_EQ(lastSent, crossFeeds);
    const auto state = rig->mixer().getMixerState();
    EXPECT_EQ(state.crosspointLevel[0][5], 1);
    EXPECT_EQ(state.phaseAndRouting, 0);
}

//==============================================================================
TEST_F(PanelEventsTest, HandOffStartsTheUpdaterBesideThePanelAndQuits)
{
    auto& p = makeLinked();
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    const auto updater = makeExecutable(folder.getFile(), "VantorFWUpdatek6");
    ScopedPath path(folder.getFile().getFullPathName());
    launch::ScopedLaunchRecorder launches;
    QuitRecorder application;
    // The visible button and the running save timer are there for the hand-off to take away; the
    // checks below would mean little without them.
    p.m_updateFirmwareButton.setVisible(true);
    p.startTimer(periodicSaveTimer, 1000);

    // triggerClick() posts the click to the message loop, so the launch has to be waited for.
    p.m_updateFirmwareButton.triggerClick();
    ASSERT_TRUE(runUntil([&] { return !launches.getLaunches().isEmpty(); }));

    const auto launch = launches.getLaunches()[0];
    EXPECT_EQ(launch.executable, updater);
    EXPECT_EQ(
        launch.arguments,
        juce::StringArray(
            "/panel=" + juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName()));
    // The recorder only counts the request, so the panel lives on and its state after the hand-off
    // can be checked: MIDI input and device levels ignored, saving stopped, link idle.
    EXPECT_EQ(application.quits, 1);
    EXPECT_FALSE(p.m_updateFirmwareButton.isVisible());
    EXPECT_TRUE(p.m_ignoreMidiInput);
    EXPECT_TRUE(p.m_ignoreDeviceLevels);
    EXPECT_FALSE(p.isTimerRunning(periodicSaveTimer));
    EXPECT_EQ(linkState(), LinkState::Idle);

    // A second request, and every device event from now on, change nothing.
    p.openUpdater();
    EXPECT_EQ(launches.getLaunches().size(), 1);
    // No waiting here or for the arrival below: the panel no longer reacts, so the menu model
    // would never change.
    unplug(false);
    test::runFor(50);
    EXPECT_EQ(p.m_burgerMenu.model, &p);
    plugIn({}, false);
    test::runFor(100);
    EXPECT_EQ(linkState(), LinkState::Idle);
    EXPECT_FALSE(p.isTimerRunning(firmwareCheckTimer));
}

TEST_F(PanelEventsTest, FailedHandOffTakesTheInterfaceBackAndSaysWhy)
{
    // Two ways to fail: no updater is found, so no launch is tried, or it is found and the
    // recorder, built with false, lets the start fail.
    for (const bool installed : {false, true})
    {
        SCOPED_TRACE(installed);
        auto& p = makeLinked();
        juce::TemporaryFile folder;
        ASSERT_TRUE(folder.getFile().createDirectory());
        if (installed)
            makeExecutable(folder.getFile(), "VantorFWUpdatek6");
        ScopedPath path(folder.getFile().getFullPathName());
        launch::ScopedLaunchRecorder launches(false);
        QuitRecorder application;

        std::vector<notify::Message> alerts;
        notify::ScopedHandler handler([&](const notify::Message& m, std::function<void(int)>)
                                      { alerts.push_back(m); });

        // Stopped here so that finding it running again later proves the interface was reported
        // anew after the failure.
        p.stopTimer(firmwareCheckTimer);
        p.menuItemSelected(PanelMenuItemId::checkForUpdate, 2);

        EXPECT_EQ(launches.getLaunches().size(), installed ? 1 : 0);
        EXPECT_EQ(application.quits, 0);
        EXPECT_FALSE(p.m_ignoreMidiInput);
        EXPECT_FALSE(p.m_ignoreDeviceLevels);

        ASSERT_EQ(alerts.size(), 1u);
        // The message names the place beside the panel's executable in both passes, even when the
        // updater was found through PATH.
        const auto expected = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                  .getParentDirectory()
                                  .getChildFile("VantorFWUpdatek6");
        EXPECT_EQ(alerts[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ(alerts[0].title, "Firmware-Update nicht moeglich");
        EXPECT_EQ(alerts[0].text, "Der Firmware-Updater konnte nicht gestartet werden:\n" +
                                      expected.getFullPathName() +
                                      "\n\nBitte das Vantor k6 Installationspaket erneut installieren.");
        EXPECT_EQ(alerts[0].buttons, juce::StringArray("OK"));

        // The library reported the interface again at once, to this one registration.
        EXPECT_TRUE(p.isTimerRunning(firmwareCheckTimer));
        EXPECT_EQ(mydeviceStruct.context, &p);
        EXPECT_TRUE(runUntil([this] { return linkState() == LinkState::Connected; }));

        // Shows that device events get through again after the failure, unlike after a completed
        // hand-off.
        unplug();
        EXPECT_TRUE(runUntil([this] { return linkState() == LinkState::Idle; }));

        panel.reset();
    }
}

TEST_F(PanelEventsTest, SettingsDialogsUpdateButtonHandsOffAfterTheDialogEnds)
{
    auto& p = make();
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    makeExecutable(folder.getFile(), "VantorFWUpdatek6");
    ScopedPath path(folder.getFile().getFullPathName());

    // The dialog's result equals the number of launches expected: 0 just closes it, 1 asks for the
    // update. 1 has to come last, because the same panel ignores further requests once it has
    // handed off.
    for (const int result : {0, 1})
    {
        launch::ScopedLaunchRecorder launches;
        QuitRecorder application;
        bool ended = false;
        // Queued first, since settingsButtonClicked() returns only after the dialog has ended. A
        // failing ASSERT inside leaves just the lambda, so ended tells the test whether it got
        // through.
        juce::Timer::callAfterDelay(50,
                                    [&p, &ended, result]
                                    {
                                        ASSERT_NE(p.m_settingsDialog.getComponent(), nullptr);
                                        ASSERT_NE(p.m_settingsWindow.getComponent(), nullptr);
                                        EXPECT_EQ(p.m_settingsDialog->getName(), "Vantor k6 Settings");
                                        ended = true;
                                        p.m_settingsDialog->exitModalState(result);
                                    });
        p.settingsButtonClicked();

        EXPECT_TRUE(ended);
        EXPECT_EQ(launches.getLaunches().size(), result);
        // The settings window goes away with the dialog, and the panel's pointer to it reads null
        // afterwards.
        EXPECT_EQ(p.m_settingsWindow.getComponent(), nullptr);
    }
}

TEST_F(PanelEventsTest, BurgerButtonOpensAndClosesTheSidePanel)
{
    auto& p = make();
    p.setSize(992, 1360);
    p.burgerButton.triggerClick();
    // The click is posted and the side panel slides in over time, so its state is waited for.
    ASSERT_TRUE(runUntil([&] { return p.m_sidePanel.isPanelShowing(); }));
    // Opening the menu sets the model too, although no interface is plugged in here.
    EXPECT_EQ(p.m_burgerMenu.model, &p);
    p.burgerButton.triggerClick();
    EXPECT_TRUE(runUntil([&] { return !p.m_sidePanel.isPanelShowing(); }));
}
