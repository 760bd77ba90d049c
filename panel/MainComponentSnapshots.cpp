// The 16 snapshot slots: a recall puts a slot's file into the model, the controls
// and the interface; an edit stores the current state into it under a name.
#include "MainComponent.h"

#include "PanelEvents.h"
#include "PanelLevelHelpers.h"
#include "PanelLifecycle.h"
#include "SettingsLocation.h"
#include "VantorSnapShotParameter.h"
#include "VantorSnapshotWindow.h"

namespace
{
constexpr const char* editDescription = "Insert an optional detailed description for you.";

// Tells whether at least one selected target has a nonzero flag, so a button for several targets
// lights as soon as one of them has it. An empty selection gives false, and indices outside the
// table are skipped.
bool anySelectedTargetHas(const MainComponent& panel, const std::int32_t (&flags)[MixerSize::targets])
{
    for (int t : panel.m_selectedTargets)
        if (t >= 0 && t < MixerSize::targets && flags[t] != 0)
            return true;

    return false;
}

void recallInputType(juce::int32 type, int& rememberedId, juce::ComboBox& combo, juce::ImageButton& phantom,
                     bool storedPhantom)
{
    // The reader marks an id that is no input type: that input stays as it is.
    if (type == VantorSnapShotValues::keepCurrentId)
        return;

    // The type is remembered even when the combo does not offer it at the moment; the selection
    // then stays as it was.
    rememberedId = type;
    if (combo.indexOfItemId(type) >= 0)
        combo.setSelectedId(type, juce::dontSendNotification);

    // The stored phantom state is applied for the microphone type alone; with another type the
    // button keeps its position.
    if (type == comboItemMic)
        phantom.setToggleState(storedPhantom, juce::dontSendNotification);
}

// Loads the arrays first, then the selection, groups and flags, then the controls and strip
// records that depend on them, and finally sends the levels. Most controls are set without
// notification so that their handlers do not act on a half-loaded state; what those handlers would
// do is called explicitly where needed.
void recall(MainComponent& panel, const VantorSnapShotParameter& record)
{
    // While mute-all is on, the recalled mutes wait in its copy and everything stays muted.
    auto mutes = PanelLifecycle::muteAllOf(panel);

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            panel.m_sourceVolumeArray[s][d] = record.sourceVolume[s][d];
            mutes.loadSourceMute(s, d, record.sourceMute[s][d]);
        }

    for (int n = 0; n < MixerSize::destinations; ++n)
    {
        panel.m_outputVolumeArray[n] = record.outputVolume[n];
        mutes.loadOutputMute(n, record.outputMute[n]);
        panel.m_outputSoloArray[n] = record.outputSolo[n];
    }

    // The routing switches take the stored state without moving levels: the matrix just
    // loaded already holds the routed levels. The interface hears each changed switch.
    for (auto [button, on] : {std::pair<juce::Button*, bool>{&panel.m_routingABButton, record.monAB},
                              std::pair<juce::Button*, bool>{&panel.m_routing34Button, record.output34}})
        if (button->getToggleState() != on)
        {
            button->setToggleState(on, juce::dontSendNotification);
            // Called inside the loop, so two changed switches give two messages: the first has the
            // new A/B state with the old 3/4 state, the second has both new.
            panel.setPhaseMode();
        }

    // Here the listeners are notified at once, but JUCE does so only for a button whose state
    // really changes.
    for (int i = 0; i < panel.m_phaseButtons.size() && i < 4; ++i)
        panel.m_phaseButtons[i]->setToggleState(record.phase[i], juce::sendNotificationSync);

    // A switch-off after the recall must not write levels of the old matrix over it.
    panel.clearRoutingBackups();

    // The selection must be rebuilt before the flag buttons, strip controls and group selection
    // below, since they all read it.
    panel.m_selectedTargets.clearQuick();
    for (int t = 0; t < MixerSize::targets; ++t)
        if (record.targetSelected[t])
            panel.m_selectedTargets.add(t);
    // At least one target stays selected, so getFirst() below yields a real target even when the
    // record selects none.
    if (panel.m_selectedTargets.isEmpty())
        panel.m_selectedTargets.add(0);

    panel.setOutputGroupsFromIds(record.outputGroupId);
    panel.selectGroupOf(panel.m_selectedTargets.getFirst());

    // The flags are copied before the mono and stereo buttons are set, because those buttons show
    // the flags of the selected targets just restored.
    panel.m_mixer.targetFlags = record.targetFlags;
    const auto& flags = panel.m_mixer.targetFlags;

    for (int k = 0; k < panel.m_pbvcMonoButtons.size() && k < MixerSize::playbackPairs; ++k)
        panel.m_pbvcMonoButtons[k]->setToggleState(anySelectedTargetHas(panel, flags.targetPBVCMono[k]),
                                                   juce::dontSendNotification);

    panel.m_stereo12.setToggleState(anySelectedTargetHas(panel, flags.targetStereoMon12),
                                    juce::dontSendNotification);
    panel.m_stereo34.setToggleState(anySelectedTargetHas(panel, flags.targetStereoMon34),
                                    juce::dontSendNotification);

    recallInputType(record.inputType1, panel.m_inputOption1Id, panel.m_inputOptionCombo1, panel.m_48V1,
                    record.phantom48V1);
    recallInputType(record.inputType2, panel.m_inputOption2Id, panel.m_inputOptionCombo2, panel.m_48V2,
                    record.phantom48V2);

    // A negative id means the record has no loopback source to apply. Otherwise the combo's
    // listeners run synchronously if the selection changes.
    if (record.loopbackSource >= 0)
        panel.m_loopbackSourceCombo.setSelectedId(record.loopbackSource, juce::sendNotificationSync);

    // The stereo buttons were set silently above, so their effect is applied by hand here, before
    // the linking is configured.
    panel.setInputChannelMonoStereo(&panel.m_stereo12);
    panel.setInputChannelMonoStereo(&panel.m_stereo34);
    panel.configStereoLinking();

    // A target with a valid strip record takes its faders and pans from the snapshot. For one
    // without, they are worked out from the crosspoint arrays, which is why the arrays must
    // already be loaded.
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        auto& state = panel.m_targetUIStates[t];
        if (record.stripValid[t])
        {
            for (int j = 0; j < MixerSize::strips; ++j)
            {
                state.strips[j].stripMaster = record.stripMaster[t][j];
                state.strips[j].stripPan = record.stripPan[t][j];
            }
            state.stripSPan12 = record.stripSPan12[t];
            state.stripSPan34 = record.stripSPan34[t];
            state.stripValid = true;
        }
        else
        {
            state.stripValid = false;
            panel.deriveUIStateFromArray(t);
        }
    }

    for (int t : panel.m_selectedTargets)
        panel.updateLevelValues(t);
    // The strip controls can show only one target, so the first selected one supplies their
    // positions.
    if (!panel.m_selectedTargets.isEmpty())
        panel.applyUIStateFromTarget(panel.m_selectedTargets.getFirst());

    panel.sendAllSourceLevelsDownToHW(true);
    // Must come before the output send, which reads the group faders back into
    // m_outputVolumeArray. In the other order, the old fader positions would replace the recalled
    // output levels.
    PanelEvents::setGroupFadersFromOutputs(panel);
    panel.sendAllOutputLevelsDownToHW(true);
    PanelLevels::refreshMiniMixers(panel, true);

    for (int i = 0; i < panel.m_muteOutButtons.size() && i < MixerSize::targets; ++i)
    {
        // Each group's mute and solo buttons show the left output of its pair; the right one is
        // not consulted.
        const int left = getTargetOutputPair(i).left;
        panel.m_muteOutButtons[i]->setToggleState(panel.m_outputMuteArray[left], juce::dontSendNotification);
        panel.m_soloOutButtons[i]->setToggleState(panel.m_outputSoloArray[left], juce::dontSendNotification);
    }

    // Sent after the input combos and phantom buttons have been set, since this reads the controls
    // and not the record.
    panel.setInputChannelConfig();

    const auto refresh = panel.m_timerIntervals(panel.m_timerIntervals.refreshMs);
    // Starting a timer that already runs restarts its countdown, so the next refresh comes a full
    // interval after the recall.
    panel.startTimer(uiRefreshTimer, refresh);
    panel.startTimer(outputLevelRefreshTimer, refresh);
}

/** The record of what the panel holds now, named after the recall button. */
void captureCurrentState(MainComponent& panel, VantorSnapShotParameter& record,
                         const juce::Button& recallButton)
{
    record.targetFlags = panel.m_mixer.targetFlags;
    record.inputType1 = panel.m_inputOptionCombo1.getSelectedId();
    record.inputType2 = panel.m_inputOptionCombo2.getSelectedId();
    record.phantom48V1 = panel.m_48V1.getToggleState();
    record.phantom48V2 = panel.m_48V2.getToggleState();

    for (int i = 0; i < panel.m_phaseButtons.size() && i < 4; ++i)
        record.phase[i] = panel.m_phaseButtons[i]->getToggleState();

    record.monAB = panel.m_routingABButton.getToggleState();
    record.output34 = panel.m_routing34Button.getToggleState();

    for (int t = 0; t < MixerSize::targets; ++t)
        record.targetSelected[t] = panel.m_selectedTargets.contains(t);

    // While mute-all is on a snapshot keeps the mutes switching it off would give.
    const auto mutes = PanelLifecycle::muteAllOf(panel);
    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            record.sourceMute[s][d] = mutes.storedSourceMute(s, d);
            record.sourceVolume[s][d] = panel.m_sourceVolumeArray[s][d];
        }

    for (int n = 0; n < MixerSize::destinations; ++n)
    {
        record.outputVolume[n] = panel.m_outputVolumeArray[n];
        record.outputMute[n] = mutes.storedOutputMute(n);
    }

    // Brings the solo array up to date before it is copied into the record.
    panel.storeOutputSoloToArray();
    for (int n = 0; n < MixerSize::destinations; ++n)
        record.outputSolo[n] = panel.m_outputSoloArray[n];

    record.loopbackSource = panel.m_loopbackSourceCombo.getSelectedId();
    record.description = editDescription;
    record.name = recallButton.getButtonText();

    // The strip records may lag behind the controls, so the shown positions are captured first and
    // the copy below includes them.
    panel.captureUIStateToTargets();
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        const auto& state = panel.m_targetUIStates[t];
        for (int j = 0; j < MixerSize::strips; ++j)
        {
            record.stripMaster[t][j] = state.strips[j].stripMaster;
            record.stripPan[t][j] = state.strips[j].stripPan;
        }
        record.stripSPan12[t] = state.stripSPan12;
        record.stripSPan34[t] = state.stripSPan34;
        record.stripValid[t] = state.stripValid;
    }

    // Clearing to -1 marks targets that belong to no group. With groups {0, 1} and {2}, the ids
    // become 0, 0, 1, -1; a target listed in two groups gets the later one.
    for (auto& id : record.outputGroupId)
        id = -1;
    for (int g = 0; g < panel.m_outputGroups.size(); ++g)
        for (int t : panel.m_outputGroups.getReference(g))
            if (t >= 0 && t < MixerSize::targets)
                record.outputGroupId[t] = g;
}

/** listener is the panel as the window's action listener (a private base of it). */
void edit(MainComponent& panel, juce::ActionListener* listener, VantorSnapShotParameter& record,
          juce::Button* recallButton, int slotIndex)
{
    // Taken before the window opens, so the record describes the panel at the moment the edit
    // began. The file path set by the caller is left untouched.
    captureCurrentState(panel, record, *recallButton);

    // The nested loop may outlive the panel (the program quits inside it): afterwards
    // everything is reached through safe pointers, and the window, which edits the
    // record on this stack, goes with this call whatever happened.
    juce::Component::SafePointer<MainComponent> self(&panel);
    juce::Component::SafePointer<juce::Button> button(recallButton);

    // Slots count from 0 inside the program and from 1 for the user, so slot 0 is shown as 1.
    auto* window = new VantorSnapshotWindow(slotIndex + 1, &record, &panel);
    juce::Component::SafePointer<VantorSnapshotWindow> shown(window);
    panel.m_snapshotWindow = window;
    window->setSize(350, 250);
    window->addActionListener(listener);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(window);
    options.dialogTitle = "k6 Snapshot: " + juce::String(slotIndex + 1);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    juce::Component::SafePointer<juce::DialogWindow> dialog(options.create());
    panel.m_snapshotDialog = dialog.getComponent();
    // Blocks until the dialog is dismissed while messages are still dispatched, so the panel, the
    // button or the window may be gone when it returns.
    dialog->runModalLoop();

    if (shown != nullptr)
    {
        // The listener is detached only while the window still exists, and before it is deleted
        // below.
        shown->removeActionListener(listener);

        if (self != nullptr)
        {
            auto name = shown->getNameText();
            // An emptied name field falls back to a name made from the slot number, so the recall
            // button never ends up blank.
            if (name.isEmpty())
                name = "Name" + juce::String(shown->getSlotNumber());
            record.name = name;

            if (button != nullptr && button->getButtonText() != name)
            {
                button->setButtonText(name);
                button->repaint();
            }
        }

        // The window goes before the dialog that holds it. Both are reached through safe pointers,
        // which turn null when their component is deleted, so neither is deleted twice, and
        // deleting null does nothing.
        delete shown.getComponent();
    }

    delete dialog.getComponent();
}
} // namespace

bool MainComponent::loadSnapShotAndValidate(juce::File& file, VantorSnapShotParameter* parameter,
                                            int slotIndex)
{
    // The leading :: selects the free function; without it this member would call itself without
    // end.
    return ::loadSnapShotAndValidate(file, parameter, slotIndex);
}

// Handles both uses of a slot: recalling it and editing it. A null button or a slot outside 0 to
// numSnapshotSlots - 1 is ignored.
void MainComponent::presetContex(juce::Button* button, int slot, bool recall)
{
    if (button == nullptr || slot < 0 || slot >= SettingsLocation::numSnapshotSlots)
        return;

    // The pressed button is lit alone before the file is read, so it is also lit when loading
    // fails and the edit window opens instead.
    if (recall)
    {
        for (auto* recallButton : m_snapshotButtons)
            recallButton->setToggleState(false, juce::dontSendNotification);
        button->setToggleState(true, juce::dontSendNotification);
    }

    // Lives on this stack frame for the whole edit, since the window works on it through a pointer
    // until edit returns.
    VantorSnapShotParameter record;
    record.snapshotFile = SettingsLocation::getSnapshotFile(slot);

    // The file is read in both cases, but a recall needs a successful load. A recall of a slot
    // that cannot be loaded falls through to editing, which offers to store the current state
    // there. The :: is needed because the parameter recall hides the function of that name.
    if (loadSnapShotAndValidate(record.snapshotFile, &record, slot) && recall)
        ::recall(*this, record);
    else
        edit(*this, this, record, button, slot);
}
