/*
 * Shows the panel's settings dialog and reports what the user does in it. The constructor builds
 * the controls, copies the current values from the mixer and fills the combos; updateMixer later
 * refreshes the version labels and selections. A pick in a combo goes out as an action message
 * made of a prefix and the chosen value, while the OK and updater buttons end the surrounding
 * dialog with a result code. The combos depend on a shared numbering: an item's id is also the
 * index of its value in the matching value list.
 */
#include "VantorSettingsWindow.h"

#include "PanelStrings.h"

#include <cstdio>

namespace
{
/** The number as an item shows it: a double in general format (44.1, 48, 192), an int in decimal. */
juce::String numberText(const juce::var& value)
{
    // The type of the stored value decides the format, so 48.0 gives "48" and 44.1 stays "44.1",
    // without trailing zeros.
    if (value.isDouble())
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
        return buffer;
    }

    // Values of other types are converted to int, which drops a fraction.
    return juce::String(static_cast<int>(value));
}

/** The current value's text in the form of the list's elements. */
juce::String numberText(double current, const juce::Array<juce::Value>& values)
{
    // Element 1 is the first value that becomes an item, so its type stands for the list's. The
    // current value has to be formatted in the same way as the items, because the two are compared
    // as text: 256.0 becomes "256" for a list of ints. A list with fewer than two elements is
    // treated as one of ints.
    if (values.size() > 1 && values.getReference(1).getValue().isDouble())
        return numberText(juce::var(current));

    return juce::String(static_cast<int>(current));
}

// Accepts a rate in hertz or already in kilohertz and tells them apart by size: 44100 becomes
// 44.1, while 48 is returned as it is. Zero and negative rates pass through unchanged, so callers
// can still test for an unknown rate.
double toKilohertz(double rate)
{
    return rate > 1000.0 ? rate / 1000.0 : rate;
}
} // namespace

// The order matters here: the value lists and the mixer's values must be in place before the
// combos are filled at the end. States set on the way use dontSendNotification, so opening the
// window sends no action message.
VantorSettingsWindow::VantorSettingsWindow(bool hardwareControlAllowed, Vantork6Mixer& mixer)
    : m_websiteLink(defaultWebsiteText, juce::URL(defaultWebsiteUrl))
{
    m_okButton.setButtonText("OK");
    m_factoryDefaultsLabel.setText("Factory Defaults:", juce::dontSendNotification);
    m_factoryResetButton.setButtonText("Reset");
    m_monitoringLabel.setText("Monitoring:", juce::dontSendNotification);
    m_monitoringResetButton.setButtonText("Reset");
    m_startUpdaterButton.setButtonText("Start Updater");
    m_sampleRateLabel.setText("Sample Rate:", juce::dontSendNotification);
    m_usbBufferLabel.setText("USB Buffer:", juce::dontSendNotification);
    m_bufferSizeLabel.setText("Buffer Size:", juce::dontSendNotification);
    m_hwControlLabel.setText("Allow control when the device is controlled by software:",
                             juce::dontSendNotification);
    m_firmwareUpdaterLabel.setText("Firmware Updater:", juce::dontSendNotification);
    m_currentFirmwareLabel.setText("Current Firmware:", juce::dontSendNotification);
    // A word of 0 yields the "not available" text, which both version labels show until
    // updateMixer supplies the firmware words.
    m_dxpVersionLabel.setText("DXP: v" + extractFirmwareVersion(0), juce::dontSendNotification);
    m_stcVersionLabel.setText("STC: v" + extractFirmwareVersion(0), juce::dontSendNotification);
    m_websiteLabel.setText("Visit Website:", juce::dontSendNotification);

    for (auto* label : {&m_factoryDefaultsLabel, &m_monitoringLabel, &m_sampleRateLabel, &m_usbBufferLabel,
                        &m_bufferSizeLabel, &m_websiteLabel})
        label->setJustificationType(juce::Justification::centredRight);

    for (auto* label :
         {&m_firmwareUpdaterLabel, &m_currentFirmwareLabel, &m_dxpVersionLabel, &m_stcVersionLabel})
        label->setJustificationType(juce::Justification::centred);

    // Each of the three lists starts with one zero that initTheComboBox skips. It shifts the real
    // values to index 1 onwards, the same numbers the item ids get: 44.1 is both index 1 and item
    // 1. A second zero, or one further back, would make sendValueMessage report the wrong value.
    for (auto value : {0.0, 44.1, 48.0, 88.2, 96.0, 176.4, 192.0})
        m_sampleRateValues.add(juce::Value(juce::var(value)));
    for (auto value : {0, 32, 64, 128, 256, 512, 1024, 2048})
        m_bufferSizeValues.add(juce::Value(juce::var(value)));
    for (auto value : {0, 2, 3, 4, 5, 6, 7})
        m_usbBufferValues.add(juce::Value(juce::var(value)));

    for (auto* child : std::initializer_list<juce::Component*>{&m_okButton,
                                                               &m_factoryDefaultsLabel,
                                                               &m_factoryResetButton,
                                                               &m_monitoringLabel,
                                                               &m_monitoringResetButton,
                                                               &m_startUpdaterButton,
                                                               &m_sampleRateLabel,
                                                               &m_sampleRateCombo,
                                                               &m_usbBufferLabel,
                                                               &m_usbBufferCombo,
                                                               &m_bufferSizeLabel,
                                                               &m_bufferSizeCombo,
                                                               &m_hwControlLabel,
                                                               &m_hwControlToggle,
                                                               &m_firmwareUpdaterLabel,
                                                               &m_currentFirmwareLabel,
                                                               &m_dxpVersionLabel,
                                                               &m_stcVersionLabel,
                                                               &m_websiteLabel,
                                                               &m_websiteLink})
        addAndMakeVisible(child);

    for (auto* button :
         std::initializer_list<juce::Button*>{&m_hwControlToggle, &m_okButton, &m_factoryResetButton,
                                              &m_monitoringResetButton, &m_startUpdaterButton})
        button->addListener(this);

    m_hwControlToggle.setToggleState(hardwareControlAllowed, juce::dontSendNotification);

    // An attached label sits to the left of its control and follows it when the control moves or
    // changes visibility.
    m_factoryDefaultsLabel.attachToComponent(&m_factoryResetButton, true);
    m_monitoringLabel.attachToComponent(&m_monitoringResetButton, true);
    m_sampleRateLabel.attachToComponent(&m_sampleRateCombo, true);
    m_usbBufferLabel.attachToComponent(&m_usbBufferCombo, true);
    m_bufferSizeLabel.attachToComponent(&m_bufferSizeCombo, true);
    m_websiteLabel.attachToComponent(&m_websiteLink, true);

    // The handlers run for the user's picks; the selections this class makes itself are set
    // without notification, so a value read from the mixer is not sent back as a request.
    m_sampleRateCombo.onChange = [this]
    { sendValueMessage(PanelActionString::sampleRatePrefix, m_sampleRateCombo, m_sampleRateValues); };
    m_usbBufferCombo.onChange = [this]
    { sendValueMessage(PanelActionString::usbBufferPrefix, m_usbBufferCombo, m_usbBufferValues); };
    m_bufferSizeCombo.onChange = [this]
    { sendValueMessage(PanelActionString::latencyPrefix, m_bufferSizeCombo, m_bufferSizeValues); };

    // The buffer rows belong to a driver setting this interface does not offer.
    for (auto* child : std::initializer_list<juce::Component*>{&m_bufferSizeCombo, &m_usbBufferCombo,
                                                               &m_usbBufferLabel, &m_bufferSizeLabel})
        child->setVisible(false);

    // Must come before the checks below, which decide from these members whether a combo gets
    // items.
    readMixer(mixer);

    // A rate that is not known yet gives a combo without items: nothing to pick.
    if (m_sampleRate > 0.0)
        initTheComboBox(&m_sampleRateCombo, m_sampleRateValues, m_sampleRate, "kHz");
    if (m_usbBuffer != 0)
        initTheComboBox(&m_usbBufferCombo, m_usbBufferValues, m_usbBuffer, "Buffer");
    if (m_bufferSize != 0)
        initTheComboBox(&m_bufferSizeCombo, m_bufferSizeValues, m_bufferSize, "Samples");
}

// The list has to match the buttons registered in the constructor. The window stops listening
// before its members are destroyed.
VantorSettingsWindow::~VantorSettingsWindow()
{
    for (auto* button :
         std::initializer_list<juce::Button*>{&m_hwControlToggle, &m_okButton, &m_factoryResetButton,
                                              &m_monitoringResetButton, &m_startUpdaterButton})
        button->removeListener(this);
}

// Reads the word as four characters, highest byte first, with a dot between the two halves:
// 0x31323334 gives "12.34". A zero byte adds nothing, so 0x00310035 gives "1.5". Letters are
// returned in upper case.
juce::String VantorSettingsWindow::extractFirmwareVersion(int firmwareWord)
{
    // The leading blank fits the callers, which put "v" directly in front of the result.
    if (firmwareWord == 0)
        return " is not available";

    const auto word = static_cast<juce::uint32>(firmwareWord);
    juce::String text;

    // The -1 is no shift but marks the place of the dot.
    for (int shift : {24, 16, -1, 8, 0})
    {
        if (shift < 0)
        {
            text << '.';
            continue;
        }

        if (const auto byte = static_cast<juce::juce_wchar>((word >> shift) & 0xffu); byte != 0)
            text << juce::String::charToString(byte);
    }

    return text.toUpperCase();
}

// Used by the constructor and updateMixer, in both cases before the members are turned into
// selections. The rate is kept in kilohertz, the unit of the value list.
void VantorSettingsWindow::readMixer(const Vantork6Mixer& mixer)
{
    m_sampleRate = toKilohertz(mixer.sampleRate);
    m_usbBuffer = mixer.usbBufferSetting;
    m_bufferSize = mixer.bufferSizeSetting;
}

void VantorSettingsWindow::updateMixer(Vantork6Mixer& mixer)
{
    m_dxpVersionLabel.setText("DXP: v" + extractFirmwareVersion(mixer.dxpFirmwareVersion),
                              juce::dontSendNotification);
    m_stcVersionLabel.setText("STC: v" + extractFirmwareVersion(mixer.stcFirmwareVersion),
                              juce::dontSendNotification);

    readMixer(mixer);

    // A rate of 0 or below means no rate could be read: keep what is shown.
    if (m_sampleRate > 0.0)
        selectMatchingItem(m_sampleRateCombo, numberText(m_sampleRate, m_sampleRateValues));
    // A buffer setting of 0 matches no item, since the zero entries were left out, and so the
    // combo keeps its selection.
    selectMatchingItem(m_usbBufferCombo, juce::String(m_usbBuffer));
    selectMatchingItem(m_bufferSizeCombo, juce::String(m_bufferSize));

    repaint();
}

bool VantorSettingsWindow::getHWCtrlSettings() const
{
    return m_hwControlToggle.getToggleState();
}

void VantorSettingsWindow::initTheComboBox(juce::ComboBox* combo, juce::Array<juce::Value>& values,
                                           double currentValue, const juce::String& unit)
{
    if (combo == nullptr)
        return;

    // Formatted like the items, so that a rate of 48.0 is found as "48".
    const auto currentText = numberText(currentValue, values);
    int itemId = 1;
    // Id 0 means no selection; it remains when the current value is not in the list.
    int selectedId = 0;

    for (auto& value : values)
    {
        // A zero may print in either form, depending on whether the list holds ints or doubles.
        // Skipping it leaves itemId at 1 for the next value.
        const auto stored = value.getValue().toString();
        if (stored == "0" || stored == "0.0")
            continue;

        const auto text = numberText(value.getValue());
        if (text == currentText)
            selectedId = itemId;

        combo->addItem(text + " " + unit, itemId++);
    }

    combo->setSelectedId(selectedId, juce::dontSendNotification);
}

// Compares the part of the item text before the first blank, "44.1" for "44.1 kHz". Without a
// match the present selection stays.
void VantorSettingsWindow::selectMatchingItem(juce::ComboBox& combo, const juce::String& valueText)
{
    // Items read "<number> <unit>": match the whole number, so 48 never selects 48.0's
    // neighbours such as "148" or "480".
    auto selectedId = combo.getSelectedId();

    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText(i).upToFirstOccurrenceOf(" ", false, false) == valueText)
            selectedId = combo.getItemId(i);

    combo.setSelectedId(selectedId, juce::dontSendNotification);
}

void VantorSettingsWindow::sendValueMessage(const juce::String& prefix, juce::ComboBox& combo,
                                            const juce::Array<juce::Value>& values)
{
    // The id serves directly as index into values; with 256 samples picked, id 4 leads to element
    // 4. With nothing selected, id 0 reaches the leading zero, and an id outside the list sends
    // the prefix alone.
    const auto id = combo.getSelectedId();
    const auto valueText =
        juce::isPositiveAndBelow(id, values.size()) ? values[id].toString() : juce::String();
    sendActionMessage(prefix + valueText);
}

void VantorSettingsWindow::setWebsite(const juce::String& text, const juce::URL& url)
{
    m_websiteLink.setButtonText(text);
    m_websiteLink.setURL(url);
}

void VantorSettingsWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::grey);
}

void VantorSettingsWindow::resized()
{
    // The columns supply x positions and widths, while the rows use fixed y positions. Controls in
    // the middle column take the third column's width: they run from 130 to 270 and end before
    // that column starts at 310.
    m_column1 = {20, 20, 150, getHeight()};
    m_column2 = {130, 20, 150, getHeight()};
    m_column3 = {310, 20, 140, getHeight()};

    const auto left = m_column1.getX();
    const auto leftWidth = m_column1.getWidth();
    const auto middle = m_column2.getX();
    const auto controlWidth = m_column3.getWidth();
    const auto right = m_column3.getX();

    m_sampleRateLabel.setBounds(left, 20, leftWidth, 30);
    m_sampleRateCombo.setBounds(middle, 20, controlWidth, 30);
    m_currentFirmwareLabel.setBounds(right, 20, controlWidth, 30);
    m_dxpVersionLabel.setBounds(right, 37, controlWidth, 30);
    m_stcVersionLabel.setBounds(right, 54, controlWidth, 30);
    m_bufferSizeLabel.setBounds(left, 55, leftWidth, 30);
    m_bufferSizeCombo.setBounds(middle, 55, controlWidth, 30);
    m_usbBufferLabel.setBounds(left, 90, leftWidth, 30);
    m_usbBufferCombo.setBounds(middle, 90, controlWidth, 30);
    m_factoryDefaultsLabel.setBounds(left, 125, leftWidth, 30);
    m_factoryResetButton.setBounds(middle, 125, controlWidth, 30);
    m_firmwareUpdaterLabel.setBounds(right, 135, controlWidth, 30);
    m_monitoringLabel.setBounds(left, 160, leftWidth, 30);
    m_monitoringResetButton.setBounds(middle, 160, controlWidth, 30);
    m_startUpdaterButton.setBounds(right, 160, controlWidth, 30);
    m_hwControlLabel.setBounds(left, 220, m_column1.getWidth() + m_column2.getWidth() + 90, 30);
    // Placed from the label's right edge, so the label's bounds must be set first: it spans 20 to
    // 410, and the toggle starts at 425.
    m_hwControlToggle.setBounds(m_hwControlLabel.getRight() + 15, 220, controlWidth, 30);

    if (m_showLowLatency)
    {
        m_lowLatencyLabel.setBounds(left, 250, m_hwControlLabel.getWidth(), 30);
        m_lowLatencyToggle.setBounds(m_hwControlToggle.getX(), 250, controlWidth, 30);
    }

    // The low-latency row ends at 280, so the website row goes to 285 when it is shown and moves
    // up to 255 otherwise.
    const auto websiteY = m_showLowLatency ? 285 : 255;
    m_websiteLabel.setBounds(left, websiteY, leftWidth, 30);
    m_websiteLink.setBounds(middle, websiteY, m_column2.getWidth() + m_column3.getWidth(), 30);

    m_okButton.setBounds(getWidth() / 2 - 40, getHeight() - 40, 80, 30);
}

void VantorSettingsWindow::buttonClicked(juce::Button* button)
{
    // The hardware-control message carries no state; getHWCtrlSettings returns the toggle's
    // current one.
    if (button == &m_okButton)
        endDialog(okResult);
    else if (button == &m_hwControlToggle)
        sendActionMessage(PanelActionString::settingsHwCntrSetting);
    else if (button == &m_lowLatencyToggle)
        sendActionMessage(PanelActionString::settingsAsioLowLatencyPrefix +
                          (m_lowLatencyToggle.getToggleState() ? "1" : "0"));
    else if (button == &m_monitoringResetButton)
        sendActionMessage(PanelActionString::settingsResetMonitoring);
    else if (button == &m_factoryResetButton)
        sendActionMessage(PanelActionString::settingsSetFactoryDefault);
    else if (button == &m_startUpdaterButton)
        endDialog(startUpdaterResult);
}

void VantorSettingsWindow::endDialog(int result)
{
    // The result becomes the return value of the dialog's modal state. Outside a DialogWindow the
    // call does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(result);
}
