#pragma once

#include "COperation.h"
#include "SampleManager.h"
#include "wavFunCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Runs the DXP programming job of a firmware update: takes the DXP image, finds the
    flash loader, queues driver, flash-id check and write, and reports connection,
    erase and write progress and the end to its owner. Failures are shown in alert
    boxes and end the job. A hidden component: its controls belong to the sample
    manager, which no update uses. */
class WavTransClass : public juce::Component, public juce::MessageListener, public juce::Button::Listener
{
public:
    enum WavTransState
    {
        Ready = 0,
        ImageGiven = 1,
        Erasing = 2,
        Writing = 3,
        Finished = 4,
        NoJob = 255,
    };

    static constexpr int imagePathCapacity = 65536;

    explicit WavTransClass(wavFunCallback* owner);
    ~WavTransClass() override;

    /** Starts a job on the first file; the URLs are not used. */
    void getArrayFiles(juce::Array<juce::File> files, juce::Array<juce::URL> urls);
    void beginscan();
    void UploadFun();
    void BeginToProgramme();
    void ResetStatus();
    void removeAllFiles();

    void buttonClicked(juce::Button* button) override;
    void handleMessage(const juce::Message& message) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    /** The engine behind the queue, for tests that shorten its waits. */
    communication& getEngine() { return operations.getEngine(); }
    COperation& getOperations() { return operations; }
    juce::String getStatusText() const { return statusLabel.getText(); }

    int transState = NoJob;
    double transProgress = 0.0;

private:
    void notifyOwner();
    void showAlert(const juce::String& text);
    void setButtonsEnabled(bool enabled);
    bool SaveFileAsBinary() { return false; }
    void RemoveSelectedFile();
    void LoadFileList();
    void SaveFileAsXml();
    void showHelpChooser();

    wavFunCallback* owner;
    std::unique_ptr<MyFileManage> fileManager;
    std::unique_ptr<CDataManage> dataManager;
    int writeTotal = 0, writeDone = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    COperation operations;
    bool ready = false;
    juce::HeapBlock<wchar_t> imagePath;

    juce::TextButton selectButton{"Select Wav"}, clearButton{"Clear All"}, deleteButton{"Delete"},
        loadListButton{"Load List"}, saveListButton{"Save List"}, uploadButton{"Upload"};
    juce::Label waveStartLabel{{}, "WaveStart(Hex):"};
    juce::TextEditor waveStartEditor;
    juce::Label statusLabel{{}, "Module Connecting ...\n"};
    CSampleTableList table;
    juce::TextButton helpButton{"Help"};
    juce::ProgressBar progressBar{transProgress};
    juce::TextButton programmeButton;

    JUCE_LEAK_DETECTOR(WavTransClass)
};
