// The whole firmware update, the microcontroller stage and then the DXP flash,
// against the simulated interface with its boot loader and flash loader.
#include "UpdaterTestSupport.h"
#include "sim/SimFlashLoader.h"

#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::test;

namespace
{
// Drives a complete update against a second simulated part, the flash loader, which this fixture
// adds to the base fixture's device. A test starts the updater, calls confirmUpdate and then
// runToCompletion, which fills statuses while the message loop runs. Afterwards the test compares
// that list, the flash contents and the message boxes with what the update should have done.
class UpdaterDxpTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        // The device comes from the base fixture, so the handler is added only once the base SetUp
        // has run.
        device.addPortHandler(&flashLoader);
    }

    void TearDown() override
    {
        // The updater is destroyed while the simulated device is still complete; the handler is
        // then removed before the base fixture takes down the rest.
        component.reset();
        device.removePortHandler(&flashLoader);
        UpdaterFixture::TearDown();
    }

    /** Plugs the interface in and confirms an update once it offers one. */
    void confirmUpdate(bool dxpOnly = false)
    {
        plugInAndWaitForUpdate();
        component->getDxpOnlyToggle().setToggleState(dxpOnly, juce::dontSendNotification);
        component->getUpdateButton().triggerClick();
    }

    /** Runs the update to its end, collecting every status text seen on the way. */
    bool runToCompletion(int timeoutMs = 60000)
    {
        // An alert ends the wait as well as the completed text does, so a failed update returns at
        // once instead of using up the timeout. The comparison after the wait turns that case into
        // false.
        return runUntil(
                   [this]
                   {
                       const auto text = component->getStatusText();
                       // Only a change of text is recorded. A text that comes back later is listed
                       // again, so positions in the list follow the order of events.
                       if (statuses.isEmpty() || statuses.strings.getLast() != text)
                           statuses.add(text);
                       return text == completedText || !alerts().isEmpty();
                   },
                   timeoutMs) &&
               component->getStatusText() == completedText;
    }

    std::vector<uint8_t> dxpImage() const
    {
        juce::MemoryBlock bytes;
        // A file that cannot be read leaves the block empty and gives an empty vector, which the
        // size check in the whole-update test would catch.
        juce::File(component->getDxpFilePath()).loadFileAsData(bytes);
        const auto* data = static_cast<const uint8_t*>(bytes.getData());
        return {data, data + bytes.getSize()};
    }

    /** The message boxes other than the confirmation. */
    juce::StringArray alerts() const
    {
        juce::StringArray texts;
        for (auto& box : boxes)
            if (box.text != "Do you want to update\nthe firmware?")
                texts.add(box.text);
        return texts;
    }

    bool sawStatusLike(const juce::String& pattern) const
    {
        // The second argument makes the match case-sensitive.
        for (auto& text : statuses)
            if (text.matchesWildcard(pattern, false))
                return true;
        return false;
    }

    sim::SimFlashLoader flashLoader{bus};
    juce::StringArray statuses;
};
} // namespace

TEST_F(UpdaterDxpTest, WholeUpdateProgramsBothPartsAndClosesAfterPowerOff)
{
    auto& updater = start();
    flashLoader.setReplyDelay(5); // every report stays long enough to be seen
    confirmUpdate();
    ASSERT_TRUE(runToCompletion()) << updater.getStatusText() << " " << alerts().joinIntoString("|");

    EXPECT_TRUE(statuses.contains(stcDoneText));
    EXPECT_TRUE(statuses.contains("ready"));
    EXPECT_TRUE(sawStatusLike("erase */100"));
    EXPECT_TRUE(sawStatusLike("write */100"));
    // indexOf gives the first occurrence, so this proves that the microcontroller stage was
    // reported as done before the flash stage first became ready.
    EXPECT_LT(statuses.indexOf(stcDoneText), statuses.indexOf("ready"));

    const auto image = dxpImage();
    ASSERT_EQ(image.size(), 0x20000u);
    EXPECT_EQ(flashLoader.getFlash(0, (int)image.size()), image);
    EXPECT_EQ(bootLoader.getStatistics().ends, 1);
    EXPECT_TRUE(updater.getDoneButton().isVisible());
    EXPECT_TRUE(updater.getDoneButton().isEnabled());
    EXPECT_TRUE(alerts().isEmpty());

    // Switching the interface off closes the updater with return value 2.
    unplug();
    ASSERT_TRUE(runUntil([&] { return !quitValues.isEmpty(); }));
    // The Array constructor taking one int makes an array holding the value 2, not an array of two
    // elements, so this also checks that quitting was requested just once.
    EXPECT_EQ(quitValues, juce::Array<int>(2));
}

TEST_F(UpdaterDxpTest, DxpOnlyUpdateLeavesTheMicrocontrollerAlone)
{
    auto& updater = start();
    confirmUpdate(true);
    ASSERT_TRUE(runToCompletion()) << updater.getStatusText();
    EXPECT_TRUE(statuses.contains("Begin to update DXP."));
    // Without a single hello, the boot loader was not even probed.
    EXPECT_EQ(bootLoader.getStatistics().hellos, 0);
    EXPECT_EQ(flashLoader.getFlash(0, 0x20000), dxpImage());
}

TEST_F(UpdaterDxpTest, PowerCycleWatchStaysQuietWhileTheFlashIsProgrammed)
{
    auto timings = fastTimings();
    timings.progressWatchMs = 100;
    timings.progressCheckMs = 100;
    auto& updater = start(timings);
    flashLoader.setReplyDelay(15); // the flash stage outlasts the watch by far
    confirmUpdate();
    ASSERT_TRUE(runToCompletion()) << updater.getStatusText();

    const int ready = statuses.indexOf("ready");
    ASSERT_GE(ready, 0);
    // Only the texts from "ready" onwards are checked, because that is where the flash stage shows
    // itself.
    for (int i = ready; i < statuses.size(); ++i)
        EXPECT_NE(statuses[i], powerCycleText);
}

TEST_F(UpdaterDxpTest, FlashFailureShowsItsAlertAndNeverTheCompletion)
{
    auto& updater = start();
    flashLoader.setFault(sim::SimFlashLoader::Fault::answerCode, sim::SimFlashLoader::Stage::write, 3, 3);
    confirmUpdate(true);
    ASSERT_FALSE(runToCompletion());
    EXPECT_EQ(alerts(), juce::StringArray("Device no response,Please restart!"));
    // The last percentage stays on display: the alert neither clears it nor replaces it with the
    // completed text.
    EXPECT_TRUE(updater.getStatusText().matchesWildcard("write */100", false)) << updater.getStatusText();
    EXPECT_FALSE(updater.getDoneButton().isVisible());
}
