// The actions of the strips, output groups, mutes and solos, mute-all, MIDI
// reconnect, phase and input-type controls. Every callback captures only the
// component; what it passes are the component's own controls.
#include "MainComponent.h"

#include "PanelLevelHelpers.h"

void MainComponent::wireLevelControls()
{
    // Strips: fader and pan slider of strip j run the same call (slot j).
    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        // Input strips 0 to 3 pass 4 to 7 as their channel, the same numbers the stereo balances
        // below use. Playback strips look up both of their sources when the callback runs.
        if (strip < 4)
            m_callbackSlots[strip] = [this, strip]
            {
                sliderHWInValueChanged(m_vSliders1[strip], m_hSliders1[strip], (char)(4 + strip), 0,
                                       m_muteInButtons[strip], m_soloInButtons[strip]);
            };
        else
            m_callbackSlots[strip] = [this, strip]
            {
                int left = 0, right = 0;
                getStripSources(strip, left, right);
                sliderPBValueChanged(m_vSliders1[strip], m_hSliders1[strip], (char)left, (char)right,
                                     m_muteInButtons[strip], m_soloInButtons[strip]);
            };

        // The slider takes a copy of the slot, so the slot has to be filled first. A missing
        // slider is skipped, but the slot is filled all the same, as the mute and solo buttons
        // call it too.
        if (auto* fader = m_vSliders1[strip])
            fader->onValueChange = m_callbackSlots[strip];
        if (auto* pan = m_hSliders1[strip])
            pan->onValueChange = m_callbackSlots[strip];
    }

    // Input pairs linked as stereo: the mirror slider drives the main one.
    m_callbackSlots[8] = [this]
    {
        // Set silently, or the mirror's own callback would run and set the main slider again from
        // here.
        m_stereoBalance12b.setValue(m_stereoBalance12.getValue(), juce::dontSendNotification);
        // The first fader of the pair speaks for both channels: fader 0 for channels 4 and 5, and
        // in the next slot fader 2 for 6 and 7.
        sliderHWInStereoBalanceValueChanged(m_vSliders1[0], &m_stereoBalance12, 4, 5, m_muteInButtons[0],
                                            m_soloInButtons[0]);
    };
    m_callbackSlots[9] = [this]
    {
        m_stereoBalance34b.setValue(m_stereoBalance34.getValue(), juce::dontSendNotification);
        sliderHWInStereoBalanceValueChanged(m_vSliders1[2], &m_stereoBalance34, 6, 7, m_muteInButtons[2],
                                            m_soloInButtons[2]);
    };
    m_stereoBalance12.onValueChange = m_callbackSlots[8];
    m_stereoBalance34.onValueChange = m_callbackSlots[9];
    // Notified synchronously, so a changed value runs slot 8 before this returns: whichever slider
    // the user moves, the work is done from the main one.
    m_stereoBalance12b.onValueChange = [this]
    { m_stereoBalance12.setValue(m_stereoBalance12b.getValue(), juce::sendNotificationSync); };
    m_stereoBalance34b.onValueChange = [this]
    { m_stereoBalance34.setValue(m_stereoBalance34b.getValue(), juce::sendNotificationSync); };

    // Output groups 0 and 1 (Out 1/2, Out 3/4), then the headphone groups.
    for (int group = 0; group < 2; ++group)
    {
        const auto moved = [this, group]
        {
            // Fader and balance share one callback, because the levels of the pair depend on both
            // sliders. No solo button is passed.
            sliderOut34ValueChanged(m_vSliders2[group], m_hSliders2[group], (juce::uint8)group, 0, 0,
                                    m_muteOutButtons[group], nullptr);
        };
        if (auto* fader = m_vSliders2[group])
            fader->onValueChange = moved;
        if (auto* balance = m_hSliders2[group])
            balance->onValueChange = moved;
    }

    for (int group = 2; group < MixerSize::targets; ++group)
        if (auto* balance = m_hSliders2[group])
            balance->onValueChange = [this, group]
            {
                // Only the balance is wired for the headphone groups here; their faders are passed
                // along for the level, which updateMainEncoderLevel holds at maximum.
                sliderOutHP12ValueChanged(group == 2 ? &m_hp1LevelFader : &m_hp2LevelFader,
                                          m_hSliders2[group], (juce::uint8)group, 0, 0,
                                          m_muteOutButtons[group], nullptr);
            };

    for (int group = 0; group < MixerSize::targets; ++group)
    {
        if (auto* mute = m_muteOutButtons[group])
            mute->onClick = [this, group] {
                muteOutChannels(m_vSliders2[group], m_hSliders2[group], (juce::uint8)group,
                                m_muteOutButtons[group]);
            };
        if (auto* solo = m_soloOutButtons[group])
            solo->onClick = [this, group] { soloOutChannels((juce::uint8)group); };
    }

    // Strip mutes and solos. A solo of any strip re-sends the strip as its fader would.
    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        auto* mute = m_muteInButtons[strip];
        auto* solo = m_soloInButtons[strip];

        if (strip < 4)
        {
            if (mute != nullptr)
                mute->onClick = [this, strip]
                {
                    // The partner's button is brought in line before the slot runs, so both
                    // buttons agree by the time this strip is handled.
                    syncStereoMonMutePartner(m_muteInButtons[strip]);
                    m_callbackSlots[strip]();
                };
        }
        else if (strip < 6 && mute != nullptr)
        {
            // Strips 4 and 5 mute through muteInChannels with both sources; strips 6 and 7, in the
            // branch below, simply run their slot like a fader move.
            mute->onClick = [this, strip]
            {
                int left = 0, right = 0;
                getStripSources(strip, left, right);
                muteInChannels(m_vSliders1[strip], m_hSliders1[strip], (juce::uint8)left, (juce::uint8)right,
                               m_muteInButtons[strip], m_soloInButtons[strip]);
            };
        }
        else if (mute != nullptr)
        {
            mute->onClick = [this, strip] { m_callbackSlots[strip](); };
        }

        // The slot is looked up at the click, so a slot replaced after this wiring is followed by
        // the button, unlike the sliders, which hold copies.
        if (solo != nullptr)
            solo->onClick = [this, strip] { m_callbackSlots[strip](); };
    }

    m_muteAllButton.onClick = [this] { PanelLevels::muteAllClicked(*this); };

    m_midiReconnectButton.onClick = [this]
    {
        // Sent at once: the ports close right after it.
        m_midiConnection.sendNow(MixerSysEx::makeMidiReconnectNotice());
        m_midiConnection.stop();
        m_midiConnection.start();
    };

    // setPhaseMode is not told which button was clicked, so the same call serves all phase
    // buttons.
    for (auto* phase : m_phaseButtons)
        phase->onClick = [this] { setPhaseMode(); };

    m_inputOptionCombo1.onChange = [this]
    {
        // The member is written first, so that the new choice is already stored when
        // setInputChannelConfig, which gets no argument, runs.
        m_inputOption1Id = m_inputOptionCombo1.getSelectedId();
        setInputChannelConfig();
    };
    m_inputOptionCombo2.onChange = [this]
    {
        m_inputOption2Id = m_inputOptionCombo2.getSelectedId();
        setInputChannelConfig();
    };
    m_48V1.onClick = [this] { setInputChannelConfig(); };
    m_48V2.onClick = [this] { setInputChannelConfig(); };

    // Popup texts of the pan and balance sliders.
    for (int strip = 0; strip < MixerSize::strips; ++strip)
    {
        auto* pan = m_hSliders1[strip];
        if (pan == nullptr)
            continue;

        // For playback strips the pair is strip - 4: strip 7 reads the flags of pair 3.
        if (strip < 4)
            pan->textFromValueFunction = [this](double value) { return myValueToString(value, "Pan: "); };
        else
            pan->textFromValueFunction = [this, pair = strip - 4](double value)
            {
                // A pair summed to mono on the shown target pans; otherwise it balances.
                const int target = m_selectedTargets.isEmpty() ? -1 : m_selectedTargets.getFirst();
                // Worked out each time the text is needed, so a new target or mono setting shows
                // without rewiring. Without a selection target is -1, the table is not read and
                // the text says Balance.
                const bool mono = target >= 0 && target < MixerSize::targets &&
                                  m_mixer.targetFlags.targetPBVCMono[pair][target] != 0;
                return myValueToString(value, mono ? "Pan: " : "Balance: ");
            };
    }

    for (auto* balance : {&m_stereoBalance12, &m_stereoBalance12b, &m_stereoBalance34, &m_stereoBalance34b})
        balance->textFromValueFunction = [this](double value) { return myValueToString(value, "Balance: "); };
    for (auto* balance : m_hSliders2)
        balance->textFromValueFunction = [this](double value) { return myValueToString(value, "Balance: "); };
}
