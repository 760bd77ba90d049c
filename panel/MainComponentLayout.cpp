// Layout and painting of the mixer surface. The arithmetic is PanelLayout's;
// here it meets the controls.
#include "MainComponent.h"

#include "PanelLayout.h"
#include "PanelPictures.h"

namespace
{
// Gives the button one picture for rest and hover and another for pressed. juce::ImageButton also
// shows the pressed picture while its toggle state is on, so the same two pictures serve momentary
// and latching buttons.
void setPictures(juce::ImageButton& button, const juce::Image& normal, const juce::Image& pressed)
{
    // Both pictures are needed: when either is invalid the button keeps the images it already has
    // instead of going blank.
    if (!normal.isValid() || !pressed.isValid())
        return;

    const auto none = juce::Colours::transparentBlack;
    // The first false keeps the button at the bounds the layout gives it; the two trues scale the
    // picture to those bounds in proportion. The last 0.0f is the alpha threshold for hits, so
    // transparent corners of a picture take clicks too.
    button.setImages(false, true, true, normal, 1.0f, none, normal, 1.0f, none, pressed, 1.0f, none, 0.0f);
}

// The upper and lower half of a two-state sheet, each scaled to width x height.
struct TwoStatePictures
{
    TwoStatePictures(const juce::Image& sheet, int width, int height)
    {
        // Both halves stay invalid images here, and applyTo then leaves the button as it was,
        // because setPictures refuses invalid ones.
        if (width < 1 || height < 1 || !sheet.isValid())
            return;

        // Integer division: a sheet 97 pixels high gives halves of 48, the lower one starting at
        // row 48, and the last row is not used.
        const auto half = sheet.getHeight() / 2;
        const auto scaled = [&](int top)
        {
            // The clipped part refers to the sheet's own pixels, so a half that already has the
            // wanted size costs no resampling.
            const auto part = sheet.getClippedImage({0, top, sheet.getWidth(), half});
            return part.getWidth() == width && part.getHeight() == height
                       ? part
                       : part.rescaled(width, height, juce::Graphics::highResamplingQuality);
        };
        upper = scaled(0);
        lower = scaled(half);
    }

    void applyTo(juce::ImageButton& button) const { setPictures(button, upper, lower); }

    juce::Image upper, lower;
};

} // namespace

// Scales the sheet afresh on each call. To dress several buttons of one size, build one
// TwoStatePictures and apply it to each, as resized does.
void qvxSetTwoStateButton(juce::ImageButton& button, const juce::Image& sheet, int width, int height)
{
    TwoStatePictures(sheet, width, height).applyTo(button);
}

namespace
{
// Buttons whose sheet has one square frame per state, off at frame 0 and on below it.
void setFramePictures(juce::ImageButton& button, const juce::Image& sheet, int side, int normalFrame = 0,
                      int pressedFrame = 1)
{
    // Frame numbers count square frames of the given side, so side has to belong to the same
    // bitmap class as the sheet. resized takes both from one class value.
    setPictures(button, PanelPictures::frame(sheet, side, normalFrame),
                PanelPictures::frame(sheet, side, pressedFrame));
}
} // namespace

void MainComponent::paint(juce::Graphics& g)
{
    // Made at the first paint after a change of size, so that layout passes at
    // sizes never shown (during construction, or while the factory defaults
    // resize a hidden window) decode and rescale nothing.
    const auto backgroundHeight = getHeight() - m_menuBarHeight;
    // The picture covers only the area below the menu bar: a component 800 high with a bar of 24
    // needs one 776 high. resized compares against the same height, so the two conditions must
    // change together.
    if (m_backgroundImage.getWidth() != getWidth() || m_backgroundImage.getHeight() != backgroundHeight)
        m_backgroundImage = PanelPictures::background(getWidth(), backgroundHeight);

    if (m_backgroundImage.isValid() && !g.getClipBounds().isEmpty())
        g.drawImageAt(m_backgroundImage, 0, m_menuBarHeight);

    // Drawn after the background so that it lies on top of it. Child components paint after their
    // parent and would cover the box where they overlap it.
    if (!m_elementsEnabled)
    {
        const auto box = PanelLayout::lookingForDeviceBox(getWidth(), getHeight());
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(box, 5.0f);
        g.setColour(juce::Colours::whitesmoke);
        g.drawText("Looking for Device", box, juce::Justification::centred, true);
    }
}

// Pictures are assigned first and bounds last; the order works because setPictures never resizes a
// button. Positions and sizes are derived from the width alone, and the height matters only for
// the background. Running it again at the same width gives the same layout, but it still resets
// the mix encoder's tracking.
void MainComponent::resized()
{
    const auto layout = PanelLayout::compute(getWidth());
    const auto s = layout.scale;
    // Two measures are in use: the bitmap class chooses among ready-made sheets, while the scale
    // stretches lengths such as the mute button's side.
    const auto f = layout.bitmapClass;

    // The background of another size is let go now; paint makes the new one.
    // At an unchanged size the one held stays.
    if (m_backgroundImage.getWidth() != getWidth() ||
        m_backgroundImage.getHeight() != getHeight() - m_menuBarHeight)
        m_backgroundImage = {};
    m_imageScale = f;

    burgerButton.setBounds(getWidth() - 60, 10, 30, 40);

    const auto side = PanelLayout::frameSide(f);
    // The monitor buttons share one size, as do the mute and solo buttons:
    // each sheet is scaled once for all of its buttons.
    const TwoStatePictures monitor(PanelPictures::load("monitorButton_png"),
                                   layout.monitorButtons[0].getWidth(), layout.monitorButtons[0].getHeight());
    for (auto* button : m_monitorButtons)
        monitor.applyTo(*button);

    setFramePictures(m_midiReconnectButton, PanelPictures::loadForClass("midiReconnect", f), side);
    setFramePictures(m_routingABButton, PanelPictures::loadForClass("routingAB", f), side);
    setFramePictures(m_routing34Button, PanelPictures::loadForClass("routing34", f), side);
    setFramePictures(m_muteAllButton, PanelPictures::loadForClass("muteAll", f), side);

    // One sheet for the mono-sum and the input-pair switches: mono off, stereo
    // on, stereo off, mono on.
    const auto monoStereo = PanelPictures::loadForClass("monoStereo", f);
    for (auto* button : m_pbvcMonoButtons)
        setFramePictures(*button, monoStereo, side, 0, 3);

    for (auto* button : {&m_mono12, &m_mono34})
        setFramePictures(*button, monoStereo, side, 0, 3);

    // Off is frame 2 and on is frame 1, so here the lower frame number is the pressed picture, the
    // reverse of the mono buttons.
    for (auto* button : {&m_stereo12, &m_stereo34})
        setFramePictures(*button, monoStereo, side, 2, 1);

    const auto phantom = PanelPictures::loadForClass("phantom", f);
    for (auto* button : {&m_48V1, &m_48V2})
        setFramePictures(*button, phantom, side);

    const auto phase = PanelPictures::loadForClass("phase", f);
    for (auto* button : m_phaseButtons)
        setFramePictures(*button, phase, side);

    // Mute and solo sheets do not come per bitmap class; they are resampled to this side, which
    // follows the scale.
    const auto buttonSide = PanelLayout::scaled(48, s);
    const TwoStatePictures mute(PanelPictures::load("muteButton_png"), buttonSide, buttonSide);
    for (auto* list : {&m_muteInButtons, &m_muteOutButtons})
        for (auto* button : *list)
            mute.applyTo(*button);

    const TwoStatePictures solo(PanelPictures::load("soloButton_png"), buttonSide, buttonSide);
    for (auto* list : {&m_soloInButtons, &m_soloOutButtons})
        for (auto* button : *list)
            solo.applyTo(*button);

    const auto target = PanelPictures::loadForClass("target", f);
    for (auto* button : m_targetButtons)
        setFramePictures(*button, target, side);

    // This sheet has one size for all scales: rows 0 to 35 are the normal picture, rows 36 to 71
    // the pressed one. The button stretches them to its bounds.
    const auto recall = PanelPictures::load("snapshotRecall_png");
    for (auto* button : m_snapshotButtons)
        setPictures(*button, recall.getClippedImage({0, 0, 302, 36}),
                    recall.getClippedImage({0, 36, 302, 36}));

    const auto edit = PanelPictures::load("snapshotEdit_png");
    for (auto* button : m_snapshotEditButtons)
        setPictures(*button, edit.getClippedImage({0, 0, 40, 36}), edit.getClippedImage({0, 36, 40, 36}));

    setFramePictures(m_settingsButton, PanelPictures::loadForClass("settings", f), side);

    // A new layout re-synchronises the mix encoder at its next report.
    for (auto* track : {m_encoderInputTrack, m_encoderPlaybackTrack})
    {
        track[0] = 0.0;
        track[1] = faderFloorDb;
    }

    m_encoderTrackingReset = true;
    m_encoderTrackingIndex = -1;
    m_encoderPosition = 61;
    m_sidePanel.setTitleBarHeight(layout.sidePanelTitleBarHeight);
    // Set before the combos get their bounds below, because a juce::ComboBox asks its look and
    // feel to position its text when it is resized.
    m_comboLookAndFeel.uiScale = s;

    // Pairs components and rectangles by index and stops at the shorter list, so with 8 rectangles
    // and 6 components the last two are ignored. A null entry is skipped but still uses up its
    // rectangle, which keeps later components in their own places.
    const auto place = [](auto& components, const auto& bounds)
    {
        for (size_t i = 0; i < bounds.size() && int(i) < components.size(); ++i)
            if (auto* component = components[int(i)])
                component->setBounds(bounds[i]);
    };

    place(m_monitorButtons, layout.monitorButtons);
    m_midiLed1.setBounds(layout.midiLeds[0]);
    m_midiLed2.setBounds(layout.midiLeds[1]);
    m_midiReconnectButton.setBounds(layout.midiReconnect);
    m_routingABButton.setBounds(layout.routingAB);
    m_routing34Button.setBounds(layout.routing34);
    m_muteAllButton.setBounds(layout.muteAll);
    m_48V1.setBounds(layout.phantom[0]);
    m_48V2.setBounds(layout.phantom[1]);
    // The mono and stereo switch of a pair get the same rectangle, so only the one that is visible
    // and in front can be clicked.
    m_mono12.setBounds(layout.monoStereo12);
    m_stereo12.setBounds(layout.monoStereo12);
    m_mono34.setBounds(layout.monoStereo34);
    m_stereo34.setBounds(layout.monoStereo34);
    place(m_phaseButtons, layout.phase);
    place(m_pbvcMonoButtons, layout.pbvcMono);
    place(m_muteInButtons, layout.stripMute);
    place(m_soloInButtons, layout.stripSolo);
    place(m_muteOutButtons, layout.groupMute);
    place(m_soloOutButtons, layout.groupSolo);
    place(m_loopbackButtons, layout.loopbackButtons);
    place(m_targetButtons, layout.targetButtons);

    m_snapshotViewport.setBounds(layout.snapshotViewport);
    // A juce::Viewport scrolls when its content is larger than itself, so the content needs its
    // size from the layout as well.
    m_snapshotContent.setSize(layout.snapshotContentWidth, layout.snapshotContentHeight);
    m_snapshotViewport.setScrollBarThickness(layout.scrollBarThickness);
    m_snapshotViewport.setRowHeight(layout.snapshotRow);

    // The edit rectangles are read with the index of the recall ones, so the layout must supply at
    // least as many of them. An edit button may be missing and is then skipped, while a recall
    // button within the list's size must exist.
    for (size_t i = 0; i < layout.snapshotRecall.size() && int(i) < m_snapshotButtons.size(); ++i)
    {
        m_snapshotButtons[int(i)]->setBounds(layout.snapshotRecall[i]);

        if (auto* editButton = m_snapshotEditButtons[int(i)])
            editButton->setBounds(layout.snapshotEdit[i]);
    }

    m_settingsButton.setBounds(layout.settings);
    burgerButton.setBounds(layout.burger);
    m_updateFirmwareButton.setBounds(layout.update);
    place(m_inputTypeCombos, layout.inputCombos);
    place(m_miniMixerList, layout.miniMixers);
    place(m_hSliders1, layout.stripPans);

    // The order here has to match that of inputPairBalances, which must hold at least four
    // rectangles.
    const std::array<VantorHSlider*, 4> balances{&m_stereoBalance12, &m_stereoBalance12b, &m_stereoBalance34,
                                                 &m_stereoBalance34b};
    for (size_t i = 0; i < balances.size(); ++i)
        balances[i]->setBounds(layout.inputPairBalances[i]);

    place(m_hSliders2, layout.groupBalances);
    place(m_vSliders1, layout.stripFaders);

    // Unlike place, a null entry uses up no rectangle: in a list of fader, null, fader the second
    // fader gets rectangle 1, where place would give it rectangle 2. The counter therefore
    // advances only when a fader is placed.
    int groupFader = 0;
    for (auto* fader : m_vSliders2)
        if (fader != nullptr && groupFader < int(layout.groupFaders.size()))
            fader->setBounds(layout.groupFaders[size_t(groupFader++)]);

    place(m_inputMeters, layout.inputMeters);
    place(m_playbackMeters, layout.playbackMeters);
    place(m_outputMeters, layout.outputMeters);
    place(m_vcInMeters, layout.loopbackMeters);
    m_loopbackSourceCombo.setBounds(layout.loopbackCombo);

    m_labelSelectVCSource.setColour(juce::Label::textColourId, juce::Colours::whitesmoke);
}
