// The panel's main component as a whole: start-up state, layout, painting,
// about box, side panel and lifetime against the simulated interface.
#include "MainComponent.h"
#include "MessageLoop.h"
#include "PanelLayout.h"
#include "PanelMenus.h"
#include "PanelSimRig.h"
#include "PanelSimTestSupport.h"
#include "WidgetsTestSupport.h"
#include "XWindowProbe.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace vantor;
using Rect = juce::Rectangle<int>;

// Fixture that owns at most one main component at a time. Tests build it through make() or
// makeAt(), then reach its members directly or find child components by name, so a test can
// compare internal state with what the layout and painting give.
class PanelShell : public test::PanelSimFixture
{
protected:
    // Resetting an empty pointer does nothing, so this is also fine after a test that has already
    // destroyed its component or never made one.
    void dropPanel() override { component.reset(); }

    // One main component at a time, as in the program: each registers with
    // the device library and withdraws that registration when it goes.
    MainComponent& make()
    {
        // The old component has to go first. In the assignment below the right side is evaluated
        // first, so without this reset the new component would register while the old one was
        // still alive, and the old destructor would then withdraw the registration.
        component.reset();
        component = std::make_unique<MainComponent>();
        return *component;
    }

    // Derives the height from the surface's 992 by 1360 proportions: 744 gives 1020, 496 gives
    // 680, and 400 gives 548.4, rounded to 548. The reference is valid until the next make(),
    // which destroys the component behind it.
    MainComponent& makeAt(int width)
    {
        auto& c = make();
        c.setSize(width, juce::roundToInt(width * 1360.0 / 992.0));
        return c;
    }

    juce::Component* child(const juce::String& name) const
    {
        // Held in a std::function because the lambda calls itself. The search goes depth first and
        // stops at the first match, so with a duplicate name the earlier child and its descendants
        // win. The main component's own name is not compared.
        std::function<juce::Component*(juce::Component&)> find =
            [&](juce::Component& parent) -> juce::Component*
        {
            for (auto* c : parent.getChildren())
            {
                if (c->getName() == name)
                    return c;

                if (auto* found = find(*c))
                    return found;
            }

            return nullptr;
        };

        return find(*component);
    }

    // The bounds are relative to the direct parent, not to the main component. A missing name
    // gives an empty rectangle at (-1, -1), so a comparison fails with readable values instead of
    // dereferencing null.
    Rect boundsOf(const juce::String& name) const
    {
        auto* c = child(name);
        return c != nullptr ? c->getBounds() : Rect(-1, -1, 0, 0);
    }

    // Empty until the first make(), so child() and boundsOf() need a make() or makeAt() before
    // them.
    std::unique_ptr<MainComponent> component;
};

using vantor::test::writeScreenshot;
} // namespace

TEST_F(PanelShell, FreshComponentHoldsTheDefaultsWithEveryControlDisabled)
{
    auto& c = make();

    for (int s = 0; s < MixerSize::sources; ++s)
        for (int d = 0; d < MixerSize::destinations; ++d)
        {
            EXPECT_EQ(c.m_sourceVolumeArray[s][d], static_default_volume_array_VC[s][d]);
            EXPECT_FALSE(c.m_sourceMuteArray[s][d] || c.m_sourceSoloArray[s][d]);
        }

    for (int d = 0; d < MixerSize::destinations; ++d)
    {
        EXPECT_EQ(c.m_outputVolumeArray[d], -25.0);
        EXPECT_FALSE(c.m_outputMuteArray[d] || c.m_outputSoloArray[d]);
    }

    EXPECT_EQ(c.m_selectedTargets, juce::Array<int>{0});
    // Asserted rather than expected, because the loop below indexes the four groups. At the start
    // each target forms a group of its own, holding just its own index.
    ASSERT_EQ(c.m_outputGroups.size(), 4);
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(c.m_outputGroups[t], juce::Array<int>{t});
        EXPECT_EQ(c.m_targetOutputPairs[t], getTargetOutputPair(t));
    }

    for (auto level : c.m_meterLevels)
        EXPECT_EQ(level, 255);

    EXPECT_FALSE(c.m_mixerStateValid);
    EXPECT_FALSE(c.m_allowHardwareControl);
    EXPECT_TRUE(c.m_ignoreDeviceLevels);
    EXPECT_FALSE(c.m_ignoreMidiInput);
    EXPECT_FALSE(c.m_savingProperties);
    EXPECT_FALSE(c.m_elementsEnabled);
    // Nothing has been plugged in here, so the link is still looking for a device.
    EXPECT_EQ(c.m_midiConnection.getState(), VantorMidiConnection::LinkState::Scanning);
    EXPECT_EQ(c.m_vSliders2.size(), 4);
    // Four slots exist but the last two hold null, so code that walks this array has to check each
    // entry before using it.
    EXPECT_EQ(c.m_vSliders2[2], nullptr);
    EXPECT_EQ(c.m_vSliders2[3], nullptr);

    // No control the user could touch is usable: each is disabled or hidden.
    // The burger button stays usable; the side panel and the update button are
    // hidden.
    const auto usable = [&c](juce::Component* control)
    {
        // JUCE's isEnabled() already takes disabled parents into account, so no walk is needed for
        // this half of the question.
        if (!control->isEnabled())
            return false;

        // isVisible() reports just the component's own flag, so each parent below the main
        // component is asked as well. isShowing() would not serve, as it also needs a window on
        // the desktop. The walk ends at c, so the control must be a descendant of it.
        for (auto* p = control; p != &c; p = p->getParentComponent())
            if (!p->isVisible())
                return false;

        return true;
    };

    int controls = 0;
    std::function<void(juce::Component&)> check = [&](juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // Skipping here also skips the recursion below, so the controls inside the side panel
            // are neither counted nor checked.
            if (child == &c.burgerButton || child == &c.m_sidePanel || child == &c.m_updateFirmwareButton)
                continue;

            if (dynamic_cast<juce::Button*>(child) || dynamic_cast<juce::Slider*>(child) ||
                dynamic_cast<juce::ComboBox*>(child))
            {
                ++controls;
                EXPECT_FALSE(usable(child)) << child->getName();
            }

            // Runs for controls too, not just for containers, so buttons nested in a slider or a
            // combo box are covered as well.
            check(*child);
        }
    };

    check(c);
    // Guards against an empty pass: if the walk found no controls, the expectations inside it
    // would never run and the test would succeed without checking a thing.
    EXPECT_GT(controls, 100);
    EXPECT_FALSE(c.m_sidePanel.isVisible());
    EXPECT_FALSE(c.m_updateFirmwareButton.isVisible());
}

TEST_F(PanelShell, ControlsCarryTheirNames)
{
    make();

    // Names are matched exactly, spelling and spaces included. The layout test finds several of
    // its components through the same strings, so renaming one of them breaks that test too.
    for (const char* name : {"burgerButton",
                             "m_48V1",
                             "m_48V2",
                             "m_mono12",
                             "m_mono34",
                             "m_stereo12",
                             "m_stereo34",
                             "m_phase1",
                             "m_phase4",
                             "m_monoPB1",
                             "m_monoVC2",
                             "muteIn0",
                             "muteIn7",
                             "soloIn7",
                             "muteOut3",
                             "soloOut3",
                             "trg0",
                             "trg3",
                             "ss0",
                             "ss15",
                             "ssc0",
                             "ssc15",
                             "snapshotViewport",
                             "snapshotContent",
                             "settings",
                             "update",
                             "CB1",
                             "CB4",
                             "m_labelSelectVCSource",
                             "CBVirtualIn",
                             "hSlider1-0",
                             "hSlider1-7",
                             "hSliderSTEREOBalace12",
                             "hSliderSTEREOBalace12b",
                             "hSliderSTEREOBalace34",
                             "hSliderSTEREOBalace34b",
                             "hSlider2-0",
                             "hSlider2-3",
                             "vSlider1-0",
                             "vSlider1-7",
                             "vSlider2-0",
                             "vSlider2-1",
                             "In1",
                             "VCOut4",
                             "VCIn2",
                             "HP4",
                             "Mixer Out A",
                             "Mixer HP 2",
                             "miniSlider: 3 7"})
        EXPECT_NE(child(name), nullptr) << name;

    // Agrees with the null entries of m_vSliders2: there is no component behind the third slot.
    EXPECT_EQ(child("vSlider2-2"), nullptr);
    EXPECT_EQ(component->getName(), "MainComponent");

    // The first loopback source is selected and alone carries the glow.
    EXPECT_EQ(component->m_loopbackSourceCombo.getSelectedId(), comboItemLineA);
    for (int i = 0; i < 4; ++i)
    {
        // Comparing with i == 0 covers both directions at once: button 0 must be on and the other
        // three must be off.
        EXPECT_EQ(component->m_loopbackButtons.getUnchecked(i)->getToggleState(), i == 0);
        EXPECT_EQ(component->m_loopbackButtons.getUnchecked(i)->getComponentEffect() != nullptr, i == 0);
    }
}

TEST_F(PanelShell, LookingForDeviceBoxWhileTheControlsAreDisabled)
{
    auto& c = makeAt(992);
    ASSERT_EQ(c.getHeight(), 1360);
    // The replacement is fully transparent and has the size of the surface, because a new
    // background is made at the first paint at a new size. Black pixels found afterwards can then
    // come from the box.
    c.m_backgroundImage = juce::Image(juce::Image::ARGB, 992, 1360, true); // the box alone

    juce::Image image(juce::Image::ARGB, 992, 1360, true);
    {
        // The graphics context lives in its own block so that drawing has ended before the pixels
        // are read.
        juce::Graphics g(image);
        c.paint(g);
    }

    // The box keeps 30 pixels free on both sides: 30 + 932 = 962, and 992 - 962 = 30. The
    // tolerance of 8 allows for colours that are nearly black.
    EXPECT_EQ(test::boundsOf(image, test::near(juce::Colours::black, 8)), Rect(30, 650, 932, 50));
    EXPECT_FALSE(test::boundsOf(image, test::near(juce::Colours::whitesmoke, 8)).isEmpty());

    // Sets the flag alone instead of calling enableAllElements(), so the second picture differs
    // from the first in nothing but the condition that paint() looks at.
    c.m_elementsEnabled = true;
    juce::Image enabled(juce::Image::ARGB, 992, 1360, true);
    {
        juce::Graphics g(enabled);
        c.paint(g);
    }

    EXPECT_TRUE(test::boundsOf(enabled, test::near(juce::Colours::black, 8)).isEmpty());
}

TEST_F(PanelShell, LayoutPlacesControlsAtEachSizeClass)
{
    struct Case
    {
        // The rectangles are x, y, width and height within the parent. Each smaller case holds the
        // values for 992 times width / 992 with the fraction dropped: the title bar's 58 * 0.75 =
        // 43.5 becomes 43, and the viewport's x of 138 * 0.75 = 103.5 becomes 103.
        int width;
        float bitmapClass;
        Rect stripFader7, miniMixer3, loopbackMeter2, balance34b, target3, viewport;
        int titleBar, scrollBar, row;
    };

    // clang-format off
    const Case cases[] = {
        {992, 1.0f, {876, 264, 40, 392}, {887, 784, 92, 92}, {64, 920, 8, 380}, {376, 232, 116, 32},
         {940, 716, 48, 48}, {138, 868, 358, 380}, 58, 12, 48},
        {744, 0.75f, {657, 198, 30, 294}, {665, 588, 69, 69}, {48, 690, 6, 285}, {282, 174, 87, 24},
         {705, 537, 36, 36}, {103, 651, 268, 285}, 43, 9, 36},
        {496, 0.5f, {438, 132, 20, 196}, {443, 392, 46, 46}, {32, 460, 4, 190}, {188, 116, 58, 16},
         {470, 358, 24, 24}, {69, 434, 179, 190}, 29, 6, 24},
    };
    // clang-format on

    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.width);
        auto& c = makeAt(k.width);
        // Plants a value other than 61, so the check below proves that resized() writes the
        // position. The layout that setSize() caused has already run, hence the explicit call.
        c.m_encoderPosition = 12;
        c.resized();

        EXPECT_EQ(c.m_imageScale, k.bitmapClass);
        EXPECT_EQ(boundsOf("vSlider1-7"), k.stripFader7);
        EXPECT_EQ(boundsOf("Mixer HP 2"), k.miniMixer3);
        EXPECT_EQ(boundsOf("VCIn2"), k.loopbackMeter2);
        EXPECT_EQ(boundsOf("hSliderSTEREOBalace34b"), k.balance34b);
        EXPECT_EQ(boundsOf("trg3"), k.target3);
        EXPECT_EQ(boundsOf("snapshotViewport"), k.viewport);
        // These two pairs share one place on the surface, so their bounds must stay identical at
        // each size.
        EXPECT_EQ(c.burgerButton.getBounds(), c.m_settingsButton.getBounds());
        EXPECT_EQ(c.m_mono34.getBounds(), c.m_stereo34.getBounds());
        EXPECT_EQ(c.m_sidePanel.getTitleBarHeight(), k.titleBar);
        EXPECT_EQ(c.m_snapshotViewport.getScrollBarThickness(), k.scrollBar);
        EXPECT_EQ(c.m_snapshotViewport.getRowHeight(), k.row);
        EXPECT_EQ(c.m_comboLookAndFeel.uiScale, float(k.width) / 992.0f);
        EXPECT_EQ(c.m_encoderPosition, 61); // the next encoder report re-synchronises
        // This x does not scale; it is 8 at all three widths.
        EXPECT_EQ(c.m_loopbackSourceCombo.getX(), 8);

        // The pictures of the class, cut into frames of its size.
        const auto side = PanelLayout::frameSide(k.bitmapClass);
        // Two sizes are in play: the frame side follows the bitmap class, while this one follows
        // the actual width, so 48 becomes 36 at 744 and 24 at 496.
        const auto buttonSide = PanelLayout::scaled(48, float(k.width) / 992.0f);
        // The background is made at the first paint at a new size, and kept
        // by a later layout at the same size.
        {
            // One pixel is enough as a target, because the background takes its size from the
            // component and not from the image being painted on.
            juce::Image probe(juce::Image::ARGB, 1, 1, true);
            juce::Graphics g(probe);
            c.paint(g);
        }
        EXPECT_EQ(c.m_backgroundImage.getBounds(), c.getLocalBounds());
        const auto held = c.m_backgroundImage;
        c.resized();
        // JUCE compares images by their shared pixel data, not by their contents, so this shows
        // that the very same picture was kept. Holding a reference in held also keeps that data
        // alive, so a new image cannot turn up at the same address.
        EXPECT_TRUE(c.m_backgroundImage == held);
        for (auto* button : {&c.m_midiReconnectButton, &c.m_routingABButton, &c.m_routing34Button,
                             &c.m_muteAllButton, &c.m_48V1, &c.m_phase4, &c.m_monoVC2, &c.m_stereo12,
                             c.m_targetButtons.getUnchecked(3), &c.m_settingsButton})
        {
            EXPECT_EQ(button->getNormalImage().getBounds(), Rect(0, 0, side, side)) << button->getName();
            EXPECT_EQ(button->getDownImage().getBounds(), Rect(0, 0, side, side)) << button->getName();
        }

        EXPECT_EQ(c.m_muteOutButtons.getUnchecked(0)->getDownImage().getBounds(),
                  Rect(0, 0, buttonSide, buttonSide));
        EXPECT_EQ(c.m_soloInButtons.getUnchecked(7)->getNormalImage().getBounds(),
                  Rect(0, 0, buttonSide, buttonSide));
        EXPECT_EQ(c.m_monitorButtons.getUnchecked(0)->getNormalImage().getBounds(),
                  Rect(0, 0, PanelLayout::scaled(56, float(k.width) / 992.0f),
                       PanelLayout::scaled(32, float(k.width) / 992.0f)));
        // The snapshot pictures stay at 302 by 36 and 40 by 36 at each width, although the buttons
        // shrink: at 496 a recall button measures 151 by 21.
        EXPECT_EQ(c.m_snapshotButtons.getUnchecked(0)->getDownImage().getBounds(), Rect(0, 0, 302, 36));
        EXPECT_EQ(c.m_snapshotEditButtons.getUnchecked(0)->getNormalImage().getBounds(), Rect(0, 0, 40, 36));
    }
}

TEST_F(PanelShell, SnapshotNamesFollowTheSurfaceScale)
{
    // Measures the height of the drawn text by rendering the button to an image and taking the
    // bounds of the pixels close to turquoise. The wide tolerance of 60 also catches some of the
    // softened glyph edges.
    const auto inkHeight = [&](int width)
    {
        auto& c = makeAt(width);
        c.enableAllElements(true);
        auto* button = c.m_snapshotButtons[0];
        button->setButtonText("Snapshot 1 late mix");
        const auto image = button->createComponentSnapshot(button->getLocalBounds());
        return test::boundsOf(image, test::near(juce::Colours::turquoise, 60)).getHeight();
    };

    const auto full = inkHeight(992);
    const auto small = inkHeight(400);
    // Without these two checks a text drawn in another colour would measure 0 at both sizes and
    // pass the comparison below.
    ASSERT_GT(full, 4);
    ASSERT_GT(small, 0);
    // Integer arithmetic from left to right: a full height of 20 gives 8000 / 992 = 8, so up to 10
    // is accepted. The 2 extra pixels absorb rounding and glyph edges.
    EXPECT_LE(small, full * 400 / 992 + 2);
}

TEST_F(PanelShell, MiniMixerLaysOutEightAndAHalfColumns)
{
    auto& c = makeAt(992);
    const auto& mixer = c.m_miniMixers[0];
    ASSERT_EQ(mixer.getWidth(), 92);

    // Columns advance by 11 pixels. Four of them end at 44, the gap of 5 moves the second group to
    // 49, and the last column starts at 82, which leaves it 10 of the 92 pixels instead of 11.
    const int xs[] = {0, 11, 22, 33, 49, 60, 71, 82};
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_EQ(mixer.m_sliders.getUnchecked(j)->getX(), xs[j]) << j;
        EXPECT_EQ(mixer.m_sliders.getUnchecked(j)->getHeight(), 92);
    }

    EXPECT_EQ(mixer.m_sliders.getUnchecked(7)->getWidth(), 10);
    EXPECT_EQ(mixer.m_gapArea, Rect(44, 0, 5, 92));
}

TEST_F(PanelShell, SnapshotListComesToRestOnWholeRows)
{
    auto& c = makeAt(496);
    auto& viewport = c.m_snapshotViewport;
    ASSERT_EQ(viewport.getRowHeight(), 24);

    // The position goes to the nearest multiple of the row height, here 24. The middle between
    // rows 1 and 2 is 36, so 37 moves on to 48 and 35 falls back to 24.
    viewport.setViewPosition(0, 37);
    EXPECT_EQ(viewport.getViewPositionY(), 48);
    viewport.setViewPosition(0, 35);
    EXPECT_EQ(viewport.getViewPositionY(), 24);

    // Row i lies at i * 48 * s, recall button beside its edit button.
    EXPECT_EQ(c.m_snapshotButtons.getUnchecked(5)->getBounds(), Rect(0, 120, 151, 21));
    // The edit button ends at 153 + 20 = 173, which is the viewport's width of 179 less its scroll
    // bar of 6. Both buttons are 21 high in a row of 24, leaving 3 pixels between rows.
    EXPECT_EQ(c.m_snapshotEditButtons.getUnchecked(5)->getBounds(), Rect(153, 120, 20, 21));
}

TEST_F(PanelShell, MiniMixerShowsTheLouderCrosspointOfItsPair)
{
    auto& c = make();
    // The first index is the source and the second the destination.
    double volumes[12][8];
    for (auto& row : volumes)
        std::fill(std::begin(row), std::end(row), -120.0); // below the floor

    // Slider 0 takes source 4 to either destination of the pair, so the louder of -30 and -12
    // counts. Slider 4 takes sources 0 and 1 as a stereo pair, left to left and right to right, so
    // the louder of -6 and -3 counts.
    volumes[4][5] = -12.0;
    volumes[4][4] = -30.0;
    volumes[0][4] = -6.0;
    volumes[1][5] = -3.0;
    volumes[1][4] = 0.0; // right source to the left destination: does not count
    volumes[0][5] = 0.0;

    auto& mixer = c.m_miniMixers[0];
    // With false as the last argument the call updates m_levels but leaves the sliders alone, so
    // the old value is kept for comparison. The later calls pass true and move the sliders as
    // well.
    const auto before = mixer.m_sliders.getUnchecked(0)->getValue();
    mixer.setMiniMixerSliderValues(volumes, 4, 5, &c.m_mixer, false);
    EXPECT_EQ(mixer.m_levels[0], -12.0);
    EXPECT_EQ(mixer.m_levels[4], -3.0);
    // The -120 set above is raised to the floor of -90.
    EXPECT_EQ(mixer.m_levels[1], -90.0);
    EXPECT_EQ(mixer.m_sliders.getUnchecked(0)->getValue(), before);

    // Sets the flag for target 2 alone, so sliders 2 and 3 of that one mini mixer turn light blue
    // and all others stay dark grey.
    c.m_mixer.targetFlags.targetStereoMon34[2] = 1;
    for (int k = 0; k < 4; ++k)
    {
        auto& m = c.m_miniMixers[k];
        const auto pair = getTargetOutputPair(k);
        m.setMiniMixerSliderValues(volumes, pair.left, pair.right, &c.m_mixer, true);

        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(m.m_sliders.getUnchecked(j)->findColour(juce::Slider::trackColourId),
                      k == 2 && (j == 2 || j == 3) ? juce::Colours::lightblue : juce::Colours::darkgrey)
                << k << " " << j;
    }

    EXPECT_EQ(mixer.m_sliders.getUnchecked(0)->getValue(), -12.0);
    EXPECT_EQ(mixer.m_sliders.getUnchecked(4)->getValue(), -3.0);
}

TEST_F(PanelShell, AboutBoxTextRow)
{
    auto& c = make();
    auto* aboutWindow = c.m_aboutWindow.getComponent();
    ASSERT_NE(aboutWindow, nullptr);
    ASSERT_NE(c.m_aboutDialogWindow, nullptr);
    EXPECT_EQ(c.m_aboutDialogWindow->getName(), "About Vantor k6");
    EXPECT_EQ(c.m_aboutDialogWindow->getContentComponent(), aboutWindow);

    auto& about = *aboutWindow;
    // The position is copied from the window itself, so this checks the size alone.
    EXPECT_EQ(about.getBounds(),
              Rect(0, 0, 585, 212).withPosition(about.getPosition())); // the picture's size
    EXPECT_EQ(about.lines, juce::StringArray("Vantor k6 v2.1.0"));
    EXPECT_EQ(about.joinedText(), "Vantor k6 v2.1.0"); // no separator for one line
    EXPECT_EQ(about.closeButton->getBounds(), Rect(119, 166, 41, 23));
    EXPECT_EQ(about.linkButton->getBounds(), Rect(70, 140, 138, 20));

    about.setSize(585, 212);
    const juce::Font font(15.0f);
    const auto shortRow = about.textArea(font);
    // The row starts at x 275 and is 25 pixels wider than its text.
    EXPECT_EQ(shortRow, Rect(275, 190, font.getStringWidth("Vantor k6 v2.1.0") + 25, 20));

    about.lines = {"Vantor k6 v2.1.0", "DXP: v02.0E", "STC: v02.00", "a long line that no longer fits"};
    EXPECT_EQ(about.joinedText(),
              "Vantor k6 v2.1.0  -  DXP: v02.0E  -  STC: v02.00  -  a long line that no longer fits");
    const auto longRow = about.textArea(font);
    // From x 275 to the right edge there are 585 - 275 = 310 pixels. A longer text keeps its right
    // end at 585 and pushes the left end back instead of running out of the window.
    EXPECT_GE(longRow.getWidth(), 310);
    EXPECT_EQ(longRow.getRight(), 585);
    EXPECT_EQ(longRow.getY(), 190);
    EXPECT_EQ(longRow.getHeight(), 20);

    // The close area ends the dialog's modal run.
    c.m_aboutDialogWindow->enterModalState(false);
    about.buttonClicked(about.closeButton.get());
    EXPECT_FALSE(c.m_aboutDialogWindow->isCurrentlyModal());
}

// The about box waits off the desktop for the Help menu. The X server, not
// JUCE, says what is on screen: a native window can be mapped while its
// component counts as hidden.
TEST_F(PanelShell, AboutBoxIsOnScreenOnlyWhileItRunsModally)
{
    const test::XWindowProbe x;
    ASSERT_TRUE(x.isOpen());
    const auto ownWindows = [&x] { return x.viewableWindowsOf((int)::getpid()); };

    auto& c = make();
    auto& dialog = *c.m_aboutDialogWindow;
    // Gives pending window messages time to be handled, so a window mapped late would be seen by
    // the checks that follow.
    test::runFor(50);
    // The main component is not on the desktop here, so nothing of this process may show.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isOnDesktop());
    EXPECT_EQ(ownWindows(), std::vector<unsigned long>());

    // Opened from the Help menu; the close area ends its modal run.
    struct CloseOnceShown : juce::Timer
    {
        // menuItemSelected() does not return until the dialog's modal run ends, so whatever holds
        // only while the box is open has to be checked from a timer that the modal loop serves.
        void timerCallback() override
        {
            auto* peer = dialog->getPeer();
            // The peer exists only while the dialog is on the desktop, so it is tested before its
            // native handle is used.
            shown = peer != nullptr && probe->isViewable((unsigned long)peer->getNativeHandle());
            if (shown)
                windows = probe->viewableWindowsOf((int)::getpid()) ==
                          std::vector<unsigned long>{(unsigned long)peer->getNativeHandle()};
            pictureHeld = about->picture.isValid();
            // Past the deadline the box is closed anyway, so a window that never shows ends in
            // failed expectations and not in a hanging test.
            if ((shown && pictureHeld) || juce::Time::getMillisecondCounter() > deadline)
            {
                stopTimer();
                about->buttonClicked(about->closeButton.get());
            }
        }
        juce::DialogWindow* dialog;
        AboutWindow* about;
        const test::XWindowProbe* probe;
        juce::uint32 deadline = juce::Time::getMillisecondCounter() + 10000;
        bool shown = false, windows = false, pictureHeld = false;
    } closer;
    closer.dialog = &dialog;
    closer.about = c.m_aboutWindow.getComponent();
    closer.probe = &x;
    closer.startTimer(5);
    // The about picture is decoded only while the box is open.
    EXPECT_FALSE(closer.about->picture.isValid());
    c.menuItemSelected(PanelMenuItemId::about, 2);
    EXPECT_TRUE(closer.shown);
    EXPECT_TRUE(closer.windows);
    EXPECT_TRUE(closer.pictureHeld);
    EXPECT_FALSE(closer.about->picture.isValid());

    EXPECT_FALSE(dialog.isOnDesktop());
    // The X server handles the unmapping on its own time, so the window list is polled until it is
    // empty.
    EXPECT_TRUE(test::runUntil([&] { return ownWindows().empty(); }));
}

TEST(QvxSetTwoStateButton, CutsTheSheetIntoHalves)
{
    // Odd height: rows 0-49 off, 50-99 on, row 100 unused.
    juce::Image sheet(juce::Image::ARGB, 10, 101, true);
    sheet.clear({0, 0, 10, 50}, juce::Colours::red);
    sheet.clear({0, 50, 10, 50}, juce::Colours::green);
    sheet.clear({0, 100, 10, 1}, juce::Colours::blue);

    juce::ImageButton button;
    // The halves are 10 by 50 in the sheet and are resized to the 20 by 10 asked for, which is why
    // the bounds below differ from those cut out.
    qvxSetTwoStateButton(button, sheet, 20, 10);

    const auto normal = button.getNormalImage();
    const auto down = button.getDownImage();
    ASSERT_EQ(normal.getBounds(), Rect(0, 0, 20, 10));
    EXPECT_EQ(button.getOverImage().getPixelAt(5, 5), normal.getPixelAt(5, 5));
    EXPECT_EQ(test::boundsOf(normal, test::near(juce::Colours::red)), Rect(0, 0, 20, 10));
    EXPECT_EQ(test::boundsOf(down, test::near(juce::Colours::green)), Rect(0, 0, 20, 10));
    EXPECT_TRUE(test::boundsOf(down, test::near(juce::Colours::blue)).isEmpty());

    // A size below 1 or an invalid sheet leaves the pictures as they were.
    juce::Image other(juce::Image::ARGB, 10, 100, true);
    other.clear(other.getBounds(), juce::Colours::yellow);
    qvxSetTwoStateButton(button, other, 0, 10);
    qvxSetTwoStateButton(button, other, 20, 0);
    qvxSetTwoStateButton(button, juce::Image(), 20, 10);
    // Still red: had one of the three calls taken effect, the picture would be yellow or missing.
    EXPECT_EQ(button.getNormalImage().getPixelAt(5, 5), juce::Colours::red);
}

TEST_F(PanelShell, SidePanelHeaderPlacesItsHomeButton)
{
    auto& c = make();
    auto* header = dynamic_cast<SidePanelHeader*>(c.m_sidePanel.getTitleBarComponent());
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->homeButton.isVisible());
    // The header has a settings button as a member but does not add it as a child, so it takes no
    // part in the layout.
    EXPECT_EQ(header->settingsButton.getParentComponent(), nullptr);

    c.m_sidePanel.setTitleBarHeight(40);
    header->setSize(250, 40);
    // Called by hand because setSize() triggers no layout when the size is unchanged.
    header->resized();
    EXPECT_EQ(header->homeButton.getBounds(), Rect(17, 7, 26, 26));

    header->lookAndFeelChanged();
    // The title font is 0.72 of the title bar height: 40 * 0.72 = 28.8, and 58 * 0.72 = 41.76. It
    // is worked out in lookAndFeelChanged(), so that has to run again after a new height.
    EXPECT_FLOAT_EQ(header->titleLabel.getFont().getHeight(), 28.8f);
    c.m_sidePanel.setTitleBarHeight(58);
    header->lookAndFeelChanged();
    EXPECT_FLOAT_EQ(header->titleLabel.getFont().getHeight(), 41.76f);

    // The home button closes the panel.
    c.setSize(992, 1360);
    c.m_sidePanel.showOrHide(true);
    EXPECT_TRUE(c.m_sidePanel.isPanelShowing());
    header->homeButton.onClick();
    EXPECT_FALSE(c.m_sidePanel.isPanelShowing());
}

TEST_F(PanelShell, DestructionLetsGoOfTheDeviceLibraryAndTheLink)
{
    rig->plugIn();
    auto& c = make();
    // The library holds a plain pointer to the component, which is why the destructor must clear
    // both callback and context; otherwise a later callback would reach a destroyed object.
    EXPECT_EQ(mydeviceStruct.context, &c);
    ASSERT_TRUE(test::runUntil(
        [&] { return c.m_midiConnection.getState() == VantorMidiConnection::LinkState::Connected; }));
    EXPECT_TRUE(platform.rawDeviceState(rig->usb.usb).open);

    component.reset();
    EXPECT_EQ(mydeviceStruct.callback, nullptr);
    EXPECT_EQ(mydeviceStruct.context, nullptr);
    EXPECT_FALSE(platform.rawDeviceState(rig->usb.usb).open);
}

// Construction and destruction while the interface floods the panel with
// meters: the link's input delivers on the bus thread into the queue until
// the destructor has closed it.
TEST_F(PanelShell, ConstructAndDestroyWhileMetersFlood)
{
    rig->plugIn();
    rig->mixer().startMeterStream(1);
    int sawInput = 0;

    for (int i = 0; i < 100; ++i)
    {
        auto& c = make();

        // Even passes wait for the link and for queued input before destroying the component. Odd
        // passes destroy it straight after construction, whatever stage the link has reached.
        if (i % 2 == 0)
        {
            ASSERT_TRUE(test::runUntil(
                [&] { return c.m_midiConnection.getState() == VantorMidiConnection::LinkState::Connected; }));

            if (test::runUntil(
                    [&]
                    {
                        // The bus thread adds to the queue while this thread looks at it, so even
                        // the test for emptiness needs the lock.
                        const juce::ScopedLock sl(c.m_midiQueueLock);
                        return !c.m_midiQueue.isEmpty();
                    }))
                ++sawInput;
        }

        // The meter stream is still running here, so the destructor has to close the input while
        // messages keep arriving.
        component.reset();
    }

    rig->mixer().stopMeterStream();
    // 50 of the 100 passes have an even index, and each of them must have seen input.
    EXPECT_EQ(sawInput, 50);
}

TEST_F(PanelShell, Screenshots)
{
    // Both sides are given outright, since makeAt() would round 942 to a height of 1291 and not
    // 1292.
    for (auto [width, height] : {std::pair{942, 1292}, std::pair{595, 816}})
    {
        auto& c = make();
        c.setSize(width, height);
        writeScreenshot(c.createComponentSnapshot(c.getLocalBounds()), "panel-looking-for-device-" +
                                                                           juce::String(width) + "x" +
                                                                           juce::String(height) + ".png");
    }

    if (auto* about = component->m_aboutWindow.getComponent(); about != nullptr && about->getWidth() > 0)
        writeScreenshot(about->createComponentSnapshot(about->getLocalBounds()), "panel-about.png");

    // The whole surface as the user sees it once linked.
    for (auto [width, height] : {std::pair{942, 1292}, std::pair{595, 816}, std::pair{496, 680}})
    {
        auto& c = make();
        c.setSize(width, height);
        c.enableAllElements(true);
        writeScreenshot(c.createComponentSnapshot(c.getLocalBounds()),
                        "panel-surface-" + juce::String(width) + "x" + juce::String(height) + ".png");
    }

    // The surface a 400 x 560 window holds, with named snapshots.
    {
        auto& c = make();
        // One pixel more than the 548 that makeAt(400) would give.
        c.setSize(400, 549);
        c.enableAllElements(true);
        for (int i = 0; i < 6; ++i)
            c.m_snapshotButtons[i]->setButtonText("Snapshot " + juce::String(i + 1) + " late mix");
        writeScreenshot(c.createComponentSnapshot(c.getLocalBounds()), "panel-surface-400x549.png");
    }

    // Opened as the burger button opens it on a linked surface, with its menus.
    auto& c = makeAt(942);
    c.enableAllElements(true);
    c.burgerButtonClicked();
    const auto shown = Rect(c.getWidth() - 250, 0, 250, c.getHeight());
    // The panel slides in, so the picture has to wait for the final place: at a width of 942 that
    // is x 692, 250 wide. Taken earlier, it would show a half-open panel.
    ASSERT_TRUE(test::runUntil([&] { return c.m_sidePanel.getBounds() == shown; }));
    writeScreenshot(c.createComponentSnapshot(c.getLocalBounds()), "panel-side-panel.png");
}
