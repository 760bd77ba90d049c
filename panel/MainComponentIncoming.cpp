// The interface's messages and the MIDI link's events. Incoming messages are
// only queued on the MIDI input thread; they are decoded on the message
// thread, where the model changes and short timers refresh the controls.
#include "MainComponent.h"

#include "DeviceMessages.h"
#include "MainTimerId.h"
#include "PanelLevelHelpers.h"
#include "SettingsStore.h"
#include "notify/UserNotifier.h"

namespace
{
constexpr const char* resetNextBootKey = "ResetNextBoot";

// Frames come every 10-17 ms; a gap this long means they stopped.
constexpr juce::uint32 frameGapMs = 100;

/** The interface reported what an input is: the combo offers what the input
    can be; a line input the user set to another type is set back. */
void applyInputTypeReport(MainComponent& panel, int input, std::uint8_t bits)
{
    auto& combo = input == 0 ? panel.m_inputOptionCombo1 : panel.m_inputOptionCombo2;
    auto& phantom = input == 0 ? panel.m_48V1 : panel.m_48V2;
    const int remembered = input == 0 ? panel.m_inputOption1Id : panel.m_inputOption2Id;
    const MixerSysEx::InputType report{input, bits};

    phantom.setToggleState(false, juce::dontSendNotification);

    if (report.isLineOrInstrument())
    {
        panel.setInputOptions(inputOptionLineInstrument, &combo, &phantom, VantorComboItemID(-1));
        const int reported = report.isHiZ() ? comboItemHiZ : comboItemLine;
        combo.setSelectedId(reported, juce::dontSendNotification);

        if ((remembered == comboItemLine || remembered == comboItemHiZ) && remembered != reported)
        {
            combo.setSelectedId(remembered, juce::dontSendNotification);
            panel.setInputChannelConfig();
        }
        return;
    }

    panel.setInputOptions(inputOptionMicrophone, &combo, &phantom, VantorComboItemID(-1));
    if (report.hasPhantomPower())
        phantom.setToggleState(true, juce::dontSendNotification);
}
} // namespace

void MainComponent::midiMessageReceived(const juce::MidiMessage& message)
{
    if (m_ignoreMidiInput)
        return;

    const juce::ScopedLock sl(m_midiQueueLock);
    m_midiQueue.add(message);

    // The window's frames take the queue while they come, at no cost in
    // wake-ups; without them (no window, or it went) the async update does.
    const auto lastFrame = m_lastFrameMs.load();
    if (lastFrame == 0 || juce::Time::getMillisecondCounter() - lastFrame > frameGapMs)
        m_midiAsync.triggerAsyncUpdate();
}

void MainComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    midiMessageReceived(message);
}

void MainComponent::processQueuedMidiMessages()
{
    for (const auto& message : DeviceMessages::takeQueue(m_midiQueueLock, m_midiQueue))
        handleProtocolMessage(message);
}

void MainComponent::handleProtocolMessage(const juce::MidiMessage& message)
{
    DeviceMessages::Model model{m_sourceVolumeArray, m_outputVolumeArray,  m_outputMuteArray,
                                m_outputSoloArray,   m_meterLevels,        m_mixer,
                                m_encoderTarget,     m_ignoreDeviceLevels, m_muteAllButton.getToggleState()};
    model.echoes = &m_sentEchoes;
    model.nowMs = juce::Time::getMillisecondCounter();
    DeviceMessages::Refresh refresh;
    const auto action = DeviceMessages::apply(message, model, refresh);

    switch (action.kind)
    {
    case DeviceMessages::Action::inputType:
        applyInputTypeReport(*this, action.input, action.bits);
        break;
    case DeviceMessages::Action::routing:
        changeRoutingSettings((char)action.bits);
        break;
    case DeviceMessages::Action::mixEncoder:
        handleMixEncoder((char)m_encoderTarget, (char)action.bits);
        break;
    case DeviceMessages::Action::none:
        break;
    }

    // Every start restarts the countdown, so a burst refreshes once.
    if (refresh.controls)
        startTimer(uiRefreshTimer, m_timerIntervals(m_timerIntervals.refreshMs));
    if (refresh.outputs)
        startTimer(outputLevelRefreshTimer, m_timerIntervals(m_timerIntervals.refreshMs));

    m_reportedMeters |= refresh.meters;
}

void MainComponent::parentHierarchyChanged()
{
    m_lastFrameMs = 0;
    m_midiAsync.triggerAsyncUpdate();
}

void MainComponent::handleFrame()
{
    m_lastFrameMs = juce::jmax(1u, juce::Time::getMillisecondCounter());
    processQueuedMidiMessages();
    advanceReportedMeters();
}

void MainComponent::advanceReportedMeters()
{
    if (m_reportedMeters.none())
        return;

    // A meter that would show the level it shows now repaints nothing:
    // steady and silent meters cost nothing.
    for (int meter = 0; meter < MeterIndex::count && meter < m_vuMeters.size(); ++meter)
        if (m_reportedMeters[(size_t)meter])
            m_vuMeters[meter]->advanceLevel();

    m_reportedMeters.reset();
}

void MainComponent::changeRoutingSettings(char bits)
{
    const bool wasAB = m_routingABButton.getToggleState();
    const bool was34 = m_routing34Button.getToggleState();

    m_routingABButton.setToggleState((bits & 0x01) != 0, juce::dontSendNotification);
    if (m_routingABButton.getToggleState() != wasAB)
        setRoutingModeAB(&m_routingABButton);

    m_routing34Button.setToggleState((bits & 0x02) != 0, juce::dontSendNotification);
    if (m_routing34Button.getToggleState() != was34)
        setRoutingMode34(&m_routing34Button);

    startTimer(uiRefreshTimer, m_timerIntervals(m_timerIntervals.refreshMs));
}

void MainComponent::fillOutputVolumeFromHW(char d6, char d7, char d8)
{
    handleProtocolMessage(MixerSysEx::makeMixerMessage(
        MixerSysExCommand::outputLevel,
        {(std::uint8_t)(d6 & 0x7F), (std::uint8_t)(d7 & 0x7F), (std::uint8_t)(d8 & 0x7F)}));
}

void MainComponent::midiDeviceConnected(const juce::MidiDeviceInfo&, const juce::MidiDeviceInfo&)
{
    if (auto* settings = m_appProperties.getUserSettings())
    {
        if (settings->getBoolValue(resetNextBootKey, false))
        {
            m_midiConnection.send(MixerSysEx::makeBootResetFirst());
            m_midiConnection.send(MixerSysEx::makeBootResetSecond());

            for (auto* phase : m_phaseButtons)
                phase->setToggleState(false, juce::dontSendNotification);
        }

        // Written to the file at once: the restore after the link reloads it.
        settings->setValue(resetNextBootKey, false);
        SettingsStore::saveIfNeeded(*settings);
    }

    startTimer(restoreAfterLinkTimer, m_timerIntervals(m_timerIntervals.restoreAfterLinkMs));
    repaint();
}

void MainComponent::midiDeviceDisconnected()
{
    // Nothing may restore or enable the surface without an interface.
    stopTimer(periodicSaveTimer);
    stopTimer(restoreAfterLinkTimer);
    stopTimer(stateRequestTimer);

    enableAllElements(false);
    startTimer(hideUpdateNoticeTimer, m_timerIntervals(m_timerIntervals.hideUpdateNoticeMs));
    repaint();
}

void MainComponent::midiHandshakeFailed(int failCount, int)
{
    if (failCount == 1)
        vantor::notify::showAsync(
            {juce::MessageBoxIconType::InfoIcon,
             "Vantor k6",
             "Device found, but not responding.\nPlease check the USB cable.\nThe connection "
             "will be retried automatically - no action needed...",
             {"OK"}});
    repaint();
}
