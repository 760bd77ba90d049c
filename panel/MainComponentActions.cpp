// The action texts of the settings window and the menus, with the two large
// actions: the factory defaults and the monitoring reset.
#include "MainComponent.h"

#include "MainTimerId.h"
#include "MixerOptions.h"
#include "MixerProtocol.h"
#include "MuteAll.h"
#include "PanelEvents.h"
#include "PanelLevelHelpers.h"
#include "PanelMenus.h"
#include "PanelStrings.h"
#include "PanelWindowGeometry.h"
#include "VantorSettingsWindow.h"

#include <iostream>

namespace
{
// The reset below writes this floor level into the arrays and into the saved target states, so
// "silent" is the same number in both.
constexpr double silenceDb = faderFloorDb;
constexpr int firstInputSource = 4; // "In 1" to "In 4" are sources 4-7
constexpr int numInputStrips = 4;

/** The four mini mixers show the matrix again, recomputing every slider. */
void reloadMiniMixers(MainComponent& panel)
{
    // The matrix is indexed by output, while a mini mixer stands for a target, so each target is
    // first turned into its left and right output.
    for (int target = 0; target < MixerSize::targets; ++target)
    {
        const auto pair = getTargetOutputPair(target);
        panel.m_miniMixers[target].setMiniMixerSliderValues(panel.m_sourceVolumeArray, pair.left, pair.right,
                                                            &panel.m_mixer, true);
    }
}

// Targets outside the selection are left as they are. With an empty selection this does nothing.
void updateSelectedTargets(MainComponent& panel)
{
    for (int target : panel.m_selectedTargets)
        panel.updateLevelValues(target);
}

// Changes how the buttons look and nothing else: without a notification no listener or callback
// runs. The caller has to bring flags, arrays and device in line itself. Null entries are allowed.
void switchOff(std::initializer_list<juce::Button*> buttons)
{
    for (auto* button : buttons)
        if (button != nullptr)
            button->setToggleState(false, juce::dontSendNotification);
}

void switchOff(const juce::Array<juce::ImageButton*>& buttons)
{
    // Passing each button as a list of one reuses the null check above.
    for (auto* button : buttons)
        switchOff({button});
}

juce::Array<VantorHSlider*> inputPairBalances(MainComponent& panel)
{
    // Each balance is listed with its "b" mirror, because both must be hidden and centred together
    // to stay in step.
    return {&panel.m_stereoBalance12, &panel.m_stereoBalance12b, &panel.m_stereoBalance34,
            &panel.m_stereoBalance34b};
}

/** Mono-sum off on every target where it was on: the cross feeds go silent, as
    switching each pair's mono button off would do. */
void clearMonoSum(MainComponent& panel)
{
    // Indexed by playback pair first, then by target. A reference, so the loop below clears the
    // live flags.
    auto& flags = panel.m_mixer.targetFlags.targetPBVCMono;

    for (int pair = 0; pair < MixerSize::playbackPairs; ++pair)
    {
        // Playback strips come after the four input strips: pair 0 is strip 4 and pair 3 is strip
        // 7.
        const int strip = numInputStrips + pair;
        int left = 0, right = 0;
        getStripSources(strip, left, right);
        // The strip's current mute and solo go along with the sends, so ending the mono sum does
        // not open a muted strip. The monitoring reset switches off mute and solo on strips 0 to 3
        // only, so these buttons keep their state.
        const bool mute = panel.m_muteInButtons[strip]->getToggleState();
        const bool solo = panel.m_soloInButtons[strip]->getToggleState();

        for (int target = 0; target < MixerSize::targets; ++target)
        {
            if (flags[pair][target] == 0)
                continue;

            // Cleared before the availability check, so a target that cannot hear the pair loses
            // its flag too and does not come back in mono later.
            flags[pair][target] = 0;

            // Both sources must be unavailable to skip the sends; with one of them still usable
            // the crosspoints are sent.
            if (panel.m_sourceUnavailable[target][left] && panel.m_sourceUnavailable[target][right])
                continue;

            PanelLevels::sendCrosspoints(panel, MixerOptions::monoSumSends(panel.m_sourceVolumeArray, target,
                                                                           left, right, false, mute, solo));
        }
    }
}

// Resets the hardware inputs on every target while the playback levels in the matrix stay. Arrays
// and flags are changed first, then the buttons without callbacks, then the saved state of each
// target. Only after that is the surface filled again from those states and the result stored.
void resetMonitoring(MainComponent& panel)
{
    // Has to come first: the states are applied to the surface again further down, and only their
    // input strips are overwritten here. Capturing later would pick up controls that are already
    // half reset.
    panel.captureUIStateToTargets();
    // Mute-all itself is not touched by this reset, so its state is read once and handed to every
    // send.
    const bool mute = panel.m_muteAllButton.getToggleState();

    // Covers sources 4 to 7 on each destination, not just the outputs of the selected targets,
    // since the matrix holds values for all of them.
    for (int source = firstInputSource; source < firstInputSource + numInputStrips; ++source)
        for (int destination = 0; destination < MixerSize::destinations; ++destination)
        {
            // The arrays are written before the send, so anything that reads them during the call
            // finds the new values.
            panel.m_sourceVolumeArray[source][destination] = silenceDb;
            panel.m_sourceMuteArray[source][destination] = false;
            panel.m_sourceSoloArray[source][destination] = false;
            panel.sendVolumeFromInputToSelectedOutputs((unsigned char)source, (unsigned char)destination,
                                                       silenceDb, mute, false);
        }

    auto& flags = panel.m_mixer.targetFlags;
    // The stereo flags are cleared directly, while the mono flags need clearMonoSum, because
    // ending a mono sum also changes crosspoints on the device.
    std::fill(std::begin(flags.targetStereoMon12), std::end(flags.targetStereoMon12), 0);
    std::fill(std::begin(flags.targetStereoMon34), std::end(flags.targetStereoMon34), 0);
    clearMonoSum(panel);

    // The mono buttons can go off without their callbacks, as clearMonoSum has already cleared the
    // flags and sent the levels.
    switchOff({&panel.m_stereo12, &panel.m_stereo34, &panel.m_monoPB1, &panel.m_monoPB2, &panel.m_monoVC1,
               &panel.m_monoVC2});

    // An unlinked strip has its own pan and a linked pair shares a balance, so ending the links
    // shows the four pans and hides the balances.
    for (int strip = 0; strip < numInputStrips && strip < panel.m_hSliders1.size(); ++strip)
        if (auto* pan = panel.m_hSliders1[strip])
            pan->setVisible(true);
    for (auto* balance : inputPairBalances(panel))
        balance->setVisible(false);
    panel.updateStereoBalanceHighlight();
    // Centred without a notification, so the listener does not turn the change into new levels for
    // the pair.
    for (auto* balance : inputPairBalances(panel))
        balance->setValue(0.0, juce::dontSendNotification);
    // Runs once flags, buttons and balances all say "unlinked", so that the linking is set up from
    // matching values.
    panel.configStereoLinking();

    switchOff(panel.m_phaseButtons);
    // The phase buttons went off without a callback, so the mode has to be set by an explicit
    // call.
    panel.setPhaseMode();

    // Strips 0 to 3 only; the playback strips keep their mute and solo.
    for (int strip = 0; strip < numInputStrips; ++strip)
        switchOff({panel.m_muteInButtons[strip], panel.m_soloInButtons[strip]});

    // Every target's state is reset, selected or not. Otherwise choosing another target later
    // would bring its old input levels and pans back to the surface.
    for (auto& state : panel.m_targetUIStates)
    {
        for (int strip = 0; strip < numInputStrips; ++strip)
            state.strips[strip] = {silenceDb, 0.0};
        state.stripSPan12 = 0.0;
        state.stripSPan34 = 0.0;
    }

    updateSelectedTargets(panel);
    // getFirst() on an empty juce::Array<int> gives 0, which would be taken for target 0. The
    // check keeps an empty selection from loading that target's state.
    if (!panel.m_selectedTargets.isEmpty())
    {
        panel.applyUIStateFromTarget(panel.m_selectedTargets.getFirst());
        panel.restoreInputMuteButtonsFromArray(panel.m_selectedTargets.getFirst());
    }

    // Comes after all array changes, because the sliders are computed from the matrix.
    reloadMiniMixers(panel);
    panel.saveProperties();
}

// Does the window and sample rate part at once and leaves the mixer part to runFactoryReset, which
// the timer starts. The count of 2 makes that part run twice, one interval apart, and the second
// run shows the window again.
void startFactoryReset(MainComponent& panel)
{
    panel.setFactoryDefaults();
    panel.m_factoryResetRuns = 2;
    panel.startTimer(factoryResetTimer, panel.m_timerIntervals(panel.m_timerIntervals.factoryResetMs));
}
} // namespace

// Receives the action texts of the settings window, which registers this panel as its listener.
// Whole texts are compared first; the prefix cases carry their value in the rest of the text.
void MainComponent::actionListenerCallback(const juce::String& message)
{
    namespace Action = PanelActionString;

    if (message == Action::tryIconClicked)
    {
        // A showing window is only raised. If it is hidden, or the panel has no parent, window and
        // panel are made visible instead.
        if (auto* window = getParentComponent(); window != nullptr && window->isShowing())
            window->toFront(true);
        else
        {
            if (window != nullptr)
                window->setVisible(true);
            setVisible(true);
        }
    }

    if (message == Action::routelineUpdate)
        hw_sendRouteline(nullptr);
    else if (message == Action::settingsSetFactoryDefault)
        startFactoryReset(*this);
    else if (message == Action::settingsResetMonitoring)
        resetMonitoring(*this);
    else if (message == Action::settingsStartUpdate)
        openUpdater();
    else if (message == Action::settingsHwCntrSetting)
    {
        // The choice is read from the window itself, so it can be taken over only while that
        // window exists. Once it is gone the last value stays.
        if (auto* settings = m_settingsWindow.getComponent())
            m_allowHardwareControl = settings->getHWCtrlSettings();
    }
    else if (message.startsWith(Action::settingsAsioLowLatencyPrefix))
    {
        // The interface has no low-latency mode to switch.
    }
    else if (message.startsWith(Action::sampleRatePrefix))
    {
        // The text after the prefix may not give a rate; then the result is empty and the device
        // keeps its rate.
        if (const auto rate =
                PanelMenus::sampleRateFromAction(message.substring(Action::sampleRatePrefix.length())))
            hw_setSampleRate(*rate);
    }
    else if (message.startsWith(Action::latencyPrefix))
        changeLatency(message.substring(Action::latencyPrefix.length()).getIntValue());
}

// First half of the factory reset. It leaves the parent window hidden, and the last pass of
// runFactoryReset shows it again, so a caller must start that part as well.
void MainComponent::setFactoryDefaults()
{
    m_sidePanel.showOrHide(false);

    // A refused rate is only logged. The reset goes on, as the steps below do not depend on it.
    if (!hw_setSampleRateEx(48000.0, 8, 6, 24))
        std::cerr << PanelMenus::refusedRateLine(48000.0) << std::endl;

    // Both dialogs may not have been created yet, so each is checked before use.
    if (m_rlDialog != nullptr)
        m_rlDialog->clearRLConnections();
    if (m_loopbackDialog != nullptr)
        for (auto* child : m_loopbackDialog->getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child))
            {
                // Switches on the first toggle button among the dialog's children and then stops.
                // The synchronous notification lets its handlers finish before the route line is
                // sent below.
                toggle->setToggleState(true, juce::sendNotificationSync);
                m_loopbackDialog->repaint();
                break;
            }

    hw_sendRouteline(nullptr);

    auto* window = getParentComponent();
    // Hidden before the size changes, so the move and resize are not seen.
    if (window != nullptr)
        window->setVisible(false);

    const auto placement = PanelWindowGeometry::startPlacement();
    // The size depends on the scale found with the placement, so the placement has to be worked
    // out first.
    const auto size = PanelWindowGeometry::startSize(placement.scale);
    // Position stays and only the size changes; the move to the centre is made on the window.
    setBounds(getX(), getY(), size.x, size.y);

    // withCentre keeps the window's size and moves it to the middle of the chosen area.
    if (window != nullptr)
        window->setBounds(window->getBounds().withCentre(placement.bounds.getCentre()));
}

void MainComponent::changeLatency(int) {}

// Shows the settings and waits in a nested message loop until they close. The code after the loop
// therefore cannot take for granted that the panel, the dialog or the settings window still
// exists.
void MainComponent::settingsButtonClicked()
{
    // Read from the device before the window is built, because the window receives m_mixer and
    // would otherwise show an old rate.
    m_mixer.sampleRate = hw_getSampleRate();
    m_mixer.usbBufferSetting = 0;
    m_mixer.bufferSizeSetting = 0;

    auto* settings = new VantorSettingsWindow(m_allowHardwareControl, m_mixer);
    m_settingsWindow = settings;
    // The size must be set before the launch, since the dialog takes its own from its content.
    settings->setBounds(settings->getX(), settings->getY(), 500, 350);
    settings->updateMixer(m_mixer);
    settings->addActionListener(this);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Vantor k6 Settings";
    // From here the dialog owns the window. m_settingsWindow only watches it and yields null once
    // it is deleted.
    options.content.setOwned(settings);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    m_settingsDialog = options.launchAsync();

    // Messages, timers and device events go on inside the dialog's loop; the
    // panel itself may be gone when it returns.
    juce::Component::SafePointer<MainComponent> self(this);
    // Without a dialog there is no loop to run, and the result 0 leads straight to the tidying up.
    const int result = m_settingsDialog != nullptr ? m_settingsDialog->runModalLoop() : 0;

    // Must stay ahead of every use of a member, m_settingsWindow included.
    if (self == nullptr)
        return;

    // A modal result of 1 opens the updater; any other result just closes the settings.
    if (result == 1)
        openUpdater();

    // The window may already have gone with its dialog. The watching pointer tells, so it is
    // deleted here only if it still exists.
    if (auto* still = m_settingsWindow.getComponent())
    {
        still->setVisible(false);
        delete still;
    }
}

void MainComponent::burgerButtonClicked()
{
    // The menu is made ready before the panel slides, so it opens with current entries. The same
    // click closes a panel that is showing.
    getConfigPopupMenu();
    m_burgerMenu.setModel(this);
    m_sidePanel.showOrHide(!m_sidePanel.isPanelShowing());
}

namespace PanelEvents
{
// Works from the output arrays to the controls, so the arrays must hold their new levels first.
// The slider set-up must have run too, since the first two faders come from m_vSliders2.
void setGroupFadersFromOutputs(MainComponent& panel)
{
    // The headphone faders are named directly because m_vSliders2 holds null for groups 2 and 3.
    juce::Slider* faders[MixerSize::targets] = {panel.m_vSliders2[0], panel.m_vSliders2[1],
                                                &panel.m_hp1LevelFader, &panel.m_hp2LevelFader};

    for (int group = 0; group < MixerSize::targets; ++group)
    {
        const auto pair = getTargetOutputPair(group);
        // The left and right output levels together give the group's fader position and its
        // balance. For the headphone groups just the balance is kept, as the fader is then put to
        // its maximum.
        setLeftRightLevelWithBalance(panel.m_outputVolumeArray[pair.left],
                                     panel.m_outputVolumeArray[pair.right], faders[group],
                                     panel.m_hSliders2[group]);

        // The headphone groups have no fader of their own on the surface.
        if (group >= 2)
            faders[group]->setValue(faders[group]->getMaximum(), juce::dontSendNotification);
    }
}

void showMainWindowAgain(MainComponent& panel)
{
    // Undoes the hiding done by setFactoryDefaults.
    if (auto* window = panel.getParentComponent())
        window->setVisible(true);

    if (auto* dialog = panel.m_settingsDialog.getComponent())
    {
        // Brings the open settings dialog in front of the main window.
        dialog->setAlwaysOnTop(true);
        // Taken back at once, so the dialog is raised but does not stay above other windows.
        dialog->setAlwaysOnTop(false);
    }
}

// One timer pass of the factory reset. It sets up all arrays, flags and buttons first and then
// sends everything to the device in one go. The first pass starts the timer for a second one,
// which repeats the work and ends the reset.
void runFactoryReset(MainComponent& panel)
{
    // The timer repeats by itself, so it is stopped at once; a further pass runs only if it is
    // started again below.
    panel.stopTimer(factoryResetTimer);
    const int runs = panel.m_factoryResetRuns;

    // Four different ids put each target in a group of its own, which undoes any output linking.
    const int singleGroups[MixerSize::targets] = {0, 1, 2, 3};
    panel.setOutputGroupsFromIds(singleGroups);
    panel.m_linkingModel.clearLinkGroups();

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            // The matrix starts from the default table, not from silence, so the usual sources are
            // routed.
            panel.m_sourceVolumeArray[s][d] = static_default_volume_array_VC[s][d];
            panel.m_sourceMuteArray[s][d] = false;
            panel.m_sourceSoloArray[s][d] = false;
        }

    for (int d = 0; d < MixerSize::destinations; ++d)
    {
        panel.m_outputVolumeArray[d] = defaultOutputLevelDb;
        panel.m_outputMuteArray[d] = false;
        panel.m_outputSoloArray[d] = false;
    }

    // Every mute is cleared here: mute-all's copy must not bring the old ones back.
    MuteAllArrays{panel.m_sourceMuteArray, panel.m_outputMuteArray, panel.m_sourceMuteBackup,
                  panel.m_outputMuteBackup, panel.m_muteBackupValid}
        .discard();

    // Resets all target flags at once. No separate sends are needed for stereo or mono, as the
    // whole matrix goes out further down.
    panel.m_mixer.targetFlags = {};

    switchOff({&panel.m_stereo12, &panel.m_stereo34, &panel.m_monoPB1, &panel.m_monoPB2, &panel.m_monoVC1,
               &panel.m_monoVC2});
    switchOff(panel.m_muteInButtons);
    switchOff(panel.m_soloInButtons);
    switchOff(panel.m_muteOutButtons);
    switchOff(panel.m_soloOutButtons);
    // The switches go off silently, so what they had stored is dropped by hand: the mute copy
    // above and the routing backups below.
    switchOff({&panel.m_muteAllButton, &panel.m_routingABButton, &panel.m_routing34Button});
    switchOff(panel.m_phaseButtons);

    panel.clearRoutingBackups();

    panel.setPhaseMode();
    panel.setInputOptions(inputOptionLoopbackSource, &panel.m_loopbackSourceCombo, nullptr,
                          VantorComboItemID(comboItemLineA));
    // The handler is called directly, so the device gets the loopback source even if the combo box
    // already showed it.
    panel.comboBoxChanged(&panel.m_loopbackSourceCombo);
    switchOff({&panel.m_48V1, &panel.m_48V2});

    // Selection and buttons are set together: target 0 is selected and its button is the only one
    // on.
    panel.m_selectedTargets = {0};
    for (int t = 0; t < panel.m_targetButtons.size(); ++t)
        panel.m_targetButtons[t]->setToggleState(t == 0, juce::dontSendNotification);

    // Old per-target states would return on the next change of target, so all of them are emptied.
    for (auto& state : panel.m_targetUIStates)
        state = {};

    // Needs the default output levels written above.
    setGroupFadersFromOutputs(panel);
    for (auto* balance : inputPairBalances(panel))
        balance->setValue(0.0, juce::dontSendNotification);

    // The sends wait until arrays, flags and switches all hold their defaults, so no mixture of
    // old and new values is sent.
    panel.sendAllSourceLevelsDownToHW(true);
    panel.sendAllOutputLevelsDownToHW(true);
    panel.setInputChannelConfig();

    updateSelectedTargets(panel);
    reloadMiniMixers(panel);
    PanelLevels::setOutputGroupButtonsFromArrays(panel);
    panel.restoreInputMuteButtonsFromArray(
        panel.m_selectedTargets.isEmpty() ? 0 : panel.m_selectedTargets.getFirst());
    panel.updateMainEncoderLevel();
    panel.updateOutputGroupButtonColours();
    panel.m_midiConnection.send(MixerSysEx::makeStateRequest());
    updateSelectedTargets(panel);
    panel.saveProperties();

    // Starts at 2: the first pass stores 1, restarts the timer and returns. The second pass reads
    // 1 and goes on to the end.
    if (runs >= 2)
    {
        panel.m_factoryResetRuns = runs - 1;
        panel.startTimer(factoryResetTimer, panel.m_timerIntervals(panel.m_timerIntervals.factoryResetMs));
        return;
    }

    // Last pass only: the window stays hidden until the values have been sent twice.
    panel.m_factoryResetRuns = 0;
    showMainWindowAgain(panel);
    panel.setTargetOutput(0, false);
}
} // namespace PanelEvents
