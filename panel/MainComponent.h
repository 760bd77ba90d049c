#pragma once

#include "AboutWindow.h"
#include "DeviceMessages.h"
#include "LinkingModel.h"
#include "MIDISignalLED.h"
#include "MainTimerId.h"
#include "MixerModel.h"
#include "MixerProtocol.h"
#include "QVXBurgerMenuComponent.h"
#include "QVXBurgerMenuLookAndFeel.h"
#include "QVXSidePanel.h"
#include "RoutelineDialog.h"
#include "SettingsStore.h"
#include "VantorComboBoxLookAndFeel.h"
#include "VantorMidiConnection.h"
#include "VantorMiniMixerComponent.h"
#include "VantorSliderLookAndFeel.h"
#include "VantorSnapViewport.h"
#include "Vantork6VUMeter.h"
#include "devicelib/DeviceAccess.h"
#include "midiio/MidiDeviceList.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <bitset>
#include <functional>
#include <memory>

class VantorSettingsWindow;
class VantorSnapshotWindow;
class VantorSnapShotParameter;

/** The control panel's one content component: it owns every widget of the
    mixer surface, the mixer model, the MIDI link, the settings file and the
    auxiliary windows. Its methods are split over the MainComponent*.cpp files
    by concern.

    Members are public so that the test rigs and the harness can drive and
    inspect the surface as the user and the interface would. Member order is
    destruction order in reverse: keep the MIDI queue, its lock, its
    asynchronous updater and the link's listener ahead of everything that
    delivers MIDI input. */
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public juce::MenuBarModel,
                      public juce::ChangeBroadcaster,
                      private juce::ActionListener,
                      public juce::ActionBroadcaster,
                      public juce::MultiTimer,
                      private juce::MidiInputCallback,
                      public juce::Slider::Listener
{
public:
    MainComponent();
    ~MainComponent() override;

    //==========================================================================
    // Overrides, in slot order
    void visibilityChanged() override {}
    /** Leaving a window ends its frames: the async update decodes again. */
    void parentHierarchyChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void timerCallback(int timerId) override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuBarActivated(bool) override {}
    void sliderValueChanged(juce::Slider*) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

private:
    // The MIDI link's events, through m_linkListener.
    void midiDeviceConnected(const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output);
    void midiDeviceDisconnected();
    void midiHandshakeFailed(int failCount, int retryDelayMs);
    /** MIDI input thread: queues the message. */
    void midiMessageReceived(const juce::MidiMessage&);
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage&) override;

public:
    /** The settings window's and the menus' actions. */
    void actionListenerCallback(const juce::String& message) override;

public:
    //==========================================================================
    // Device library
    static void OnApiCallback(void* context, void* device, QVX_CallbackEvent event);
    void OnPtApiCallback(HwIoDev* device, QVX_CallbackEvent event);

    //==========================================================================
    // Construction of the surface, in the order the constructor runs them
    void configMonitorButtons();
    void configMidiButtons();
    void configRoutingButtons();
    void configInputComboBox();
    void configPhaseMicMonoButtons();
    void configPBVCMonoButtons();
    void configSoloMuteButtons();
    void configTargeButtons();
    void configSnapshotButtons();
    void configSettingsButton();
    void configBurgerMenu();
    void configHSlider();
    void configVSlider();
    void configMiniMixer();
    void configLoopBackSource();
    /** Installs the actions of the strips, output groups, mutes, solos and the
        level, phase and input-type switches. */
    void wireLevelControls();
    /** Installs the actions of the target buttons and the option switches. */
    void wireTargetControls();

    //==========================================================================
    // Incoming device messages
    void processQueuedMidiMessages();
    void handleProtocolMessage(const juce::MidiMessage& message);
    /** Moves each meter reported since the last frame one step. */
    void advanceReportedMeters();
    /** Each frame of the window: decodes what came since the last one, then
        steps the meters. */
    void handleFrame();
    void changeRoutingSettings(char bits);
    void fillOutputVolumeFromHW(char d6, char d7, char d8);

    // Level and setting senders
    void sendVolumeFromInputToSelectedOutputs(unsigned char source, unsigned char destination, double dB,
                                              bool mute, bool solo);
    void sendOutputVolume(char output, double dB, bool mute);
    void setPhaseMode();
    void setInputChannelConfig();
    void sendAllSourceLevelsDownToHW(bool);
    void sendAllOutputLevelsDownToHW(bool);

    // Strip level handlers
    void sliderPBValueChanged(VantorVSlider* level, juce::Slider* pan, char leftSource, char rightSource,
                              juce::Button* mute, juce::Button* solo);
    void sliderHWInValueChanged(VantorVSlider* level, juce::Slider* pan, char source, char,
                                juce::Button* mute, juce::Button* solo);
    void sliderHWInStereoBalanceValueChanged(VantorVSlider* level, juce::Slider* balance, char leftSource,
                                             char rightSource, juce::Button* mute, juce::Button* solo);
    void sliderOut34ValueChanged(juce::Slider* level, juce::Slider* balance, juce::uint8 group, char, char,
                                 juce::Button* mute, juce::Button*);
    void sliderOutHP12ValueChanged(juce::Slider* level, juce::Slider* balance, juce::uint8 group, char, char,
                                   juce::Button* mute, juce::Button*);
    juce::String myValueToString(double value, juce::String prefix);

    // Mutes, solos and mute-all
    void muteInChannels(juce::Slider* level, juce::Slider* balance, juce::uint8 leftSource,
                        juce::uint8 rightSource, juce::Button* mute, juce::Button* solo);
    void syncStereoMonMutePartner(juce::Button* clicked);
    void muteOutChannels(juce::Slider* level, juce::Slider* balance, juce::uint8 group, juce::Button* mute);
    void soloOutChannels(juce::uint8 group);
    void storeOutputSoloToArray();

    // Input, phase, mono and routing options
    void setInputChannelMonoStereo(juce::ImageButton* stereoButton);
    void setInputOptions(VantorInputOption option, juce::ComboBox* combo, juce::ImageButton* phantomButton,
                         VantorComboItemID selectId);
    void setPBVCMonoMode(juce::ImageButton* monoButton);
    void setRoutingModeAB(juce::Button* button);
    void setRoutingMode34(juce::Button* button);
    /** Marks both routing backups empty: whatever reloads the matrix calls it,
        so switching a routing mode off afterwards changes no level. */
    void clearRoutingBackups();

    // Control availability
    void applyChannelGreyOut();
    void enableAllElements(bool enable);

    // Mix encoder
    void handleMixEncoder(char selector, char position);

    // Monitor targets and output groups
    void setTargetOutput(int target, bool groupEdit);
    void selectGroupOf(int target);
    void setOutputGroupsFromIds(const int* groupIds);
    void updateOutputGroupButtonColours();

    // Per-target strip state and control refresh
    void captureUIStateToTargets();
    void applyUIStateFromTarget(int target);
    void deriveUIStateFromArray(int target);
    void restoreInputMuteButtonsFromArray(int target);
    void updateLevelValues(int target);
    void updateUIFromSettings();
    void updateMainEncoderLevel();

    // Stereo linking
    void initSlidersWithValueObject();
    void configStereoLinking();
    void updateStereoBalanceHighlight();

    // Updater hand-off
    void openUpdater();

    // Layout, menus, actions and small windows
    void savedWindowPosition(juce::String windowState);
    juce::PopupMenu getConfigPopupMenu();
    void refreshSidePanelMenu();
    void setFactoryDefaults();
    void changeLatency(int value);
    void settingsButtonClicked();
    void burgerButtonClicked();
    void showRouteLINEDialog(juce::DialogWindow* dialogWindow, int);

    // Settings and snapshots
    bool saveProperties();
    void restoreProperties(bool);
    void presetContex(juce::Button* button, int slot, bool recall);
    static bool loadSnapShotAndValidate(juce::File& file, VantorSnapShotParameter* parameter, int slotIndex);

    // MIDI device lists
    void closeUnpluggedDevices(const juce::Array<juce::MidiDeviceInfo>& currentDevices, bool isInput);
    void closeAndRemoveAllMIDIDevices(bool isInput);

    //==========================================================================
    /** Decodes the queued MIDI input on the message thread. */
    class MyAsync : public juce::AsyncUpdater
    {
    public:
        explicit MyAsync(MainComponent* ownerComponent)
            : owner(ownerComponent)
        {
        }

        void handleAsyncUpdate() override { owner->processQueuedMidiMessages(); }

        MainComponent* owner;
    };

    /** The MIDI link's listener, passing its events on to the owner. It is a
        member rather than a base because the link calls it on the MIDI input
        thread: a member keeps its type until the link, declared after it, has
        gone, whereas the panel's own type changes as soon as the destructor of
        a class derived from it has run, before the panel's destructor can stop
        the link. */
    class LinkListener final : public VantorMidiConnection::Listener
    {
    public:
        explicit LinkListener(MainComponent* ownerComponent)
            : owner(ownerComponent)
        {
        }

        void midiDeviceConnected(const juce::MidiDeviceInfo& input,
                                 const juce::MidiDeviceInfo& output) override
        {
            owner->midiDeviceConnected(input, output);
        }
        void midiDeviceDisconnected() override { owner->midiDeviceDisconnected(); }
        void midiHandshakeTimedOut(int, int) override {}
        void midiHandshakeFailed(int failCount, int retryDelayMs) override
        {
            owner->midiHandshakeFailed(failCount, retryDelayMs);
        }
        void midiMessageReceived(const juce::MidiMessage& message) override
        {
            owner->midiMessageReceived(message);
        }

        MainComponent* owner;
    };

    //==========================================================================
    // Members, in declaration order. The MIDI queue, its lock and the link's
    // listener come first so they outlive the link and every input port that
    // appends to them.
    MyAsync m_midiAsync{this};
    juce::CriticalSection m_midiQueueLock;
    juce::Array<juce::MidiMessage> m_midiQueue;
    LinkListener m_linkListener{this};

    juce::ShapeButton burgerButton{"burgerButton", juce::Colours::lightgrey, juce::Colours::lightgrey,
                                   juce::Colours::white};
    QVXBurgerMenuComponent m_burgerMenu;
    QVXSidePanel m_sidePanel{"Hallo", 250, false};
    int m_factoryResetRuns = 0;
    int m_sampleRatePollCount = 0;
    MainTimerIntervals m_timerIntervals;
    VantorMidiConnection m_midiConnection;
    bool m_sourceUnavailable[MixerSize::targets][MixerSize::sources]{};
    juce::Array<juce::Array<int>> m_outputGroups;
    juce::GlowEffect m_outputGroupGlows[MixerSize::targets];
    double m_routingABBackup[4][MixerSize::sources];
    double m_routing34Backup[2][MixerSize::sources];
    // The routing backups keep the mutes with the levels, and are marked
    // empty by their flags (levels above 0 dB leave no level free to mark it).
    bool m_routingABMuteBackup[4][MixerSize::sources]{};
    bool m_routing34MuteBackup[2][MixerSize::sources]{};
    bool m_routingABBackupValid = false;
    bool m_routing34BackupValid = false;
    QVXBurgerMenuLookAndFeel m_burgerMenuLookAndFeel;
    SettingsStore::UserSettings m_appProperties;
    std::unique_ptr<juce::MenuBarComponent> m_menuBar;
    std::unique_ptr<juce::DialogWindow> m_rlDialogWindow;
    std::unique_ptr<RoutelineDialog> m_rlDialog;
    std::unique_ptr<juce::DialogWindow> m_loopbackDialogWindow;
    std::unique_ptr<juce::Component> m_loopbackDialog;
    // The dialog owns the about window; the second member only finds it.
    std::unique_ptr<juce::DialogWindow> m_aboutDialogWindow;
    juce::Component::SafePointer<AboutWindow> m_aboutWindow;
    int m_menuBarHeight = 0;
    vantor::midiio::MidiDeviceList m_midiInputs, m_midiOutputs;
    juce::CriticalSection m_saveLock;
    bool m_savingProperties = false;
    // The file's values have reached the controls once: before that the snapshot
    // names and options on screen are construction defaults that must not be saved.
    bool m_settingsRestored = false;
    bool m_deviceLinked = false;
    bool m_nonMeterMessageSeen = true;
    int m_pingReplyCount = 0;
    double m_sourceVolumeArray[MixerSize::sources][MixerSize::destinations]{};
    bool m_sourceMuteArray[MixerSize::sources][MixerSize::destinations]{};
    bool m_sourceSoloArray[MixerSize::sources][MixerSize::destinations]{};
    double m_outputVolumeArray[MixerSize::destinations]{};
    bool m_outputMuteArray[MixerSize::destinations]{};
    int m_inputOption1Id = 0, m_inputOption2Id = 0;
    bool m_sourceMuteBackup[MixerSize::sources][MixerSize::destinations]{};
    bool m_outputMuteBackup[MixerSize::destinations]{};
    bool m_muteBackupValid = false;
    bool m_outputSoloArray[MixerSize::destinations]{};
    bool m_mixerStateValid = false;
    juce::uint8 m_targetCopyState[MixerSize::targets][4]{};
    juce::uint8 m_meterLevels[22]{};
    juce::Image m_backgroundImage;
    bool m_switchingTarget = false;
    TargetUIState m_targetUIStates[MixerSize::targets];
    bool m_allowHardwareControl = false;
    float m_imageScale = 1.0f;

    juce::Array<juce::ImageButton*> m_monitorButtons;
    juce::ImageButton m_monitorButton[4];
    juce::ImageButton m_48V1, m_48V2, m_mono12, m_mono34, m_stereo12, m_stereo34;
    juce::ImageButton m_monoPB1, m_monoPB2, m_monoVC1, m_monoVC2;
    juce::Array<juce::ImageButton*> m_pbvcMonoButtons;
    juce::ImageButton m_phase1, m_phase2, m_phase3, m_phase4;
    juce::Array<juce::ImageButton*> m_phaseButtons;
    juce::ImageButton m_routingABButton, m_routing34Button, m_muteAllButton;
    MIDISignalLED m_midiLed1, m_midiLed2;
    juce::ImageButton m_midiReconnectButton;
    juce::Array<juce::ImageButton*> m_muteInButtons, m_muteOutButtons, m_soloInButtons, m_soloOutButtons;
    juce::ImageButton m_muteInButton[MixerSize::strips], m_soloInButton[MixerSize::strips];
    juce::ImageButton m_muteOutButton[MixerSize::targets], m_soloOutButton[MixerSize::targets];
    juce::ImageButton m_targetButton[MixerSize::targets];
    juce::Array<juce::ImageButton*> m_targetButtons;
    juce::Array<juce::ImageButton*> m_snapshotButtons, m_snapshotEditButtons;
    juce::OwnedArray<juce::ImageButton> m_snapshotButtonStore, m_snapshotEditButtonStore;
    VantorSnapViewport m_snapshotViewport;
    juce::Component m_snapshotContent;
    juce::ImageButton m_settingsButton;
    juce::TextButton m_updateFirmwareButton;
    juce::ComboBox m_inputOptionCombo1, m_inputOptionCombo2, m_inputTypeCombo3, m_inputTypeCombo4;
    juce::Label m_labelSelectVCSource;
    juce::ComboBox m_loopbackSourceCombo;
    juce::Array<juce::ComboBox*> m_inputTypeCombos;
    VantorComboBoxLookAndFeel m_comboLookAndFeel, m_loopbackComboLookAndFeel;
    VantorMiniMixerComponent m_miniMixers[MixerSize::targets]{
        VantorMiniMixerComponent(0), VantorMiniMixerComponent(1), VantorMiniMixerComponent(2),
        VantorMiniMixerComponent(3)};
    juce::Array<VantorMiniMixerComponent*> m_miniMixerList;
    VantorVSlider m_inputFader[4];
    juce::Array<VantorVSlider*> m_inputFaders;
    VantorVSlider m_playbackFader[4];
    juce::Array<VantorVSlider*> m_playbackFaders;
    VantorVSlider m_groupFader[2];
    VantorVSlider m_hp1LevelFader, m_hp2LevelFader;
    juce::Array<VantorVSlider*> m_vSliders1;
    juce::Array<VantorVSlider*> m_vSliders2;
    LinkingModel m_linkingModel;
    VantorVSlider m_miniMixerSlider[MixerSize::targets][MixerSize::strips];
    juce::Array<VantorVSlider*> m_miniMixerSliders[MixerSize::targets];
    juce::Array<juce::Array<VantorVSlider*>> m_miniMixerSliderLists;
    VantorSliderLookAndFeel m_stripFaderLookAndFeel, m_groupFaderLookAndFeel, m_panSliderLookAndFeel;
    VantorHSlider m_inputPan[4];
    VantorHSlider m_stereoBalance12, m_stereoBalance12b, m_stereoBalance34, m_stereoBalance34b;
    VantorHSlider m_playbackPan[4];
    VantorHSlider m_groupBalance[4];
    juce::Array<VantorHSlider*> m_hSliders1, m_hSliders2;
    Vantork6VUMeter m_inputMeter[4];
    juce::Array<Vantork6VUMeter*> m_inputMeters;
    Vantork6VUMeter m_playbackMeter[8];
    juce::Array<Vantork6VUMeter*> m_playbackMeters;
    Vantork6VUMeter m_vcInMeter[2];
    juce::Array<Vantork6VUMeter*> m_vcInMeters;
    Vantork6VUMeter m_outputMeter[8];
    juce::Array<Vantork6VUMeter*> m_outputMeters;
    juce::Array<Vantork6VUMeter*> m_vuMeters;
    // The meters' clock is the window's frames: a meter reported in a frame
    // takes one step, however many reports came, as the panel draws it once.
    std::bitset<MeterIndex::count> m_reportedMeters;
    // While frames come, they decode the queue and the MIDI input thread
    // wakes nobody; the time of the last frame tells it when they stopped.
    std::atomic<juce::uint32> m_lastFrameMs{0};
    juce::VBlankAttachment m_frames{this, [this] { handleFrame(); }};
    Vantork6Mixer m_mixer;
    juce::Array<int> m_selectedTargets;
    juce::Array<DestinationPair> m_targetOutputPairs;
    // Mix-encoder tracking: reset by every layout pass, read by nothing.
    double m_encoderInputTrack[2]{}, m_encoderPlaybackTrack[2]{};
    juce::uint8 m_encoderPosition = 61;
    bool m_encoderTrackingReset = true;
    int m_encoderTrackingIndex = -1;
    int m_encoderTarget = 0;
    juce::Component::SafePointer<VantorSettingsWindow> m_settingsWindow;
    juce::Component::SafePointer<juce::DialogWindow> m_settingsDialog;
    bool m_ignoreDeviceLevels = true;
    // The interface echoes what it is sent; these echoes leave the model alone.
    DeviceMessages::SentEchoes m_sentEchoes;
    // Read on the MIDI input thread.
    std::atomic<bool> m_ignoreMidiInput{false};
    juce::Component::SafePointer<VantorSnapshotWindow> m_snapshotWindow;
    juce::Component::SafePointer<juce::DialogWindow> m_snapshotDialog;
    std::unique_ptr<juce::TooltipWindow> m_tooltipWindow;
    juce::GlowEffect m_loopbackGlow;
    bool m_elementsEnabled = false;
    std::function<void()> m_callbackSlots[42];
    juce::ToggleButton m_loopbackButton[4];
    juce::Array<juce::ToggleButton*> m_loopbackButtons;

    /** A strip's controls as the availability fades them: its sources, its
        fader, pan, mute, solo, phase and monitor controls (absent ones null)
        and its slider's place in each mini mixer. */
    struct GreyOutStrip
    {
        int leftSource = 0, rightSource = 0;
        juce::Component* controls[6]{};
        int miniMixerSlider = 0;
    };

    /** Filled from this component's own controls on the first grey-out. */
    juce::Array<GreyOutStrip> m_greyOutStrips;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};

/** Gives a button a two-state picture from a sprite sheet: the upper half as
    its normal and mouse-over image, the lower half as its pressed (and
    toggled-on) image, each scaled to width x height. Does nothing for a size
    below 1 or an invalid sheet. */
void qvxSetTwoStateButton(juce::ImageButton& button, const juce::Image& sheet, int width, int height);

/** Shows a stored pair of levels on a fader and a balance slider, without
    notification: the fader takes the louder level, the balance the inverse of
    the pan law (the slider's own value is kept while it still gives the pair). */
void setLeftRightLevelWithBalance(double left, double right, juce::Slider* level, juce::Slider* balance);
