#pragma once

#include "MixerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Content of the panel's modal settings dialog. Shows the firmware versions and the
    sample rate and reports every user action as a PanelActionString to its action
    listeners; "Start Updater" ends the dialog with 1, "OK" with 0. */
class VantorSettingsWindow : public juce::Component,
                             public juce::Button::Listener,
                             public juce::ActionBroadcaster
{
public:
    VantorSettingsWindow(bool hardwareControlAllowed, Vantork6Mixer& mixer);
    ~VantorSettingsWindow() override;

    /** The version text of a firmware word: its non-zero bytes as characters, highest
        first, with "." after the second, in upper case; " is not available" for 0. */
    static juce::String extractFirmwareVersion(int firmwareWord);

    /** Shows the record's firmware versions, sample rate and buffer settings again. */
    void updateMixer(Vantork6Mixer& mixer);

    bool getHWCtrlSettings() const;

    void initTheComboBox(juce::ComboBox* combo, juce::Array<juce::Value>& values, double currentValue,
                         const juce::String& unit);

    /** Replaces the web address the window shows and opens. */
    void setWebsite(const juce::String& text, const juce::URL& url);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** The web address shown until the owner sets its own. */
    static constexpr const char* defaultWebsiteText = "www.example.com";
    static constexpr const char* defaultWebsiteUrl = "https://www.example.com/";

    static constexpr int okResult = 0;
    static constexpr int startUpdaterResult = 1;

private:
    void sendValueMessage(const juce::String& prefix, juce::ComboBox& combo,
                          const juce::Array<juce::Value>& values);
    void selectMatchingItem(juce::ComboBox& combo, const juce::String& valueText);
    void readMixer(const Vantork6Mixer& mixer);
    void endDialog(int result);

    juce::TextButton m_okButton;
    juce::Label m_factoryDefaultsLabel;
    juce::TextButton m_factoryResetButton;
    juce::Label m_monitoringLabel;
    juce::TextButton m_monitoringResetButton;
    juce::TextButton m_startUpdaterButton;
    juce::Label m_sampleRateLabel;
    juce::ComboBox m_sampleRateCombo;
    juce::Label m_usbBufferLabel;
    juce::ComboBox m_usbBufferCombo;
    juce::Label m_bufferSizeLabel;
    juce::ComboBox m_bufferSizeCombo;
    juce::Label m_hwControlLabel;
    juce::ToggleButton m_hwControlToggle;
    juce::Label m_lowLatencyLabel;
    juce::ToggleButton m_lowLatencyToggle;
    bool m_showLowLatency = false;
    juce::Label m_firmwareUpdaterLabel;
    juce::Label m_currentFirmwareLabel;
    juce::Label m_dxpVersionLabel;
    juce::Label m_stcVersionLabel;
    double m_sampleRate = 0.0;
    int m_usbBuffer = 0;
    int m_bufferSize = 0;
    juce::Label m_websiteLabel;
    juce::HyperlinkButton m_websiteLink;
    juce::Rectangle<int> m_column1, m_column2, m_column3;
    juce::Array<juce::Value> m_sampleRateValues;
    juce::Array<juce::Value> m_bufferSizeValues;
    juce::Array<juce::Value> m_usbBufferValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorSettingsWindow)
};
