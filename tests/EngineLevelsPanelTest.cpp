// The panel's level, mute and incoming-message handling against the simulated
// interface over the in-process bus: what the interface is sent, byte for
// byte and in order, and what its reports do to the model.
#include "MainComponent.h"
#include "MessageLoop.h"
#include "MixerProtocol.h"
#include "PanelSimRig.h"
#include "PanelSimTestSupport.h"
#include "SettingsLocation.h"
#include "notify/UserNotifier.h"

#include <gtest/gtest.h>

#include <cstring>

using vantor::test::runFor;
using vantor::test::runUntil;
using Bytes = std::vector<int>;
using LinkState = VantorMidiConnection::LinkState;

namespace
{
Bytes bytesOf(const juce::MidiMessage& message)
{
    return {message.getRawData(), message.getRawData() + message.getRawDataSize()};
}

Bytes tail(const juce::MidiMessage& message, int count)
{
    const auto all = bytesOf(message);
    return {all.end() - count, all.end()};
}

juce::MidiMessage raw(const Bytes& bytes)
{
    std::vector<juce::uint8> data(bytes.begin(), bytes.end());
    return juce::MidiMessage(data.data(), (int)data.size());
}

Bytes mixer(std::initializer_list<int> commandAndData)
{
    Bytes b{0xF0, 0x00, 0x20, 0x54, 0x34};
    b.insert(b.end(), commandAndData);
    b.push_back(0xF7);
    return b;
}

bool isCrosspoint(const juce::MidiMessage& m)
{
    return MixerSysEx::decodeCrosspoint(m).has_value();
}

bool isOutput(const juce::MidiMessage& m)
{
    return MixerSysEx::decodeOutputLevel(m).has_value();
}

/** A click that sets a switch to the given state, as the user's would. */
void click(juce::Button* button, bool on)
{
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getToggleState(), on);
    button->setToggleState(on, juce::sendNotificationSync);
}

/** Counts the control refreshes the decoded reports ask for. */
class CountingPanel : public MainComponent
{
public:
    void timerCallback(int timerId) override
    {
        if (timerId == uiRefreshTimer)
            ++controlRefreshes;
        MainComponent::timerCallback(timerId);
    }

    int controlRefreshes = 0;
};

struct PanelLevelsFixture : vantor::test::LinkedPanelFixture
{
    PanelLevelsFixture()
    {
        rig.plugIn();
        panel = std::make_unique<CountingPanel>();
        vantor::test::linkToRig(*panel, rig);
    }

    /** Sends a report from the interface and waits until the panel has decoded it. */
    void report(const Bytes& bytes)
    {
        // A meter report behind it shows when the pass is done.
        const int marker = ++markerLevel & 0x7F;
        rig.mixer().sendToHost(raw(bytes));
        rig.mixer().sendMeterLevel(13, marker);
        EXPECT_TRUE(runUntil([&] { return panel->m_meterLevels[13] == marker; }));
    }

    std::unique_ptr<CountingPanel> panel;
    int markerLevel = 0;
};
} // namespace

//==============================================================================
TEST_F(PanelLevelsFixture, StripFaderSendsTwoOrFourCrosspointsPerTarget)
{
    panel->m_vSliders1[0]->setValue(-6.0, juce::sendNotificationSync); // In 1 on target 0

    const auto mono = received(2, isCrosspoint);
    ASSERT_EQ(mono.size(), 2u);
    EXPECT_EQ(bytesOf(mono[0]), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x00, 0x26, 0xF7}));
    EXPECT_EQ(bytesOf(mono[1]), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x34, 0x2C, 0x01, 0x00, 0x26, 0xF7}));
    EXPECT_NEAR(panel->m_sourceVolumeArray[4][4], -6.0, 0.01);

    rig.mixer().clearReceivedMessages();
    panel->m_selectedTargets = {0, 2};
    panel->m_vSliders1[6]->setValue(-6.0, juce::sendNotificationSync); // VC 1/2

    const auto stereo = received(8, isCrosspoint);
    ASSERT_EQ(stereo.size(), 8u);
    const int expected[8][2] = {{8, 4}, {8, 5}, {9, 4}, {9, 5}, {8, 0}, {8, 1}, {9, 0}, {9, 1}};
    for (size_t i = 0; i < 8; ++i)
    {
        const auto crosspoint = MixerSysEx::decodeCrosspoint(stereo[i]);
        EXPECT_EQ(crosspoint->source, expected[i][0]) << i;
        EXPECT_EQ(crosspoint->destination, expected[i][1]) << i;
        const bool main = (expected[i][0] - 8) == (expected[i][1] & 1);
        EXPECT_EQ(tail(stereo[i], 4),
                  main ? (Bytes{0x21, 0x00, 0x26, 0xF7}) : (Bytes{0x20, 0x00, 0x01, 0xF7}))
            << i;
    }

    const auto state = rig.mixer().getMixerState();
    EXPECT_EQ(state.crosspointLevel[9][1], 16422);
    EXPECT_EQ(state.crosspointLevel[9][0], 1);
}

TEST_F(PanelLevelsFixture, UnavailableSourcesAreSkippedPerTarget)
{
    updateSourceUnavailable(panel->m_sourceUnavailable, 384000.0);
    panel->m_selectedTargets = {0, 3};

    panel->m_vSliders1[2]->setValue(-12.0, juce::sendNotificationSync); // In 3: HP2 cannot hear it
    const auto sent = received(2, isCrosspoint);
    runFor(30);
    ASSERT_EQ(received(0, isCrosspoint).size(), 2u);
    for (const auto& m : sent)
        EXPECT_GE(MixerSysEx::decodeCrosspoint(m)->destination, 4);
}

TEST_F(PanelLevelsFixture, AnotherTargetsMiniMixerEditsThatTargetWithItsOwnMutes)
{
    // The link's restore is stopped, so the controls show the model only once they are
    // refreshed, as the interface's echoes of the edit below may do at any time.
    panel->timerCallback(uiRefreshTimer);
    auto* slider = panel->m_miniMixerSliders[2][0]; // In 1 on target 2 (HP1)
    slider->setRange(-90.0, 0.0, 0.5);
    panel->m_sourceVolumeArray[4][0] = -20.0;
    panel->m_sourceVolumeArray[4][1] = -20.0;
    panel->m_sourceMuteArray[4][1] = true; // target 2's own right-side mute
    panel->m_muteInButtons[0]->setToggleState(false, juce::dontSendNotification);
    panel->m_hSliders1[0]->setValue(-1.0, juce::dontSendNotification); // target 0's pan
    const double stripFader = panel->m_vSliders1[0]->getValue();

    slider->setValue(-10.0, juce::dontSendNotification);
    panel->sliderHWInValueChanged(slider, panel->m_hSliders1[0], 4, 0, panel->m_muteInButtons[0],
                                  panel->m_soloInButtons[0]);

    const auto sent = received(2, isCrosspoint);
    ASSERT_EQ(sent.size(), 2u);
    const auto left = MixerSysEx::decodeCrosspoint(sent[0]);
    const auto right = MixerSysEx::decodeCrosspoint(sent[1]);
    EXPECT_EQ(left->destination, 0);
    EXPECT_EQ(right->destination, 1);
    // Centred as its levels were, not panned as target 0's slider shows.
    EXPECT_NEAR(MixerSysEx::levelToDecibels(left->level), -10.0, 0.01);
    EXPECT_NEAR(MixerSysEx::levelToDecibels(right->level), -10.0, 0.01);
    EXPECT_FALSE(left->muted);
    EXPECT_TRUE(right->muted);

    EXPECT_EQ(panel->m_vSliders1[0]->getValue(), stripFader);
    EXPECT_EQ(panel->m_targetUIStates[2].strips[0].stripMaster, -10.0);
}

//==============================================================================
TEST_F(PanelLevelsFixture, AStereoLinkOnOneTargetLeavesTheOthersMono)
{
    // In 1/2 linked on target 0 only; both targets selected.
    panel->m_mixer.targetFlags.targetStereoMon12[0] = 1;
    panel->m_selectedTargets = {0, 1};
    auto* pairLevel = panel->m_miniMixerSliders[0][0];
    pairLevel->setRange(-90.0, 0.0, 0.5);
    pairLevel->setValue(-12.0, juce::dontSendNotification);
    panel->m_sourceVolumeArray[5][6] = -30.0; // In 2 on Out 3, mono on target 1

    panel->m_vSliders1[0]->setValue(-6.0, juce::sendNotificationSync);

    const auto sent = received(6, isCrosspoint);
    runFor(30);
    ASSERT_EQ(received(0, isCrosspoint).size(), 6u);
    std::vector<std::pair<int, int>> addressed;
    for (const auto& m : sent)
        addressed.emplace_back(MixerSysEx::decodeCrosspoint(m)->source,
                               MixerSysEx::decodeCrosspoint(m)->destination);

    const std::vector<std::pair<int, int>> expected{{4, 4}, {4, 5}, {5, 4}, {5, 5}, {4, 6}, {4, 7}};
    EXPECT_EQ(addressed, expected);
    // The strip fader carries target 0's mini-mixer slider, the pair's level, with it.
    EXPECT_NEAR(panel->m_sourceVolumeArray[4][4], -6.0, 0.01);
    EXPECT_NEAR(panel->m_sourceVolumeArray[4][6], -6.0, 0.01);
    EXPECT_EQ(panel->m_sourceVolumeArray[5][6], -30.0);
}

TEST_F(PanelLevelsFixture, StripMutesAndSolos)
{
    // In 1/2 linked as stereo: the partner mute follows without a second send.
    panel->m_stereo12.setToggleState(true, juce::dontSendNotification);
    click(panel->m_muteInButtons[0], true);
    EXPECT_TRUE(panel->m_muteInButtons[1]->getToggleState());
    auto sent = received(2, isCrosspoint);
    runFor(30);
    sent = received(0, isCrosspoint);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& m : sent)
        EXPECT_TRUE(MixerSysEx::decodeCrosspoint(m)->muted);

    // Not linked: only the clicked one changes.
    panel->m_stereo34.setToggleState(false, juce::dontSendNotification);
    click(panel->m_muteInButtons[2], true);
    EXPECT_FALSE(panel->m_muteInButtons[3]->getToggleState());
    received(4, isCrosspoint);

    // The solo buttons of the playback strips send their strip too; a solo lifts the strip's mute.
    rig.mixer().clearReceivedMessages();
    panel->m_muteInButtons[7]->setToggleState(true, juce::dontSendNotification);
    click(panel->m_soloInButtons[7], true);
    sent = received(4, isCrosspoint);
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& m : sent)
    {
        const auto crosspoint = MixerSysEx::decodeCrosspoint(m);
        EXPECT_TRUE(crosspoint->source == 10 || crosspoint->source == 11);
        EXPECT_FALSE(crosspoint->muted);
    }
}

TEST_F(PanelLevelsFixture, MutingAMonoSummedPairKeepsItsCrossFeeds)
{
    panel->m_mixer.targetFlags.targetPBVCMono[0][0] = 1; // DAW 1/2 summed on target 0
    panel->m_vSliders1[4]->setValue(-10.0, juce::dontSendNotification);
    click(panel->m_muteInButtons[4], true);

    const auto sent = received(4, isCrosspoint);
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& m : sent)
    {
        const auto crosspoint = MixerSysEx::decodeCrosspoint(m);
        EXPECT_TRUE(crosspoint->muted);
        EXPECT_NEAR(MixerSysEx::levelToDecibels(crosspoint->level), -10.0, 0.01)
            << crosspoint->source << " -> " << crosspoint->destination;
    }
}

TEST_F(PanelLevelsFixture, OutputGroupsWithSolo)
{
    // Solo of group 1 alone: Out 3/4 play, every other output is muted.
    click(panel->m_soloOutButtons[1], true);
    auto sent = received(8, isOutput);
    ASSERT_EQ(sent.size(), 8u);
    for (const auto& m : sent)
    {
        const auto output = MixerSysEx::decodeOutputLevel(m);
        EXPECT_EQ(output->muted, output->output != 6 && output->output != 7) << output->output;
    }

    // Group 0's fader and mute sent once per output, and what the solo silences stays silent.
    rig.mixer().clearReceivedMessages();
    panel->m_vSliders2[0]->setValue(-20.0, juce::sendNotificationSync);
    click(panel->m_muteOutButtons[0], true);
    click(panel->m_muteOutButtons[0], false);
    sent = received(6, isOutput);
    runFor(30);
    sent = received(0, isOutput);
    ASSERT_EQ(sent.size(), 6u);
    for (const auto& m : sent)
    {
        const auto output = MixerSysEx::decodeOutputLevel(m);
        EXPECT_TRUE(output->output == 4 || output->output == 5);
        EXPECT_TRUE(output->muted);
    }
    EXPECT_FALSE(rig.mixer().getMixerState().outputMuted[6]);

    // All solos off: each output with its own mute. HP1's group is held at 0 dB, its balance lowers one side.
    rig.mixer().clearReceivedMessages();
    panel->m_soloOutButtons[1]->setToggleState(false, juce::dontSendNotification);
    panel->m_hSliders2[2]->setValue(0.5, juce::dontSendNotification);
    click(panel->m_muteOutButtons[2], true);
    sent = received(2, isOutput);
    ASSERT_EQ(sent.size(), 2u);
    const auto hpLeft = MixerSysEx::decodeOutputLevel(sent[0]);
    const auto hpRight = MixerSysEx::decodeOutputLevel(sent[1]);
    EXPECT_EQ(hpLeft->output, 0);
    EXPECT_NEAR(MixerSysEx::levelToDecibels(hpLeft->level), -45.0, 0.05);
    EXPECT_EQ(hpRight->level, MixerSysEx::unityLevel);
    EXPECT_TRUE(hpLeft->muted && hpRight->muted);
    EXPECT_TRUE(panel->m_outputMuteArray[0] && panel->m_outputMuteArray[1]);
}

TEST_F(PanelLevelsFixture, MuteAllMutesOutputsFirstAndOpensThemLast)
{
    panel->m_sourceMuteArray[0][4] = true; // DAW 1 -> Out 1 muted before
    click(&panel->m_muteAllButton, true);

    auto sent = received(8 + 96, [](const juce::MidiMessage& m) { return isOutput(m) || isCrosspoint(m); });
    ASSERT_EQ(sent.size(), 104u);
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(isOutput(sent[i]), i < 8) << i;
        EXPECT_TRUE(isOutput(sent[i]) ? MixerSysEx::decodeOutputLevel(sent[i])->muted
                                      : MixerSysEx::decodeCrosspoint(sent[i])->muted)
            << i;
    }
    for (auto* mute : panel->m_muteOutButtons)
        EXPECT_TRUE(mute->getToggleState());

    // An output report now leaves the mutes as mute-all set them.
    report(mixer({0x67, 0x30, 0x7F, 0x7F}));
    EXPECT_TRUE(panel->m_outputMuteArray[6]);

    rig.mixer().clearReceivedMessages();
    click(&panel->m_muteAllButton, false);
    sent = received(104, [](const juce::MidiMessage& m) { return isOutput(m) || isCrosspoint(m); });
    ASSERT_EQ(sent.size(), 104u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(isOutput(sent[i]), i >= 96) << i;

    const auto state = rig.mixer().getMixerState();
    for (int s = 0; s < 12; ++s)
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(state.crosspointMuted[(size_t)s][(size_t)d], s == 0 && d == 4) << s << " " << d;
    for (bool muted : state.outputMuted)
        EXPECT_FALSE(muted);
}

//==============================================================================
TEST_F(PanelLevelsFixture, ReportsReachTheModelAndRefreshOnce)
{
    const int before = panel->controlRefreshes;

    // A burst decoded in one pass: the later report of a crosspoint wins, one refresh follows.
    for (int i = 0; i < 40; ++i)
        rig.mixer().sendToHost(
            MixerSysEx::makeCrosspointMessage(5, 6, (MixerSysEx::DeviceLevel)(100 + i), false));
    report(mixer({0x70, 21, 0x44, 0x00}));
    EXPECT_TRUE(runUntil([&] { return panel->controlRefreshes > before; }));
    runFor(50);
    EXPECT_LE(panel->controlRefreshes - before, 2); // the bus may split the burst over two passes
    EXPECT_DOUBLE_EQ(panel->m_sourceVolumeArray[5][6], MixerSysEx::levelToDecibels(139));
    EXPECT_EQ(panel->m_meterLevels[21], 0x44);

    // Output reports: applied; their mute only while no output is soloed.
    report(mixer({0x67, 0x2C, 0x19, 0x4D}));
    EXPECT_NEAR(panel->m_outputVolumeArray[5], -20.0, 0.01);
    EXPECT_TRUE(panel->m_outputMuteArray[5]);
    panel->m_outputSoloArray[2] = true;
    report(mixer({0x67, 0x28, 0x00, 0x26}));
    EXPECT_DOUBLE_EQ(panel->m_outputVolumeArray[5], MixerSysEx::levelToDecibels(0x26));
    EXPECT_TRUE(panel->m_outputMuteArray[5]);

    // Device facts.
    report(mixer({0x78, 'K', '6', '0', '1'}));
    report(mixer({0x79, '0', '2', '0', '0'}));
    EXPECT_EQ(panel->m_mixer.serialNumber, "K601");
    EXPECT_EQ(panel->m_mixer.stcFirmwareVersion, 0x323030);
}

// Meters repaint only when their picture would change, yet a bar still falls
// all the way to a level the interface keeps reporting unchanged.
TEST_F(PanelLevelsFixture, AMeterFallsToASteadyReportedLevel)
{
    // Painting the whole surface can hold the message thread longer than the
    // fixture's short link timeout on a slow machine; a lost link hides the meters.
    panel->m_midiConnection.linkTimeoutMs = 60000;
    panel->setSize(942, 1292);
    panel->enableAllElements(true);
    panel->addToDesktop(0);
    panel->setVisible(true);
    const auto& meter = *panel->m_vuMeters[MeterIndex::count - 1];

    rig.mixer().sendMeterLevel(MeterIndex::count - 1, 90);
    ASSERT_TRUE(runUntil([&] { return meter.displayedLevel == 90; }));

    for (int steps = 0; meter.displayedLevel != 40 && steps < 100; ++steps)
    {
        const int shown = meter.displayedLevel;
        rig.mixer().sendMeterLevel(MeterIndex::count - 1, 40);
        ASSERT_TRUE(runUntil([&] { return meter.displayedLevel < shown; }))
            << shown << (meter.isShowing() ? " showing" : " hidden") << ", link "
            << (int)panel->m_midiConnection.getState();
    }
    EXPECT_EQ(meter.displayedLevel, 40);
    panel->removeFromDesktop();
}

// While the panel's window shows, its frames decode the interface's reports;
// once the window has gone, the async update must take over at once.
TEST_F(PanelLevelsFixture, ReportsAreDecodedBeforeAndAfterTheWindowGoes)
{
    panel->m_midiConnection.linkTimeoutMs = 60000;
    auto window = std::make_unique<juce::DocumentWindow>("panel", juce::Colours::black, 0);
    window->setContentNonOwned(panel.get(), false);
    window->setVisible(true);
    ASSERT_TRUE(runUntil([&] { return panel->m_lastFrameMs != 0; }));

    rig.mixer().sendMeterLevel(13, 77);
    ASSERT_TRUE(runUntil([&] { return panel->m_meterLevels[13] == 77; }));

    // Left to frames that no longer come, the report would wait for the
    // interface's next message, seconds away here.
    window.reset();
    rig.mixer().sendMeterLevel(13, 55);
    EXPECT_TRUE(runUntil([&] { return panel->m_meterLevels[13] == 55; }, 5000));
}

// The interface reports its meters whatever the panel is doing: closing the
// window deletes the panel, of a class derived from it here as in the tests,
// while reports keep arriving on the MIDI input thread.
TEST_F(PanelLevelsFixture, PanelGoesWithItsWindowWhileTheInterfaceReportsItsMeters)
{
    rig.mixer().startMeterStream(3); // the interface's 30 ms, ten times as often

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        if (panel == nullptr)
        {
            panel = std::make_unique<CountingPanel>();
            vantor::test::linkToRig(*panel, rig);
        }

        auto* shown = panel.get();
        auto window = std::make_unique<juce::DocumentWindow>("panel", juce::Colours::black, 0);
        window->setContentOwned(panel.release(), false);
        window->setVisible(true);
        shown->m_meterLevels[5] = 255; // no report carries it
        ASSERT_TRUE(runUntil([&] { return shown->m_lastFrameMs != 0 && shown->m_meterLevels[5] != 255; }));

        // The message thread is busy for a moment, as a program that is
        // closing its window is, while the reports keep coming.
        juce::Thread::sleep(20);
        window.reset();
    }
}

TEST_F(PanelLevelsFixture, MalformedReportsChangeNothing)
{
    double volumes[12][8];
    std::memcpy(volumes, panel->m_sourceVolumeArray, sizeof volumes);
    double outputs[8];
    std::memcpy(outputs, panel->m_outputVolumeArray, sizeof outputs);

    for (const auto& bytes : {Bytes{0xF0, 0x00, 0x20, 0x54, 0x34, 0x24, 0x01, 0x00, 0xF7}, // short
                              mixer({0x2C, 0x20, 0x7F, 0x7F}),                             // source 12
                              mixer({0x67, 0x44, 0x7F, 0x7F}),                             // output 8
                              mixer({0x70, 22, 0x10, 0x00}),                               // meter 22
                              Bytes{0x90, 0x40, 0x7F}}) // not system exclusive
        report(bytes);

    EXPECT_EQ(std::memcmp(volumes, panel->m_sourceVolumeArray, sizeof volumes), 0);
    EXPECT_EQ(std::memcmp(outputs, panel->m_outputVolumeArray, sizeof outputs), 0);

    // Before the saved state is restored, crosspoint reports wait; output reports do not.
    panel->m_ignoreDeviceLevels = true;
    report(mixer({0x24, 0x01, 0x7F, 0x7F}));
    report(mixer({0x67, 0x30, 0x19, 0x4D}));
    EXPECT_EQ(panel->m_sourceVolumeArray[4][4], volumes[4][4]);
    EXPECT_NEAR(panel->m_outputVolumeArray[6], -20.0, 0.01);
}

TEST_F(PanelLevelsFixture, InputTypeReports)
{
    // Input 1 is a line input the user set to "LINE"; the interface reports HI-Z.
    panel->m_inputOption1Id = comboItemLine;
    panel->m_48V1.setToggleState(true, juce::dontSendNotification);
    report(mixer({0x40, 0x0B}));

    EXPECT_FALSE(panel->m_48V1.getToggleState());
    EXPECT_EQ(panel->m_inputOptionCombo1.getNumItems(), 2);
    EXPECT_EQ(panel->m_inputOptionCombo1.getSelectedId(), comboItemLine);
    const auto sent =
        received(2, [](const juce::MidiMessage& m) { return MixerSysEx::decodeInputType(m).has_value(); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(bytesOf(sent[0]), mixer({0x40, 0x00}));
    EXPECT_EQ(bytesOf(sent[1]), mixer({0x41, 0x00})); // input 2 as it stands: "MIC" without phantom power

    // A microphone input with phantom power.
    report(mixer({0x41, 0x04}));
    EXPECT_EQ(panel->m_inputOptionCombo2.getSelectedId(), comboItemMic);
    EXPECT_TRUE(panel->m_48V2.getToggleState());
}

//==============================================================================
TEST_F(PanelLevelsFixture, StateRequestThenControlsEnabled)
{
    panel->startTimer(stateRequestTimer, 1);
    const auto sent = received(4);
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(bytesOf(sent[0]), mixer({0x7F, 0x01}));
    EXPECT_EQ(bytesOf(sent[1]), mixer({0x78}));
    EXPECT_EQ(bytesOf(sent[2]), mixer({0x79, 0x00}));
    EXPECT_EQ(bytesOf(sent[3]), mixer({0x7A, 0x00}));
    EXPECT_TRUE(panel->m_elementsEnabled);
    EXPECT_FALSE(panel->isTimerRunning(stateRequestTimer));
}

TEST_F(PanelLevelsFixture, LostLinkStopsRestoringAndEnabling)
{
    panel->m_updateFirmwareButton.setVisible(true);
    panel->startTimer(restoreAfterLinkTimer, 100000);
    panel->startTimer(stateRequestTimer, 100000);
    panel->startTimer(periodicSaveTimer, 100000);

    rig.mixer().setPingMode(vantor::sim::SimMixerProtocol::PingMode::silent);
    rig.unplug();
    ASSERT_TRUE(runUntil([&] { return panel->m_midiConnection.getState() != LinkState::Connected; }));

    EXPECT_FALSE(panel->isTimerRunning(restoreAfterLinkTimer));
    EXPECT_FALSE(panel->isTimerRunning(stateRequestTimer));
    EXPECT_FALSE(panel->isTimerRunning(periodicSaveTimer));
    EXPECT_FALSE(panel->m_elementsEnabled);
    EXPECT_TRUE(runUntil([&] { return !panel->m_updateFirmwareButton.isVisible(); }));
}

TEST_F(PanelLevelsFixture, AResetAskedForTheNextLinkIsSentOnce)
{
    auto* settings = panel->m_appProperties.getUserSettings();
    settings->setValue("ResetNextBoot", true);
    settings->saveIfNeeded();
    panel->m_phaseButtons[1]->setToggleState(true, juce::dontSendNotification);

    panel->m_midiConnection.stop();
    panel->m_midiConnection.start();
    const auto sent = received(2);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(bytesOf(sent[0]), mixer({0x7D, 0x00}));
    EXPECT_EQ(bytesOf(sent[1]), mixer({0x7C, 0x00}));
    EXPECT_FALSE(panel->m_phaseButtons[1]->getToggleState());

    // The file itself no longer asks, so a reload before the next link does not bring it back.
    juce::PropertiesFile stored(SettingsLocation::getSettingsOptions());
    EXPECT_TRUE(stored.containsKey("ResetNextBoot"));
    EXPECT_FALSE(stored.getBoolValue("ResetNextBoot", true));
}

TEST_F(PanelLevelsFixture, ReconnectNoticeReachesTheInterface)
{
    panel->m_midiReconnectButton.onClick();
    const auto sent = received(1,
                               [](const juce::MidiMessage& m) {
                                   return bytesOf(m) == mixer({0x68, 0x7F});
                               });
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(runUntil([&] { return panel->m_midiConnection.getState() == LinkState::Connected; }));
}

TEST_F(PanelLevelsFixture, HandshakeFailureIsToldOnce)
{
    juce::StringArray told;
    vantor::notify::ScopedHandler handler([&](const vantor::notify::Message& m, auto) { told.add(m.text); });

    auto& link = panel->m_midiConnection;
    link.handshakeTimeoutMs = 20;
    link.maxHandshakeAttempts = 1;
    link.initialRetryDelayMs = 10;
    link.maxRetryDelayMs = 10;
    rig.mixer().setPingMode(vantor::sim::SimMixerProtocol::PingMode::silent);
    const int pings = rig.mixer().getPingCount();
    link.stop();
    link.start();

    // One ping per series: three pings, at least two failed series.
    ASSERT_TRUE(runUntil([&] { return rig.mixer().getPingCount() >= pings + 3; }));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Device found, but not responding."));
}

TEST_F(PanelLevelsFixture, CreateAndDestroyWhileTheInterfaceFloods)
{
    panel.reset();
    rig.mixer().startMeterStream(0);

    for (int round = 0; round < 10; ++round)
    {
        auto flooded = std::make_unique<CountingPanel>();
        flooded->m_midiConnection.scanIntervalMs = 5;
        runUntil([&] { return flooded->m_midiConnection.getState() == LinkState::Connected; }, 2000);
        flooded->m_ignoreDeviceLevels = false;
        flooded->m_vSliders1[4]->setValue(-3.0 - round, juce::sendNotificationSync); // echoed back
        runFor(5);
    }

    rig.mixer().stopMeterStream();
}
