// Building the mixer surface: every control with its name, range, look and
// listener. Layout and pictures are resized()'s; the actions are installed by
// the wiring.
#include "MainComponent.h"

#include "PanelNames.h"
#include "PanelPictures.h"

namespace
{
// With clickTogglesState false a click only notifies, and the code decides the state. A null
// listener is for buttons that need no callback from this panel.
void configToggle(juce::Button& button, bool clickTogglesState, juce::Button::Listener* listener)
{
    button.setToggleable(true);
    button.setClickingTogglesState(clickTogglesState);

    if (listener != nullptr)
        button.addListener(listener);
}

// Pan and balance sliders return to the centre on a double-click or an
// alt-click; faders have no such value.
void configSlider(juce::Slider& slider, juce::LookAndFeel& lookAndFeel, double minimum, double maximum,
                  double interval, juce::Component* popupParent)
{
    // The slider does not own its look, so the LookAndFeel must outlive it.
    slider.setLookAndFeel(&lookAndFeel);
    slider.setRange(minimum, maximum, interval);
    // The value pops up while dragging and on hovering, where it goes away after 1000 ms.
    slider.setPopupDisplayEnabled(true, true, popupParent, 1000);
    // A click on the track moves the thumb there directly, without dragging it from its old place.
    slider.setSliderSnapsToMousePosition(true);
}

void configPanSlider(juce::Slider& slider, juce::LookAndFeel& lookAndFeel, juce::Component* popupParent)
{
    // Steps of 0.1 from -1 to 1 give 21 positions, with 0 as the exact centre.
    configSlider(slider, lookAndFeel, -1.0, 1.0, 0.1, popupParent);
    // Centred silently, so building the surface sends no pan.
    slider.setValue(0.0, juce::dontSendNotification);
    // The modifier makes a single alt-click do the same as a double-click.
    slider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
}

// For levels in dB from -90 to 0. The range is set before the value, because a new slider runs
// from 0 to 10 and would cut a negative level to 0.
void configFader(juce::Slider& slider, juce::LookAndFeel& lookAndFeel, double value,
                 juce::Component* popupParent)
{
    configSlider(slider, lookAndFeel, -90.0, 0.0, 0.5, popupParent);
    // A skew above 1 gives the loud end more travel. At -20 dB the linear share is 70/90, about
    // 0.78; its third power puts the thumb at about 0.47. At -45 dB it stands at 0.125.
    slider.setSkewFactor(3.0, false);
    slider.setValue(value, juce::dontSendNotification);
}
} // namespace

void MainComponent::configMonitorButtons()
{
    for (auto& button : m_monitorButton)
    {
        // The lists hold plain pointers to buttons that are members of the panel, so they must not
        // delete them.
        m_monitorButtons.add(&button);
        configToggle(button, true, this);
        addAndMakeVisible(button);
        // A click changes only the switch's own state.
        button.onClick = [] {};
    }

    // Every entry of the copy state starts at 1, for each target alike.
    for (auto& target : m_targetCopyState)
        std::fill(std::begin(target), std::end(target), juce::uint8(1));
}

void MainComponent::configMidiButtons()
{
    addAndMakeVisible(m_midiLed1);
    addAndMakeVisible(m_midiLed2);
    addAndMakeVisible(m_midiReconnectButton);
    // A momentary button: clicking it starts an action and leaves no state behind.
    configToggle(m_midiReconnectButton, false, this);
}

void MainComponent::configRoutingButtons()
{
    for (auto* button : {&m_routingABButton, &m_routing34Button, &m_muteAllButton})
    {
        addAndMakeVisible(*button);
        // These three hold a state, so a click toggles them before the listener is told.
        configToggle(*button, true, this);
    }
}

void MainComponent::configInputComboBox()
{
    // The order is the order of the inputs, and the names CB1 to CB4 below follow from it.
    m_inputTypeCombos.addArray(
        {&m_inputOptionCombo1, &m_inputOptionCombo2, &m_inputTypeCombo3, &m_inputTypeCombo4});

    for (int i = 0; i < m_inputTypeCombos.size(); ++i)
    {
        auto* combo = m_inputTypeCombos[i];
        addAndMakeVisible(combo);
        combo->setLookAndFeel(&m_comboLookAndFeel);
        combo->addListener(this);
        combo->setName("CB" + juce::String(i + 1));
        // 0xE6 is 230 of 255, about 90 percent opaque. The cast is needed because withAlpha takes
        // a byte or a float, and a plain int would fit both equally.
        combo->setColour(juce::ComboBox::textColourId, juce::Colours::turquoise.withAlpha(juce::uint8(0xE6)));
    }

    // Inputs 1 and 2 get the microphone options, each tied to its own 48V button.
    setInputOptions(inputOptionMicrophone, &m_inputOptionCombo1, &m_48V1, VantorComboItemID(-1));
    setInputOptions(inputOptionMicrophone, &m_inputOptionCombo2, &m_48V2, VantorComboItemID(-1));

    // Inputs 3 and 4 offer one entry, line, which is selected silently because there is nothing to
    // switch.
    for (auto* combo : {&m_inputTypeCombo3, &m_inputTypeCombo4})
    {
        combo->clear(juce::dontSendNotification);
        combo->addItem(getComboItemText(comboItemLine), comboItemLine);
        combo->setSelectedId(comboItemLine, juce::dontSendNotification);
    }

    m_labelSelectVCSource.setColour(juce::Label::textColourId, juce::Colours::whitesmoke);
    m_labelSelectVCSource.setName("m_labelSelectVCSource");
    m_labelSelectVCSource.setText("Select source for loopback:", juce::dontSendNotification);
    addAndMakeVisible(m_labelSelectVCSource);

    addAndMakeVisible(m_loopbackSourceCombo);
    m_loopbackComboLookAndFeel.menuTextColour = juce::Colours::orange;
    m_loopbackSourceCombo.setLookAndFeel(&m_loopbackComboLookAndFeel);
    m_loopbackSourceCombo.addListener(this);
    m_loopbackSourceCombo.setName("CBVirtualIn");
    m_loopbackSourceCombo.setColour(juce::ComboBox::textColourId,
                                    juce::Colours::orange.withAlpha(juce::uint8(0xCC)));
    // Fills the list and selects line A. configLoopBackSource reads this selection, so it has to
    // run after this method.
    setInputOptions(inputOptionLoopbackSource, &m_loopbackSourceCombo, nullptr, comboItemLineA);
}

void MainComponent::configPhaseMicMonoButtons()
{
    // The index is the input strip; the grey-out picks phase button 0 to 3 by strip number.
    m_phaseButtons.addArray({&m_phase1, &m_phase2, &m_phase3, &m_phase4});

    const std::pair<juce::ImageButton*, const char*> switches[] = {
        {&m_48V1, "m_48V1"},     {&m_48V2, "m_48V2"},         {&m_mono12, "m_mono12"},
        {&m_mono34, "m_mono34"}, {&m_stereo12, "m_stereo12"}, {&m_stereo34, "m_stereo34"},
        {&m_phase1, "m_phase1"}, {&m_phase2, "m_phase2"},     {&m_phase3, "m_phase3"},
        {&m_phase4, "m_phase4"}};

    for (auto [button, name] : switches)
    {
        addAndMakeVisible(button);
        // The mono switches change state only through the stereo link they share.
        const bool isMono = button == &m_mono12 || button == &m_mono34;
        // With clicks not toggling the mono switches, a click on one reaches the listener but
        // leaves its lit state to the code.
        configToggle(*button, !isMono, this);
        button->setName(name);
    }
}

void MainComponent::configPBVCMonoButtons()
{
    // The position is the playback pair: enableAllElements uses the same index into the mono
    // flags, so the order must not change.
    m_pbvcMonoButtons.addArray({&m_monoPB1, &m_monoPB2, &m_monoVC1, &m_monoVC2});

    const char* names[] = {"m_monoPB1", "m_monoPB2", "m_monoVC1", "m_monoVC2"};
    const char* tips[] = {"PB 1-2: Mono/Pan (stereo summed)", "PB 3-4: Mono/Pan (stereo summed)",
                          "PB 5-6: Mono/Pan (stereo summed)", "PB 7-8: Mono/Pan (stereo summed)"};

    for (int i = 0; i < m_pbvcMonoButtons.size(); ++i)
    {
        auto* button = m_pbvcMonoButtons[i];
        button->setName(names[i]);
        addAndMakeVisible(button);
        configToggle(*button, true, this);
        // Starts off without a callback, so no mono sum is sent while the surface is being built.
        button->setToggleState(false, juce::dontSendNotification);
        button->setTooltip(tips[i]);
    }
}

void MainComponent::configSoloMuteButtons()
{
    // Adds to the list without clearing it, so a second call would enter every button twice.
    const auto fill = [this](juce::Array<juce::ImageButton*>& list, juce::ImageButton* buttons, int count,
                             const juce::String& prefix)
    {
        for (int i = 0; i < count; ++i)
        {
            auto& button = buttons[i];
            list.add(&button);
            configToggle(button, true, this);
            addAndMakeVisible(button);
            // The number in the name is the index in the list: the input buttons run from strip 0,
            // the output buttons from target 0.
            button.setName(prefix + juce::String(i));
        }
    };

    // Inputs have one button per strip, outputs one per target.
    fill(m_muteInButtons, m_muteInButton, MixerSize::strips, "muteIn");
    fill(m_soloInButtons, m_soloInButton, MixerSize::strips, "soloIn");
    fill(m_muteOutButtons, m_muteOutButton, MixerSize::targets, "muteOut");
    fill(m_soloOutButtons, m_soloOutButton, MixerSize::targets, "soloOut");
}

// A click does not light a target button by itself. Selection and linking span several buttons, so
// their state is set by the code, as in the factory reset.
void MainComponent::configTargeButtons()
{
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        auto& button = m_targetButton[t];
        m_targetButtons.add(&button);
        configToggle(button, false, this);
        button.setName("trg" + juce::String(t));
        addAndMakeVisible(button);
        button.setTooltip("press ALT to link");
    }
}

void MainComponent::configSnapshotButtons()
{
    // The plain pointer lists are emptied before the stores behind them, so they do not hold
    // pointers to buttons that are gone. This also lets the method run again.
    m_snapshotButtons.clear();
    m_snapshotEditButtons.clear();
    m_snapshotButtonStore.clear();
    m_snapshotEditButtonStore.clear();

    m_snapshotContent.setName("snapshotContent");
    m_snapshotContent.setOpaque(false);
    // The container ignores clicks on its empty area, while its buttons still receive theirs.
    m_snapshotContent.setInterceptsMouseClicks(false, true);

    m_snapshotViewport.setName("snapshotViewport");
    m_snapshotViewport.setOpaque(false);
    // The content is a member of the panel, so false tells the viewport not to delete it.
    m_snapshotViewport.setViewedComponent(&m_snapshotContent, false);
    // Vertical scrolling only.
    m_snapshotViewport.setScrollBarsShown(true, false);
    m_snapshotViewport.setScrollBarThickness(12);
    m_snapshotViewport.setRowHeight(48);
    auto& scrollBar = m_snapshotViewport.getVerticalScrollBar();
    scrollBar.setColour(juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha(juce::uint8(0x59)));
    scrollBar.setColour(juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(m_snapshotViewport);

    for (int i = 0; i < 16; ++i)
    {
        auto* button = m_snapshotButtonStore.add(new juce::ImageButton());
        // The store keeps the button; this list gives the rest of the code the same plain pointers
        // as for the other buttons.
        m_snapshotButtons.add(button);
        configToggle(*button, true, this);
        button->setLookAndFeel(&m_comboLookAndFeel);
        m_snapshotContent.addAndMakeVisible(button);
        button->setName("ss" + juce::String(i));
        button->setTooltip("Pos " + juce::String(i + 1));
        // i is captured by value, since the loop variable is gone when the click comes. The button
        // is looked up at that moment, not kept.
        button->onClick = [this, i] { presetContex(m_snapshotButtons[i], i, true); };
    }

    for (int i = 0; i < 16; ++i)
    {
        auto* button = m_snapshotEditButtonStore.add(new juce::ImageButton());
        m_snapshotEditButtons.add(button);
        // The edit buttons are momentary; the snapshot buttons above keep a lit state.
        configToggle(*button, false, this);
        m_snapshotContent.addAndMakeVisible(button);
        button->setName("ssc" + juce::String(i));
        // Hands over the snapshot button of the same position, not the edit button itself. The
        // last argument, false, tells the two kinds of click apart.
        button->onClick = [this, i] { presetContex(m_snapshotButtons[i], i, false); };
    }
}

void MainComponent::configSettingsButton()
{
    addAndMakeVisible(m_settingsButton);
    configToggle(m_settingsButton, false, this);

    // Added without being made visible, unlike the settings button.
    addChildComponent(m_updateFirmwareButton);
    m_updateFirmwareButton.addListener(this);
    m_updateFirmwareButton.setButtonText("Update Firmware");

    // The settings button is kept hidden by enableAllElements, but its action stays in place.
    m_settingsButton.onClick = [this] { settingsButtonClicked(); };
    m_updateFirmwareButton.onClick = [this] { openUpdater(); };
    m_settingsButton.setName("settings");
    m_updateFirmwareButton.setName("update");
}

void MainComponent::configBurgerMenu()
{
    m_burgerMenu.setLookAndFeel(&m_burgerMenuLookAndFeel);
    // The shape resizes the button to fit, keeps its proportions and draws a shadow.
    burgerButton.setShape(loadResourcePath("burgerIconPathData_bin"), true, true, true);
    burgerButton.onClick = [this] { burgerButtonClicked(); };
    addAndMakeVisible(burgerButton);

    m_burgerMenuLookAndFeel.setColour(juce::PopupMenu::backgroundColourId, sidePanelColour);
    m_burgerMenuLookAndFeel.setColour(juce::ListBox::backgroundColourId, sidePanelColour);

    // The menu is a member, so the side panel must not delete it.
    m_sidePanel.setContent(&m_burgerMenu, false);
    // The header is created here and handed over: the first flag drops the built-in dismiss
    // button, the second lets the side panel delete the header.
    m_sidePanel.setTitleBarComponent(new SidePanelHeader(*this), false, true);
    // Starts closed and hidden; burgerButtonClicked slides it in and out.
    addChildComponent(m_sidePanel);
    m_sidePanel.setColour(juce::SidePanel::dismissButtonNormalColour, juce::Colours::white);
    m_sidePanel.setColour(juce::SidePanel::dismissButtonOverColour, juce::Colour(0xffc3c3c3));
    m_sidePanel.setColour(juce::SidePanel::dismissButtonDownColour, juce::Colour(0xffa2a2a2));
}

void MainComponent::configHSlider()
{
    // Inputs first, then playback, so the index is the strip number that the grey-out and the
    // resets use.
    for (auto& slider : m_inputPan)
        m_hSliders1.add(&slider);

    for (auto& slider : m_playbackPan)
        m_hSliders1.add(&slider);

    // Loaded once into the shared look before any pan slider is set up with it.
    m_panSliderLookAndFeel.thumbImage = PanelPictures::load("panKnob_png");

    for (int j = 0; j < m_hSliders1.size(); ++j)
    {
        auto* slider = m_hSliders1[j];
        addAndMakeVisible(slider);
        configPanSlider(*slider, m_panSliderLookAndFeel, this);
        slider->addListener(this);
        slider->setName("hSlider1-" + juce::String(j));
    }

    // The mirrors "...b" stay out of the slider listener: their changes reach
    // the engine through the slider they mirror.
    const std::tuple<VantorHSlider*, const char*, bool> balances[] = {
        {&m_stereoBalance12, PanelComponentName::stereoBalance12, true},
        {&m_stereoBalance12b, PanelComponentName::stereoBalance12b, false},
        {&m_stereoBalance34, PanelComponentName::stereoBalance34, true},
        {&m_stereoBalance34b, PanelComponentName::stereoBalance34b, false}};

    for (auto [slider, name, listens] : balances)
    {
        addAndMakeVisible(slider);
        configPanSlider(*slider, m_panSliderLookAndFeel, this);

        // If a mirror had the listener too, one move would be handled twice.
        if (listens)
            slider->addListener(this);

        slider->setName(name);
        // addAndMakeVisible has just shown it, so it is hidden here again until its pair is
        // linked.
        slider->setVisible(false);
    }

    // One balance per output group; unlike the faders, the headphone groups have theirs too.
    for (int g = 0; g < 4; ++g)
    {
        auto& slider = m_groupBalance[g];
        m_hSliders2.add(&slider);
        addAndMakeVisible(slider);
        configPanSlider(slider, m_panSliderLookAndFeel, this);
        slider.addListener(this);
        slider.setName("hSlider2-" + juce::String(g));
    }
}

void MainComponent::configVSlider()
{
    // Each fader goes into two lists: the common one by strip, inputs before playback, and one for
    // its own kind.
    for (auto& fader : m_inputFader)
    {
        m_vSliders1.add(&fader);
        m_inputFaders.add(&fader);
    }

    for (auto& fader : m_playbackFader)
    {
        m_vSliders1.add(&fader);
        m_playbackFaders.add(&fader);
    }

    m_stripFaderLookAndFeel.thumbImage = PanelPictures::load("faderCapGrey_png");

    for (int j = 0; j < m_vSliders1.size(); ++j)
    {
        auto* fader = m_vSliders1[j];
        addAndMakeVisible(fader);
        // Starts at -20 dB without a notification, so nothing is sent before the real levels
        // arrive.
        configFader(*fader, m_stripFaderLookAndFeel, -20.0, this);
        fader->addListener(this);
        fader->setName("vSlider1-" + juce::String(j));
    }

    // The list keeps four places so that the index stays the group number. Code that walks through
    // it must skip the null entries.
    m_vSliders2 = {&m_groupFader[0], &m_groupFader[1], nullptr, nullptr};
    m_groupFaderLookAndFeel.thumbImage = PanelPictures::load("faderCapOrange_png");

    // Counts only the faders that exist, so the names are numbered without gaps.
    int named = 0;
    for (auto* fader : m_vSliders2)
    {
        if (fader == nullptr)
            continue;

        addAndMakeVisible(fader);
        configFader(*fader, m_groupFaderLookAndFeel, 0.0, this);
        fader->addListener(this);
        fader->setName("vSlider2-" + juce::String(named++));
    }

    // Never shown: the headphone groups have no level fader of their own.
    for (auto* fader : {&m_hp1LevelFader, &m_hp2LevelFader})
    {
        // The range matters even for a hidden fader: setGroupFadersFromOutputs puts it to its
        // maximum, which is 0 dB here.
        fader->setRange(-90.0, 0.0, 0.5);
        fader->setValue(0.0, juce::dontSendNotification);
    }
}

void MainComponent::configLoopBackSource()
{
    m_loopbackGlow.setGlowProperties(3.0f, juce::Colours::orange);

    for (auto& button : m_loopbackButton)
    {
        m_loopbackButtons.add(&button);
        // The shared radio group lets one button at most be on, as there is one loopback source.
        button.setRadioGroupId(7100);
        configToggle(button, true, nullptr);
        button.setLookAndFeel(&m_comboLookAndFeel);
        button.setComponentEffect(&m_loopbackGlow);
        addAndMakeVisible(button);
    }

    // Takes the item ids to follow each other in button order: line A gives 0, the next id gives
    // 1.
    const auto selected = m_loopbackSourceCombo.getSelectedId() - comboItemLineA;

    // No selection or an id outside the list gives an index out of range, and then no button is
    // switched on.
    if (juce::isPositiveAndBelow(selected, m_loopbackButtons.size()))
    {
        // Set silently, because it only repeats what the combo box already shows.
        m_loopbackButtons[selected]->setToggleState(true, juce::dontSendNotification);

        // All buttons were given the glow above; taking it from the others leaves the selected one
        // as the only one that glows.
        for (int i = 0; i < m_loopbackButtons.size(); ++i)
            if (i != selected)
                m_loopbackButtons[i]->setComponentEffect(nullptr);
    }
}
