/*
 * Flattens a menu-bar model into rows for a list box and carries a click back to the model.
 * listBoxItemClicked records the row and mouse source, mouseUp checks them and posts the item's
 * id, and handleCommandMessage later passes that id to the model with the top-level index saved by
 * mouseUp. A row with a sub-menu opens a call-out list whose choice joins the same path at the
 * posted command. Each refresh rebuilds the rows and forgets the recorded click, since old row
 * numbers no longer hold.
 */
#include "QVXBurgerMenuComponent.h"

#include "PanelNames.h"

namespace
{
// Items that deliver their id when clicked. Id 0 is what JUCE gives rows
// that only open a sub-menu; handing it on would make the model act on a
// command that no item carries.
bool isChoosable(const juce::PopupMenu::Item& item)
{
    return item.itemID != 0 && item.isEnabled && !item.isSeparator && !item.isSectionHeader;
}

// Section headers count as content here; an empty menu gives false.
bool hasNonSeparatorItem(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator)
            return true;

    return false;
}
} // namespace

//==============================================================================
CustomMenuBarItemHolder::CustomMenuBarItemHolder(juce::PopupMenu::CustomComponent* customComponent)
{
    // The holder itself lets clicks through, while the custom component inside can still receive
    // them.
    setInterceptsMouseClicks(false, true);
    update(customComponent);
}

CustomMenuBarItemHolder::~CustomMenuBarItemHolder()
{
    custom = nullptr;
}

void CustomMenuBarItemHolder::update(juce::PopupMenu::CustomComponent* newComponent)
{
    if (newComponent == custom.get())
        return;

    // The child must be removed while the reference is still held, because replacing the reference
    // may delete it.
    if (custom != nullptr)
        removeChildComponent(custom.get());

    custom = newComponent;

    if (custom != nullptr)
    {
        addAndMakeVisible(custom.get());
        // The holder's own size has not changed, so JUCE would not call this by itself and the new
        // child would have no bounds.
        resized();
    }
}

void CustomMenuBarItemHolder::resized()
{
    if (custom != nullptr)
        custom->setBounds(getLocalBounds());
}

//==============================================================================
CustomPopupMenuComponent::~CustomPopupMenuComponent() = default;

const juce::PopupMenu::Item* CustomPopupMenuComponent::choosableItemAt(int y) const
{
    // Integer division rounds towards zero, so without this check a y of -5 would select row 0.
    // Otherwise y 60 gives 60 / 28 = 2, the third row.
    if (y < 0)
        return nullptr;

    const auto index = y / rowHeight;

    if (index >= items.size() || !isChoosable(items.getReference(index)))
        return nullptr;

    return &items.getReference(index);
}

void CustomPopupMenuComponent::mouseMove(const juce::MouseEvent& e)
{
    // Not limited to valid or choosable rows; paint merely compares it with the rows it draws.
    hoveredIndex = e.y / rowHeight;
    repaint();
}

void CustomPopupMenuComponent::mouseExit(const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void CustomPopupMenuComponent::mouseUp(const juce::MouseEvent& e)
{
    // The row under the release counts, not the one under the press.
    if (auto* item = choosableItemAt(e.y); item != nullptr && onItemChosen)
        onItemChosen(item->itemID);
}

void CustomPopupMenuComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::darkgrey);
    g.setFont(juce::Font(16.0f));

    const auto textWidth = juce::jmax(0, getWidth() - 16);

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& item = items.getReference(i);
        const auto y = rowHeight * i;

        if (i == hoveredIndex)
        {
            g.setColour(juce::Colours::lightgrey.withAlpha((juce::uint8)0x4c));
            g.fillRect(0, y, getWidth(), rowHeight);
        }

        // Rows that cannot be chosen read dimmer.
        const auto textColour =
            isChoosable(item) ? juce::Colours::white : juce::Colours::white.withAlpha(0.5f);

        if (item.isTicked)
        {
            g.setColour(juce::Colours::orange);
            g.drawRoundedRectangle(0.0f, (float)y, (float)getWidth(), (float)rowHeight, 5.0f, 1.0f);
            g.setColour(textColour);
            g.drawText(item.text, 8, y + 2, textWidth, rowHeight - 4, juce::Justification::centredLeft, true);
        }
        else
        {
            g.setColour(textColour);
            g.drawText(item.text, 8, y, textWidth, rowHeight, juce::Justification::centredLeft, true);
        }
    }
}

//==============================================================================
QVXBurgerMenuComponent::QVXBurgerMenuComponent()
    : listBox(PanelComponentName::burgerMenuListBox, this)
{
    // Called by hand so that the list has its row height from the start.
    lookAndFeelChanged();
    // Clicks land on the list's row components, so mouseUp sees them only by listening to the
    // nested children as well.
    listBox.addMouseListener(this, true);
    setModel(nullptr);
    addAndMakeVisible(listBox);
}

QVXBurgerMenuComponent::~QVXBurgerMenuComponent()
{
    if (model != nullptr)
        model->removeListener(this);

    // A popup left open would outlive the menu it belongs to.
    if (subMenuBox != nullptr)
        subMenuBox->dismiss();

    // The rows are declared after the list box and are destroyed before it, so the list must stop
    // asking this object for them first.
    listBox.removeMouseListener(this);
    listBox.setModel(nullptr);
}

// Passing the current model again skips the listener changes but still rebuilds the rows;
// menuBarItemsChanged relies on that.
void QVXBurgerMenuComponent::setModel(juce::MenuBarModel* newModel)
{
    if (newModel != model)
    {
        if (model != nullptr)
            model->removeListener(this);

        model = newModel;

        if (model != nullptr)
            model->addListener(this);
    }

    refresh();
    listBox.updateContent();
    listBox.repaint();
}

void QVXBurgerMenuComponent::menuBarItemsChanged(juce::MenuBarModel* changedModel)
{
    setModel(changedModel);
}

void QVXBurgerMenuComponent::refresh()
{
    // The list box is not told here; setModel and handleCommandMessage follow up with
    // updateContent.
    lastRowClicked = inputSourceIndexOfLastClick = -1;
    rows.clearQuick();
    rows.minimiseStorageOverheads();

    if (model == nullptr)
        return;

    const auto names = model->getMenuBarNames();

    for (int i = 0; i < names.size(); ++i)
    {
        // The name argument stays empty, so the model has to tell its menus apart by index.
        const auto menu = model->getMenuForIndex(i, {});

        Row header;
        header.isMenuHeader = true;
        header.topLevelMenuIndex = i;
        header.item.text = names[i];
        rows.add(header);

        // Separators become rows too, but the contents of sub-menus do not. Menus with 3 and 2
        // entries give 7 rows, with the headers at 0 and 4.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            rows.add({false, i, it.getItem()});
    }
}

// Returns a copy, so a caller's row survives a refresh. An index out of range, -1 included, gives
// a blank header, which the click code ignores.
QVXBurgerMenuComponent::Row QVXBurgerMenuComponent::rowAt(int index) const
{
    if (juce::isPositiveAndBelow(index, rows.size()))
        return rows.getReference(index);

    Row empty;
    empty.isMenuHeader = true;
    return empty;
}

int QVXBurgerMenuComponent::getNumRows()
{
    return rows.size();
}

void QVXBurgerMenuComponent::paint(juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuBackground(g, getWidth(), getHeight());
}

void QVXBurgerMenuComponent::resized()
{
    listBox.setBounds(getLocalBounds());
}

void QVXBurgerMenuComponent::lookAndFeelChanged()
{
    const auto fontHeight = getLookAndFeel().getPopupMenuFont().getHeight();
    // Twice the font height, so 17 gives 34, and at least one pixel.
    listBox.setRowHeight(juce::jmax(1, juce::roundToInt(fontHeight * 2.0f)));
    listBox.updateContent();
}

std::unique_ptr<juce::AccessibilityHandler> QVXBurgerMenuComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::menuBar);
}

void QVXBurgerMenuComponent::paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height,
                                              bool rowIsSelected)
{
    const auto row = rowAt(rowNumber);
    auto& lf = getLookAndFeel();

    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));

    if (row.isMenuHeader)
    {
        lf.drawPopupMenuSectionHeader(g, {0, 0, juce::jmax(0, width), juce::jmax(0, height)}, row.item.text);
        g.setColour(juce::Colours::grey);
        g.fillRect(0, 0, width, 1);
        return;
    }

    const auto& item = row.item;

    // The item's own component, placed over the row by refreshComponentForRow, does the drawing.
    if (item.customComponent != nullptr)
        return;

    // A row with id 0 gets the arrow for any sub-menu; a row with its own id gets it just when the
    // sub-menu holds more than separators.
    const bool hasSubMenu =
        item.subMenu != nullptr && (item.itemID == 0 || hasNonSeparatorItem(*item.subMenu));
    const auto colour = item.colour;

    // A colour of zero ARGB counts as unset and is passed as null, leaving the choice to the
    // look-and-feel.
    lf.drawPopupMenuItem(g, {12, 0, juce::jmax(0, width - 24), height}, item.isSeparator, item.isEnabled,
                         rowIsSelected, item.isTicked, hasSubMenu, item.text, item.shortcutKeyDescription,
                         item.image.get(), colour.getARGB() != 0 ? &colour : nullptr);
}

void QVXBurgerMenuComponent::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    const auto clicked = rowAt(row);

    if (clicked.isMenuHeader)
        return;

    // Nothing is delivered yet; mouseUp uses these two values to recognise the release that
    // belongs to this click.
    lastRowClicked = row;
    inputSourceIndexOfLastClick = e.source.getIndex();

    if (clicked.item.subMenu != nullptr && clicked.item.isEnabled)
        openSubMenu(*clicked.item.subMenu, e.getScreenPosition());
}

void QVXBurgerMenuComponent::openSubMenu(const juce::PopupMenu& subMenu, juce::Point<int> screenPosition)
{
    auto popup = std::make_unique<CustomPopupMenuComponent>();

    // Leaving separators out keeps all popup rows equally high, which choosableItemAt needs to
    // turn a y position into an index.
    for (juce::PopupMenu::MenuItemIterator it(subMenu); it.next();)
        if (!it.getItem().isSeparator)
            popup->items.add(it.getItem());

    // The popup can outlive this list (it belongs to its call-out box).
    popup->onItemChosen = [safeThis = juce::Component::SafePointer<QVXBurgerMenuComponent>(this)](int id)
    {
        if (safeThis == nullptr)
            return;

        if (safeThis->subMenuBox != nullptr)
            safeThis->subMenuBox->dismiss();

        safeThis->postCommandMessage(id);
    };

    popup->setSize(CustomPopupMenuComponent::popupWidth,
                   CustomPopupMenuComponent::rowHeight * popup->items.size());

    // The box takes ownership of the popup. With no parent given, the one-pixel target area is in
    // screen coordinates.
    auto& box = juce::CallOutBox::launchAsynchronously(
        std::move(popup), {screenPosition, screenPosition + juce::Point<int>(1, 1)}, nullptr);
    subMenuBox = &box;
}

void QVXBurgerMenuComponent::mouseUp(const juce::MouseEvent& e)
{
    const auto r = listBox.getSelectedRow();

    // With nothing selected and no click recorded, both row numbers are -1 and match; the source
    // index, also -1 then, is what stops such a release.
    if (r != lastRowClicked || r >= rows.size() || e.source.getIndex() != inputSourceIndexOfLastClick)
        return;

    const auto clicked = rowAt(r);

    if (clicked.isMenuHeader)
        return;

    // Clears the highlight and the recorded click, so another release cannot deliver the item
    // twice.
    listBox.selectRow(-1);
    lastRowClicked = inputSourceIndexOfLastClick = -1;
    // Saved for sub-menu rows as well: the popup's later choice posts just an id and depends on
    // this index.
    topLevelIndexClicked = clicked.topLevelMenuIndex;

    if (isChoosable(clicked.item))
    {
        if (auto* commandManager = clicked.item.commandManager)
        {
            juce::ApplicationCommandTarget::InvocationInfo info(clicked.item.itemID);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
            // Asynchronous, so the command too runs after the mouse event. The model still gets
            // the id through the posted message.
            commandManager->invoke(info, true);
        }

        postCommandMessage(clicked.item.itemID);
    }

    refresh();
}

void QVXBurgerMenuComponent::handleCommandMessage(int commandId)
{
    // The model may have been taken away between posting and delivery.
    if (model == nullptr || commandId == 0)
        return;

    model->menuItemSelected(commandId, topLevelIndexClicked);
    topLevelIndexClicked = -1;
    // Choosing an item can change ticks or enabled states, so the rows are read from the model
    // again.
    refresh();
    listBox.updateContent();
}

// By JUCE's contract the list owns the returned component, and an existing one has to be returned
// or deleted here. A holder is reused with the new row's component, since the list recycles row
// components as it scrolls.
juce::Component* QVXBurgerMenuComponent::refreshComponentForRow(int rowNumber, bool isRowSelected,
                                                                juce::Component* existing)
{
    const auto row = rowAt(rowNumber);
    auto* custom = row.item.customComponent.get();

    if (existing == nullptr)
        return custom != nullptr ? new CustomMenuBarItemHolder(custom) : nullptr;

    if (auto* holder = dynamic_cast<CustomMenuBarItemHolder*>(existing);
        holder != nullptr && custom != nullptr)
    {
        custom->setHighlighted(isRowSelected);
        holder->update(custom);
        return holder;
    }

    // The row has become a plain one that paintListBoxItem draws, so its old component goes.
    delete existing;
    return nullptr;
}
