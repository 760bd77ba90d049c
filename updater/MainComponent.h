#pragma once

#include "StcLoaderMessage.h"
#include "WavTransClass.h"
#include "devicelib/DeviceAccess.h"
#include "midiio/MidiDeviceList.h"
#include "usbconnect.h"
#include "usnconnectcallback.h"
#include "wavFunCallback.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

/** The updater's multi-timer ids. */
enum UpdaterTimerId
{
    portDiscoveryTimer = 0,
    protocolTimer = 1,
    updateEnableTimer = 2,
    progressWatchTimer = 3,
    autoCloseTimer = 4,
    progressCheckTimer = 5,
};

/** Every interval the update waits, in ms. Tests shorten them all by one
    factor (shortenedBy), so they keep the order the program relies on. */
struct UpdaterTimings
{
    int portDiscoveryFirstMs = 1000;
    int portDiscoveryRetryMs = 500;
    int protocolTickMs = 100;
    int protocolTickSlowMs = 1000;
    int protocolTickFirstMs = 1000;
    int updateEnableMs = 5000;
    int progressWatchAfterAttachMs = 15000;
    int progressWatchMs = 3000;
    int progressCheckMs = 6000;
    int probePeriodMs = 1500;
    int probeConnectTickMs = 5;
    int closeDelayMs = 2500;
    /** The flash programmer's, for each one the update creates. */
    communication::Timings flash;

    /** Every interval divided by factor (at least 1 ms). */
    UpdaterTimings shortenedBy(int factor) const;
};

/** The updater's window content and the controller of a whole update: it finds
    the interface's ports, shows the firmware versions, splits the embedded
    image, sends the STC part through the boot loader and hands the DXP part to
    the flash programmer. */
class MainComponent : public juce::Component,
                      public usnconnectcallback,
                      public juce::MultiTimer,
                      public wavFunCallback,
                      public juce::Button::Listener,
                      private vantor::midiio::MidiInputCallback,
                      private juce::AsyncUpdater
{
public:
    using Timings = UpdaterTimings;

    /** commandLine: the program's parameters, where "/panel=" names the control panel. */
    explicit MainComponent(
        const Timings& timings = Timings{},
        const juce::StringArray& commandLine = juce::JUCEApplicationBase::getCommandLineParameterArray());
    ~MainComponent() override;

    //==============================================================================
    // usnconnectcallback
    void handleIncomingMidiMessage_fun(const juce::MidiDeviceInfo& source,
                                       const juce::MidiMessage& message) override;
    juce::uint8 selecttool(juce::uint8 value) override { return value; }
    void usbisconnectornot(juce::uint8 connected) override;
    void jinruleboot() override;
    void selectusbport(juce::String portName) override;
    void messagetypesent(juce::uint8 type) override;

    void timerCallback(int timerID) override;
    void WavClassMessageCallback(WavTransClass* reporter) override;
    void buttonClicked(juce::Button* button) override;

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    static void OnApiCallback(void* context, void* device, QVX_CallbackEvent event);
    void OnPtApiCallback(HwIoDev* device, QVX_CallbackEvent event);

    void stepshow(juce::uint8 step);
    /** Splits the embedded image into stc.bin and dxp.bin; false when the
        update cannot go on (the status says why). */
    bool loadResource();
    void initExternalClasses();
    void showTimedDialog(int delay, juce::String text);
    void Dxpchecktimestart();

    //==============================================================================
    // MIDI port lists of the running firmware
    bool updateDeviceList(bool isInput);
    bool hasDeviceListChanged(const juce::Array<juce::MidiDeviceInfo>& availableDevices, bool isInput);
    vantor::midiio::MidiDeviceListEntry::Ptr findDevice(const juce::MidiDeviceInfo& device,
                                                        bool isInput) const;
    void closeUnpluggedDevices(const juce::Array<juce::MidiDeviceInfo>& availableDevices, bool isInput);
    void closeDevice(bool isInput, const juce::String& name);
    void closeAndRemoveAllMIDIDevices(bool isInput);
    bool openMIDIDevice(bool isInput, const juce::StringArray& nameParts, const juce::String& extraNamePart);
    void sendToOutputs(const juce::MidiMessage& message);

    //==============================================================================
    // Boot-loader protocol
    /** Handles one message from the boot loader. */
    void MagMidiInSysDeal(const StcLoaderMessage::LoaderReply& reply);
    static juce::uint8 checksunfun(const juce::uint8* bytes, int count);
    static void getdatafun(const juce::uint8* in, juce::uint8* out);
    void shuaxinyejin();
    void sendFWVersionRequestToHardware();

    //==============================================================================
    /** Called by the closing box with the application's return value. */
    std::function<void(int returnValue)> quitApplication;
    /** Where stc.bin and dxp.bin go: a folder private to the user. */
    juce::File splitFolder;

    // Read by tests and the window.
    juce::String getStatusText() const { return statusLabel->getText(); }
    juce::String getMessageText() const { return messageLabel->getText(); }
    juce::String getStcVersionText() const { return stcVersionLabel->getText(); }
    juce::String getDxpVersionText() const { return dxpVersionLabel->getText(); }
    juce::TextButton& getUpdateButton() { return *updateButton; }
    juce::TextButton& getDoneButton() { return *doneButton; }
    juce::ToggleButton& getIapOnlyToggle() { return *iapOnlyToggle; }
    juce::ToggleButton& getDxpOnlyToggle() { return *dxpOnlyToggle; }
    bool isProgressBarVisible() const { return progressBar->isVisible(); }
    double getProgress() const { return progress; }
    int getStallResendCount() const { return stallResendCount; }
    int getResendCount() const { return resendCount; }
    bool isTransferRunning() const { return transferRunning != 0; }
    juce::File getPanelFile() const { return panelFile; }
    juce::String getStcFilePath() const { return stcFilePath; }
    juce::String getDxpFilePath() const { return dxpFilePath; }
    usbconnect* getProbe() const { return probe.get(); }
    WavTransClass* getFlashProgrammer() const { return wavTrans.get(); }

private:
    void handleIncomingMidiMessage(vantor::midiio::MidiInputPort* source,
                                   const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;

    void confirmUpdate(int result);
    void portDiscovery();
    void protocolTick();
    bool sendToLoader(const std::vector<juce::uint8>& bytes);
    void sendHello();
    void sendPacket(int number);
    void sendEnd();
    void sendFirstPacket();
    void resendAfterStall();
    void handleChecksumReport(const StcLoaderMessage::LoaderReply& reply);
    void handleReadBack(const StcLoaderMessage::LoaderReply& reply);
    /** Back to no transfer and no loader pair: after a removal and for a new update. */
    void resetLoaderProtocol();
    /** A new flash programmer, hidden, named as its reports must be. */
    void makeFlashProgrammer();
    vantor::midiio::MidiDeviceList& listFor(bool isInput) { return isInput ? midiInputs : midiOutputs; }
    const vantor::midiio::MidiDeviceList& listFor(bool isInput) const
    {
        return isInput ? midiInputs : midiOutputs;
    }

    Timings timings;

    int stallTicks = 0;
    juce::uint8 imageModel = 0xFF;
    juce::uint8 ignoreLoaderHello = 0;
    int dxpStartCountdown = 0;
    juce::uint8 loaderFamily = 0x35;
    std::unique_ptr<usbconnect> probe;
    juce::String currentFilePath;
    juce::uint8 loaderConnected = 0;
    juce::uint8 portReleaseCountdown = 0;
    juce::String stcFilePath;
    juce::String dxpFilePath;
    juce::uint8 updateMode = 0;
    int stallResendCount = 0;
    int packetIndex = 0, packetCount = 0;
    int transferRunning = 0;
    int resendCount = 0;
    int readbackAddress = 0x2C00;
    int debugTextFlag = 0;
    int startCountdown = 0, endCountdown = 0;
    double progress = 0.0;
    juce::uint8 loaderVersion[2] = {};
    int handshakeCountdown = 0;
    juce::uint8 dxpWatchdog = 0;
    double progressSnapshot = 0.0;
    juce::File panelFile;
    vantor::midiio::MidiDeviceList midiInputs, midiOutputs;
    juce::uint8 portsOpen = 0;
    juce::CriticalSection midiQueueLock;
    juce::Array<juce::MidiMessage> midiQueue;
    int discoveryRunsLeft = 0;
    bool autoClose = false;
    bool updateStarted = false;
    /** The file the transfer sends, read once when packet 0 goes out. */
    juce::MemoryBlock transferData;
    /** Bytes of the STC part of the embedded image: what every transfer must send. */
    size_t stcImageSize = 0;
    /** The start message, and the end message, of this transfer reached the loader's pair. */
    bool startSent = false, endSent = false;
    /** Packet 0 of this update has gone out. */
    bool transferBegun = false;

    std::unique_ptr<juce::GroupComponent> toolsGroup;
    std::unique_ptr<juce::TextButton> loadButton;
    std::unique_ptr<juce::TextButton> updateButton;
    std::unique_ptr<juce::TextButton> doneButton;
    std::unique_ptr<juce::Label> infoLabel;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::Label> stcVersionLabel, dxpVersionLabel;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> messageLabel;
    std::unique_ptr<juce::Label> midiOutputLabel, midiInputLabel;
    std::unique_ptr<WavTransClass> wavTrans;
    std::unique_ptr<juce::Label> spareLabel;
    std::unique_ptr<juce::TextButton> iapSmallButton, dxpFullButton, copyButton;
    std::unique_ptr<juce::ToggleButton> dxpOnlyToggle, iapOnlyToggle;
    std::unique_ptr<juce::Drawable> background;

    JUCE_LEAK_DETECTOR(MainComponent)
};
