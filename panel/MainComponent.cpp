/*
 * Builds the control panel's surface and takes it down again. The constructor fills the mixer
 * arrays with defaults, configures and wires the controls, and only then starts the MIDI link and
 * the device library, both of which call back into this object. The destructor goes the other way:
 * it silences those callers first, then saves the settings, closes ports and windows, and detaches
 * the controls from their shared look-and-feels. Both share one global command manager, which
 * holds the panel as a key listener in between.
 */
#include "MainComponent.h"

#include "MixerProtocol.h"
#include "PanelPictures.h"
#include "PanelVersion.h"
#include "SettingsKeys.h"
#include "SettingsLocation.h"
#include "SettingsStore.h"
#include "VantorSettingsWindow.h"

// Global rather than a member: the constructor creates it when it is null and the destructor
// resets it, so code using it must allow for null outside a panel's lifetime.
std::unique_ptr<juce::ApplicationCommandManager> applicationCommandManager;

MainComponent::MainComponent()
{
    setName("MainComponent");
    m_tooltipWindow = std::make_unique<juce::TooltipWindow>(this, 500);

    // The arrays get their starting values before the config and wire steps below, so a step that
    // reads them finds defaults. Sources take their level from a table by source and destination,
    // while outputs all share one level.
    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            m_sourceVolumeArray[s][d] = static_default_volume_array_VC[s][d];
            m_sourceMuteArray[s][d] = false;
            m_sourceSoloArray[s][d] = false;
        }

    for (int d = 0; d < MixerSize::destinations; ++d)
    {
        m_outputVolumeArray[d] = defaultOutputLevelDb;
        m_outputMuteArray[d] = false;
        m_outputSoloArray[d] = false;
    }

    // Checked before JUCE first reads it; written only through the panel's own save.
    m_appProperties.setStorageParameters(SettingsStore::openOptions(SettingsLocation::getSettingsOptions()));

    m_mixerStateValid = false;
    std::fill(std::begin(m_meterLevels), std::end(m_meterLevels), juce::uint8(255));
    m_selectedTargets = {0};
    m_outputGroups.clear();

    // Each target starts in a group of its own, so target 2 gets the group {2}. The output pairs
    // are added in the same loop, which keeps a pair's index equal to its target number.
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        m_outputGroups.add(juce::Array<int>{t});
        m_targetOutputPairs.add(getTargetOutputPair(t));
    }

    m_allowHardwareControl = false;

    configMonitorButtons();
    configMidiButtons();
    configRoutingButtons();
    configInputComboBox();
    configPhaseMicMonoButtons();
    configPBVCMonoButtons();
    configSoloMuteButtons();
    configTargeButtons();
    configSnapshotButtons();
    configSettingsButton();
    configBurgerMenu();
    configHSlider();
    configVSlider();

    {
        // k runs on across the four calls and is never reset, so the order of the calls fixes
        // which level and name a meter gets: inputs 0 to 3, playback 4 to 11, VC inputs 12 and 13,
        // outputs 14 to 21. That uses exactly the 22 entries of m_meterLevels.
        int k = 0;
        const auto addMeters =
            [this, &k](juce::Array<Vantork6VUMeter*>& list, Vantork6VUMeter* meters, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                auto& meter = meters[i];
                list.add(&meter);
                // The meter keeps a pointer into m_meterLevels, not a copy, so a level written
                // there later needs no hand-over.
                meter.levelSource = &m_meterLevels[k];
                meter.setName(MeterIndex::names[k]);
                addAndMakeVisible(meter);
                m_vuMeters.add(&meter);
                ++k;
            }
        };

        addMeters(m_inputMeters, m_inputMeter, 4);
        addMeters(m_playbackMeters, m_playbackMeter, 8);
        addMeters(m_vcInMeters, m_vcInMeter, 2);
        addMeters(m_outputMeters, m_outputMeter, 8);
    }

    configMiniMixer();
    configLoopBackSource();
    wireLevelControls();
    wireTargetControls();
    updateOutputGroupButtonColours();

    if (applicationCommandManager == nullptr)
        applicationCommandManager = std::make_unique<juce::ApplicationCommandManager>();

    addKeyListener(applicationCommandManager->getKeyMappings());
    m_menuBarHeight = 0;
    initUSBDevice();

    m_menuBar = std::make_unique<juce::MenuBarComponent>(this);
    m_menuBar->setModel(this);
    addAndMakeVisible(*m_menuBar);

    {
        // setOwned passes the window to the dialog. The member set next is a SafePointer, which
        // turns null by itself when the dialog deletes its content.
        auto* about = new AboutWindow("Vantor k6 v" + PanelVersion::applicationVersion());
        m_aboutWindow = about;

        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned(about);
        options.dialogTitle = "About Vantor k6";
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        m_aboutDialogWindow = AboutBox::createDialog(options);
    }

    // Sized to the full background picture without decoding it: the picture
    // drawn is made for the size the window gives the surface.
    const auto backgroundSize = PanelPictures::sizeOf("panelBackground100_png");
    setBounds(getX(), getY(), backgroundSize.getWidth(), backgroundSize.getHeight());

    m_ignoreDeviceLevels = true;
    // Set before the link starts, because the MIDI input thread reads this flag.
    m_ignoreMidiInput = false;

    // The listener goes in before the start, so that no early event of the link is lost.
    m_midiConnection.setListener(&m_linkListener);
    m_midiConnection.start();

    initDevice(OnApiCallback, this, kUsbVendorId, kUsbProductId, kDeviceName, kDeviceName, kManufacturerName);

    // setBounds lays the surface out only when the size changes; this call runs the layout in
    // either case.
    resized();
    enableAllElements(false);
    m_savingProperties = false;
}

MainComponent::~MainComponent()
{
    // Nothing may call in from outside once destruction starts: the device
    // library first, then the link and every MIDI input, which deliver on
    // their own threads into the queue.
    exitDevice();
    m_midiConnection.setListener(nullptr);
    m_midiConnection.stop();
    closeAndRemoveAllMIDIDevices(true);
    // Cancelled only after the inputs are closed, since a message arriving later could trigger the
    // update again.
    m_midiAsync.cancelPendingUpdate();
    // Nor may a frame decode into a panel that is going.
    m_frames = juce::VBlankAttachment();

    m_menuBar->setLookAndFeel(nullptr);
    m_menuBar->setModel(nullptr);
    m_burgerMenu.setLookAndFeel(nullptr);
    m_burgerMenu.setModel(nullptr);
    m_loopbackSourceCombo.setLookAndFeel(nullptr);

    // A save that is under way elsewhere gets about 300 ms to finish.
    for (int attempt = 0; attempt < 7; ++attempt)
    {
        if (saveProperties())
            break;

        // The seventh failure gives up without waiting, which leaves six waits of about 50 ms
        // between the tries.
        if (attempt < 6)
        {
            const auto until = juce::Time::getMillisecondCounter() + 50;
            while (juce::Time::getMillisecondCounter() <= until)
                juce::Thread::sleep(5);
        }
    }

    auto& midiSystem = vantor::midiio::getMidiSystem();
    closeUnpluggedDevices(midiSystem.getAvailableInputs(), true);
    closeUnpluggedDevices(midiSystem.getAvailableOutputs(), false);

    closeUSBDevice();

#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu(nullptr);
#endif

    // The SafePointer gives null if the window has already been deleted, so it cannot be deleted
    // twice.
    if (auto* settingsWindow = m_settingsWindow.getComponent())
        delete settingsWindow;

    m_rlDialog.reset();
    m_rlDialogWindow.reset();
    juce::PopupMenu::dismissAllActiveMenus();

    // The dialog owns the about window and deletes it with itself.
    m_aboutDialogWindow.reset();

    // The manager is global, so another panel's destructor may already have reset it. A fresh one
    // keeps the next call from going through a null pointer, and removing a listener it never held
    // does nothing.
    if (applicationCommandManager == nullptr)
        applicationCommandManager = std::make_unique<juce::ApplicationCommandManager>();

    removeKeyListener(applicationCommandManager->getKeyMappings());
    applicationCommandManager.reset();

    // Members are destroyed in reverse order of declaration, so m_comboLookAndFeel, for one, goes
    // before the combo boxes declared above it. Clearing the pointers in these loops leaves the
    // listed controls detached by then.
    for (auto* combo : m_inputTypeCombos)
        combo->setLookAndFeel(nullptr);

    for (auto* button : m_snapshotButtons)
        button->setLookAndFeel(nullptr);

    for (auto* mixer : m_miniMixerList)
        mixer->setLookAndFeel(nullptr);

    for (auto* fader : m_vSliders1)
        fader->setLookAndFeel(nullptr);

    for (auto* button : m_loopbackButtons)
    {
        button->setLookAndFeel(nullptr);
        button->setComponentEffect(nullptr);
        button->repaint();
    }

    for (auto* fader : m_vSliders2)
        if (fader != nullptr)
            fader->setLookAndFeel(nullptr);

    for (auto* slider : m_hSliders1)
        slider->setLookAndFeel(nullptr);

    for (auto* slider : m_hSliders2)
        slider->setLookAndFeel(nullptr);

    for (auto* slider : {&m_stereoBalance12, &m_stereoBalance12b, &m_stereoBalance34, &m_stereoBalance34b})
        slider->setLookAndFeel(nullptr);

    m_loopbackButtons.clear();
}

// Does nothing when there is no settings object. It sets the value without calling saveProperties
// itself.
void MainComponent::savedWindowPosition(juce::String windowState)
{
    if (auto* settings = m_appProperties.getUserSettings())
        settings->setValue(SettingsOnlyKey::windowPosition, windowState);
}

// currentDevices must list the same direction as isInput names, because the flag picks which of
// the panel's two port lists is compared with it.
void MainComponent::closeUnpluggedDevices(const juce::Array<juce::MidiDeviceInfo>& currentDevices,
                                          bool isInput)
{
    vantor::midiio::closeUnpluggedDevices(isInput ? m_midiInputs : m_midiOutputs, currentDevices, isInput);
}

void MainComponent::closeAndRemoveAllMIDIDevices(bool isInput)
{
    vantor::midiio::closeAndRemoveAllMIDIDevices(isInput ? m_midiInputs : m_midiOutputs, isInput);
}
