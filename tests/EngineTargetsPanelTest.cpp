// Monitor targets, groups, linked sliders, mini mixers, options, availability
// and the mix encoder, against the simulated interface over the in-process bus.
#include "MainComponent.h"
#include "MessageLoop.h"
#include "MixerProtocol.h"
#include "PanelSimRig.h"
#include "PanelSimTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using vantor::test::runFor;
using vantor::test::runUntil;
using vantor::test::writeScreenshot;

namespace
{
bool isCrosspoint(const juce::MidiMessage& m)
{
    return MixerSysEx::decodeCrosspoint(m).has_value();
}

std::optional<std::uint8_t> commandOf(const juce::MidiMessage& m)
{
    return MixerSysEx::commandOf(m);
}

/** A click that sets a switch to the given state, as the user's would. */
void click(juce::Button& button, bool on)
{
    ASSERT_NE(button.getToggleState(), on);
    button.setToggleState(on, juce::sendNotificationSync);
}

struct ScopedAlt
{
    ScopedAlt()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    }
    ~ScopedAlt() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

struct PanelTargets : vantor::test::LinkedPanelFixture
{
    PanelTargets()
    {
        // The interface echoes every setting it is sent, as the real one does.
        rig.plugIn();
        panel = std::make_unique<MainComponent>();
        panel->setSize(942, 1292);
        // The settings restore is stopped: the surface is enabled from the defaults.
        vantor::test::linkToRig(*panel, rig, vantor::test::LinkedControls::Enabled);
    }

    std::vector<juce::MidiMessage> receivedCommand(size_t count, std::uint8_t command)
    {
        return received(count, [command](const juce::MidiMessage& m) { return commandOf(m) == command; });
    }

    /** The crosspoints sent, as (source, destination), once count arrived and
        a little longer to see that no more follow. */
    std::vector<std::pair<int, int>> crosspointsSent(size_t count)
    {
        received(count, isCrosspoint);
        runFor(30);
        std::vector<std::pair<int, int>> addressed;
        for (const auto& m : received(0, isCrosspoint))
            addressed.emplace_back(MixerSysEx::decodeCrosspoint(m)->source,
                                   MixerSysEx::decodeCrosspoint(m)->destination);
        return addressed;
    }

    double deviceDb(int source, int destination)
    {
        return MixerSysEx::levelToDecibels(
            rig.mixer().getMixerState().crosspointLevel[(size_t)source][(size_t)destination]);
    }

    /** Until everything the panel sent reached the interface, every echo was
        decoded and the refreshes the echoes started have run: a serial-number
        request goes out last and its answer comes back last. */
    bool settle()
    {
        const auto serial = "K6SETTLE" + juce::String(++settleCount);
        rig.mixer().setSerialNumber(serial);
        panel->m_midiConnection.send(MixerSysEx::makeSerialNumberRequest());
        return runUntil(
            [&]
            {
                return panel->m_mixer.serialNumber == serial && !panel->isTimerRunning(uiRefreshTimer) &&
                       !panel->isTimerRunning(outputLevelRefreshTimer);
            });
    }

    /** Mute-all clicked, and settled once both its delayed sends went out. */
    void muteAll(bool on)
    {
        click(panel->m_muteAllButton, on);
        EXPECT_TRUE(runUntil(
            [&] {
                return !panel->isTimerRunning(sendOutputLevelsTimer) &&
                       !panel->isTimerRunning(sendSourceLevelsTimer);
            }));
        EXPECT_TRUE(settle());
    }

    std::unique_ptr<MainComponent> panel;
    int settleCount = 0;
};

juce::Array<juce::Array<int>> groups(std::initializer_list<std::initializer_list<int>> lists)
{
    juce::Array<juce::Array<int>> result;
    for (auto list : lists)
        result.add(juce::Array<int>(list));
    return result;
}
} // namespace

//==============================================================================
TEST_F(PanelTargets, EachTargetGetsItsStripPositionsBack)
{
    auto& c = *panel;
    c.m_hSliders1[0]->setValue(1.0, juce::sendNotificationSync); // In 1 full right on target 0
    c.m_vSliders1[0]->setValue(-10.0, juce::sendNotificationSync);
    received(4, isCrosspoint);
    EXPECT_LT(c.m_sourceVolumeArray[4][4], -90.0);
    EXPECT_NEAR(c.m_sourceVolumeArray[4][5], -10.0, 0.01);

    c.m_targetButtons[1]->onClick();
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({1}));
    EXPECT_FALSE(c.m_targetButtons[0]->getToggleState());
    EXPECT_TRUE(c.m_targetButtons[1]->getToggleState());
    EXPECT_EQ(c.m_vSliders1[0]->getValue(), -90.0); // In 1 is silent on Out 3/4
    EXPECT_EQ(c.m_vSliders1[6]->getValue(), -90.0);

    c.m_targetButtons[0]->onClick();
    EXPECT_EQ(c.m_vSliders1[0]->getValue(), -10.0);
    EXPECT_EQ(c.m_hSliders1[0]->getValue(), 1.0); // not the 0.89 the levels alone would give
}

TEST_F(PanelTargets, AltClickJoinsATargetWhichTakesTheMixAndThenEveryMoveReachesBoth)
{
    auto& c = *panel;
    c.m_vSliders1[0]->setValue(-6.0, juce::sendNotificationSync); // In 1 on Out 1/2
    c.m_sourceMuteArray[0][4] = true;
    received(2, isCrosspoint);
    rig.mixer().clearReceivedMessages();

    {
        ScopedAlt alt;
        c.m_targetButtons[2]->onClick();
    }

    EXPECT_EQ(c.m_outputGroups, groups({{0, 2}, {1}, {3}}));
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({0, 2}));
    EXPECT_TRUE(c.m_targetButtons[2]->getToggleState());
    EXPECT_NE(c.m_targetButtons[0]->getComponentEffect(), nullptr);
    EXPECT_EQ(c.m_targetButtons[0]->getComponentEffect(), c.m_targetButtons[2]->getComponentEffect());
    EXPECT_EQ(c.m_targetButtons[1]->getComponentEffect(), nullptr);
    EXPECT_EQ(c.m_targetButtons[0]->getComponentEffect(), &c.m_outputGroupGlows[0]); // the first colour

    // The interface gets the whole matrix, HP1 now a copy of Out 1/2.
    received(96, isCrosspoint);
    EXPECT_NEAR(deviceDb(4, 0), -6.0, 0.01);
    EXPECT_NEAR(deviceDb(0, 0), 0.0, 0.01);
    EXPECT_NEAR(deviceDb(8, 0), -90.3, 0.01);
    EXPECT_TRUE(rig.mixer().getMixerState().crosspointMuted[0][0]);

    rig.mixer().clearReceivedMessages();
    c.m_vSliders1[1]->setValue(-12.0, juce::sendNotificationSync); // In 2 on both targets
    const std::vector<std::pair<int, int>> both{{5, 4}, {5, 5}, {5, 0}, {5, 1}};
    EXPECT_EQ(crosspointsSent(4), both);
    // Mini mixers 0 and 2 follow the strip fader; 1 and 3 do not.
    EXPECT_TRUE(runUntil([&] { return c.m_miniMixerSliders[2][1]->getValue() == -12.0; }));
    EXPECT_EQ(c.m_miniMixerSliders[0][1]->getValue(), -12.0);
    EXPECT_NE(c.m_miniMixerSliders[1][1]->getValue(), -12.0);

    // Alt-click on the leader: it leaves, target 2 leads alone with its own positions.
    rig.mixer().clearReceivedMessages();
    c.setTargetOutput(0, true);
    EXPECT_EQ(c.m_outputGroups, groups({{2}, {1}, {3}, {0}}));
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({2}));
    EXPECT_EQ(c.m_targetButtons[2]->getComponentEffect(), nullptr);
}

TEST_F(PanelTargets, OnlyTheTargetButtonsReadTheAltKey)
{
    ScopedAlt alt;
    panel->setTargetOutput(1, false);
    EXPECT_EQ(panel->m_outputGroups, groups({{0}, {1}, {2}, {3}}));
    EXPECT_EQ(panel->m_selectedTargets, juce::Array<int>({1}));

    // A routing report arriving while ALT is held: HP2 joins Out 3/4, and
    // Out 3/4 keeps its own mix (DAW 3 -> Out 3).
    rig.mixer().sendToHost(MixerSysEx::makeRoutingAndPhaseMessage({false, true, 0}));
    EXPECT_TRUE(runUntil([this] { return panel->m_routing34Button.getToggleState(); }));
    EXPECT_EQ(panel->m_outputGroups, groups({{0}, {1, 3}, {2}}));
    EXPECT_EQ(panel->m_sourceVolumeArray[2][6], 0.0);
    EXPECT_LT(panel->m_sourceVolumeArray[2][4], -90.0);
}

TEST_F(PanelTargets, StereoLinkedFadersMoveTogetherAndSendBothSides)
{
    auto& c = *panel;
    c.m_vSliders1[0]->setValue(-6.0, juce::sendNotificationSync);
    c.m_vSliders1[1]->setValue(-12.0, juce::sendNotificationSync);
    received(4, isCrosspoint);
    rig.mixer().clearReceivedMessages();

    click(c.m_stereo12, true);
    EXPECT_EQ(c.m_mixer.targetFlags.targetStereoMon12[0], 1);
    const std::vector<std::pair<int, int>> link{{4, 4}, {4, 5}, {5, 4}, {5, 5}};
    EXPECT_EQ(crosspointsSent(4), link);
    EXPECT_NEAR(deviceDb(4, 4), -9.0, 0.01);
    EXPECT_NEAR(deviceDb(5, 5), -9.0, 0.01);
    EXPECT_NEAR(deviceDb(4, 5), -90.3, 0.01);
    EXPECT_TRUE(c.m_stereoBalance12.isVisible());
    EXPECT_FALSE(c.m_hSliders1[0]->isVisible());
    EXPECT_EQ(c.m_stereoBalance12.getValue(), 0.0);

    rig.mixer().clearReceivedMessages();
    c.m_vSliders1[1]->setValue(-20.0, juce::sendNotificationSync);
    EXPECT_EQ(c.m_vSliders1[0]->getValue(), -20.0);
    EXPECT_TRUE(runUntil([&] { return c.m_miniMixerSliders[0][0]->getValue() == -20.0; }));
    EXPECT_EQ(c.m_miniMixerSliders[0][1]->getValue(), -20.0);
    received(4, isCrosspoint);
    EXPECT_NEAR(deviceDb(4, 4), -20.0, 0.01);
    EXPECT_NEAR(deviceDb(5, 5), -20.0, 0.01);

    // Unlinking: both inputs centred at the louder level.
    rig.mixer().clearReceivedMessages();
    click(c.m_stereo12, false);
    EXPECT_EQ(crosspointsSent(4), link);
    EXPECT_NEAR(deviceDb(4, 5), -20.0, 0.01);
    EXPECT_NEAR(deviceDb(5, 4), -20.0, 0.01);
    EXPECT_FALSE(c.m_stereoBalance12.isVisible());
}

TEST_F(PanelTargets, EnablingReappliesALinkOfAnySelectedTarget)
{
    auto& c = *panel;
    c.setTargetOutput(0, false);
    c.setTargetOutput(1, true); // targets 0 and 1 grouped and selected
    ASSERT_TRUE(settle());      // what was sent is back before the model is set up
    c.m_mixer.targetFlags.targetStereoMon12[0] = 0;
    c.m_mixer.targetFlags.targetStereoMon12[1] = 1;
    c.m_sourceVolumeArray[4][4] = -6.0;
    c.m_sourceVolumeArray[5][5] = -12.0;
    rig.mixer().clearReceivedMessages();

    c.enableAllElements(true);
    EXPECT_TRUE(c.m_stereo12.getToggleState());
    EXPECT_EQ(c.m_mixer.targetFlags.targetStereoMon12[0], 1);
    // Only target 0 changes, and gets the linked mapping of its own levels.
    const std::vector<std::pair<int, int>> target0{{4, 4}, {4, 5}, {5, 4}, {5, 5}};
    EXPECT_EQ(crosspointsSent(4), target0);
    EXPECT_NEAR(deviceDb(4, 4), -9.0, 0.01);

    // Never shown, whatever the state.
    for (juce::Component* hidden :
         {(juce::Component*)c.m_soloInButtons[0], (juce::Component*)c.m_monitorButtons[0],
          (juce::Component*)&c.m_mono12, (juce::Component*)&c.m_settingsButton})
        EXPECT_FALSE(hidden->isVisible());
}

TEST_F(PanelTargets, RefreshesShowTheModelWithoutSending)
{
    auto& c = *panel;
    c.m_mixer.midiModeBits = 0x02;
    c.m_mixer.midiFlags = 0xC3 | 0x04 | 0x10;
    c.m_outputVolumeArray[4] = -6.0;
    c.m_outputVolumeArray[5] = -12.0;
    c.m_outputMuteArray[6] = true;
    c.m_outputVolumeArray[0] = -90.309;
    c.m_outputVolumeArray[1] = -90.309;
    c.m_hSliders2[2]->setValue(0.5, juce::dontSendNotification);

    c.updateUIFromSettings();
    c.updateMainEncoderLevel();

    EXPECT_EQ(c.m_mixer.midiFlags, 0xC3); // only the activity bits are used up
    EXPECT_TRUE(c.m_midiLed1.lit);
    EXPECT_TRUE(c.m_midiLed2.lit);
    EXPECT_EQ(c.m_midiLed1.colourIndex, 0);
    EXPECT_EQ(c.m_midiLed2.colourIndex, 1);

    EXPECT_EQ(c.m_vSliders2[0]->getValue(), -6.0);
    EXPECT_NEAR(c.m_hSliders2[0]->getValue(), -0.1, 0.051); // -0.0667 on a slider of tenths
    EXPECT_TRUE(c.m_muteOutButtons[1]->getToggleState());
    EXPECT_EQ(c.m_hSliders2[2]->getValue(), 0.0); // silent headphones centre
    EXPECT_EQ(c.m_hp1LevelFader.getValue(), 0.0);

    runFor(30);
    EXPECT_TRUE(received(0, isCrosspoint).empty());
}

TEST_F(PanelTargets, EachMiniMixerEditsItsOwnTargetsCrosspoints)
{
    const std::pair<int, int> pairs[] = {{4, 5}, {6, 7}, {0, 1}, {2, 3}};

    for (int k = 0; k < 4; ++k)
    {
        rig.mixer().clearReceivedMessages();
        auto* slider = panel->m_miniMixerSliders[k][5]; // DAW 3/4
        slider->setValue(-30.0 - k, juce::sendNotificationSync);
        const auto [left, right] = pairs[k];
        const std::vector<std::pair<int, int>> expected{{2, left}, {2, right}, {3, left}, {3, right}};
        EXPECT_EQ(crosspointsSent(4), expected) << k;
        EXPECT_NEAR(deviceDb(2, left), -30.0 - k, 0.01) << k;
        EXPECT_NEAR(deviceDb(3, right), -30.0 - k, 0.01) << k;
    }

    EXPECT_EQ(panel->m_miniMixerSliders[1][5]->getName(), "miniSlider: 1 5");
}

TEST_F(PanelTargets, DeviceSettingsSendTheirMessages)
{
    auto& c = *panel;
    auto sent = [&](std::uint8_t command)
    {
        const auto messages = receivedCommand(1, command);
        return messages.empty() ? -1 : (int)messages.back().getRawData()[6];
    };

    c.m_inputOptionCombo1.setSelectedId(comboItemMic, juce::dontSendNotification);
    click(c.m_48V1, true);
    EXPECT_EQ(sent(0x40), 0x04);
    EXPECT_EQ(sent(0x41), 0x00);

    click(*c.m_phaseButtons[2], true);
    EXPECT_EQ(sent(0x62), 0x10);

    c.m_loopbackButtons[2]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(sent(0x65), 0x08);
    EXPECT_EQ(c.m_loopbackSourceCombo.getSelectedId(), comboItemHP1);
}

TEST_F(PanelTargets, RoutingABExchangesTheOutputsAndRestoresThemExactly)
{
    auto& c = *panel;
    c.m_vSliders1[4]->setValue(-6.0, juce::sendNotificationSync); // DAW 1/2 on Out 1/2
    c.m_sourceMuteArray[1][5] = true;
    // The model holds what the interface reads back once everything was sent.
    c.sendAllSourceLevelsDownToHW(true);
    ASSERT_TRUE(settle());
    double before[12][8];
    std::memcpy(before, c.m_sourceVolumeArray, sizeof before);
    const auto deviceBefore = rig.mixer().getMixerState();
    rig.mixer().clearReceivedMessages();

    click(c.m_routingABButton, true);
    EXPECT_EQ(receivedCommand(1, 0x62).back().getRawData()[6], 0x01);
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(0, isCrosspoint).size(), 96u);
    EXPECT_NEAR(deviceDb(0, 6), -6.0, 0.01);
    EXPECT_NEAR(deviceDb(2, 4), 0.0, 0.01);
    EXPECT_TRUE(rig.mixer().getMixerState().crosspointMuted[1][7]);
    EXPECT_EQ(c.m_meterLevels[14], 0);

    rig.mixer().clearReceivedMessages();
    click(c.m_routingABButton, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(0, isCrosspoint).size(), 96u);
    EXPECT_FALSE(c.m_routingABButton.getToggleState());
    EXPECT_EQ(std::memcmp(before, c.m_sourceVolumeArray, sizeof before), 0);
    EXPECT_TRUE(c.m_sourceMuteArray[1][5]);
    EXPECT_FALSE(c.m_sourceMuteArray[1][7]);
    EXPECT_EQ(rig.mixer().getMixerState().crosspointLevel, deviceBefore.crosspointLevel);
    EXPECT_EQ(rig.mixer().getMixerState().crosspointMuted, deviceBefore.crosspointMuted);

    // Off again with nothing backed up: the matrix stays and is still sent.
    rig.mixer().clearReceivedMessages();
    c.m_routingABButton.setToggleState(true, juce::dontSendNotification);
    click(c.m_routingABButton, false);
    received(96, isCrosspoint);
    EXPECT_EQ(std::memcmp(before, c.m_sourceVolumeArray, sizeof before), 0);
}

TEST_F(PanelTargets, Routing34GivesHP2TheOut34MixAndGroupUntilSwitchedOff)
{
    auto& c = *panel;
    c.sendAllSourceLevelsDownToHW(true);
    double before[12][8];
    std::memcpy(before, c.m_sourceVolumeArray, sizeof before);

    click(c.m_routing34Button, true);
    EXPECT_EQ(receivedCommand(1, 0x62).back().getRawData()[6], 0x02);
    EXPECT_EQ(c.m_outputGroups, groups({{0}, {1, 3}, {2}}));
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({1, 3}));
    EXPECT_EQ(c.m_sourceVolumeArray[2][2], 0.0); // DAW 3 -> HP2 L as DAW 3 -> Out 3
    EXPECT_LT(c.m_sourceVolumeArray[10][2], -90.0);

    click(c.m_routing34Button, false);
    EXPECT_EQ(c.m_outputGroups, groups({{0}, {1}, {2}, {3}}));
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({1}));
    EXPECT_EQ(std::memcmp(before, c.m_sourceVolumeArray, sizeof before), 0);
}

TEST_F(PanelTargets, Routing34OffLeavesHP2AloneWhenTheUserRegroupedIt)
{
    auto& c = *panel;
    click(c.m_routing34Button, true);

    // The user takes HP2 out of Out 3/4 and joins it to Out 1/2.
    c.setTargetOutput(3, true);
    c.setTargetOutput(0, false);
    c.setTargetOutput(3, true);
    ASSERT_EQ(c.m_outputGroups, groups({{0, 3}, {1}, {2}}));
    c.m_sourceVolumeArray[4][4] = -7.0; // a level only target 0 has

    click(c.m_routing34Button, false);
    EXPECT_EQ(c.m_outputGroups, groups({{0, 3}, {1}, {2}}));
    EXPECT_EQ(c.m_sourceVolumeArray[10][2], 0.0); // HP2's own mix is back ...
    EXPECT_NE(c.m_sourceVolumeArray[4][2], -7.0); // ... and no other copied over it
}

TEST_F(PanelTargets, Routing34OnKeepsHP2InAnOut34GroupItIsAlreadyIn)
{
    auto& c = *panel;
    c.setTargetOutput(1, false);
    c.setTargetOutput(3, true);
    ASSERT_EQ(c.m_outputGroups, groups({{0}, {1, 3}, {2}}));

    click(c.m_routing34Button, true);
    EXPECT_EQ(c.m_outputGroups, groups({{0}, {1, 3}, {2}}));
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({1, 3}));
}

TEST_F(PanelTargets, MonoSumSendsTheCrossFeedsOfTheSelectedGroup)
{
    auto& c = *panel;
    c.setTargetOutput(2, false);
    received(96, isCrosspoint);
    c.m_sourceVolumeArray[9][1] = -20.0;
    rig.mixer().clearReceivedMessages();

    click(*c.m_pbvcMonoButtons[2], true); // VC 1/2 on HP1
    const std::vector<std::pair<int, int>> cross{{8, 1}, {9, 0}};
    EXPECT_EQ(crosspointsSent(2), cross);
    EXPECT_NEAR(deviceDb(8, 1), -20.0, 0.01);
    EXPECT_NEAR(deviceDb(9, 0), 0.0, 0.01);
    EXPECT_EQ(c.m_mixer.targetFlags.targetPBVCMono[2][2], 1);

    rig.mixer().clearReceivedMessages();
    click(*c.m_pbvcMonoButtons[2], false);
    EXPECT_EQ(crosspointsSent(2), cross);
    EXPECT_NEAR(deviceDb(9, 0), -90.3, 0.01);
}

TEST_F(PanelTargets, SourcesAboveTheHighRatesFadeOnHP2Only)
{
    auto& c = *panel;
    c.m_mixer.sampleRate = 384000.0;
    c.enableAllElements(true);

    const auto faded = [](juce::Component* component)
    { return !component->isEnabled() && component->getAlpha() == 0.0f; };

    c.setTargetOutput(3, false);
    for (int strip : {2, 3, 6})
        EXPECT_TRUE(faded(c.m_vSliders1[strip])) << strip;
    for (int strip : {0, 1, 4, 5, 7})
        EXPECT_FALSE(faded(c.m_vSliders1[strip])) << strip;
    EXPECT_TRUE(faded(&c.m_stereo34));
    EXPECT_FALSE(faded(&c.m_stereo12));
    EXPECT_TRUE(faded(c.m_miniMixerSliders[3][6]));
    EXPECT_FALSE(faded(c.m_miniMixerSliders[0][6]));

    c.setTargetOutput(0, false);
    for (int strip = 0; strip < 8; ++strip)
        EXPECT_FALSE(faded(c.m_vSliders1[strip])) << strip;
    EXPECT_TRUE(faded(c.m_miniMixerSliders[3][6])); // mini mixer 3 shows HP2 whatever is selected
}

TEST_F(PanelTargets, EncoderStepsMoveTheFadersAndJumpsPlaceTheKnob)
{
    auto& c = *panel;
    const double start[] = {-10.0, -20.0, -90.0, -90.0};
    for (int i = 0; i < 4; ++i)
    {
        c.m_playbackFaders[i]->setValue(start[i], juce::dontSendNotification);
        c.m_inputFaders[i]->setValue(-30.0, juce::dontSendNotification);
    }

    rig.mixer().sendEncoderTarget(0);
    // After a layout the first report is a jump: nothing moves, the knob is placed.
    rig.mixer().sendEncoderPosition(40);
    EXPECT_TRUE(runUntil([&] { return rig.mixer().getMixerState().encoderPosition == 45; }));
    EXPECT_EQ(c.m_playbackFaders[0]->getValue(), -10.0);

    c.m_encoderPosition = 40;
    rig.mixer().clearReceivedMessages();
    rig.mixer().sendEncoderPosition(42);
    EXPECT_TRUE(runUntil([&] { return rig.mixer().getMixerState().encoderPosition == 42; }));
    const double raised[] = {-8.0, -18.0, -88.0, -88.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.m_playbackFaders[i]->getValue(), raised[i]) << i;
    received(16, isCrosspoint);
    ASSERT_TRUE(settle()); // the refresh after the echoes is done before the faders are set again
    EXPECT_NEAR(deviceDb(0, 4), -8.0, 0.01);

    // No room above the loudest playback fader: the inputs go down instead.
    c.m_playbackFaders[0]->setValue(-1.0, juce::dontSendNotification);
    for (auto* fader : c.m_inputFaders)
        fader->setValue(-30.0, juce::dontSendNotification);
    rig.mixer().sendEncoderTarget(0);
    rig.mixer().sendEncoderPosition(44);
    EXPECT_TRUE(runUntil([&] { return c.m_inputFaders[3]->getValue() == -32.0; }));
    EXPECT_EQ(c.m_playbackFaders[1]->getValue(), -18.0);
}

// A pair linked as stereo is one fader, on the mini mixers too: showing its
// target again or enabling the surface again keeps a balance left of centre.
TEST_F(PanelTargets, ALinkedPairKeepsItsLevelWhenItsTargetIsShownAgain)
{
    auto& c = *panel;
    click(c.m_stereo12, true);
    c.m_vSliders1[0]->setValue(-10.0, juce::sendNotificationSync);
    c.m_stereoBalance12.setValue(-0.5, juce::sendNotificationSync);
    ASSERT_TRUE(settle());
    ASSERT_NEAR(deviceDb(5, 5), -55.0, 0.05); // 16-bit steps are coarse down there

    const std::pair<const char*, std::function<void()>> shownAgain[] = {
        {"target clicked", [&] { c.m_targetButtons[0]->onClick(); }},
        {"surface enabled", [&] { c.enableAllElements(true); }},
    };

    double balance = -0.5;
    for (const auto& [what, showAgain] : shownAgain)
    {
        showAgain();
        for (auto* slider :
             {c.m_vSliders1[0], c.m_vSliders1[1], c.m_miniMixerSliders[0][0], c.m_miniMixerSliders[0][1]})
            EXPECT_EQ(slider->getValue(), -10.0) << what << " " << slider->getName();
        EXPECT_NEAR(c.m_stereoBalance12.getValue(), balance, 1e-9) << what;

        // The next nudge of the balance starts from the pair's own level.
        balance += 0.1;
        rig.mixer().clearReceivedMessages();
        c.m_stereoBalance12.setValue(balance, juce::sendNotificationSync);
        ASSERT_TRUE(settle());
        EXPECT_NEAR(deviceDb(4, 4), -10.0, 0.01) << what;
        EXPECT_NEAR(deviceDb(5, 5), -10.0 + 90.0 * balance, 0.05) << what;
        EXPECT_EQ(c.m_vSliders1[1]->getValue(), -10.0) << what;
        EXPECT_NEAR(c.m_stereoBalance12b.getValue(), balance, 1e-9) << what;
    }
}

// The interface echoes every level: the refresh that follows must show what
// the user set, not positions remembered from the last target switch.
TEST_F(PanelTargets, EchoesOfThePanelsOwnSendsChangeNothingOnTheSurface)
{
    auto& c = *panel;
    c.m_targetButtons[0]->onClick();                             // the user picks Out 1/2
    c.m_hSliders1[0]->setValue(1.0, juce::sendNotificationSync); // In 1 full right
    c.m_vSliders1[0]->setValue(-10.0, juce::sendNotificationSync);
    ASSERT_TRUE(settle());
    EXPECT_EQ(c.m_vSliders1[0]->getValue(), -10.0);
    EXPECT_EQ(c.m_hSliders1[0]->getValue(), 1.0);

    // Any later report refreshes the surface the same way.
    rig.mixer().sendToHost(MixerSysEx::makeCrosspointMessage(8, 6, 100, false));
    ASSERT_TRUE(settle());
    EXPECT_EQ(c.m_hSliders1[0]->getValue(), 1.0);

    // Up to 0 dB: the left side stays silent.
    c.m_vSliders1[0]->setValue(0.0, juce::sendNotificationSync);
    ASSERT_TRUE(settle());
    EXPECT_NEAR(deviceDb(4, 4), -90.3, 0.01);
    EXPECT_NEAR(deviceDb(4, 5), 0.0, 0.01);
    EXPECT_EQ(c.m_hSliders1[0]->getValue(), 1.0);
}

// Mute-all keeps a copy of the mutes to give back; a routing switch or a join
// while it is on must move that copy as it moves the mutes themselves.
TEST_F(PanelTargets, RoutingSwitchesUnderMuteAllLeaveTheMutesAsWithoutIt)
{
    auto& c = *panel;
    click(*c.m_muteInButtons[4], true); // DAW 1/2 muted on Out 1/2
    ASSERT_TRUE(settle());
    bool before[12][8];
    std::memcpy(before, c.m_sourceMuteArray, sizeof before);
    const auto deviceBefore = rig.mixer().getMixerState().crosspointMuted;

    muteAll(true);
    click(c.m_routingABButton, true);
    muteAll(false);

    // DAW 1/2 now feeds Out 3/4, still muted; Out 1/2 has Out 3/4's open mix.
    const auto& device = rig.mixer().getMixerState().crosspointMuted;
    for (int s : {0, 1})
    {
        EXPECT_TRUE(c.m_sourceMuteArray[s][6] && c.m_sourceMuteArray[s][7]) << s;
        EXPECT_TRUE(device[(size_t)s][6] && device[(size_t)s][7]) << s;
        EXPECT_FALSE(device[(size_t)s][4] || device[(size_t)s][5]) << s;
    }
    EXPECT_FALSE(c.m_muteInButtons[4]->getToggleState());

    // Off again, as mute-all's on and off had never been.
    muteAll(true);
    click(c.m_routingABButton, false);
    muteAll(false);
    EXPECT_EQ(std::memcmp(before, c.m_sourceMuteArray, sizeof before), 0);
    EXPECT_EQ(rig.mixer().getMixerState().crosspointMuted, deviceBefore);
    EXPECT_TRUE(c.m_muteInButtons[4]->getToggleState());

    // HP2 takes Out 3/4's mutes with its mix, and gives them back.
    c.setTargetOutput(1, false);
    click(*c.m_muteInButtons[5], true); // DAW 3/4 muted on Out 3/4
    ASSERT_TRUE(settle());
    std::memcpy(before, c.m_sourceMuteArray, sizeof before);
    muteAll(true);
    click(c.m_routing34Button, true);
    muteAll(false);
    EXPECT_TRUE(c.m_sourceMuteArray[2][2] && c.m_sourceMuteArray[3][3]);
    EXPECT_TRUE(rig.mixer().getMixerState().crosspointMuted[2][2]);
    muteAll(true);
    click(c.m_routing34Button, false);
    muteAll(false);
    EXPECT_EQ(std::memcmp(before, c.m_sourceMuteArray, sizeof before), 0);
}

TEST_F(PanelTargets, AJoinUnderMuteAllGivesTheTargetTheLeadersMutes)
{
    auto& c = *panel;
    c.setTargetOutput(2, false);
    click(*c.m_muteInButtons[0], true); // In 1 muted on HP1 alone
    c.setTargetOutput(0, false);
    click(*c.m_muteInButtons[4], true); // DAW 1/2 muted on Out 1/2
    ASSERT_TRUE(settle());

    muteAll(true);
    {
        ScopedAlt alt;
        c.m_targetButtons[2]->onClick(); // HP1 joins Out 1/2
    }
    muteAll(false);

    const auto& device = rig.mixer().getMixerState().crosspointMuted;
    for (int s = 0; s < 12; ++s)
    {
        EXPECT_EQ(c.m_sourceMuteArray[s][0], c.m_sourceMuteArray[s][4]) << s;
        EXPECT_EQ(c.m_sourceMuteArray[s][1], c.m_sourceMuteArray[s][5]) << s;
        EXPECT_EQ(device[(size_t)s][0], device[(size_t)s][4]) << s;
    }
    EXPECT_TRUE(device[0][0]);
    EXPECT_FALSE(device[4][0]);
    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>({0, 2}));
    EXPECT_TRUE(c.m_muteInButtons[4]->getToggleState());
    EXPECT_FALSE(c.m_muteInButtons[0]->getToggleState());
}

namespace
{
/** The controls a user could reach: shown all the way up to the panel, and enabled. */
juce::StringArray controlsTakingInput(juce::Component& parent)
{
    juce::StringArray names;
    for (auto* child : parent.getChildren())
    {
        if (!child->isVisible())
            continue;

        const bool control = dynamic_cast<juce::Button*>(child) != nullptr ||
                             dynamic_cast<juce::Slider*>(child) != nullptr ||
                             dynamic_cast<juce::ComboBox*>(child) != nullptr ||
                             dynamic_cast<juce::TextEditor*>(child) != nullptr;
        if (control && child->isEnabled())
            names.add(child->getName());

        names.addArray(controlsTakingInput(*child));
    }
    return names;
}
} // namespace

TEST_F(PanelTargets, ADisabledSurfaceTakesNoInputButTheBurgerButton)
{
    auto& c = *panel;
    click(c.m_stereo12, true);
    c.m_vSliders1[0]->setValue(-10.0, juce::sendNotificationSync);
    ASSERT_TRUE(settle());

    c.enableAllElements(false); // "Looking for Device"
    EXPECT_EQ(controlsTakingInput(c).joinIntoString(", "), "burgerButton");

    // Enabled again, the linked pair shows its balance in place of its pans.
    c.enableAllElements(true);
    for (auto* balance : {&c.m_stereoBalance12, &c.m_stereoBalance12b})
        EXPECT_TRUE(balance->isVisible() && balance->isEnabled());
    EXPECT_FALSE(c.m_hSliders1[0]->isVisible() || c.m_hSliders1[1]->isVisible());
    EXPECT_FALSE(c.m_stereoBalance34.isVisible() || c.m_stereoBalance34b.isVisible());
    EXPECT_TRUE(c.m_hSliders1[2]->isVisible() && c.m_hSliders1[2]->isEnabled());
    EXPECT_NEAR(deviceDb(4, 4), -10.0, 0.01);
}

TEST_F(PanelTargets, ScreenshotOfTheLinkedSurface)
{
    auto& c = *panel;
    c.setTargetOutput(0, false);
    c.setTargetOutput(2, true); // Out 1/2 and HP1 grouped
    const double faders[] = {-6.0, -20.0, -40.0, -90.0, 0.0, -10.0, -30.0, -55.0};
    for (int j = 0; j < 8; ++j)
        c.m_vSliders1[j]->setValue(faders[j], juce::sendNotificationSync);
    c.m_hSliders1[1]->setValue(-0.6, juce::sendNotificationSync);
    c.m_muteInButtons[2]->setToggleState(true, juce::sendNotificationSync);
    c.m_muteInButtons[5]->setToggleState(true, juce::sendNotificationSync);
    c.m_soloOutButtons[1]->setToggleState(true, juce::sendNotificationSync);
    c.m_miniMixerSliders[1][4]->setValue(-24.0, juce::sendNotificationSync);

    for (int meter = 0; meter < 22; ++meter)
        rig.mixer().sendMeterLevel(meter, (meter * 37) % 120);
    EXPECT_TRUE(runUntil([&] { return c.m_meterLevels[21] == (21 * 37) % 120; }));
    runFor(50);

    writeScreenshot(c.createComponentSnapshot(c.getLocalBounds()), "panel-linked-targets.png");
}
