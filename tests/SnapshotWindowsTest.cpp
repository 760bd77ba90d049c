/*
 * Drives the snapshot edit window, the snapshot list viewport and the settings window through
 * their child widgets, and checks files on disk, messages to the user, action messages, scroll
 * positions and dialog results. Clicks, action messages and dialog results travel through the JUCE
 * message loop, so a test triggers something, runs the loop with runUntil, then reads what a small
 * recorder has gathered. Recorders and windows hold references to one another, which makes their
 * order of declaration matter. The viewport tests call the viewport directly and need no loop. The
 * last test renders both windows into images and samples their pixels.
 */
#include "MessageLoop.h"
#include "SettingsTestSupport.h"
#include "VantorSettingsWindow.h"
#include "VantorSnapViewport.h"
#include "VantorSnapshotWindow.h"
#include "notify/UserNotifier.h"

#include <gtest/gtest.h>

namespace
{
using vantor::test::runUntil;

/** Hosts a content component in a dialog window running modally, as the panel does,
    and keeps the result it ends with. */
struct ModalDialog
{
    explicit ModalDialog(juce::Component& content, int width, int height)
        : dialog("test dialog", juce::Colours::lightgrey, true, false)
    {
        // The size has to be set before the content is handed over, because the dialog then
        // resizes itself to fit the content.
        content.setSize(width, height);
        dialog.setContentNonOwned(&content, true);
        // The callback can come after this object is gone, so it writes through a shared slot.
        dialog.enterModalState(
            false, juce::ModalCallbackFunction::create([slot = resultSlot](int r) { *slot = r; }));
    }

    ~ModalDialog()
    {
        // A test that expects the dialog to stay open, or that stops at a failed assertion, gets
        // here with the dialog still modal. Ending that state keeps it from reaching into the next
        // test.
        if (dialog.isCurrentlyModal(false))
            dialog.exitModalState(-1);
        // The content belongs to the test and is only lent to the dialog. Declare the window
        // before its ModalDialog, so that it is still alive when it is detached here.
        dialog.clearContentComponent();
    }

    bool ended()
    {
        // JUCE calls the modal callback from the message loop, not from exitModalState, so the
        // slot fills only while the loop runs.
        return runUntil([this] { return resultSlot->has_value(); });
    }
    const std::optional<int>& result() const { return *resultSlot; }

    juce::DialogWindow dialog;
    // An empty optional means that no result has come yet, which keeps an open dialog distinct
    // from one that ended with 0. The initializer runs before the constructor body, where the
    // callback takes its own share of the slot.
    std::shared_ptr<std::optional<int>> resultSlot = std::make_shared<std::optional<int>>();
};

/** Collects what the user would have been told. */
struct NotifierLog
{
    NotifierLog()
        : handler([this](const vantor::notify::Message& m, std::function<void(int)>)
                  { messages.push_back(m); })
    {
    }

    // Declared before the handler, which writes here through this: members are destroyed in
    // reverse order, so the list outlives the handler.
    std::vector<vantor::notify::Message> messages;
    vantor::notify::ScopedHandler handler;
};

/** Collects the action messages a window sends. */
struct ActionLog : juce::ActionListener
{
    void actionListenerCallback(const juce::String& message) override { messages.add(message); }
    juce::StringArray messages;
};

// Finds a widget by its position among the parent's children. An index that lands on a widget of
// another type fails the expectation, but one that lands on the same type goes unnoticed, so the
// indices used below must follow the order in which the windows add their children.
template<typename Type> Type& child(juce::Component& parent, int index)
{
    auto* c = dynamic_cast<Type*>(parent.getChildComponent(index));
    EXPECT_NE(c, nullptr);
    return *c;
}

// ---------------------------------------------------------------------------
// Snapshot edit window

class SnapshotWindowTest : public TemporaryAppDataTest
{
protected:
    void SetUp() override
    {
        TemporaryAppDataTest::SetUp();
        // Slot files are counted from 0 and windows from 1: index 2 here goes with the window
        // numbered 3 in the tests, whose file is "Snapshot 3".
        record.snapshotFile = SettingsLocation::getSnapshotFile(2);
        record.name = "Old name";
        record.description = "Insert an optional detailed description for you.";
        // -6.5 has an exact binary form, so the value read back can be compared with plain
        // equality.
        record.sourceVolume[4][1] = -6.5;
        record.inputType1 = record.inputType2 = 3;
        record.loopbackSource = 5;
    }

    // Children in the order the window adds them.
    static juce::Label& nameLabel(VantorSnapshotWindow& w) { return child<juce::Label>(w, 1); }
    static juce::Label& fileLabel(VantorSnapshotWindow& w) { return child<juce::Label>(w, 4); }
    static juce::Button& saveButton(VantorSnapshotWindow& w) { return child<juce::Button>(w, 5); }
    static juce::Button& cancelButton(VantorSnapshotWindow& w) { return child<juce::Button>(w, 6); }

    VantorSnapShotParameter record;
};

TEST_F(SnapshotWindowTest, SaveCreatesTheSlotFileAndClosesTheDialog)
{
    // With the settings folder gone, the save has to create the folder as well as the file.
    ASSERT_TRUE(SettingsLocation::getSettingsFolder().deleteRecursively());
    VantorSnapshotWindow window(3, &record, nullptr);
    ModalDialog dialog(window, 350, 250);
    NotifierLog notifier;

    // No label listener hears of this change, so the new name can reach the file only if saving
    // reads the label itself.
    nameLabel(window).setText("Vocals", juce::dontSendNotification);
    // triggerClick only posts the click. It is carried out while ended() runs the message loop.
    saveButton(window).triggerClick();

    ASSERT_TRUE(dialog.ended());
    EXPECT_EQ(*dialog.result(), VantorSnapshotWindow::closedResult);
    EXPECT_TRUE(notifier.messages.empty());

    auto file = SettingsLocation::getSnapshotFile(2);
    // A fresh record is filled from the file, so the checks below cover what was written and not
    // what the window still holds in memory.
    VantorSnapShotParameter read;
    ASSERT_TRUE(loadSnapShotAndValidate(file, &read, 2));
    EXPECT_EQ(read.name, "Vocals");
    EXPECT_EQ(read.description, "Insert an optional detailed description for you.");
    EXPECT_EQ(read.sourceVolume[4][1], -6.5);
    EXPECT_EQ(read.loopbackSource, 5);
    EXPECT_EQ(window.getNameText(), "Vocals");
}

TEST_F(SnapshotWindowTest, SaveFailsCleanlyWhereTheFileCannotBe)
{
    struct Case
    {
        const char* what;
        juce::File file;
        const char* expectedText;
    };

    // This is the path of the slot file itself. Making a directory there leaves a parent that
    // exists and a target that cannot be written as a file; the second case instead has a parent
    // that is no directory, which leads to the other message.
    const auto folder = SettingsLocation::getSnapshotFile(2);
    ASSERT_TRUE(folder.createDirectory());
    const auto blocker = SettingsLocation::getSettingsFolder().getChildFile("plain file");
    ASSERT_TRUE(blocker.replaceWithText("x"));

    const Case cases[] = {
        {"a folder stands in its place", folder, "Could not write the snapshot file:\n"},
        {"its folder is a plain file", blocker.getChildFile("Snapshot 3.Vantork6"),
         "Could not create the snapshot file:\n"},
    };

    for (auto& c : cases)
    {
        record.snapshotFile = c.file;
        VantorSnapshotWindow window(3, &record, nullptr);
        ModalDialog dialog(window, 350, 250);
        NotifierLog notifier;

        saveButton(window).triggerClick();
        ASSERT_TRUE(runUntil([&] { return !notifier.messages.empty(); })) << c.what;

        const auto& message = notifier.messages.front();
        EXPECT_EQ(message.title, "Save failed") << c.what;
        EXPECT_TRUE(message.text.startsWith(c.expectedText + c.file.getFullPathName())) << message.text;
        EXPECT_EQ(message.buttons, juce::StringArray{"OK"});
        // A failed save leaves the dialog open, so the user can try again or cancel. ModalDialog's
        // destructor then ends it before the next case.
        EXPECT_FALSE(dialog.result().has_value()) << c.what;
    }

    // Neither obstacle may be removed or replaced by the failed saves, and nothing may be left
    // inside the folder.
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE(blocker.existsAsFile());
}

TEST_F(SnapshotWindowTest, CancelPutsTheStartingNameBack)
{
    VantorSnapshotWindow window(3, &record, nullptr);
    ModalDialog dialog(window, 350, 250);

    nameLabel(window).setText("Typed", juce::dontSendNotification);
    cancelButton(window).triggerClick();

    ASSERT_TRUE(dialog.ended());
    // Cancel ends with the same result as Save. The two differ in the name the window reports and
    // in whether a file exists.
    EXPECT_EQ(*dialog.result(), VantorSnapshotWindow::closedResult);
    EXPECT_EQ(window.getNameText(), "Old name");
    EXPECT_FALSE(SettingsLocation::getSnapshotFile(2).exists());
}

TEST_F(SnapshotWindowTest, NameEditorTakesTwentyAllowedCharacters)
{
    // This name is longer than 20 characters and holds characters the editor refuses. It is still
    // shown whole, since the limits apply to typing and not to a stored name.
    record.name = "An existing name that is long / #";
    VantorSnapshotWindow window(3, &record, nullptr);
    window.setSize(350, 250);

    auto& label = nameLabel(window);
    EXPECT_EQ(label.getText(), record.name);

    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // The selected text is replaced by the insertion, so the old name takes up none of the 20
    // characters.
    editor->selectAll();
    editor->insertTextAtCaret(juce::String::fromUTF8("Ab/c#d\xc3\xa9_1-2+3.4,5:6;7 8 9 0 xyz"));

    // Refused characters are dropped before the length is counted. Without the slash, the hash and
    // the accented letter, the first 20 characters end at "7 8"; cutting first would have left
    // only 17.
    EXPECT_EQ(editor->getText(), "Abcd_1-2+3.4,5:6;7 8");
    EXPECT_FALSE(editor->isMultiLine());
}

TEST_F(SnapshotWindowTest, LongPathsAreShortenedAroundTheMiddle)
{
    VantorSnapshotWindow window(3, &record, nullptr);
    juce::Label wide;
    wide.setSize(10000, 20);
    juce::Label none;

    const juce::String path41 = "/abcdefghijklmnopqrst-0123456789ABCDEFGHIJ";
    // The text is 42 characters long, whatever the variable's name says. Shortening keeps the
    // first 20 and the last 20 and puts three dots between them, so "t-" drops out and the result
    // has 43.
    ASSERT_EQ(path41.length(), 42);
    const juce::String path40 = path41.substring(2);

    window.adjustTextToFitLabel(path41, none);
    EXPECT_EQ(none.getText(), "/abcdefghijklmnopqrs...0123456789ABCDEFGHIJ");
    // A text of 40 characters stays whole even in a label with no width, where nothing fits.
    window.adjustTextToFitLabel(path40, none);
    EXPECT_EQ(none.getText(), path40);
    // Length alone does not cause shortening: the same 42 characters stay whole where the label
    // has room for them.
    window.adjustTextToFitLabel(path41, wide);
    EXPECT_EQ(wide.getText(), path41);

    // The file row has no area, so the window's own long path is always shortened.
    EXPECT_EQ(fileLabel(window).getText().length(), 43);
}

// ---------------------------------------------------------------------------
// Snapshot list viewport

class SnapViewportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.setSize(300, 500);
        parent.addAndMakeVisible(viewport);
        viewport.setBounds(0, 0, 200, 500);
        // The content is 768 high in a view of 500, which leaves 268 to scroll. That is 5 rows and
        // 28 pixels, so the lowest position is not a row boundary. The tests count on the viewport
        // starting with a row height of 48, as nothing here sets it.
        content.setSize(150, 16 * 48); // 16 rows of 48: maxY 268
        viewport.setViewedComponent(&content, false);
        viewport.setScrollBarsShown(true, false);
    }

    void wheel(float deltaY)
    {
        // A negative deltaY moves the view down the list, a positive one moves it up.
        const juce::MouseWheelDetails details{0.0f, deltaY, false, false, false};
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {},
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &viewport, &viewport, now, {10.0f, 10.0f}, now, 0, false);
        viewport.mouseWheelMove(event, details);
    }

    // Stands in for whatever surrounds the list and counts the wheel events that the viewport
    // passes on instead of using.
    struct Parent : juce::Component
    {
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override
        {
            ++wheelEvents;
        }
        int wheelEvents = 0;
    };

    Parent parent;
    VantorSnapViewport viewport{"snapshotViewport"};
    juce::Component content;
};

TEST_F(SnapViewportTest, ScrollPositionsComeToRestOnRowBoundaries)
{
    // Positions round to the nearest row, halves upwards, and are then held to the maximum: 70 /
    // 48 is 1.46 and gives row 1 at 48, while 72 / 48 is 1.5 and gives 96. Near the end, 260 goes
    // back to 240 although 268 is closer, because 5.42 rounds to 5; 266 rounds to 6 rows, 288, and
    // is held at 268.
    const std::pair<int, int> cases[] = {{70, 48},   {72, 96},   {23, 0},   {24, 48},
                                         {260, 240}, {266, 268}, {500, 268}};

    for (auto& [dragTo, restsAt] : cases)
    {
        viewport.setViewPosition(0, dragTo);
        EXPECT_EQ(viewport.getViewPositionY(), restsAt) << dragTo;
    }
}

TEST_F(SnapViewportTest, WheelMovesByWholeRows)
{
    wheel(-0.12f);
    EXPECT_EQ(viewport.getViewPositionY(), 48);
    // A strong turn still moves a single row, and what is left of it is not carried over: the
    // smaller turn back that follows moves up at once.
    wheel(-0.5f);
    EXPECT_EQ(viewport.getViewPositionY(), 96);
    wheel(0.2f);
    EXPECT_EQ(viewport.getViewPositionY(), 48);

    // Small turns add up. Two of 0.05 make 0.10 and move nothing; the third makes 0.15 and moves
    // one row.
    wheel(-0.05f);
    wheel(-0.05f);
    EXPECT_EQ(viewport.getViewPositionY(), 48);
    wheel(-0.05f);
    EXPECT_EQ(viewport.getViewPositionY(), 96);

    // At either end the step goes nowhere, and the sum starts again from 0.
    viewport.setViewPosition(0, 0);
    wheel(0.12f);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    viewport.setViewPosition(0, 268);
    wheel(-0.12f);
    EXPECT_EQ(viewport.getViewPositionY(), 268);
    // Opposite turns cancel out: -0.05 + 0.05 + 0.05 leaves 0.05, too little for a row.
    wheel(-0.05f);
    wheel(0.05f);
    wheel(0.05f);
    EXPECT_EQ(viewport.getViewPositionY(), 268);

    // The viewport keeps wheel events to itself even at the ends, so the parent does not start to
    // scroll when the list stops.
    EXPECT_EQ(parent.wheelEvents, 0);
}

TEST_F(SnapViewportTest, WheelGoesToTheParentWhenAllRowsFit)
{
    // 400 is less than the view's 500, so there is nothing to scroll.
    content.setSize(150, 400);
    wheel(-0.5f);
    EXPECT_EQ(viewport.getViewPositionY(), 0);
    EXPECT_EQ(parent.wheelEvents, 1);
}

TEST_F(SnapViewportTest, NewRowHeightSnapsAtOnce)
{
    viewport.setViewPosition(0, 96);
    viewport.setRowHeight(40);
    // 96 / 40 is 2.4, which rounds to 2 rows of 40. The position changes within setRowHeight,
    // without waiting for the next scroll.
    EXPECT_EQ(viewport.getViewPositionY(), 80);
    EXPECT_EQ(viewport.getVerticalScrollBar().getSingleStepSize(), 40.0);

    // Heights below one pixel are no use for counting rows, so 0 becomes 1.
    viewport.setRowHeight(0);
    EXPECT_EQ(viewport.getRowHeight(), 1);
}

// ---------------------------------------------------------------------------
// Settings window

class SettingsWindowTest : public ::testing::Test
{
protected:
    // Children in the order the window adds them.
    static juce::Button& okButton(VantorSettingsWindow& w) { return child<juce::Button>(w, 0); }
    static juce::Button& factoryReset(VantorSettingsWindow& w) { return child<juce::Button>(w, 2); }
    static juce::Button& monitoringReset(VantorSettingsWindow& w) { return child<juce::Button>(w, 4); }
    static juce::Button& startUpdater(VantorSettingsWindow& w) { return child<juce::Button>(w, 5); }
    static juce::ComboBox& rateCombo(VantorSettingsWindow& w) { return child<juce::ComboBox>(w, 7); }
    static juce::Button& hwToggle(VantorSettingsWindow& w) { return child<juce::Button>(w, 13); }
    static juce::Label& dxpLabel(VantorSettingsWindow& w) { return child<juce::Label>(w, 16); }
    static juce::Label& stcLabel(VantorSettingsWindow& w) { return child<juce::Label>(w, 17); }

    Vantork6Mixer mixer;
    // A member of the fixture, so it outlives the windows that tests create locally and register
    // it with.
    ActionLog actions;
};

TEST_F(SettingsWindowTest, RateComboOffersTheRatesAndSendsThePickedOne)
{
    mixer.sampleRate = 48000.0;
    VantorSettingsWindow window(false, mixer);
    window.addActionListener(&actions);

    auto& combo = rateCombo(window);
    ASSERT_EQ(combo.getNumItems(), 6);
    const char* texts[] = {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(combo.getItemText(i), texts[i]);
        EXPECT_EQ(combo.getItemId(i), i + 1);
    }
    EXPECT_EQ(combo.getSelectedId(), 2);

    // ComboBox notifies only when the selection changes, so each pick must differ from the one
    // before it, starting from id 2. The message carries the rate in kHz with one decimal: id 4,
    // "96 kHz", sends "srate96.0".
    const std::pair<int, const char*> picks[] = {
        {4, "srate96.0"}, {1, "srate44.1"}, {2, "srate48.0"}, {5, "srate176.4"}};
    for (auto& [id, message] : picks)
    {
        actions.messages.clear();
        combo.setSelectedId(id, juce::sendNotificationSync);
        ASSERT_TRUE(runUntil([this] { return !actions.messages.isEmpty(); }));
        // Runs the loop a little longer after the first message, so that an unwanted second one
        // would show up in the comparison.
        vantor::test::runFor(50);
        EXPECT_EQ(actions.messages, juce::StringArray{message});
    }
}

TEST_F(SettingsWindowTest, RateZeroGivesAnEmptyCombo)
{
    VantorSettingsWindow window(false, mixer);
    EXPECT_EQ(rateCombo(window).getNumItems(), 0);

    // The items are settled when the window is built. A rate that arrives later does not fill a
    // combo that started empty.
    mixer.sampleRate = 48000.0;
    window.updateMixer(mixer);
    EXPECT_EQ(rateCombo(window).getNumItems(), 0);
}

TEST_F(SettingsWindowTest, UpdateSelectsTheItemOfTheWholeRate)
{
    mixer.sampleRate = 48000.0;
    VantorSettingsWindow window(false, mixer);
    auto& combo = rateCombo(window);

    // All cases run on one window, so their order matters: a rate without an item keeps the
    // selection of the case before it. Both Hz and kHz are understood, as 44100 and 44.1 select
    // the same item.
    const std::pair<double, int> cases[] = {
        {44100.0, 1}, {44.1, 1},     {176400.0, 5},
        {8000.0, 5}, // 8 kHz is no item, though "88.2 kHz" and "48 kHz" contain "8"
        {0.0, 5},    // no rate read: keep what is shown
        {-1.0, 5},    {192000.0, 6}, {32000.0, 6},
    };

    for (auto& [rate, selected] : cases)
    {
        mixer.sampleRate = rate;
        window.updateMixer(mixer);
        EXPECT_EQ(combo.getSelectedId(), selected) << rate;
    }
}

TEST_F(SettingsWindowTest, FirmwareWordsBecomeVersionTexts)
{
    // Each byte of the word is a character code: the low two stand after the point, the next one
    // before it, and the top one, if set, in front of that. Zero bytes are left out and letters
    // become capitals, so '2', 'a', '1' gives "2.A1". The text for 0 starts with a space because
    // the labels put "v" directly before it.
    const std::pair<int, const char*> cases[] = {
        {0, " is not available"},
        {('2' << 16) | ('a' << 8) | '1', "2.A1"},
        {('1' << 16) | ('0' << 8) | '5', "1.05"},
        {('0' << 24) | ('2' << 16) | ('0' << 8) | 'e', "02.0E"},
        {('0' << 16) | (0 << 8) | '5', "0.5"},
    };

    for (auto& [word, text] : cases)
        EXPECT_EQ(VantorSettingsWindow::extractFirmwareVersion(word), juce::String(text)) << word;

    VantorSettingsWindow window(false, mixer);
    EXPECT_EQ(dxpLabel(window).getText(), "DXP: v is not available");
    EXPECT_EQ(stcLabel(window).getText(), "STC: v is not available");

    mixer.dxpFirmwareVersion = ('1' << 16) | ('0' << 8) | '5';
    mixer.stcFirmwareVersion = ('2' << 16) | ('0' << 8) | 'e';
    window.updateMixer(mixer);
    EXPECT_EQ(dxpLabel(window).getText(), "DXP: v1.05");
    EXPECT_EQ(stcLabel(window).getText(), "STC: v2.0E");
}

TEST_F(SettingsWindowTest, ButtonsSendTheirActionsOrEndTheDialog)
{
    mixer.sampleRate = 48000.0;
    VantorSettingsWindow window(true, mixer);
    window.addActionListener(&actions);
    EXPECT_TRUE(window.getHWCtrlSettings());

    ModalDialog dialog(window, 500, 350);

    hwToggle(window).triggerClick();
    // The toggle sends the same message both ways, so a listener has to ask getHWCtrlSettings for
    // the new state. Waiting for the count makes sure one click is done before the next.
    ASSERT_TRUE(runUntil([this] { return actions.messages.size() == 1; }));
    EXPECT_FALSE(window.getHWCtrlSettings());
    hwToggle(window).triggerClick();
    ASSERT_TRUE(runUntil([this] { return actions.messages.size() == 2; }));
    EXPECT_TRUE(window.getHWCtrlSettings());

    factoryReset(window).triggerClick();
    monitoringReset(window).triggerClick();
    ASSERT_TRUE(runUntil([this] { return actions.messages.size() == 4; }));
    EXPECT_EQ(actions.messages,
              juce::StringArray({"settings_hw_cntr_setting", "settings_hw_cntr_setting",
                                 "settings_set_factory_default", "settings_reset_monitoring"}));
    // None of the actions so far may close the dialog; only then does the updater button's result
    // mean anything.
    EXPECT_FALSE(dialog.result().has_value());

    startUpdater(window).triggerClick();
    ASSERT_TRUE(dialog.ended());
    EXPECT_EQ(*dialog.result(), VantorSettingsWindow::startUpdaterResult);
}

TEST_F(SettingsWindowTest, OkEndsTheDialogWithZero)
{
    VantorSettingsWindow window(false, mixer);
    ModalDialog dialog(window, 500, 350);

    okButton(window).triggerClick();
    ASSERT_TRUE(dialog.ended());
    EXPECT_EQ(*dialog.result(), VantorSettingsWindow::okResult);
    // The button is centred, (500 - 80) / 2 = 210, and ends 10 above the bottom edge, 350 - 30 -
    // 10 = 310. Both follow from the size given to ModalDialog.
    EXPECT_EQ(okButton(window).getBounds(), juce::Rectangle<int>(210, 310, 80, 30));
}
} // namespace

namespace
{
// ---------------------------------------------------------------------------
// Pictures of both windows, for people to look at in build/screenshots

void saveScreenshot(const juce::Image& image, const juce::String& name)
{
    // Two steps up from the executable and into "screenshots": a program in build/tests writes to
    // build/screenshots.
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getParentDirectory()
                            .getChildFile("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    // FileOutputStream appends to an existing file, so without this a new picture would land
    // behind the bytes of the old one.
    file.deleteFile();

    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

TEST(WindowPictureTest, WindowsDrawTheirBackgroundsAndNameOutline)
{
    Vantork6Mixer mixer;
    mixer.sampleRate = 96000.0;
    mixer.dxpFirmwareVersion = ('1' << 16) | ('0' << 8) | '5';
    VantorSettingsWindow settings(false, mixer);
    settings.setSize(500, 350);
    settings.updateMixer(mixer);

    // The windows are painted into an image without being put on screen. A scale of 1 makes image
    // pixels match component coordinates, which the pixel checks rely on.
    const auto settingsImage = settings.createComponentSnapshot(settings.getLocalBounds(), true, 1.0f);
    saveScreenshot(settingsImage, "settings-window.png");
    EXPECT_EQ(settingsImage.getPixelAt(5, 5), juce::Colours::grey);
    EXPECT_EQ(settingsImage.getPixelAt(495, 300), juce::Colours::grey);

    VantorSnapShotParameter record;
    record.name = "Vocals";
    // Only the path is shown in the window; the test neither creates nor reads this file.
    record.snapshotFile = juce::File("/tmp/Vantork6Panel/Snapshot 3.Vantork6");
    VantorSnapshotWindow snapshot(3, &record, nullptr);
    snapshot.setSize(350, 250);

    const auto snapshotImage = snapshot.createComponentSnapshot(snapshot.getLocalBounds(), true, 1.0f);
    saveScreenshot(snapshotImage, "snapshot-window.png");
    const auto background = snapshot.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ(snapshotImage.getPixelAt(5, 5), background);

    // The name field (70, 20, 270 x 20) is outlined in turquoise: its top edge is far greener than the
    // ground.
    const auto outline = snapshotImage.getPixelAt(200, 20);
    // Green minus red is near 0 for greys and 224 - 64 = 160 for pure turquoise. Comparing with a
    // margin of 40 instead of an exact colour leaves room for an edge blended with what lies
    // behind it.
    const auto greenness = [](juce::Colour c) { return c.getGreen() - c.getRed(); };
    EXPECT_GT(greenness(outline), greenness(background) + 40);
}
} // namespace
