// The panel's settings file and snapshot slots against the simulated interface:
// what the restore after a link sends, what a save writes and leaves alone, and
// that nothing the user saved is lost on the way.
#include "MainComponent.h"
#include "MessageLoop.h"
#include "MixerProtocol.h"
#include "PanelMenus.h"
#include "PanelProcess.h"
#include "PanelSimRig.h"
#include "PanelSimTestSupport.h"
#include "SettingsKeys.h"
#include "SettingsLocation.h"
#include "VantorSnapShotParameter.h"
#include "VantorSnapshotWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace vantor;
using LinkState = VantorMidiConnection::LinkState;

/** The stored keys of a settings file, in file order, with their texts. */
juce::StringPairArray keysOf(const juce::File& file)
{
    juce::StringPairArray keys;
    // A file that is missing, unparsable or has another root tag gives no keys, so a test can poll
    // before the first save. A repeated name keeps its last text.
    if (auto xml = juce::parseXMLIfTagMatches(file, "PROPERTIES"))
        for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
            keys.set(value->getStringAttribute("name"), value->getStringAttribute("val"));
    return keys;
}

// The ASSERT macros need a void function and leave only this one: after a failure here the calling
// test runs on.
void writeSettings(const juce::File& file, const juce::StringPairArray& values)
{
    juce::XmlElement xml("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* value = xml.createNewChildElement("VALUE");
        value->setAttribute("name", values.getAllKeys()[i]);
        value->setAttribute("val", values.getAllValues()[i]);
    }
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(xml.writeTo(file));
}

bool isValidSysEx(const juce::MidiMessage& m)
{
    const auto* data = m.getRawData();
    const int size = m.getRawDataSize();
    // Seven bytes are the two frame bytes, the four ID bytes and at least one more. The length is
    // tested first because the ID bytes are read in the same condition.
    if (size < 7 || data[0] != 0xF0 || data[size - 1] != 0xF7 || data[1] != 0x00 || data[2] != 0x20 ||
        data[3] != 0x54 || data[4] != 0x34)
        return false;

    // Between the frame bytes MIDI allows data bytes below 0x80 only; a level converted out of
    // range would show up here.
    for (int i = 1; i < size - 1; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}

// Runs a real MainComponent against the simulated interface. A typical test writes a settings
// file, calls start(), waits for restored(), lets settle() drain the traffic and then looks at the
// panel's fields, the messages the interface received or the file. References returned by start()
// die with the next start().
class PanelSettings : public test::PanelSimFixture
{
protected:
    void dropPanel() override { panel.reset(); }

    /** A panel with its intervals shortened by one factor; plugged in, it links. */
    MainComponent& start(bool pluggedIn = true)
    {
        // The old panel has to be gone before the new one is built. Assigning the new one directly
        // would keep both alive for a moment, on the same settings file.
        panel.reset();
        if (pluggedIn)
            rig->plugIn();

        panel = std::make_unique<MainComponent>();
        test::shortenIntervals(*panel, 0.1, 2000);
        return *panel;
    }

    /** Until the restore after the link ran and the state request enabled the controls. */
    bool restored() const
    {
        // Both flags stay set once a restore is done. A test that waits for a second restore must
        // clear m_elementsEnabled first, or this returns at once.
        return test::runUntil([this] { return panel->m_mixerStateValid && panel->m_elementsEnabled; });
    }

    /** Until everything the panel queued reached the interface and every answer to
        it was decoded: a serial-number request of its own goes out last and its
        answer comes back last. */
    bool settle()
    {
        // The counter makes each serial number new, so an answer left from an earlier call cannot
        // end the wait.
        const auto serial = "K6SETTLE" + juce::String(++settleCount);
        rig->mixer().setSerialNumber(serial);
        panel->m_midiConnection.send(MixerSysEx::makeSerialNumberRequest());
        return test::runUntil([&] { return panel->m_mixer.serialNumber == serial; });
    }

    std::vector<juce::MidiMessage> sent() const { return test::receivedByInterface(rig->mixer(), 0); }

    static int count(const std::vector<juce::MidiMessage>& messages,
                     const std::function<bool(const juce::MidiMessage&)>& which)
    {
        return (int)std::count_if(messages.begin(), messages.end(), which);
    }

    juce::File settingsFile() const { return SettingsLocation::getSettingsFile(); }

    std::unique_ptr<MainComponent> panel;
    int settleCount = 0;
};

/** Clicks the edit window's Save or Cancel once the dialog runs its loop. */
void whenEditWindowOpens(MainComponent& panel, std::function<void(VantorSnapshotWindow&)> action)
{
    // Lives on the heap because it has to reschedule itself after this function has returned. Call
    // this before presetContex, which does not return until the dialog is closed.
    auto* poll = new std::function<void()>();
    *poll = [&panel, action, poll]
    {
        if (auto* window = panel.m_snapshotWindow.getComponent(); window != nullptr && window->isShowing())
        {
            // The action may destroy the panel, so nothing after it touches the captured
            // reference. Deleting poll is possible here because the timer runs its own copy of the
            // function.
            action(*window);
            delete poll;
            return;
        }
        juce::Timer::callAfterDelay(5, *poll);
    };
    juce::Timer::callAfterDelay(5, *poll);
}

juce::Button& windowButton(VantorSnapshotWindow& window, const juce::String& text)
{
    // Looks at direct children only and needs the exact text. The result is a reference, so a
    // missing button has to throw.
    for (auto* c : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(c);
            button != nullptr && button->getButtonText() == text)
            return *button;
    throw std::runtime_error("no button " + text.toStdString());
}
} // namespace

TEST_F(PanelSettings, LinkRestoresThenAsksForTheStateAndSavesPeriodically)
{
    auto& p = start();
    ASSERT_TRUE(restored());
    ASSERT_TRUE(settle());

    // The restore sends the input types and the loopback source, then every level,
    // and the state request follows it.
    const auto messages = sent();
    // Both searches return the first match in order of arrival, so comparing the iterators
    // compares the order of sending.
    const auto firstLevel = std::find_if(messages.begin(), messages.end(),
                                         [](auto& m) { return MixerSysEx::decodeCrosspoint(m).has_value(); });
    const auto request =
        std::find_if(messages.begin(), messages.end(), [](auto& m) { return MixerSysEx::isStateRequest(m); });
    ASSERT_NE(firstLevel, messages.end());
    ASSERT_NE(request, messages.end());
    EXPECT_LT(firstLevel, request);
    // Twelve sources times eight destinations: each crosspoint is sent once.
    EXPECT_EQ(count(messages, [](auto& m) { return MixerSysEx::decodeCrosspoint(m).has_value(); }), 96);
    EXPECT_EQ(count(messages, [](auto& m) { return MixerSysEx::decodeOutputLevel(m).has_value(); }), 8);

    EXPECT_TRUE(p.isTimerRunning(periodicSaveTimer));
    EXPECT_EQ(p.getTimerInterval(periodicSaveTimer), p.m_timerIntervals(2000));

    // The periodic save writes the whole state: 16 names, the option and 335 mixer keys.
    // The file also holds the reset request the link cleared.
    ASSERT_TRUE(test::runUntil([this] { return keysOf(settingsFile()).size() >= 353; }));
    // 16 + 1 + 335 are 352 keys, and the reset request makes 353.
    auto keys = keysOf(settingsFile());
    EXPECT_EQ(keys["ResetNextBoot"], "0");
    keys.remove("ResetNextBoot");
    EXPECT_EQ(keys.size(), 352);
    EXPECT_EQ(keys["Snapshot0"], "Snapshot 1");
    // The key is the source followed by the destination. Destinations end at 7, so the last digit
    // is the destination: vol111 is source 11, destination 1.
    EXPECT_TRUE(keys.containsKey("vol111") && keys.containsKey("StripValid3"));
    EXPECT_EQ(keys["OutputGroupId3"], "3");

    // Nothing changed: the next save leaves the file alone.
    const juce::Time past(2001, 1, 1, 0, 0);
    // An old time serves as a marker that any write would move, which avoids depending on how
    // finely the file system keeps time.
    ASSERT_TRUE(settingsFile().setLastModificationTime(past));
    ASSERT_TRUE(p.saveProperties());
    EXPECT_EQ(settingsFile().getLastModificationTime(), past);

    // Changing the array directly, without any notification, must be enough for the next save to
    // notice the difference.
    p.m_sourceVolumeArray[0][4] = -12.5;
    ASSERT_TRUE(p.saveProperties());
    EXPECT_NE(settingsFile().getLastModificationTime(), past);
    EXPECT_EQ(keysOf(settingsFile())["vol04"], "-12.5");
}

TEST_F(PanelSettings, SettingsSurviveARestartOfThePanel)
{
    {
        auto& p = start();
        ASSERT_TRUE(restored());
        // The values go straight into the fields and no save is called: the panel's own saving has
        // to bring them to the file before the second start() has destroyed it.
        p.m_sourceVolumeArray[5][2] = -7.5;
        p.m_sourceMuteArray[9][0] = true;
        p.m_outputSoloArray[6] = true;
        p.m_phase3.setToggleState(true, juce::dontSendNotification);
        p.m_snapshotButtons[4]->setButtonText("Drums");
        p.m_allowHardwareControl = true;
        p.m_targetUIStates[1].stripValid = true;
        p.m_targetUIStates[1].strips[3].stripPan = -0.25;
    }
    // Unplugging makes the second panel go through a fresh link and restore.
    rig->unplug();
    rig->mixer().clearReceivedMessages();

    auto& p = start();
    ASSERT_TRUE(restored());
    EXPECT_NEAR(p.m_sourceVolumeArray[5][2], -7.5, 0.01);
    EXPECT_TRUE(p.m_sourceMuteArray[9][0]);
    EXPECT_TRUE(p.m_outputSoloArray[6]);
    EXPECT_TRUE(p.m_phase3.getToggleState());
    EXPECT_EQ(p.m_snapshotButtons[4]->getButtonText(), "Drums");
    // The untouched neighbour keeps its default name, which counts from 1: index 5 is Snapshot 6.
    EXPECT_EQ(p.m_snapshotButtons[5]->getButtonText(), "Snapshot 6");
    EXPECT_TRUE(p.m_allowHardwareControl);
    EXPECT_TRUE(p.m_targetUIStates[1].stripValid);
    // Exact comparison works since -0.25 has an exact binary value and a short text form.
    EXPECT_EQ(p.m_targetUIStates[1].strips[3].stripPan, -0.25);
}

TEST_F(PanelSettings, HardwareControlChosenBeforeTheFirstLinkIsKept)
{
    juce::StringPairArray stored;
    // The stored option is the opposite of the later choice, so a restore that overwrites the
    // choice is noticed.
    stored.set("EnableContrlWhileUIopen", "0");
    stored.set("vol04", "-33.5");
    writeSettings(settingsFile(), stored);

    // Started without an interface, so the choice is made before any restore has run.
    auto& p = start(false);
    p.menuItemSelected(PanelMenuItemId::allowHardwareControl, 2);
    ASSERT_TRUE(p.m_allowHardwareControl);

    rig->plugIn();
    ASSERT_TRUE(restored());
    EXPECT_TRUE(p.m_allowHardwareControl);
    // The stored level still arrives, which shows that the file was read and the option alone was
    // kept back.
    EXPECT_NEAR(p.m_sourceVolumeArray[0][4], -33.5, 0.01);
    ASSERT_TRUE(p.saveProperties());
    EXPECT_EQ(keysOf(settingsFile())["EnableContrlWhileUIopen"], "1");
}

TEST_F(PanelSettings, WithoutAnInterfaceTheSavedFileStaysByteForByte)
{
    juce::StringPairArray stored;
    for (int n = 0; n < 16; ++n)
        stored.set("Snapshot" + juce::String(n), "Mine " + juce::String(n));
    // With the 16 names, the option and three mixer keys the file is far from a full save, so
    // writing the panel's defaults would change it visibly.
    stored.set("EnableContrlWhileUIopen", "1");
    stored.set("vol04", "-33.5");
    stored.set("mute71", "1");
    stored.set("volOut2", "-4.0");
    writeSettings(settingsFile(), stored);
    const auto before = settingsFile().loadFileAsString();

    auto& p = start(false);
    test::runFor(50);
    // What the removal of an interface that never linked does.
    p.m_mixerStateValid = true;
    // The flag claims a valid mixer state although no restore ever ran. The save must report
    // success and still write nothing.
    EXPECT_TRUE(p.saveProperties());
    p.m_mixerStateValid = false;
    // Destroyed before the comparison, so that a save made on the way out is covered too.
    panel.reset();

    EXPECT_EQ(settingsFile().loadFileAsString(), before);
}

TEST_F(PanelSettings, OutOfRangeValuesStartCleanlyAndOnlyValidSysExIsSent)
{
    writeSettings(settingsFile(), {});
    juce::StringPairArray stored;
    // Each bad text sits at its own crosspoint or output, so the expectations below can tell which
    // rule was applied to it.
    stored.set("vol00", "nan");
    stored.set("vol04", "inf");
    stored.set("vol15", "-inf");
    stored.set("vol26", "1e308");
    stored.set("vol37", "-1000");
    stored.set("volOut4", "-nan");
    stored.set("volOut5", "77");
    stored.set("StripValid2", "1");
    stored.set("StripMaster2_0", "25");
    stored.set("StripPan2_0", "3.5");
    stored.set("InputType1", "99");
    stored.set("LoopbackSource", "-7");
    stored.set("OutputGroupId0", "2147483647");
    stored.set("OutputGroupId1", "-5");
    stored.set("OutputGroupId2", "x");
    stored.set("OutputGroupId3", "1");
    writeSettings(settingsFile(), stored);

    auto& p = start();
    ASSERT_TRUE(restored());

    // NaN has no nearest limit, so it falls back to the default for that crosspoint.
    EXPECT_NEAR(p.m_sourceVolumeArray[0][0], static_default_volume_array_VC[0][0], 0.5);
    // Positive infinity may end at the top of the range but not above 0.
    EXPECT_LE(p.m_sourceVolumeArray[0][4], 0.0);
    EXPECT_NEAR(p.m_sourceVolumeArray[1][5], -90.0, 0.5); // silence, not a loud default
    // A finite value below the range ends at the same floor as minus infinity.
    EXPECT_NEAR(p.m_sourceVolumeArray[3][7], -90.0, 0.5);
    EXPECT_LE(p.m_sourceVolumeArray[2][6], 0.0);
    EXPECT_LE(p.m_outputVolumeArray[5], 0.0);
    // 3.5 is clamped to the end of the pan range rather than replaced by a default.
    EXPECT_EQ(p.m_targetUIStates[2].strips[0].stripPan, 1.0);
    EXPECT_LE(p.m_targetUIStates[2].strips[0].stripMaster, 0.0);
    EXPECT_EQ(p.m_inputOptionCombo1.getSelectedId(), comboItemMic); // left as it was
    EXPECT_EQ(p.m_inputOption1Id, 0);
    EXPECT_GE(p.m_loopbackSourceCombo.getSelectedId(), comboItemLineA);

    // Covers the crosspoints the file does not name as well, since one bad value must not spread.
    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
            EXPECT_TRUE(std::isfinite(p.m_sourceVolumeArray[s][d]));

    const auto messages = sent();
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(messages.empty());
    for (const auto& m : messages)
        EXPECT_TRUE(isValidSysEx(m)) << juce::String::toHexString(m.getRawData(), m.getRawDataSize());
}

TEST_F(PanelSettings, AnUnreadableFileIsMovedAsideAndThePanelStartsOnDefaults)
{
    ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory());
    // The root element is never closed and the text ends in a character reference that XML
    // forbids, while the vol04 entry before it is well formed.
    const juce::String broken = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"vol04\" val=\"-3\"/>&#0;";
    ASSERT_TRUE(settingsFile().replaceWithText(broken));

    auto& p = start();
    ASSERT_TRUE(restored());
    // The default, not the -3 that could be read from the intact start of the broken file.
    EXPECT_EQ(p.m_sourceVolumeArray[0][4], 0.0);

    const auto backups = settingsFile().getParentDirectory().findChildFiles(juce::File::findFiles, false,
                                                                            "Vantork6Panel.settings.*.bak");
    // Exactly one: the saves that follow on the new file must not set further copies aside.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups[0].loadFileAsString(), broken);
}

TEST_F(PanelSettings, SavesReplaceTheFileKeepingLinkAndModeAndRetryAfterAFailure)
{
    // The real file lies in another folder and the expected place holds just a link to it, so a
    // save has to follow the link.
    const auto real = settingsFolder.getFile().getChildFile("elsewhere.settings");
    writeSettings(real, {});
    // A mode set on purpose, so that a replacement file created with ordinary permissions would be
    // noticed.
    ASSERT_EQ(::chmod(real.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(real.createSymbolicLink(settingsFile(), true));

    auto& p = start();
    ASSERT_TRUE(restored());
    ASSERT_TRUE(p.saveProperties());

    // A rename onto the link itself would leave a regular file here and the real file unchanged.
    EXPECT_TRUE(settingsFile().isSymbolicLink());
    EXPECT_EQ(keysOf(real).size(), 353); // with "ResetNextBoot"
    struct stat status = {};
    ASSERT_EQ(::stat(real.getFullPathName().toRawUTF8(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // A folder that cannot be written to: the change stays pending and a later save writes it.
    const auto folder = settingsFolder.getFile().getFullPathName();
    // Replacing a file needs write permission on its folder, not on the file, so taking it from
    // the folder makes the save fail.
    ASSERT_EQ(::chmod(folder.toRawUTF8(), 0500), 0);
    p.m_sourceVolumeArray[11][3] = -45.0;
    // The call reports true even when the file could not be replaced; the pending change shows in
    // needsToBeSaved instead.
    EXPECT_TRUE(p.saveProperties());
    const bool couldWrite = keysOf(real)["vol113"] == "-45.0"; // root writes anyway
    // Given back before the further checks, so the next save can write and the temporary folder
    // can be cleared.
    ASSERT_EQ(::chmod(folder.toRawUTF8(), 0700), 0);
    if (!couldWrite)
    {
        EXPECT_TRUE(p.m_appProperties.getUserSettings()->needsToBeSaved());
    }
    EXPECT_TRUE(p.saveProperties());
    EXPECT_EQ(keysOf(real)["vol113"], "-45.0");
}

TEST_F(PanelSettings, ChangesSinceTheLastSaveSurviveALostLink)
{
    auto& p = start();
    ASSERT_TRUE(restored());
    ASSERT_TRUE(settle());
    // With the periodic save stopped, the new level exists in memory only and the file keeps the
    // older one.
    p.stopTimer(periodicSaveTimer);
    p.m_sourceVolumeArray[2][5] = -21.5;

    // The link times out and comes back: its restore must not read the older file over the change.
    rig->mixer().setPingMode(sim::SimMixerProtocol::PingMode::silent);
    // Shortened so that the unanswered pings end the link quickly.
    p.m_midiConnection.linkTimeoutMs = 200;
    ASSERT_TRUE(test::runUntil([&] { return p.m_midiConnection.getState() != LinkState::Connected; }));
    // Still set from the first restore; cleared so that restored() waits for the second one.
    p.m_elementsEnabled = false;
    rig->mixer().setPingMode(sim::SimMixerProtocol::PingMode::answer);
    ASSERT_TRUE(restored());
    ASSERT_TRUE(settle());
    EXPECT_NEAR(p.m_sourceVolumeArray[2][5], -21.5, 0.01);
}

TEST_F(PanelSettings, MuteAllStaysOnThroughARestore)
{
    juce::StringPairArray stored;
    // mute32 is source 3, destination 2. Its neighbour mute31 is not stored and serves as the
    // unmuted counterpart below.
    stored.set("mute32", "1");
    stored.set("muteOut6", "1");
    writeSettings(settingsFile(), stored);

    auto& p = start();
    ASSERT_TRUE(restored());
    // The synchronous notification runs the button's handler before the call returns, so the copy
    // of the mutes can be checked on the next line.
    p.m_muteAllButton.setToggleState(true, juce::sendNotificationSync);
    ASSERT_TRUE(p.m_muteBackupValid);
    // The levels go out on a timer. Waiting for it to stop keeps leftovers of the switch out of
    // the messages examined later.
    ASSERT_TRUE(test::runUntil([&] { return !p.isTimerRunning(sendSourceLevelsTimer); }));
    ASSERT_TRUE(settle());

    rig->mixer().clearReceivedMessages();
    // Repeats by hand a load of the file followed by a full send, while mute-all is on.
    p.restoreProperties(true);
    p.sendAllSourceLevelsDownToHW(true);
    ASSERT_TRUE(settle());

    // Loaded into the copy; what is sent stays muted.
    EXPECT_TRUE(p.m_sourceMuteBackup[3][2]);
    EXPECT_FALSE(p.m_sourceMuteBackup[3][1]);
    EXPECT_TRUE(p.m_outputMuteBackup[6]);
    for (const auto& m : sent())
        if (auto crosspoint = MixerSysEx::decodeCrosspoint(m))
        {
            EXPECT_TRUE(crosspoint->muted) << crosspoint->source << " " << crosspoint->destination;
        }

    // Saved as switching mute-all off would give it.
    ASSERT_TRUE(p.saveProperties());
    // The file must hold the mutes from the copy: mute31 is 0 although the interface was told that
    // this crosspoint is muted.
    const auto keys = keysOf(settingsFile());
    EXPECT_EQ(keys["mute32"], "1");
    EXPECT_EQ(keys["mute31"], "0");
}

TEST_F(PanelSettings, RecallSendsTheWholeMatrixAndTheOutputs)
{
    auto& p = start();
    ASSERT_TRUE(restored());

    // A record that differs from the panel's state in levels, one mute and the routing, stored in
    // slot 3 and then recalled under mute-all.
    VantorSnapShotParameter record;
    record.name = "Live";
    record.description = "d";
    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
            record.sourceVolume[s][d] = -1.0 * (s + d);
    // The one muted crosspoint; its neighbour [7][2] stays unmuted so that the two can be told
    // apart after the recall.
    record.sourceMute[7][3] = true;
    record.outputVolume[0] = -40.0;
    record.outputVolume[4] = -10.0;
    record.outputVolume[5] = -10.0;
    record.monAB = true;
    record.targetSelected[0] = true;
    // Marks the input type and loopback source to be left alone. The combo is set to another entry
    // before the recall, and that entry must survive.
    record.inputType1 = VantorSnapShotValues::keepCurrentId;
    record.loopbackSource = VantorSnapShotValues::keepCurrentId;
    for (int t = 0; t < 4; ++t)
        record.outputGroupId[t] = t;
    auto file = SettingsLocation::getSnapshotFile(3);
    ASSERT_TRUE(file.create().wasOk());
    ASSERT_TRUE(VantorSnapshotWindow::writeParameterFile(file, &record));

    p.m_muteAllButton.setToggleState(true, juce::sendNotificationSync);
    ASSERT_TRUE(test::runUntil([&] { return !p.isTimerRunning(sendSourceLevelsTimer); }));
    ASSERT_TRUE(settle());
    // Plants a leftover routing copy marked as valid. The recall has to drop it, since it belongs
    // to the levels being replaced.
    p.m_routingABBackup[1][2] = -5.0;
    p.m_routingABBackupValid = true;
    p.m_loopbackSourceCombo.setSelectedId(comboItemHP1, juce::dontSendNotification);
    rig->mixer().clearReceivedMessages();

    // triggerClick only queues the click, so the test waits for the button to light up before it
    // settles.
    p.m_snapshotButtons[3]->triggerClick();
    ASSERT_TRUE(test::runUntil([&] { return p.m_snapshotButtons[3]->getToggleState(); }));
    ASSERT_TRUE(settle());

    const auto messages = sent();
    EXPECT_EQ(count(messages, [](auto& m) { return MixerSysEx::decodeCrosspoint(m).has_value(); }), 96);
    EXPECT_EQ(count(messages, [](auto& m) { return MixerSysEx::decodeOutputLevel(m).has_value(); }), 8);
    // Byte 5 is the first one after the frame byte and the four ID bytes.
    EXPECT_EQ(count(messages, [](auto& m) { return m.getRawData()[5] == 0x62; }), 1); // routing AB changed
    for (const auto& m : messages)
        if (auto crosspoint = MixerSysEx::decodeCrosspoint(m))
        {
            EXPECT_TRUE(crosspoint->muted); // mute-all is still on
        }

    // The record holds -(3 + 4) = -7 here.
    EXPECT_NEAR(p.m_sourceVolumeArray[3][4], -7.0,
                0.01); // the loaded matrix, not moved by the routing switch
    // Under mute-all the loaded mutes go into the copy, ready for the moment mute-all is switched
    // off.
    EXPECT_TRUE(p.m_sourceMuteBackup[7][3]);
    EXPECT_FALSE(p.m_sourceMuteBackup[7][2]);
    EXPECT_FALSE(p.m_routingABBackupValid);
    EXPECT_EQ(p.m_loopbackSourceCombo.getSelectedId(), comboItemHP1);
    EXPECT_EQ(p.m_hp1LevelFader.getValue(), p.m_hp1LevelFader.getMaximum());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.m_snapshotButtons[i]->getToggleState(), i == 3) << i;

    // Slots outside 0-15 are refused.
    p.presetContex(p.m_snapshotButtons[0], 16, true);
    p.presetContex(p.m_snapshotButtons[0], -1, false);
    // Neither the recall nor the edit may open a window for these slots, and slot 3 stays lit.
    EXPECT_EQ(p.m_snapshotWindow.getComponent(), nullptr);
    EXPECT_TRUE(p.m_snapshotButtons[3]->getToggleState());
}

TEST_F(PanelSettings, EditStoresTheSlotFileWithTheRealMutesUnderMuteAll)
{
    auto& p = start();
    ASSERT_TRUE(restored());
    // Set before mute-all, which then copies it. Afterwards the live array is muted throughout and
    // can no longer show which mute was real.
    p.m_sourceMuteArray[6][1] = true;
    p.m_muteAllButton.setToggleState(true, juce::sendNotificationSync);

    // The action is queued first because presetContex runs the dialog's loop and returns after it
    // has closed.
    whenEditWindowOpens(p,
                        [](VantorSnapshotWindow& window)
                        {
                            // The name field, second in the window's children.
                            if (auto* name = dynamic_cast<juce::Label*>(window.getChildComponent(1)))
                                name->setText("Band", juce::dontSendNotification);
                            windowButton(window, "Save").triggerClick();
                        });
    p.presetContex(p.m_snapshotButtons[0], 0, false);

    EXPECT_EQ(p.m_snapshotWindow.getComponent(), nullptr);
    EXPECT_EQ(p.m_snapshotDialog.getComponent(), nullptr);
    // The file is named after the slot, counted from 1, and not after the name Band typed into the
    // window.
    auto file = settingsFolder.getFile().getChildFile("Vantork6Panel/Snapshot 1.Vantork6");
    ASSERT_TRUE(file.existsAsFile());
    VantorSnapShotParameter read;
    ASSERT_TRUE(loadSnapShotAndValidate(file, &read, 0));
    EXPECT_EQ(read.description, "Insert an optional detailed description for you.");
    // One real mute and one unmuted neighbour: writing the live array would store both as muted.
    EXPECT_TRUE(read.sourceMute[6][1]);
    EXPECT_FALSE(read.sourceMute[6][2]);
    EXPECT_EQ(read.name, "Band");
    EXPECT_EQ(p.m_snapshotButtons[0]->getButtonText(), "Band");
}

TEST_F(PanelSettings, RecallOfAnEmptySlotOpensTheEditWindowAndCancelNamesTheButton)
{
    auto& p = start();
    ASSERT_TRUE(restored());
    p.m_snapshotButtons[2]->setButtonText({});

    whenEditWindowOpens(p,
                        [](VantorSnapshotWindow& window) { windowButton(window, "Cancel").triggerClick(); });
    // Asks for a recall, but slot 2 has no file, so the call runs the edit dialog instead.
    p.presetContex(p.m_snapshotButtons[2], 2, true);

    EXPECT_EQ(p.m_snapshotButtons[2]->getButtonText(), "Name3");
    EXPECT_TRUE(p.m_snapshotButtons[2]->getToggleState());
    // Cancel names and lights the button but must not create the slot's file.
    EXPECT_FALSE(SettingsLocation::getSnapshotFile(2).exists());
}

TEST_F(PanelSettings, ThePanelGoingAwayDuringAnEditLeavesNothingBehind)
{
    auto& p = start();
    ASSERT_TRUE(restored());

    // Turns null when the window is deleted, so the callback and the final check can ask about it
    // without touching freed memory.
    juce::Component::SafePointer<VantorSnapshotWindow> window;
    whenEditWindowOpens(p,
                        [&](VantorSnapshotWindow& shown)
                        {
                            window = &shown;
                            // presetContex of this very panel is still on the stack, waiting in
                            // the dialog's loop. From here on p must not be used.
                            panel.reset(); // the program quits while the dialog runs
                            // Closes the dialog from a later message, should it have outlived the
                            // panel; if the window is already gone, it does nothing.
                            juce::MessageManager::callAsync(
                                [window]
                                {
                                    if (auto* dialog =
                                            window != nullptr
                                                ? window->findParentComponentOfClass<juce::DialogWindow>()
                                                : nullptr)
                                        dialog->exitModalState(0);
                                });
                        });
    p.presetContex(p.m_snapshotButtons[1], 1, false);

    // Reaching this line shows that presetContex returned although its panel was destroyed below
    // it.
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(window.getComponent(), nullptr);
}

namespace
{
// Uses real processes in a sandbox. The first start may clear leftovers; the second finds it
// running and must not touch files that the first could be writing.
TEST(PanelProgramSettings, TheStartHoldingTheClaimRemovesStaleTemporariesAndAHandOverLeavesThem)
{
    test::PanelSandbox sandbox;
    const auto folder = sandbox.settingsFile().getParentDirectory();
    ASSERT_TRUE(folder.createDirectory());
    // A temporary's name is a dot, the target's file name and a random ending; the content is cut
    // off like an interrupted save.
    const auto stale = folder.getChildFile(".Vantork6Panel.settings.aB3xY9");
    ASSERT_TRUE(stale.replaceWithText("<PROPERTIES><VALUE name=\"vol00\""));

    test::PanelProcess first(sandbox, {});
    // The second start would not hand over unless the first is already listening.
    ASSERT_TRUE(test::runUntil([&] { return sandbox.panelIsListening(); }, test::startDeadlineMs));
    // Polled, because the removal need not be finished when the panel starts to listen.
    EXPECT_TRUE(test::runUntil([&] { return !stale.exists(); }));

    // A later start hands over without the claim: a save of the running panel may be under way.
    const auto underWay = folder.getChildFile(".Snapshot 1.Vantork6.Qw12Er");
    ASSERT_TRUE(underWay.replaceWithText("partial"));
    test::PanelProcess second(sandbox, {});
    // Waiting for the exit makes sure the whole hand-over has run before the file is looked for.
    EXPECT_EQ(second.waitForExitCode(), 0);
    EXPECT_TRUE(underWay.existsAsFile());

    // Ends the first panel through another start; both exit codes are checked, so a crash while
    // closing is noticed.
    test::PanelProcess stopper(sandbox, {"/shutdown"});
    EXPECT_EQ(stopper.waitForExitCode(), 0);
    EXPECT_EQ(first.waitForExitCode(), 0);
}
} // namespace
