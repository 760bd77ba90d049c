#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Row component for a menu item that brings its own component.
class CustomMenuBarItemHolder : public juce::Component
{
public:
    explicit CustomMenuBarItemHolder(juce::PopupMenu::CustomComponent* customComponent);
    ~CustomMenuBarItemHolder() override;

    void update(juce::PopupMenu::CustomComponent* newComponent);
    void resized() override;

    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> custom;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomMenuBarItemHolder)
};

// The short list a sub-menu row opens beside the mouse.
class CustomPopupMenuComponent : public juce::Component
{
public:
    CustomPopupMenuComponent() = default;
    ~CustomPopupMenuComponent() override;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    static constexpr int rowHeight = 28;
    static constexpr int popupWidth = 200;

    // The item under a y position when it can be chosen, else nullptr.
    const juce::PopupMenu::Item* choosableItemAt(int y) const;

    juce::Array<juce::PopupMenu::Item> items;
    std::function<void(int)> onItemChosen;
    int hoveredIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomPopupMenuComponent)
};

// Shows a menu-bar model as a flat list: a header row per top-level menu,
// then a row per item. A click hands the item's id to the model through a
// posted command, so the model never runs inside the mouse event.
class QVXBurgerMenuComponent : public juce::Component,
                               public juce::ListBoxModel,
                               public juce::MenuBarModel::Listener
{
public:
    QVXBurgerMenuComponent();
    ~QVXBurgerMenuComponent() override;

    void setModel(juce::MenuBarModel* newModel);
    void refresh();

    // Component
    void mouseUp(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage(int commandId) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    juce::Component* refreshComponentForRow(int rowNumber, bool isRowSelected,
                                            juce::Component* existingComponentToUpdate) override;

    // MenuBarModel::Listener
    void menuBarItemsChanged(juce::MenuBarModel*) override;
    void menuCommandInvoked(juce::MenuBarModel*,
                            const juce::ApplicationCommandTarget::InvocationInfo&) override
    {
    }

    struct Row
    {
        bool isMenuHeader = false;
        int topLevelMenuIndex = -1;
        juce::PopupMenu::Item item;
    };

    juce::MenuBarModel* model = nullptr;
    juce::ListBox listBox;
    juce::Array<Row> rows;
    juce::Component::SafePointer<juce::CallOutBox> subMenuBox;
    int lastRowClicked = -1;
    int inputSourceIndexOfLastClick = -1;
    int topLevelIndexClicked = -1;

private:
    Row rowAt(int index) const;
    void openSubMenu(const juce::PopupMenu& subMenu, juce::Point<int> screenPosition);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QVXBurgerMenuComponent)
};
