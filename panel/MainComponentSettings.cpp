// The settings file: the mixer state and the panel's options written into it,
// and put back into the model and the controls after every link.
#include "MainComponent.h"

#include "PanelLifecycle.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "StoredValues.h"
#include "VantorSnapShotParameter.h"

namespace
{
/** The output group of each target: its position in the group list, -1 for none,
    the later group where two hold it. */
std::array<int, MixerSize::targets> groupIdsOf(const juce::Array<juce::Array<int>>& groups)
{
    std::array<int, MixerSize::targets> ids;
    ids.fill(-1);

    for (int g = 0; g < groups.size(); ++g)
        for (int member : groups.getReference(g))
            if (member >= 0 && member < MixerSize::targets)
                ids[(size_t)member] = g;

    return ids;
}

void writeMixerState(MainComponent& panel, juce::PropertiesFile& settings)
{
    const auto mutes = PanelLifecycle::muteAllOf(panel);

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
            settings.setValue(SettingsKey::vol(s, d), panel.m_sourceVolumeArray[s][d]);

    // While mute-all is on the stored mutes are what switching it off would give.
    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
            settings.setValue(SettingsKey::mute(s, d), mutes.storedSourceMute(s, d));

    for (int n = 0; n < MixerSize::destinations; ++n)
        settings.setValue(SettingsKey::soloOut(n), panel.m_outputSoloArray[n]);
    for (int n = 0; n < MixerSize::destinations; ++n)
        settings.setValue(SettingsKey::volOut(n), panel.m_outputVolumeArray[n]);
    for (int n = 0; n < MixerSize::destinations; ++n)
        settings.setValue(SettingsKey::muteOut(n), mutes.storedOutputMute(n));

    for (int n = 0; n < panel.m_phaseButtons.size(); ++n)
        settings.setValue(SettingsKey::phase(n), panel.m_phaseButtons[n]->getToggleState());

    settings.setValue(SettingsKey::phantom48V(1), panel.m_48V1.getToggleState());
    settings.setValue(SettingsKey::phantom48V(2), panel.m_48V2.getToggleState());
    settings.setValue(SettingsKey::inputType(1), panel.m_inputOption1Id > 0
                                                     ? panel.m_inputOption1Id
                                                     : panel.m_inputOptionCombo1.getSelectedId());
    settings.setValue(SettingsKey::inputType(2), panel.m_inputOption2Id > 0
                                                     ? panel.m_inputOption2Id
                                                     : panel.m_inputOptionCombo2.getSelectedId());
    settings.setValue(SettingsKey::monAB, panel.m_routingABButton.getToggleState());
    settings.setValue(SettingsKey::output34, panel.m_routing34Button.getToggleState());

    for (int t = 0; t < MixerSize::targets; ++t)
        settings.setValue(SettingsKey::target(t), panel.m_selectedTargets.contains(t));

    settings.setValue(SettingsKey::loopbackSource, panel.m_loopbackSourceCombo.getSelectedId());

    const auto& flags = panel.m_mixer.targetFlags;
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        settings.setValue(SettingsKey::targetStereoMon12(t), (int)flags.targetStereoMon12[t]);
        settings.setValue(SettingsKey::targetStereoMon34(t), (int)flags.targetStereoMon34[t]);
        for (int k = 0; k < MixerSize::playbackPairs; ++k)
            settings.setValue(SettingsKey::targetPBVCMono(k, t), (int)flags.targetPBVCMono[k][t]);
    }

    const auto groupIds = groupIdsOf(panel.m_outputGroups);
    for (int t = 0; t < MixerSize::targets; ++t)
        settings.setValue(SettingsKey::outputGroupId(t), groupIds[(size_t)t]);

    panel.captureUIStateToTargets();

    for (int t = 0; t < MixerSize::targets; ++t)
    {
        const auto& state = panel.m_targetUIStates[t];
        for (int j = 0; j < MixerSize::strips; ++j)
        {
            settings.setValue(SettingsKey::stripMaster(t, j), state.strips[j].stripMaster);
            settings.setValue(SettingsKey::stripPan(t, j), state.strips[j].stripPan);
        }
        settings.setValue(SettingsKey::stripSPan12(t), state.stripSPan12);
        settings.setValue(SettingsKey::stripSPan34(t), state.stripSPan34);
        settings.setValue(SettingsKey::stripValid(t), state.stripValid);
    }
}

/** Selects an input type read from the file when the combo offers it now; the
    type is remembered either way, for when the interface reports the other item set. */
void restoreInputType(const juce::PropertySet& settings, int input, int& rememberedId, juce::ComboBox& combo,
                      juce::ImageButton& phantom)
{
    // An id that is no input type leaves the input as it is.
    const auto type = StoredValues::readInputType(settings, SettingsKey::inputType(input));
    if (!type)
        return;

    rememberedId = *type;
    if (combo.indexOfItemId(*type) >= 0)
        combo.setSelectedId(*type, juce::dontSendNotification);

    if (*type == comboItemMic)
        phantom.setToggleState(StoredValues::readBool(settings, SettingsKey::phantom48V(input)),
                               juce::dontSendNotification);
}
} // namespace

void PanelLifecycle::toggleHardwareControl(MainComponent& panel)
{
    panel.m_allowHardwareControl = !panel.m_allowHardwareControl;

    // Written before the first link too, when the save still leaves the option alone.
    if (auto* settings = panel.m_appProperties.getUserSettings())
    {
        settings->setValue(SettingsOnlyKey::enableContrlWhileUIopen, panel.m_allowHardwareControl);
        SettingsStore::saveIfNeeded(*settings);
    }
}

bool MainComponent::saveProperties()
{
    if (m_savingProperties)
        return false;

    m_savingProperties = true;
    const juce::ScopedLock lock(m_saveLock);

    if (auto* settings = m_appProperties.getUserSettings())
    {
        // Until the file's values reached the controls, the names and the option on
        // screen are construction defaults, not the user's: the file keeps its own.
        if (m_settingsRestored)
        {
            for (int n = 0; n < m_snapshotButtons.size(); ++n)
                settings->setValue(SettingsOnlyKey::snapshot(n), m_snapshotButtons[n]->getButtonText());

            settings->setValue(SettingsOnlyKey::enableContrlWhileUIopen, m_allowHardwareControl);
        }

        if (m_mixerStateValid && m_settingsRestored)
            writeMixerState(*this, *settings);

        // Written only when a value changed; a failed write stays pending for the next save.
        SettingsStore::saveIfNeeded(*settings);
    }

    m_savingProperties = false;
    return true;
}

void MainComponent::restoreProperties(bool)
{
    if (m_savingProperties)
        return;

    auto* settings = m_appProperties.getUserSettings();
    if (settings == nullptr)
        return;

    // Changes made since the last periodic save would be read back over: a link lost
    // and found again must not take the mix back by up to two seconds.
    if (m_mixerStateValid)
        saveProperties();

    m_ignoreDeviceLevels = true;

    clearRoutingBackups();

    SettingsStore::reload(*settings);
    const auto& stored = *settings;

    for (int n = 0; n < m_snapshotButtons.size(); ++n)
    {
        // Cut as a snapshot file's name is: the text goes on into that file.
        auto text = stored.getValue(SettingsOnlyKey::snapshot(n), SettingsOnlyKey::defaultSnapshotText(n))
                        .substring(0, VantorSnapShotValues::maxTextLength);
        if (text.isEmpty())
            text = SettingsOnlyKey::defaultSnapshotText(n);

        if (m_snapshotButtons[n]->getButtonText() != text)
            m_snapshotButtons[n]->setButtonText(text);
    }

    m_allowHardwareControl = StoredValues::readBool(stored, SettingsOnlyKey::enableContrlWhileUIopen);

    // While mute-all is on, the loaded mutes wait in its copy and everything stays muted.
    auto mutes = PanelLifecycle::muteAllOf(*this);

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            mutes.loadSourceMute(s, d, StoredValues::readBool(stored, SettingsKey::mute(s, d)));
            m_sourceVolumeArray[s][d] =
                StoredValues::readLevel(stored, SettingsKey::vol(s, d), static_default_volume_array_VC[s][d]);
        }

    for (int n = 0; n < MixerSize::destinations; ++n)
    {
        m_outputSoloArray[n] = StoredValues::readBool(stored, SettingsKey::soloOut(n));
        m_outputVolumeArray[n] =
            StoredValues::readLevel(stored, SettingsKey::volOut(n), defaultOutputLevelDb);
        mutes.loadOutputMute(n, StoredValues::readBool(stored, SettingsKey::muteOut(n)));
    }

    for (int n = 0; n < m_phaseButtons.size(); ++n)
        m_phaseButtons[n]->setToggleState(StoredValues::readBool(stored, SettingsKey::phase(n)),
                                          juce::dontSendNotification);

    m_routingABButton.setToggleState(StoredValues::readBool(stored, SettingsKey::monAB),
                                     juce::dontSendNotification);
    m_routing34Button.setToggleState(StoredValues::readBool(stored, SettingsKey::output34),
                                     juce::dontSendNotification);

    for (int t = 0; t < m_targetButtons.size(); ++t)
        m_targetButtons[t]->setToggleState(StoredValues::readBool(stored, SettingsKey::target(t)),
                                           juce::dontSendNotification);

    restoreInputType(stored, 1, m_inputOption1Id, m_inputOptionCombo1, m_48V1);
    restoreInputType(stored, 2, m_inputOption2Id, m_inputOptionCombo2, m_48V2);
    setInputChannelConfig();

    auto& targetFlags = m_mixer.targetFlags;
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        targetFlags.targetStereoMon12[t] =
            StoredValues::readInt(stored, SettingsKey::targetStereoMon12(t), 0);
        targetFlags.targetStereoMon34[t] =
            StoredValues::readInt(stored, SettingsKey::targetStereoMon34(t), 0);
        for (int k = 0; k < MixerSize::playbackPairs; ++k)
            targetFlags.targetPBVCMono[k][t] =
                StoredValues::readInt(stored, SettingsKey::targetPBVCMono(k, t), 0);
    }

    for (int t = 0; t < MixerSize::targets; ++t)
    {
        auto& state = m_targetUIStates[t];
        if (!StoredValues::readBool(stored, SettingsKey::stripValid(t)))
        {
            state.stripValid = false;
            continue;
        }

        for (int j = 0; j < MixerSize::strips; ++j)
        {
            state.strips[j].stripMaster =
                StoredValues::readLevel(stored, SettingsKey::stripMaster(t, j), 0.0);
            state.strips[j].stripPan = StoredValues::readPan(stored, SettingsKey::stripPan(t, j));
        }
        state.stripSPan12 = StoredValues::readPan(stored, SettingsKey::stripSPan12(t));
        state.stripSPan34 = StoredValues::readPan(stored, SettingsKey::stripSPan34(t));
        state.stripValid = true;
    }

    int groupIds[MixerSize::targets] = {0, 1, 2, 3};
    bool allGroupIds = true;
    for (int t = 0; t < MixerSize::targets && allGroupIds; ++t)
        allGroupIds = stored.containsKey(SettingsKey::outputGroupId(t));

    if (allGroupIds)
        for (int t = 0; t < MixerSize::targets; ++t)
        {
            // Only equal numbers matter; a number no group could have stands alone.
            const int id = StoredValues::readInt(stored, SettingsKey::outputGroupId(t), t);
            groupIds[t] = id >= 0 && id < MixerSize::targets ? id : t;
        }

    setOutputGroupsFromIds(groupIds);

    m_selectedTargets.clearQuick();
    for (int t = 0; t < m_targetButtons.size(); ++t)
        if (m_targetButtons[t]->getToggleState())
            m_selectedTargets.add(t);
    if (m_selectedTargets.isEmpty())
        m_selectedTargets.add(0);

    // A loopback id that is no source leaves the selection as it is; what is shown is sent.
    if (const auto loopback = StoredValues::readLoopbackSource(stored, SettingsKey::loopbackSource))
        setInputOptions(inputOptionLoopbackSource, &m_loopbackSourceCombo, nullptr,
                        (VantorComboItemID)*loopback);
    comboBoxChanged(&m_loopbackSourceCombo);

    m_settingsRestored = true;
    repaint();
    m_ignoreDeviceLevels = false;
}
