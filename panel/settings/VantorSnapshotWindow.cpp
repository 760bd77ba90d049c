/*
 * Lets the user edit a snapshot's name and saves the record to its file. The constructor copies
 * the texts and the path out of the record, which may be null; edits stay in the labels until
 * save() puts them into the record and writes it. Save and Cancel both end the enclosing dialog
 * with closedResult, so the result alone does not tell them apart. A failed save shows a message
 * and leaves the window open.
 */
#include "VantorSnapshotWindow.h"

#include "notify/UserNotifier.h"

namespace
{
// Snapshot names and descriptions are shown on buttons and stored in XML; the editors
// keep them to plain, printable characters.
const juce::String allowed{" 1234567890abcdefghijklmnopqrstuvwxyz_-+.,:;ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

void showSaveFailed(const juce::String& text)
{
    vantor::notify::showAsync({juce::MessageBoxIconType::WarningIcon, "Save failed", text, {"OK"}});
}
} // namespace

VantorSnapshotWindow::VantorSnapshotWindow(int slotNumber, VantorSnapShotParameter* parameter,
                                           juce::Component* owner)
    : m_slotNumber(slotNumber)
    , m_parameter(parameter)
    , m_owner(owner)
{
    if (m_parameter != nullptr)
        m_filePath = m_parameter->snapshotFile.getFullPathName();

    for (auto* child : std::initializer_list<juce::Component*>{&m_nameCaption, &m_nameLabel,
                                                               &m_descriptionLabel, &m_fileCaption,
                                                               &m_fileLabel, &m_saveButton, &m_cancelButton})
        addAndMakeVisible(child);

    m_saveButton.setButtonText("Save");
    m_cancelButton.setButtonText("Cancel");
    m_cancelButton.addListener(this);

    m_fileCaption.setText("File:", juce::dontSendNotification);
    // The label has no width yet, so here any path over 40 characters is shortened.
    adjustTextToFitLabel(m_filePath, m_fileLabel);
    m_nameCaption.setText("Name:", juce::dontSendNotification);

    if (m_parameter != nullptr)
    {
        m_initialName = m_parameter->name;
        m_nameLabel.setText(m_parameter->name, juce::dontSendNotification);
        m_descriptionLabel.setText(m_parameter->description, juce::dontSendNotification);
    }

    m_descriptionLabel.setJustificationType(juce::Justification::topLeft);

    // One click opens the editor, and losing focus keeps the typed text.
    m_nameLabel.setEditable(true, false, false);
    // The text editor exists only while the label is being edited, so its limits are set again
    // each time it opens.
    m_nameLabel.onEditorShow = [this]
    {
        if (auto* editor = m_nameLabel.getCurrentTextEditor())
        {
            editor->setInputRestrictions(20, allowed);
            editor->setMultiLine(false, false);
        }
    };

    m_descriptionLabel.setEditable(true, false, false);
    m_descriptionLabel.onEditorShow = [this]
    {
        if (auto* editor = m_descriptionLabel.getCurrentTextEditor())
        {
            editor->setInputRestrictions(200, allowed);
            editor->setMultiLine(true, true);
        }
    };

    m_saveButton.onClick = [this] { save(); };
}

VantorSnapshotWindow::~VantorSnapshotWindow()
{
    m_cancelButton.removeListener(this);
}

void VantorSnapshotWindow::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));

    g.setColour(juce::Colours::turquoise);
    g.drawRoundedRectangle(m_nameLabel.getBounds().toFloat(), 5.0f, 1.0f);
    g.drawRoundedRectangle(m_descriptionLabel.getBounds().toFloat(), 5.0f, 1.0f);
}

void VantorSnapshotWindow::resized()
{
    // Only the name row and the two buttons are laid out; description and file stay hidden at 0 x 0.
    m_nameCaption.setBounds(10, 20, 50, 20);
    const auto nameX = m_nameCaption.getRight() + 10;
    // At a window width of 400 the name spans 70 to 390, Save 70 to 170 and Cancel 290 to 390.
    m_nameLabel.setBounds(nameX, 20, getWidth() - nameX - 10, 20);
    m_saveButton.setBounds(m_nameLabel.getX(), 50, 100, 20);
    m_cancelButton.setBounds(m_nameLabel.getRight() - 100, 50, 100, 20);
}

void VantorSnapshotWindow::buttonClicked(juce::Button* button)
{
    if (button != &m_cancelButton)
        return;

    // getNameText() reads this label, so it returns the opening name after Cancel and the entered
    // one after a save.
    m_nameLabel.setText(m_initialName, juce::dontSendNotification);
    endDialog();
}

void VantorSnapshotWindow::adjustTextToFitLabel(juce::String text, juce::Label& label)
{
    const auto width = juce::Font().getStringWidthFloat(text);

    // A 60-character path that is too wide becomes 20 + 3 + 20 = 43 characters.
    if (width > static_cast<float>(label.getWidth()) && text.length() > 40)
        text = text.substring(0, 20) + "..." + text.substring(text.length() - 20);

    label.setText(text, juce::dontSendNotification);
}

void VantorSnapshotWindow::save()
{
    juce::File file(m_filePath);

    if (!file.existsAsFile())
    {
        const auto created = file.create();
        if (created.failed())
        {
            showSaveFailed("Could not create the snapshot file:\n" + m_filePath + "\n\n" +
                           created.getErrorMessage());
            return;
        }
    }

    // Checked again because create() also succeeds when the path is an existing folder, and
    // writeParameterFile() needs a plain file.
    if (file.existsAsFile() && m_parameter != nullptr)
    {
        m_filePath = file.getFullPathName();
        adjustTextToFitLabel(m_filePath, m_fileLabel);

        // The record takes the texts before the write, since it is the record that goes into the
        // file.
        m_parameter->name = m_nameLabel.getText();
        m_parameter->description = m_descriptionLabel.getText();

        if (writeParameterFile(file, m_parameter))
        {
            endDialog();
            return;
        }
    }

    // Reached with a null record, a path that is no plain file, or a failed write.
    showSaveFailed("Could not write the snapshot file:\n" + m_filePath);
}

void VantorSnapshotWindow::endDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(closedResult);
}
