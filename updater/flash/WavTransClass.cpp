/*
 * Runs a flash job from a given image file and reports its progress to an owner, next to the
 * controls of a wave list. getArrayFiles stores the image path and starts a scan; the Connected
 * message then leads through UploadFun to BeginToProgramme, which queues the driver, the ID check
 * and the write. From there the job advances by messages: handleMessage starts the next operation,
 * updates the progress bar and transState, and calls the owner. Events that stand for errors show
 * an alert and go through ResetStatus, which empties the queue.
 */
#include "WavTransClass.h"

#include "DxpFlashDriver.h"
#include "notify/UserNotifier.h"
#include "zq_WinMacBasic.h"

#include <map>

WavTransClass::WavTransClass(wavFunCallback* ownerToReport)
    : owner(ownerToReport)
    , fileManager(std::make_unique<MyFileManage>())
    , dataManager(std::make_unique<CDataManage>())
    , operations(this)
    , imagePath(imagePathCapacity, true)
{
    setSize(650, 350);
    for (auto* button : {&selectButton, &clearButton, &deleteButton, &loadListButton, &saveListButton,
                         &uploadButton, &helpButton, &programmeButton})
    {
        addAndMakeVisible(*button);
        button->addListener(this);
    }
    addAndMakeVisible(waveStartLabel);
    waveStartEditor.setText("0x502", false);
    waveStartEditor.setReadOnly(true);
    addAndMakeVisible(waveStartEditor);
    addAndMakeVisible(statusLabel);
    table.setName("ShowFile");
    addAndMakeVisible(table);
    // The bar is added hidden, and the first erase or write progress message makes it visible.
    addChildComponent(progressBar);
}

WavTransClass::~WavTransClass()
{
    // operations was given a pointer to this object, so its queue is emptied while the other
    // members still exist.
    operations.ClearOperations();
}

void WavTransClass::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff93ddfc));
}

void WavTransClass::getArrayFiles(juce::Array<juce::File> files, juce::Array<juce::URL>)
{
    transState = ImageGiven;
    // One image is handled per job, so files after the first are ignored. An empty list gives an
    // empty path: the scan still runs, and BeginToProgramme then stops with an alert.
    const juce::String path = files.isEmpty() ? juce::String() : files.getFirst().getFullPathName();
    // A path the buffer cannot hold whole is not cut to another file's name: it is refused.
    if (path.length() < imagePathCapacity)
        zq_wcscpy(imagePath, imagePathCapacity, path.toWideCharPointer());
    else
        imagePath[0] = 0;
    beginscan();
}

void WavTransClass::beginscan()
{
    // Clearing ready makes the upload button do nothing until a connection is reported or the
    // status is reset.
    ready = false;
    progressBar.setVisible(false);
    progressBar.setPercentageDisplay(true);
    operations.AutoConnect();
}

void WavTransClass::UploadFun()
{
    // Programming goes ahead on a false answer, so true stops the job here.
    if (!SaveFileAsBinary())
        BeginToProgramme();
}

void WavTransClass::BeginToProgramme()
{
    // An empty first character means that no usable path was stored. The file is opened just to
    // find out that it can be read and is closed at once, since the write operation receives the
    // path.
    std::FILE* image = imagePath[0] != 0 ? zq_fopen(imagePath, L"rb") : nullptr;
    if (image == nullptr)
    {
        showAlert("FilePath2");
        return;
    }
    std::fclose(image);

    // The order matters: the driver is queued first, then the ID check, then the write.
    operations.AddSendDriverOperationByBuffer(
        reinterpret_cast<const uint8_t*>(DxpFlashDriver::dxp_flash_driver_bin),
        DxpFlashDriver::dxp_flash_driver_binSize);
    operations.AddCheckIDOperation(0);
    // If the write cannot be queued, the driver and ID steps queued above must go too, or they
    // would run with no write after them.
    if (!operations.AddWriteOperation(imagePath, 0, 0, 0, 0x400000))
    {
        operations.ClearOperations();
        showAlert("FilePath2");
    }
}

// Returns to the idle state after a run or an error. Emptying the queue keeps the steps behind a
// failed one from running, and setting ready lets the upload button work again.
void WavTransClass::ResetStatus()
{
    progressBar.setVisible(false);
    transProgress = 0.0;
    operations.ClearOperations();
    ready = true;
    setButtonsEnabled(true);
}

void WavTransClass::removeAllFiles()
{
    // Removing the waves deletes them while the table still holds their pointers. The new list
    // must therefore reach the table before UpdateList repaints it.
    fileManager->removeAllFiles();
    table.upDateFileInfo(fileManager->Files());
    table.UpdateList();
}

void WavTransClass::notifyOwner()
{
    if (owner != nullptr)
        owner->WavClassMessageCallback(this);
}

void WavTransClass::setButtonsEnabled(bool enabled)
{
    // The help and programme buttons are not in this list and keep their state during a transfer.
    for (auto* button :
         {&selectButton, &clearButton, &deleteButton, &loadListButton, &saveListButton, &uploadButton})
        button->setEnabled(enabled);
}

void WavTransClass::showAlert(const juce::String& text)
{
    vantor::notify::showAsync({juce::MessageBoxIconType::WarningIcon, {}, text, {"OK"}});
}

void WavTransClass::handleMessage(const juce::Message& message)
{
    // Messages of another type are ignored.
    const auto* event = dynamic_cast<const CCustomMessage*>(&message);
    if (event == nullptr)
        return;

    auto showProgress = [this](juce::Colour colour, const juce::String& text, const CCustomMessage& e)
    {
        progressBar.setPercentageDisplay(true);
        progressBar.setColour(juce::ProgressBar::foregroundColourId, colour);
        progressBar.setTextToDisplay(text);
        progressBar.setVisible(true);
        // The cast comes before the division, so 1 of 4 gives 0.25 and not 0. A total of zero
        // shows an empty bar.
        transProgress = e.getArg2() > 0 ? (double)e.getArg1() / e.getArg2() : 0.0;
    };

    switch ((EventType)event->getType())
    {
    case EventType::NextOperation:
        // A true answer ends the run and frees the controls; otherwise the next step waits for a
        // further message.
        if (operations.ProcessNextOperation())
            ResetStatus();
        return;

    case EventType::Connected:
        setButtonsEnabled(true);
        statusLabel.setText("Connected to the Module !", juce::dontSendNotification);
        ready = true;
        transState = Ready;
        // UploadFun still runs on this object after the callback, so the owner must not destroy it
        // on Ready. Programming starts here without a button press.
        notifyOwner();
        UploadFun();
        return;

    case EventType::DiscoveryRetry:
        setButtonsEnabled(false);
        statusLabel.setText("Module Connecting ...", juce::dontSendNotification);
        ready = false;
        return;

    case EventType::DriverTransferStarted:
        setButtonsEnabled(false);
        return;

    case EventType::WriteFinished:
        // The list is emptied before the owner is told, because this object may be gone after the
        // callback.
        removeAllFiles();
        transState = Finished;
        notifyOwner(); // the owner may replace this job runner now: nothing may follow
        return;

    case EventType::EraseProgress:
        showProgress(juce::Colour(255, 0, 0), "Erasing...", *event);
        transState = Erasing;
        notifyOwner();
        return;

    case EventType::WriteProgress:
        showProgress(juce::Colour(0, 255, 0), "Writing...", *event);
        // The counts and the state are stored before the call so that the owner finds current
        // values in its callback.
        writeTotal = event->getArg2();
        writeDone = event->getArg1();
        transState = Writing;
        notifyOwner();
        return;

    case EventType::CheckConnection:
        operations.AutoConnect();
        return;

    default:
        break;
    }

    static const std::map<EventType, const char*> alerts{
        {EventType::SeveralLoaders, "There are more than one Flash connected!"},
        {EventType::DriverFileMissing, "Please check whether there is a driver file!"},
        {EventType::DriverWithoutSectors, "Driver file is breakdown!"},
        {EventType::NoOutputPort, "Please check whether device is connected or not!"},
        {EventType::FlashIdRejected, "Flash ID is not compatible!"},
        {EventType::OffsetNotAtSector, "Flash offset must at the start of one sector!"},
        {EventType::NothingToErase, "Something wrong in program...!"},
        {EventType::WriteFileMissing,
         "Can't open file to program,please check whether you has choosen the file you want to write!"},
        {EventType::NoResponse, "Device no response,Please restart!"},
    };
    // Events handled in the switch have returned by now. One that is in neither place is dropped
    // without effect.
    const auto alert = alerts.find((EventType)event->getType());
    if (alert != alerts.end())
    {
        showAlert(alert->second);
        ResetStatus();
    }
}

//==============================================================================
// The sample manager's controls

void WavTransClass::buttonClicked(juce::Button* button)
{
    if (button == &selectButton)
        beginscan();
    else if (button == &clearButton)
        removeAllFiles();
    else if (button == &deleteButton)
        RemoveSelectedFile();
    else if (button == &loadListButton)
        LoadFileList();
    else if (button == &saveListButton)
        SaveFileAsXml();
    else if (button == &uploadButton)
    {
        // ready is false from the start of a scan until Connected or ResetStatus, so a click in
        // between does nothing.
        if (ready)
            BeginToProgramme();
    }
    else if (button == &helpButton)
        showHelpChooser();
    else if (button == &programmeButton)
        BeginToProgramme();
}

void WavTransClass::RemoveSelectedFile()
{
    const int row = table.getCurSel();
    // With no row selected getCurSel answers -1. Rows and files share one index, because the table
    // gets its list in the order of the file manager.
    if (row >= 0 && row < fileManager->GetFileNumber())
    {
        fileManager->removeWaveFile(row);
        table.upDateFileInfo(fileManager->Files());
        table.UpdateList();
    }
}

// The list-file choosers are built but never shown, so they answer no path.
void WavTransClass::LoadFileList()
{
    juce::FileChooser loadChooser("Please selected the path in which your file will be load...", {}, "*.ini");
    const auto path = loadChooser.getResult().getFullPathName();
    if (path.isNotEmpty())
    {
        dataManager->LoadFileList(path, *fileManager);
        table.upDateFileInfo(fileManager->Files());
        table.UpdateList();
    }
}

void WavTransClass::SaveFileAsXml()
{
    juce::FileChooser saveChooser("Please creat your file where the data will be saved...", {}, "*.ini");
    // dataManager keeps plain pointers from its last call, so it gets the current list before it
    // walks the waves.
    dataManager->setFileInfo(fileManager->Files());
    dataManager->saveAsXml(saveChooser.getResult().getFullPathName());
}

void WavTransClass::showHelpChooser()
{
    // launchAsync returns at once, so the chooser is held in a member; a local one would be
    // destroyed while its window is still open. The callback does nothing with the file picked.
    chooser = std::make_unique<juce::FileChooser>(
        "Please selected the wave file you want to choose...",
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("RecordFile"));
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [](const juce::FileChooser&) {});
}
