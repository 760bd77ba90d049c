/*
 * Tests a burger menu that flattens a menu model into one list, together with its sub-menu popup
 * and its row drawing. The on-screen tests click real rows, pump the message loop until the result
 * arrives, and read what the model recorded as pairs of item id and menu index. The remaining
 * tests need no window: they ask the popup which item lies at a height, split sub-menu texts, and
 * inspect pixels of rows drawn into an image. Row numbers and expected ids all follow from the
 * test model, so a change to its menus shifts them.
 */
#include "MessageLoop.h"
#include "QVXBurgerMenuComponent.h"
#include "QVXBurgerMenuLookAndFeel.h"
#include "WidgetsTestSupport.h"

#include <gtest/gtest.h>

using vantor::test::boundsOf;
using vantor::test::near;

namespace
{
struct TestMenus : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return {"File", "Config", "Help"}; }

    // Index 2, "Help", matches neither branch and returns an empty menu, which gives the tests a
    // header with no items below it.
    juce::PopupMenu getMenuForIndex(int index, const juce::String&) override
    {
        juce::PopupMenu menu;

        if (index == 0)
        {
            menu.addItem(11, "Always on top", true, true);
            menu.addSeparator();
            menu.addItem(12, "Locked", false);
        }
        else if (index == 1)
        {
            juce::PopupMenu rates;
            rates.addItem(101, "44100");
            rates.addSeparator();
            rates.addItem(102, "48000", true, true);
            rates.addItem(103, "96000", false);
            menu.addSubMenu("Sample rate: 48000", rates);
        }

        return menu;
    }

    // Repeated deliveries stay visible because each call appends; choosing "Always on top" adds
    // {11, 0}.
    void menuItemSelected(int id, int topLevelIndex) override { chosen.push_back({id, topLevelIndex}); }

    std::vector<std::pair<int, int>> chosen;
};

// Finds the popup by type among the desktop's top-level components, or returns null. The box is
// not owned by the caller and can vanish once dismissed, so look it up again after running the
// message loop.
juce::CallOutBox* findCallOutBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
            return box;
    return nullptr;
}

// The burger list on screen, as the side panel shows it.
struct BurgerOnScreen : ::testing::Test
{
    void SetUp() override
    {
        burger.setLookAndFeel(&lf);
        burger.setBounds(100, 100, 300, 500);
        burger.addToDesktop(0);
        burger.setVisible(true);
        burger.setModel(&menus);
    }

    void TearDown() override
    {
        if (auto* box = findCallOutBox())
            box->dismiss();
        // Dismissal finishes through the message loop, so wait for the box to go before detaching
        // the model and look-and-feel.
        vantor::test::runUntil([] { return findCallOutBox() == nullptr; });
        burger.setModel(nullptr);
        burger.setLookAndFeel(nullptr);
    }

    void clickRow(int row)
    {
        vantor::test::clickAt(burger, burger.listBox.getRowPosition(row, true).getCentre());
    }

    // Members are destroyed in reverse order, so the burger goes before the look-and-feel and the
    // model it points to.
    TestMenus menus;
    QVXBurgerMenuLookAndFeel lf;
    QVXBurgerMenuComponent burger;
};
} // namespace

TEST_F(BurgerOnScreen, RowsFollowTheModel)
{
    // One header per menu, also the empty "Help"; separators and sub-menu
    // items get a row each, sub-menus are not expanded.
    ASSERT_EQ(burger.getNumRows(), 7);
    const std::pair<bool, juce::String> expected[] = {
        {true, "File"},   {false, "Always on top"},      {false, ""},    {false, "Locked"},
        {true, "Config"}, {false, "Sample rate: 48000"}, {true, "Help"},
    };
    // The row count was asserted above, which keeps these indices in range.
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(burger.rows[i].isMenuHeader, expected[i].first) << i;
        EXPECT_EQ(burger.rows[i].item.text, expected[i].second) << i;
    }
    EXPECT_TRUE(burger.rows[2].item.isSeparator);
    EXPECT_EQ(burger.listBox.getRowHeight(), 34);

    // Setting the same model again must rebuild the rows, not append to them: 7, not 14.
    burger.setModel(&menus);
    EXPECT_EQ(burger.getNumRows(), 7);
    burger.setModel(nullptr);
    EXPECT_EQ(burger.getNumRows(), 0);
}

TEST_F(BurgerOnScreen, ClickDeliversTheItemOnce)
{
    clickRow(1);
    ASSERT_TRUE(vantor::test::runUntil([&] { return !menus.chosen.empty(); }));
    // Keep the loop running after the first delivery; a second one arriving late would otherwise
    // be missed.
    vantor::test::runFor(150);
    EXPECT_EQ(menus.chosen, (std::vector<std::pair<int, int>>{{11, 0}}));
    EXPECT_EQ(burger.listBox.getSelectedRow(), -1);
}

TEST_F(BurgerOnScreen, HeadersSeparatorsAndDisabledItemsDeliverNothing)
{
    // Rows 0, 4 and 6 are headers, 2 is the separator and 3 is the disabled "Locked".
    for (int row : {0, 4, 6, 2, 3})
        clickRow(row);

    vantor::test::runFor(200);
    EXPECT_TRUE(menus.chosen.empty());
    EXPECT_EQ(burger.listBox.getSelectedRow(), -1);
}

TEST_F(BurgerOnScreen, SubMenuPopupChoosesOneItem)
{
    clickRow(5);
    ASSERT_TRUE(vantor::test::runUntil([] { return findCallOutBox() != nullptr; }));

    auto* box = findCallOutBox();
    CustomPopupMenuComponent* popup = nullptr;
    // Stop at the first match, as the next child would overwrite the pointer with null.
    for (auto* child : box->getChildren())
        if ((popup = dynamic_cast<CustomPopupMenuComponent*>(child)) != nullptr)
            break;
    ASSERT_NE(popup, nullptr);

    // The separator takes no line.
    EXPECT_EQ(popup->getWidth(), 200);
    // Three items at 28 pixels each make 84; a line for the separator would make it taller.
    EXPECT_EQ(popup->getHeight(), 84);

    // Height 10 falls in the first line, "44100" with id 101; its menu "Config" has index 1.
    vantor::test::clickAt(*popup, {50, 10});
    ASSERT_TRUE(vantor::test::runUntil([&] { return !menus.chosen.empty() && findCallOutBox() == nullptr; }));
    vantor::test::runFor(150);

    // The sub-menu row itself carries id 0, which never reaches the model.
    EXPECT_EQ(menus.chosen, (std::vector<std::pair<int, int>>{{101, 1}}));
}

TEST(BurgerPopup, OnlyEnabledItemsCanBeChosen)
{
    CustomPopupMenuComponent popup;
    for (auto [id, enabled] :
         {std::pair{1, true}, std::pair{2, false}, std::pair{0, true}, std::pair{4, true}})
    {
        juce::PopupMenu::Item item("item " + juce::String(id));
        item.itemID = id;
        item.isEnabled = enabled;
        popup.items.add(item);
    }
    // This item is enabled and has a nonzero id, so only the header flag can rule it out.
    popup.items.getReference(3).isSectionHeader = true;

    const auto idAt = [&](int y)
    {
        auto* item = popup.choosableItemAt(y);
        return item != nullptr ? item->itemID : -1;
    };

    // Lines are 28 pixels high, so 27 is the last pixel of the first item and 112 is the first
    // below all four.
    EXPECT_EQ(idAt(0), 1);
    EXPECT_EQ(idAt(27), 1);
    EXPECT_EQ(idAt(28), -1);  // disabled
    EXPECT_EQ(idAt(60), -1);  // id 0
    EXPECT_EQ(idAt(90), -1);  // section header
    EXPECT_EQ(idAt(112), -1); // below the last line
    EXPECT_EQ(idAt(-1), -1);
}

// The value is what follows the first colon, and the label is the text with that value removed.
// For "Rate 48 K: 48 k" the value " 48 k" also matches " 48 K" before the colon, leaving "Rate:".
TEST(BurgerLookAndFeel, SubMenuTextSplit)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Sample rate: 48000", "Sample rate:", " 48000"},
        {"No colon here", "No colon here", ""},
        {"Trailing:", "Trailing:", ""},
        {"Rate 48 K: 48 k", "Rate:", " 48 k"}, // every occurrence, any case
        {"a:b:c", "a:", "b:c"},
    };

    for (const auto& [text, label, value] : cases)
    {
        const auto split = QVXBurgerMenuLookAndFeel::splitSubMenuText(text);
        EXPECT_EQ(split.label, juce::String(label)) << text;
        EXPECT_EQ(split.value, juce::String(value)) << text;
    }
}

TEST(BurgerLookAndFeel, RowDrawing)
{
    QVXBurgerMenuLookAndFeel lf;
    const auto draw = [&](bool separator, bool active, bool highlighted, bool ticked)
    {
        // The image starts fully transparent, so any pixel with alpha above zero was drawn by the
        // row.
        juce::Image image(juce::Image::ARGB, 200, 34, true);
        juce::Graphics g(image);
        lf.drawPopupMenuItem(g, {0, 0, 200, 34}, separator, active, highlighted, ticked, false, "Item", {},
                             nullptr, nullptr);
        return image;
    };
    const auto anything = [](juce::Colour c) { return c.getAlpha() > 0; };

    // A separator is a faint 1-pixel line half-way down, inset 5 pixels.
    EXPECT_EQ(boundsOf(draw(true, true, false, false), anything), juce::Rectangle<int>(5, 16, 190, 1));

    const auto highlight = lf.findColour(juce::PopupMenu::highlightedBackgroundColourId);
    const auto ticked = draw(false, true, true, true);
    // The corner pixel lies clear of text and tick, so it shows the background alone.
    EXPECT_EQ(ticked.getPixelAt(2, 2), highlight);
    EXPECT_FALSE(boundsOf(ticked.getClippedImage({0, 0, 40, 34}), near(juce::Colours::orange, 30)).isEmpty());

    // Inactive rows get no highlight, and dimmer text.
    const auto inactive = draw(false, false, true, false);
    EXPECT_EQ(inactive.getPixelAt(2, 2).getAlpha(), 0);
    const auto active = draw(false, true, false, false);
    const auto brightest = [](const juce::Image& image)
    {
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax(alpha, (int)image.getPixelAt(x, y).getAlpha());
        return alpha;
    };
    // Multiplying first keeps integer precision: with an active peak of 255 the limit is 191, so
    // the inactive peak may be at most 190.
    EXPECT_LT(brightest(inactive), brightest(active) * 3 / 4);
}
