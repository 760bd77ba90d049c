#pragma once

#include "VantorSnapShotParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Content of the modal dialog in which the user names a snapshot and saves it into
    its slot's file. The record it edits belongs to the caller and must outlive it. */
class VantorSnapshotWindow : public juce::Component,
                             public juce::Button::Listener,
                             public juce::ActionBroadcaster
{
public:
    VantorSnapshotWindow(int slotNumber, VantorSnapShotParameter* parameter, juce::Component* owner);
    ~VantorSnapshotWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** Shows text in label, shortened to its first and last 20 characters around "..."
        when it is longer than 40 characters and wider than the label. */
    void adjustTextToFitLabel(juce::String text, juce::Label& label);

    /** Writes record into file, which must already exist as a plain file; keys the file
        holds besides the snapshot's own are kept. Returns whether the file was saved. */
    static bool writeParameterFile(juce::File& file, VantorSnapShotParameter* record);

    /** The dialog result of a successful Save and of Cancel. */
    static constexpr int closedResult = 123;

    juce::String getNameText() const { return m_nameLabel.getText(); }
    int getSlotNumber() const { return m_slotNumber; }

private:
    void save();
    void endDialog();

    juce::String m_initialName;
    juce::Label m_nameCaption;
    juce::Label m_nameLabel;
    juce::Label m_descriptionLabel;
    juce::Label m_fileCaption;
    juce::Label m_fileLabel;
    juce::TextButton m_saveButton;
    juce::TextButton m_cancelButton;
    juce::String m_filePath;
    juce::int32 m_slotNumber = 0;
    VantorSnapShotParameter* m_parameter = nullptr;
    [[maybe_unused]] juce::Component* m_owner = nullptr; // the main component that opened the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorSnapshotWindow)
};
