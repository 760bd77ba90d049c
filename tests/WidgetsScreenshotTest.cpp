// Renders every widget in its states side by side into one picture under
// build/screenshots, for people to look at, and checks the thumb pictures.
#include "MIDISignalLED.h"
#include "MiniMixerLookAndFeels.h"
#include "QVXBurgerMenuComponent.h"
#include "QVXBurgerMenuLookAndFeel.h"
#include "VantorComboBoxLookAndFeel.h"
#include "VantorSliderLookAndFeel.h"
#include "Vantork6VUMeter.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Decodes an embedded picture through JUCE's image cache, which is keyed by the data's address, so
// the gallery and SizesAndTints can ask for the same resource without decoding it anew while it is
// cached. Data that can't be decoded gives a null image with empty bounds, which the size checks
// in SizesAndTints would catch.
juce::Image picture(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

// Feeds the burger menu with one example of each row state: a ticked item, a separator, a sub-menu
// and a disabled item.
struct GalleryMenus : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return {"File", "Config", "Help"}; }

    // Builds a fresh menu on each call. Index 2 has no test of its own: whatever is not 0 or 1
    // gets the Help items, so a fourth name in getMenuBarNames would repeat them.
    juce::PopupMenu getMenuForIndex(int index, const juce::String&) override
    {
        juce::PopupMenu menu;
        if (index == 0)
        {
            // The two flags are enabled, then ticked. Both have defaults, enabled and not ticked,
            // which the shorter calls rely on.
            menu.addItem(1, "Always on top", true, true);
            menu.addItem(2, "Audio settings");
        }
        else if (index == 1)
        {
            menu.addItem(3, "Factory defaults");
            menu.addSeparator();
            juce::PopupMenu rates;
            rates.addItem(10, "44100");
            // The ticked rate and the caption of the sub-menu below are separate literals, so a
            // change to one needs the same change in the other.
            rates.addItem(11, "48000", true, true);
            menu.addSubMenu("Sample rate: 48000", rates);
        }
        else
        {
            menu.addItem(4, "Check for FW Update", false);
            menu.addItem(5, "About");
        }
        return menu;
    }

    // The menus are only looked at, so a chosen item does nothing.
    void menuItemSelected(int, int) override {}
};

// A stand-in for the panel: the widgets at design scale on a dark surface.
struct Gallery : juce::Component
{
    // A meter takes its scale from its parent's width. 992 gives scale 1, which the 380 pixels
    // checked at the end of Screenshot depend on.
    static constexpr int width = 992, height = 720;

    Gallery()
    {
        stripFaders.thumbImage = picture(BinaryData::faderCapGrey_png, BinaryData::faderCapGrey_pngSize);
        groupFaders.thumbImage = picture(BinaryData::faderCapOrange_png, BinaryData::faderCapOrange_pngSize);
        panKnobs.thumbImage = picture(BinaryData::panKnob_png, BinaryData::panKnob_pngSize);
        loopbackCombo.menuTextColour = juce::Colours::orange;
        miniLook.setColour(juce::Slider::thumbColourId, juce::Colours::orange);
        miniLook.setColour(juce::Slider::trackColourId, juce::Colours::darkgrey);
        burgerLook.setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff444c4a));
        burgerLook.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff444c4a));

        // Sized before any child is added, so each widget already finds the design width in its
        // parent when it gets its bounds.
        setSize(width, height);

        // Faders: strip faders at four levels, two group faders.
        const double levels[] = {-90.0, -40.0, -12.0, 0.0, -20.0, -6.0};
        for (int i = 0; i < 6; ++i)
        {
            auto& s = add(faders, std::make_unique<VantorVSlider>());
            s.setLookAndFeel(i < 4 ? &stripFaders : &groupFaders);
            s.setRange(-90.0, 0.0, 0.5);
            // A skew of 3 cubes the linear fraction of the range: -12 lies at (78/90)^3, about
            // 0.65 of the travel, and -40 at (50/90)^3, about 0.17. The upper values so get most
            // of the room.
            s.setSkewFactor(3.0);
            s.setValue(levels[i], juce::dontSendNotification);
            s.setBounds(30 + i * 60, 60, 44, 340);
        }

        // Pan knobs left, centre, right; two balance sliders, one highlighted.
        const double pans[] = {-1.0, 0.0, 1.0, -0.4, 0.4};
        for (int i = 0; i < 5; ++i)
        {
            auto& s = add(pansliders, std::make_unique<VantorHSlider>());
            s.setLookAndFeel(&panKnobs);
            s.setRange(-1.0, 1.0, 0.1);
            s.setValue(pans[i], juce::dontSendNotification);
            s.setBounds(30, 440 + i * 44, 200, 32);
        }
        // All five sliders share panKnobs, so the highlight has to be stored on the slider, not in
        // the look. Slider 3 takes the colour but draws no line. The indices need the loop above
        // to have filled the list.
        VantorSliderLookAndFeel::setTrackHighlight(*pansliders[4], true, juce::Colours::lightblue);
        VantorSliderLookAndFeel::setTrackHighlight(*pansliders[3], false, juce::Colours::lightblue);

        // Meters from silence (0xFF at start-up) to over full scale.
        const juce::uint8 bytes[] = {0xFF, 4, 30, 60, 80, 100, 127};
        for (int i = 0; i < 7; ++i)
        {
            // The meter keeps a pointer to its byte, so the value is copied into a member array,
            // which outlives the constructor and never moves its elements; the local bytes array
            // would not do.
            meterLevels[(size_t)i] = bytes[i];
            auto& m = add(meters, std::make_unique<Vantork6VUMeter>());
            m.setBounds(420 + i * 24, 40, 14, 400);
            m.levelSource = &meterLevels[(size_t)i];
        }

        // Lamps: green and red, dark and lit.
        for (int i = 0; i < 4; ++i)
        {
            auto& led = add(leds, std::make_unique<MIDISignalLED>());
            // For i from 0 to 3 the colour index runs 0, 0, 1, 1 and lit runs off, on, off, on, so
            // each colour shows its dark lamp first.
            led.setColourIndex(i / 2);
            led.lit = i % 2 == 1;
            led.setBounds(420 + i * 34, 470, 18, 18);
        }

        // Mini mixer sliders at eight levels.
        for (int i = 0; i < 8; ++i)
        {
            auto& s = add(miniSliders, std::make_unique<VantorVSlider>());
            s.setLookAndFeel(&miniLook);
            // A colour set on the slider itself wins over the one set on miniLook, so these two
            // lines decide what is drawn.
            s.setColour(juce::Slider::thumbColourId, juce::Colours::orange);
            s.setColour(juce::Slider::trackColourId, juce::Colours::darkgrey);
            s.setRange(-90.0, 0.0, 0.5);
            // Runs from -90 for the first slider to -90 + 84 = -6 for the last, in equal steps and
            // without skew.
            s.setValue(-90.0 + 12.0 * i, juce::dontSendNotification);
            s.setBounds(420 + i * 16, 530, 14, 160);
        }

        // Combo boxes: a two-way choice (arrow), a longer list, the loopback source.
        auto& inputType = addCombo(optionCombo, {"LINE", "INST"}, 1, {600, 480, 120, 26});
        juce::ignoreUnused(inputType);
        // The number is an item ID counted from 1, so 3 selects "MIC". Three entries also show the
        // box without the arrow of a two-way choice.
        addCombo(optionCombo, {"LINE", "INST", "MIC"}, 3, {600, 514, 120, 26});
        addCombo(loopbackCombo, {"Line A", "Line B", "HP 1", "HP 2"}, 2, {600, 548, 120, 26});

        for (int i = 0; i < 2; ++i)
        {
            auto& t = add(toggles, std::make_unique<juce::ToggleButton>());
            // The combo look draws toggles as well: the box in tickDisabledColourId, the tick in
            // tickColourId.
            t.setLookAndFeel(&optionCombo);
            t.setToggleState(i == 1, juce::dontSendNotification);
            t.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
            t.setColour(juce::ToggleButton::tickColourId, juce::Colours::turquoise);
            t.setBounds(600 + i * 34, 590, 26, 26);
        }

        burger.setLookAndFeel(&burgerLook);
        burger.setModel(&menus);
        burger.setBounds(752, 60, 232, 380);
        addAndMakeVisible(burger);
        // The model has to be set by now, since a list box selects only rows that its model has.
        burger.listBox.selectRow(2);

        popup.items.add(juce::PopupMenu::Item("44100"));
        popup.items.add(juce::PopupMenu::Item("48000"));
        popup.items.add(juce::PopupMenu::Item("96000"));
        popup.items.getReference(1).isTicked = true;
        // IDs start at 1 because JUCE menus use 0 for "nothing chosen".
        for (int i = 0; i < 3; ++i)
            popup.items.getReference(i).itemID = i + 1;
        popup.items.getReference(2).isEnabled = false;
        // Together with the two flags above, each row shows a state of its own: the first hovered,
        // the second ticked, the third disabled.
        popup.hoveredIndex = 0;
        popup.setBounds(784, 480, 200, 84);
        addAndMakeVisible(popup);
    }

    // Detaches the looks and the menu model while everything is still alive. JUCE asserts in debug
    // builds when a look is destroyed with components still using it. A new widget list that is
    // given a look needs its own loop here.
    ~Gallery() override
    {
        for (auto& s : faders)
            s->setLookAndFeel(nullptr);
        for (auto& s : miniSliders)
            s->setLookAndFeel(nullptr);
        for (auto& s : pansliders)
            s->setLookAndFeel(nullptr);
        for (auto& c : combos)
            c->setLookAndFeel(nullptr);
        for (auto& t : toggles)
            t->setLookAndFeel(nullptr);
        burger.setModel(nullptr);
        burger.setLookAndFeel(nullptr);
    }

    // Shows a widget and takes ownership of it; the component tree itself owns nothing. The child
    // is added before the move, which leaves c null. The returned reference stays good when the
    // list grows, because only the pointers move, not the widgets.
    template<typename T> T& add(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> c)
    {
        addAndMakeVisible(*c);
        list.push_back(std::move(c));
        return *list.back();
    }

    juce::ComboBox& addCombo(VantorComboBoxLookAndFeel& lf, const juce::StringArray& items, int selected,
                             juce::Rectangle<int> bounds)
    {
        auto& box = add(combos, std::make_unique<juce::ComboBox>());
        box.setLookAndFeel(&lf);
        // Numbers the items from 1, so selected is a one-based position. The items must be in the
        // box before an ID can be selected.
        box.addItemList(items, 1);
        box.setSelectedId(selected, juce::dontSendNotification);
        box.setBounds(bounds);
        return box;
    }

    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff2a2e32), 0.0f,
                                                         juce::Colour(0xff15171a), (float)getHeight()));
        // Fills with the current brush, here the gradient, and covers the whole gallery before
        // anything else is drawn.
        g.fillAll();

        // Fader slots and scale ticks, as the panel background carries them.
        for (auto& f : faders)
        {
            // A fader of 44 x 340 at y 60 gets a slot 4 wide and 280 high, from y 90 to 370, which
            // leaves 30 pixels free at each end.
            const auto slot =
                f->getBounds().toFloat().withSizeKeepingCentre(4.0f, (float)f->getHeight() - 60.0f);
            g.setColour(juce::Colours::black);
            g.fillRoundedRectangle(slot, 2.0f);
            g.setColour(juce::Colours::white.withAlpha(0.25f));
            // Eleven ticks make ten gaps, 28 pixels each for a slot of 280. Ticks 0, 5 and 10 are
            // the long ones.
            for (int t = 0; t <= 10; ++t)
            {
                const auto y = slot.getY() + slot.getHeight() * (float)t / 10.0f;
                g.fillRect(slot.getRight() + 6.0f, y, t % 5 == 0 ? 8.0f : 4.0f, 1.0f);
            }
        }

        g.setColour(juce::Colours::white.withAlpha(0.6f));
        // The font height follows from the height of the box passed in: 20 gives 0.72 * 20 = 14.4.
        g.setFont(VantorComboBoxLookAndFeel::getCustomFont({0, 0, 0, 20}));
        for (const auto& [text, x, y] : {std::tuple{"FADERS", 30, 20}, std::tuple{"METERS", 420, 10},
                                         std::tuple{"PAN / BALANCE", 30, 412}, std::tuple{"MIDI", 420, 446},
                                         std::tuple{"MINI MIXER", 420, 500}, std::tuple{"OPTIONS", 600, 446},
                                         std::tuple{"MENU", 752, 20}, std::tuple{"SUB-MENU", 784, 446}})
            g.drawText(text, x, y, 200, 24, juce::Justification::centredLeft);
    }

    // Looks, menus and level bytes stand before the widgets that refer to them. Members are
    // destroyed in reverse order, so the widgets go first.
    VantorSliderLookAndFeel stripFaders, groupFaders, panKnobs;
    VantorComboBoxLookAndFeel optionCombo, loopbackCombo;
    CustomLookAndFeel miniLook;
    QVXBurgerMenuLookAndFeel burgerLook;
    GalleryMenus menus;
    std::array<juce::uint8, 7> meterLevels{};
    std::vector<std::unique_ptr<VantorVSlider>> faders, miniSliders;
    std::vector<std::unique_ptr<VantorHSlider>> pansliders;
    std::vector<std::unique_ptr<Vantork6VUMeter>> meters;
    std::vector<std::unique_ptr<MIDISignalLED>> leds;
    std::vector<std::unique_ptr<juce::ComboBox>> combos;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    QVXBurgerMenuComponent burger;
    CustomPopupMenuComponent popup;
};
} // namespace

TEST(WidgetPictures, SizesAndTints)
{
    const auto grey = picture(BinaryData::faderCapGrey_png, BinaryData::faderCapGrey_pngSize);
    const auto orange = picture(BinaryData::faderCapOrange_png, BinaryData::faderCapOrange_pngSize);
    const auto knob = picture(BinaryData::panKnob_png, BinaryData::panKnob_pngSize);

    // These are the sizes at which the slider look draws its thumbs at design scale. They are
    // asserted, since the pixel positions probed below mean nothing in a picture of another size.
    ASSERT_EQ(grey.getBounds(), juce::Rectangle<int>(44, 80));
    ASSERT_EQ(orange.getBounds(), juce::Rectangle<int>(44, 80));
    ASSERT_EQ(knob.getBounds(), juce::Rectangle<int>(32, 32));

    // The caps' grip zones: a dark neutral grey, and a clear orange.
    const auto g = grey.getPixelAt(22, 20);
    EXPECT_LT(g.getBrightness(), 0.4f);
    EXPECT_LT(g.getSaturation(), 0.2f);
    const auto o = orange.getPixelAt(22, 20);
    // Hue runs from 0 to 1, so 0.05 allows 18 degrees either way on the colour circle.
    EXPECT_NEAR(o.getHue(), juce::Colours::orange.getHue(), 0.05f);
    EXPECT_GT(o.getSaturation(), 0.7f);

    // The knob is round: opaque centre, transparent corners, dark body.
    EXPECT_EQ(knob.getPixelAt(16, 22).getAlpha(), 255);
    EXPECT_EQ(knob.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_LT(knob.getPixelAt(16, 24).getBrightness(), 0.4f);
}

TEST(WidgetPictures, Screenshot)
{
    Gallery gallery;
    const auto image = gallery.createComponentSnapshot(gallery.getLocalBounds(), true, 1.0f);

    const juce::File folder(VANTOR_SCREENSHOT_DIR);
    // Succeeds as well when the folder already exists, so repeated runs pass.
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("widgets.png");
    // The picture is written to a temporary file and swapped in only when complete. If an
    // assertion leaves the test early, an older widgets.png stays as it was and the temporary file
    // is deleted by its destructor.
    juce::TemporaryFile temporary(file);
    {
        // The inner scope closes the stream before the swap, so all data is on file and no open
        // handle blocks the replacement.
        juce::FileOutputStream out(temporary.getFile());
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    ASSERT_TRUE(temporary.overwriteTargetFileWithTemporary());
    EXPECT_GT(file.getSize(), 1000);

    // The full-scale meter shows 380 pixels of bar at design scale.
    EXPECT_EQ(gallery.meters[5]->fullScaleHeight, 380);
}
