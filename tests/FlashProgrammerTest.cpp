// The flash engine, its operation queue and the job runner against the simulated
// flash loader on the in-process bus, with the engine's intervals shortened.
#include "COperation.h"
#include "DxpFlashDriver.h"
#include "MessageLoop.h"
#include "WavTransClass.h"
#include "notify/UserNotifier.h"
#include "sim/SimFlashLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vantor;
using vantor::test::runFor;
using vantor::test::runUntil;
using Fault = sim::SimFlashLoader::Fault;
using Stage = sim::SimFlashLoader::Stage;

namespace
{
// Exercises firmware transfers end to end: queued operations drive an engine that talks over an
// in-process MIDI bus to a simulated loader, and the checks read both the posted events and the
// loader's flash. FlashTestBase owns the bus, loader, image file and collected alerts;
// FlashEngineTest adds a bare queue whose recorder advances it, while JobRunnerTest goes through
// WavTransClass and sees only owner callbacks and alerts. Engine events arrive as messages, so a
// test queues its work, starts the connection and then pumps the message loop with runUntil or
// runFor. Timings must be set before connecting, or the job starts at full-length periods.
constexpr int imageSize = 0x20000;

/** The engine's periods, all shortened by one factor so that they keep their order. */
communication::Timings fastTimings()
{
    return communication::Timings{}.shortenedBy(20);
}

/** For the tests of giving up: a few discoveries, not the program's hundred. */
communication::Timings givingUpSoon()
{
    // Only the retry limit differs from fastTimings(); the periods stay the same, so waits
    // computed from either set agree.
    auto t = fastTimings();
    t.discoveryRetryLimit = 3;
    return t;
}

/** Keeps the engine's log lines (a port-selection block per discovery) out of the test's output. */
struct QuietLog : juce::Logger
{
    void logMessage(const juce::String&) override {}
};

/** Long enough for a time-out and a restarted timer to have shown themselves. */
int settleMs()
{
    // Three times the span of a time-out plus one tick, so an engine that wrongly kept its timer
    // going has time to post a further event before a test checks that there was none.
    const auto t = fastTimings();
    return t.stepMs * (t.timeoutTicks + 1) * 3;
}

// Builds a repeatable pattern. Multiplying by 131 runs through all 256 byte values in each
// 256-byte page, and the second term shifts the pattern by 7 per page, so that neighbouring
// 4096-byte blocks differ: block 0 starts with 0, block 1 with 16 * 7 = 112. A block written one
// place too far therefore shows up in the comparison.
std::vector<uint8_t> makeImage(int size)
{
    std::vector<uint8_t> image((size_t)size);
    for (int i = 0; i < size; ++i)
        image[(size_t)i] = (uint8_t)((i * 131 + (i >> 8) * 7) & 0xFF); // plenty of bytes above 0x7F
    return image;
}

// The pointer carries no length; the tests pair it with 4096, which makes the driver a transfer of
// one block.
const uint8_t* driverImage()
{
    return reinterpret_cast<const uint8_t*>(DxpFlashDriver::dxp_flash_driver_bin);
}

// One posted event with its two arguments. The arguments default to 0, so an expected entry such
// as {EventType::Connected} also demands that the engine sent no other values with it.
struct Event
{
    EventType type;
    int first = 0, second = 0;

    bool operator==(const Event& other) const
    {
        return type == other.type && first == other.first && second == other.second;
    }
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Event; a failed comparison then prints the type and arguments as numbers instead of raw
// bytes.
void PrintTo(const Event& e, std::ostream* os)
{
    *os << "{" << (int)e.type << ", " << e.first << ", " << e.second << "}";
}

/** Records the engine's events and moves the queue on, as the job runner does. */
struct EventRecorder : juce::MessageListener
{
    // The event is stored before the queue moves on, so the list keeps the order of arrival even
    // if the next operation posts at once. The reference cast throws std::bad_cast if some other
    // kind of message is delivered here.
    void handleMessage(const juce::Message& message) override
    {
        const auto& e = dynamic_cast<const CCustomMessage&>(message);
        events.push_back({(EventType)e.getType(), e.getArg1(), e.getArg2()});
        if ((EventType)e.getType() == EventType::NextOperation && queue != nullptr)
            exhausted = queue->ProcessNextOperation();
    }

    bool has(EventType type) const
    {
        return std::any_of(events.begin(), events.end(), [type](const Event& e) { return e.type == type; });
    }

    // Copies the list from the first event of that type to the end, which leaves out whatever
    // number of discovery retries came earlier. The result is empty if the type never occurred, so
    // check the size before indexing.
    std::vector<Event> from(EventType first) const
    {
        auto it =
            std::find_if(events.begin(), events.end(), [first](const Event& e) { return e.type == first; });
        return {it, events.end()};
    }

    // While this is null the recorder only records, and a NextOperation event does not advance
    // anything.
    COperation* queue = nullptr;
    // Holds the latest result of ProcessNextOperation(), which is true once no operation is left;
    // tests use it as the sign that the whole job is done.
    bool exhausted = false;
    std::vector<Event> events;
};

/** A queue of its own with its recorder, for tests that run one job per case. */
struct RecordedQueue
{
    RecordedQueue()
    {
        // The link back to the queue can be set only here, once both members exist; the queue
        // itself received the recorder's address at construction.
        events.queue = &ops;
        ops.getEngine().setTimings(fastTimings());
    }

    // Declared before the queue that points to it, so it is built first and destroyed last;
    // swapping the two would let the queue outlive its listener.
    EventRecorder events;
    COperation ops{&events};
};

// The shared bench for both fixtures. Members of derived fixtures, such as a queue or a runner,
// are destroyed before the members here, so an engine is gone before the bus, the loader and the
// image file it used.
class FlashTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::Logger::setCurrentLogger(&quietLog);
        loader.plugIn();
        writeImage(makeImage(imageSize));
    }

    // JUCE keeps only a plain pointer to the logger, so it must be cleared before the quietLog
    // member is destroyed with the fixture.
    void TearDown() override { juce::Logger::setCurrentLogger(nullptr); }

    // Keeps the bytes in memory and on disk in step, since flashHoldsImage() compares against the
    // memory copy while the engine reads the file. The assertion leaves only this helper; the
    // calling test goes on after a failure.
    void writeImage(const std::vector<uint8_t>& bytes)
    {
        image = bytes;
        ASSERT_TRUE(imageFile.getFile().replaceWithData(bytes.data(), bytes.size()));
    }

    // Returns a copy because the wide pointer belongs to a temporary string. The c_str() that
    // callers take from the result lasts until the end of the call it is passed to.
    std::wstring imagePath() const { return imageFile.getFile().getFullPathName().toWideCharPointer(); }

    // Compares just the first image.size() bytes; anything the loader holds beyond them needs a
    // check of its own.
    bool flashHoldsImage() const { return loader.getFlash(0, (int)image.size()) == image; }

    QuietLog quietLog;
    midiio::MidiBus bus;
    // Sits between the bus and the loader on purpose: members are built in this order and torn
    // down in reverse, and both neighbours refer to the same bus.
    midiio::ScopedMidiSystem scopedBus{bus};
    sim::SimFlashLoader loader{bus};
    juce::TemporaryFile imageFile;
    std::vector<uint8_t> image;
    juce::Array<notify::Message> alerts;
    // Collects each alert instead of showing it, and leaves the answer callback uncalled. It comes
    // after the alerts array so that the array exists for as long as the handler does.
    notify::ScopedHandler alertHandler{[this](const notify::Message& m, std::function<void(int)>)
                                       { alerts.add(m); }};
};

//==============================================================================
class FlashEngineTest : public FlashTestBase
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the loader is plugged in and the image is on disk before
        // a test can connect.
        FlashTestBase::SetUp();
        recorder.queue = &queue;
        queue.getEngine().setTimings(fastTimings());
    }

    /** Connects, then runs the queued operations until the predicate on the events holds. */
    bool run(std::function<bool()> until)
    {
        // Operations have to be queued before this call, because the connection is what sets the
        // job going.
        queue.AutoConnect();
        return runUntil(until);
    }

    /** Starts a job of its own (the driver, the id check and the whole image) against
        the loader with the fault given, whose discovery answers leave after delayMs. */
    void startDiscoveryJob(RecordedQueue& job, Fault fault, int delayMs)
    {
        // Fault and delay are set before connecting, so that they already apply to the first
        // probe.
        loader.setFault(fault);
        loader.setDiscoveryReplyDelay(delayMs);
        job.ops.AddSendDriverOperationByBuffer(driverImage(), 4096);
        job.ops.AddCheckIDOperation(0);
        // The length counts 16-bit words, so 0x400000 asks for 0x800000 bytes, far more than the
        // file holds, and the engine has to cut it down. A failure here returns from this helper
        // alone, before connecting, and the caller's wait then runs out.
        ASSERT_TRUE(job.ops.AddWriteOperation(imagePath().c_str(), 0, 0, 0, 0x400000));
        job.ops.AutoConnect();
    }

    // Declared ahead of the queue for the same reason as in RecordedQueue: the queue holds its
    // address.
    EventRecorder recorder;
    COperation queue{&recorder};
};

TEST_F(FlashEngineTest, SystemJobPostsItsEventsInOrderAndWritesTheImage)
{
    queue.AddSendDriverOperationByBuffer(driverImage(), 4096);
    queue.AddCheckIDOperation(0);
    ASSERT_TRUE(queue.AddWriteOperation(imagePath().c_str(), 0, 0, 0, 0x400000));

    ASSERT_TRUE(run([&] { return recorder.exhausted; }));

    // The first WriteProgress is the driver's single block, the later ones are the image. Erase
    // progress names the sector about to be erased, counted from 0: 0x20000 bytes cover two
    // sectors of 0x10000, hence 0 of 2 and 1 of 2.
    std::vector<Event> expected{{EventType::Connected},
                                {EventType::DriverTransferStarted},
                                {EventType::WriteProgress, 4096, 4096},
                                {EventType::TransferFinished},
                                {EventType::DriverAccepted},
                                {EventType::NextOperation},
                                {EventType::FlashIdAccepted},
                                {EventType::NextOperation},
                                {EventType::FileShorterThanLength},
                                {EventType::LengthAdjusted, imageSize},
                                {EventType::EraseStarted},
                                {EventType::EraseProgress, 0, 2},
                                {EventType::EraseProgress, 1, 2},
                                {EventType::EraseFinished},
                                {EventType::WriteStarted}};
    // 0x20000 / 4096 gives 32 progress events, the last of them with both counts at 131072.
    for (int done = 4096; done <= imageSize; done += 4096)
        expected.push_back({EventType::WriteProgress, done, imageSize});
    expected.insert(expected.end(),
                    {{EventType::TransferFinished}, {EventType::WriteFinished}, {EventType::NextOperation}});
    // The comparison covers the complete tail of the list, so an extra, missing or reordered event
    // fails it.
    EXPECT_EQ(recorder.from(EventType::Connected), expected);

    EXPECT_TRUE(flashHoldsImage());
    EXPECT_EQ(loader.getDriver(), std::vector<uint8_t>(driverImage(), driverImage() + 4096));
    EXPECT_EQ(queue.getEngine().getSectors().size(), 16u);
    EXPECT_EQ(queue.GetSize(), 3); // finished operations still count until the queue is cleared
    EXPECT_EQ(queue.getEngine().getStep(), Idle);
}

TEST_F(FlashEngineTest, ShortTransferSendsWholeBlocksAndReportsTrueByteCounts)
{
    writeImage(makeImage(5000));
    queue.AddSendDriverOperationByBuffer(driverImage(), 4096);
    queue.AddWriteOperation(imagePath().c_str(), 0, 0, 0, 0);

    ASSERT_TRUE(run([&] { return recorder.exhausted; }));
    const auto write = recorder.from(EventType::WriteStarted);
    // Guards the two indexed checks below; index 0 is WriteStarted itself.
    ASSERT_GE(write.size(), 3u);
    EXPECT_EQ(write[1], (Event{EventType::WriteProgress, 4096, 5000}));
    // The second block carries the remaining 904 bytes of the file but goes out as a full 4096, so
    // progress must stop at 5000 and not reach 8192.
    EXPECT_EQ(write[2], (Event{EventType::WriteProgress, 5000, 5000}));
    EXPECT_TRUE(flashHoldsImage());
    // These 3192 bytes lie between the end of the file and the end of the second block, where
    // padding must read like erased flash.
    const auto filler = loader.getFlash(5000, 8192 - 5000);
    EXPECT_TRUE(std::all_of(filler.begin(), filler.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(FlashEngineTest, LengthGrowsToTheTouchedSectorsEndWithinTheFile)
{
    // One and a half sectors: the file is long enough to fill sector 0 and still has 0x8000 bytes
    // that must not be written.
    writeImage(makeImage(0x18000));
    queue.AddSendDriverOperationByBuffer(driverImage(), 4096);
    queue.AddWriteOperation(imagePath().c_str(), 0, 0, 0, 0x4000); // 0x8000 bytes: inside sector 0

    ASSERT_TRUE(run([&] { return recorder.exhausted; }));
    EXPECT_TRUE(recorder.has(EventType::LengthAdjusted));
    // In bytes, although the request was in words. Erasing clears a sector as a whole, so the
    // request for 0x8000 bytes is widened to fill all 0x10000 of it from the file.
    EXPECT_EQ(queue.getEngine().getLength(), 0x10000);
    EXPECT_EQ(loader.getStatistics().erases, 1);
    EXPECT_EQ(loader.getFlash(0, 0x10000), std::vector<uint8_t>(image.begin(), image.begin() + 0x10000));
}

TEST_F(FlashEngineTest, RefusedWritesEndInTheirEventWithNothingErased)
{
    struct Case
    {
        const char* name;
        int fileOffsetWords, flashOffsetWords;
        EventType expected;
    };
    // Offsets are in words: 0x4000 is byte 0x8000, the middle of sector 0; imageSize / 2 is byte
    // 0x20000, exactly the end of the file; imageSize is byte 0x40000, beyond it.
    const Case cases[] = {
        {"offset inside a sector", 0, 0x4000, EventType::OffsetNotAtSector},
        {"file offset at the file's end", imageSize / 2, 0, EventType::NothingToErase},
        {"file offset past the file's end", imageSize, 0, EventType::NothingToErase},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordedQueue job;
        auto& events = job.events;
        auto& ops = job.ops;
        ops.AddSendDriverOperationByBuffer(driverImage(), 4096);
        ops.AddWriteOperation(imagePath().c_str(), 0, c.fileOffsetWords, c.flashOffsetWords, 0);
        ops.AutoConnect();
        ASSERT_TRUE(runUntil([&] { return events.has(c.expected); }));
        // The checks that follow are about absent events, so they mean something only after a
        // time-out would have had time to fire.
        runFor(settleMs());
        EXPECT_FALSE(events.has(EventType::EraseStarted));
        EXPECT_FALSE(events.has(EventType::NoResponse)); // a failure is reported once, and the engine rests
        EXPECT_EQ(ops.getEngine().getStep(), Idle);
    }
    EXPECT_EQ(loader.getStatistics().erases, 0);
}

TEST_F(FlashEngineTest, DriverWithoutSectorTableIsRefused)
{
    const std::vector<uint8_t> emptyDriver(4096, 0);
    const std::vector<uint8_t> shortDriver(18, 0x40); // the table runs past the driver's end
    // Both buffers are declared outside the loop and so outlive the queues that are given their
    // pointers.
    for (const auto* driver : {&emptyDriver, &shortDriver})
    {
        RecordedQueue job;
        auto& events = job.events;
        auto& ops = job.ops;
        ops.AddSendDriverOperationByBuffer(driver->data(), (int)driver->size());
        ops.AutoConnect();
        // The refusal arrives as an event of the running job, which is why the test connects
        // although no driver block may be sent.
        ASSERT_TRUE(runUntil([&] { return events.has(EventType::DriverWithoutSectors); }));
        EXPECT_FALSE(events.has(EventType::DriverTransferStarted));
    }
    EXPECT_EQ(loader.getStatistics().driverBlocks, 0);
}

TEST_F(FlashEngineTest, DiscoveryIgnoresRepliesNamingOutputsItMayNotUse)
{
    queue.getEngine().setTimings(givingUpSoon());
    // With the loader silent, the forged replies below are the only answers the engine can
    // receive.
    loader.setFault(Fault::silent);
    bus.addOutput(
        "Other synth", [](const juce::MidiMessage&) {}, "other-out");
    queue.AutoConnect();

    // The other synth's output is one the port filter refused; index 7 does not exist.
    const auto outputs = bus.getAvailableOutputs();
    const int refused = outputs.indexOf(juce::MidiDeviceInfo("Other synth", "other-out"));
    // indexOf() gives -1 for a missing device, and a reply forged with that would not test the
    // port filter.
    ASSERT_GE(refused, 0);
    for (int index : {refused, 7})
        bus.sendFromDevice(sim::SimFlashLoader::defaultPortIdentifier,
                           DxpFlashMessage::makeDiscoveryReply(index, false));
    // The first retry marks the end of the discovery period in which both forged replies came in,
    // so a connection made from either would be visible by now.
    ASSERT_TRUE(runUntil([&] { return recorder.has(EventType::DiscoveryRetry); }));
    EXPECT_FALSE(recorder.has(EventType::Connected));
    EXPECT_FALSE(queue.getEngine().isConnected());

    ASSERT_TRUE(runUntil([&] { return recorder.has(EventType::DiscoveryGivenUp); }));
    EXPECT_EQ(loader.getStatistics().probes, 0); // the silent loader counts nothing
}

TEST_F(FlashEngineTest, RepeatedDiscoveryFindsTheSameLoaderAgain)
{
    // Counts the events afresh at each call, because isConnected() alone could not tell a second
    // discovery from the first one's result.
    auto connections = [&]
    {
        return std::count_if(recorder.events.begin(), recorder.events.end(),
                             [](const Event& e) { return e.type == EventType::Connected; });
    };
    queue.AutoConnect();
    ASSERT_TRUE(runUntil([&] { return connections() == 1; }));
    queue.AutoConnect(); // as a connection check does
    ASSERT_TRUE(runUntil([&] { return connections() == 2; }));
    EXPECT_FALSE(recorder.has(EventType::SeveralLoaders));
    EXPECT_TRUE(queue.getEngine().isConnected());
}

TEST_F(FlashEngineTest, LateAnswersToRepeatedProbesAreNoSecondLoader)
{
    // Answers that take several discovery periods: each probe sent meanwhile is
    // answered later on the same pair.
    struct Case
    {
        const char* name;
        Fault fault;
        bool severalLoaders;
    };
    const Case cases[] = {{"one loader", Fault::none, false}, {"two loaders", Fault::twoLoaders, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordedQueue job;
        auto& events = job.events;
        // With answers five periods late, the engine probes again several times before the first
        // answer, and the answers to those probes come in after it has connected.
        startDiscoveryJob(job, c.fault, fastTimings().discoveryMs * 5);

        ASSERT_TRUE(runUntil([&] { return events.exhausted || events.has(EventType::SeveralLoaders); }));
        // Until every answer is in: more of them than probes show a second loader at any time.
        runFor(fastTimings().discoveryMs * 6);
        EXPECT_EQ(events.has(EventType::SeveralLoaders), c.severalLoaders);
        // Proves that the delay did cause repeated probes; with a single probe the case would show
        // nothing.
        EXPECT_GE(loader.getStatistics().probes, 2);
        // The flash is checked only where the job may finish. In the second case it still holds
        // the image from the first, so its contents would say nothing.
        if (!c.severalLoaders)
        {
            EXPECT_TRUE(flashHoldsImage());
        }
    }
}

TEST_F(FlashEngineTest, AnswersReceivedBeforeABusyDiscoveryTickCount)
{
    // The answers come after the discovery period, while the message thread is still
    // busy: the discovery's tick then waits in the queue ahead of their handling.
    struct AnswerCounter : midiio::MidiInputCallback
    {
        void handleIncomingMidiMessage(midiio::MidiInputPort*, const juce::MidiMessage& m) override
        {
            if (DxpFlashMessage::parseLoaderReply(m).kind == DxpFlashMessage::LoaderReply::Kind::discovery)
                ++count;
        }
        // Atomic because the callback runs off the test's thread: the count rises while that
        // thread spins in the loop below without handling messages.
        std::atomic<int> count{0};
    };
    struct Case
    {
        const char* name;
        Fault fault;
        int answers;
    };
    // Two loaders first, while the flash is still blank.
    const Case cases[] = {{"two loaders", Fault::twoLoaders, 2}, {"one loader", Fault::none, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordedQueue job;
        auto& events = job.events;
        // One and a half periods, so the tick is due before the answers arrive.
        startDiscoveryJob(job, c.fault, fastTimings().discoveryMs * 3 / 2);

        // Opened after the engine's input, this one is told of each answer after it.
        AnswerCounter answers;
        auto input = bus.openInput(sim::SimFlashLoader::defaultPortIdentifier, &answers);
        ASSERT_NE(input, nullptr);
        input->start();
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        // Yields instead of pumping messages, which is the point of the test: the tick and the
        // answers both pile up unhandled. The ten-second limit keeps a lost answer from hanging
        // the run.
        while (answers.count < c.answers && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        input->stop();
        ASSERT_EQ(answers.count, c.answers);

        ASSERT_TRUE(runUntil([&] { return events.exhausted || events.has(EventType::SeveralLoaders); }));
        EXPECT_EQ(events.has(EventType::SeveralLoaders), c.answers == 2);
        // The tick must count answers that were received but not yet handled; otherwise it would
        // report a retry and send a second probe.
        EXPECT_FALSE(events.has(EventType::DiscoveryRetry));
        EXPECT_EQ(loader.getStatistics().probes, 1);
        EXPECT_EQ(flashHoldsImage(), c.answers == 1);
    }
}

TEST_F(FlashEngineTest, SimulatedLoaderRefusesToWriteOverUnerasedFlash)
{
    // Keeps the codes of acknowledgements only and drops other replies. The lock is needed because
    // the bus callback appends while the test reads, and get() hands out a copy so that nothing
    // refers to the list outside the lock.
    struct AckCollector : midiio::MidiInputCallback
    {
        void handleIncomingMidiMessage(midiio::MidiInputPort*, const juce::MidiMessage& m) override
        {
            const auto reply = DxpFlashMessage::parseLoaderReply(m);
            const juce::ScopedLock sl(lock);
            if (reply.kind == DxpFlashMessage::LoaderReply::Kind::ack)
                codes.push_back(reply.code);
        }
        std::vector<int> get() const
        {
            const juce::ScopedLock sl(lock);
            return codes;
        }
        juce::CriticalSection lock;
        std::vector<int> codes;
    } acks;

    // This test talks to the loader directly, without the engine, because the other tests rely on
    // the simulation noticing a write that was not preceded by an erase.
    auto input = bus.openInput(sim::SimFlashLoader::defaultPortIdentifier, &acks);
    auto output = bus.openOutput(sim::SimFlashLoader::defaultPortIdentifier);
    ASSERT_TRUE(input != nullptr && output != nullptr);
    input->start();

    uint8_t message[DxpFlashMessage::dataMessageSize];
    const int size = DxpFlashMessage::writeDataMessage(image.data(), 4096, message, (int)sizeof(message));
    // Sends a start with the address and then the data. Only the data message is acknowledged, so
    // three blocks and one erase give the four codes awaited below. The encoded message is built
    // once and reused.
    auto writeBlockAt = [&](uint32_t wordAddress)
    {
        output->sendMessageNow(DxpFlashMessage::makeTransferStart(wordAddress, false));
        output->sendMessageNow(juce::MidiMessage(message, size));
    };

    writeBlockAt(0); // never erased
    output->sendMessageNow(DxpFlashMessage::makeErase(0));
    writeBlockAt(0);
    writeBlockAt(0); // written already
    ASSERT_TRUE(runUntil([&] { return acks.get().size() == 4; }));
    input->stop();
    // In sending order: write refused with 3, erase accepted with 0, write accepted with 0,
    // repeated write refused with 3.
    EXPECT_EQ(acks.get(), (std::vector<int>{3, 0, 0, 3}));
    EXPECT_EQ(loader.getFlash(0, 4096), std::vector<uint8_t>(image.begin(), image.begin() + 4096));
    EXPECT_EQ(loader.getStatistics().refusedWrites, 2);
}

TEST(FlashOperationQueue, PathsLongerThanTheRecordAreRefusedNotCut)
{
    EventRecorder events;
    COperation ops{&events};
    // The record needs room for the terminating null, so pathCapacity - 1 characters is the
    // longest path that fits.
    const std::wstring fits(Flash_Operation::pathCapacity - 1, L'a');
    const std::wstring tooLong(Flash_Operation::pathCapacity, L'a');

    EXPECT_FALSE(ops.AddWriteOperation(tooLong.c_str(), 0, 0, 0, 0));
    // The first path fits and the second does not; the operation must be refused whole, leaving
    // the queue empty.
    EXPECT_FALSE(ops.AddCompareOperation(fits.c_str(), 0, tooLong.c_str()));
    EXPECT_EQ(ops.GetSize(), 0);
    EXPECT_TRUE(ops.ProcessNextOperation()); // empty
    EXPECT_EQ(ops.GetCurrentOperation(), nullptr);

    ASSERT_TRUE(ops.AddReadOperation(fits.c_str(), 0, 0, 0));
    ASSERT_TRUE(ops.AddEraseOperation(1, 2, 3, 4, 5));
    EXPECT_EQ(ops.GetSize(), 2);
}

//==============================================================================
/** The owner of a job runner: records every report. */
struct OwnerRecorder : wavFunCallback
{
    struct Report
    {
        int state;
        double progress;
    };

    void WavClassMessageCallback(WavTransClass* reporter) override
    {
        reports.push_back({reporter->transState, reporter->transProgress});
    }

    bool finished() const
    {
        return std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.state == 4; });
    }

    std::vector<Report> reports;
};

class JobRunnerTest : public FlashTestBase
{
protected:
    WavTransClass& startJob(juce::Array<juce::File> files,
                            const communication::Timings& timings = fastTimings())
    {
        runner = std::make_unique<WavTransClass>(&owner);
        // Has to come before the files are handed over, since getArrayFiles() starts the job.
        runner->getEngine().setTimings(timings);
        runner->getArrayFiles(files, {});
        return *runner;
    }

    WavTransClass& startJob(const communication::Timings& timings = fastTimings())
    {
        return startJob({imageFile.getFile()}, timings);
    }

    // Declared before the runner, which holds its address, so the runner is destroyed first.
    OwnerRecorder owner;
    std::unique_ptr<WavTransClass> runner;
};

TEST_F(JobRunnerTest, OwnerSeesConnectionDriverErasesWritesAndTheEnd)
{
    startJob();
    ASSERT_TRUE(runUntil([&] { return owner.finished(); }));

    // In order: the connection, the driver's only block at 4096 of 4096, then the two erases at 0
    // / 2 and 1 / 2.
    std::vector<std::pair<int, double>> expected{{0, 0.0}, {3, 1.0}, {2, 0.0}, {2, 0.5}};
    for (int block = 1; block <= 32; ++block)
        expected.push_back({3, block / 32.0});
    expected.push_back({4, 1.0}); // the write's last progress stays with the end

    // Stops the test on a different count, so that the loop cannot index past the reports; 4 + 32
    // + 1 makes 37.
    ASSERT_EQ(owner.reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(owner.reports[i].state, expected[i].first);
        EXPECT_DOUBLE_EQ(owner.reports[i].progress, expected[i].second);
    }
    EXPECT_TRUE(flashHoldsImage());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(JobRunnerTest, InjectedFaultsEndInTheirAlertAndNeverInCompletion)
{
    const juce::String noResponse = "Device no response,Please restart!";
    struct Case
    {
        const char* name;
        Fault fault;
        Stage stage;
        int index, code;
        juce::String alert;
        int lastState;
    };
    // The index counts answers within a stage from 0, so 31 is the last of the image's 32 blocks.
    // The last state shows how far reports got: a failing driver leaves 0 because its progress
    // follows the acknowledgement, while a failing first erase already leaves 2 because erase
    // progress is reported beforehand.
    const Case cases[] = {
        {"two loaders", Fault::twoLoaders, Stage::write, 0, 0, "There are more than one Flash connected!", 0},
        {"wrong flash id", Fault::wrongFlashId, Stage::checkId, 0, 0, "Flash ID is not compatible!", 3},
        {"failure during the driver", Fault::answerCode, Stage::driver, 0, 3, noResponse, 0},
        {"unknown code for the driver", Fault::answerCode, Stage::driver, 0, 0x55, noResponse, 0},
        {"hold without end during the id check", Fault::answerCode, Stage::checkId, 0, 2, noResponse, 3},
        {"failure during an erase", Fault::answerCode, Stage::erase, 1, 3, noResponse, 2},
        {"unknown code for an erase", Fault::answerCode, Stage::erase, 0, 0x41, noResponse, 2},
        {"failure during the write", Fault::answerCode, Stage::write, 5, 3, noResponse, 3},
        {"hold without end during the write", Fault::answerCode, Stage::write, 9, 2, noResponse, 3},
        {"unknown code for the last block", Fault::answerCode, Stage::write, 31, 0x7F, noResponse, 3},
        {"erase acknowledgement lost", Fault::dropAck, Stage::erase, 0, 0, noResponse, 2},
        {"block acknowledgement lost", Fault::dropAck, Stage::write, 12, 0, noResponse, 3},
        {"driver acknowledgement lost", Fault::dropAck, Stage::driver, 0, 0, noResponse, 0},
        {"unplugged while writing", Fault::unplug, Stage::write, 7, 0, noResponse, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Alerts, reports and the loader belong to the fixture and are shared by the cases, so
        // each one starts by resetting them and plugging the loader in again.
        alerts.clear();
        owner.reports.clear();
        loader.plugIn();
        loader.setFault(c.fault, c.stage, c.index, c.code);
        loader.setUnplugHandler([this] { loader.unplug(); });

        // Two loaders show only when both answers to one probe count: on a busy machine a
        // shortened discovery can time out, and the answers in flight when its ports are
        // opened again may be lost. That case keeps the program's own discovery period.
        startJob(c.fault == Fault::twoLoaders ? communication::Timings{} : fastTimings());
        ASSERT_TRUE(runUntil([&] { return !alerts.isEmpty(); }));
        // Gives a second alert time to appear, so that the count of one below proves the failure
        // is reported once.
        runFor(settleMs());

        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].text, c.alert);
        EXPECT_EQ(alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE(alerts[0].title.isEmpty());
        EXPECT_FALSE(owner.finished());
        ASSERT_FALSE(owner.reports.empty());
        EXPECT_EQ(owner.reports.back().state, c.lastState);
        EXPECT_EQ(runner->transState, c.lastState);
        EXPECT_EQ(runner->getEngine().getStep(), Idle);
        // Deletes the runner before the next case clears the lists and changes the fault, so that
        // its late events cannot land in that case's reports.
        runner.reset();
    }
}

TEST_F(JobRunnerTest, SilentLoaderIsRetriedThenGivenUpWithoutAlert)
{
    loader.setFault(Fault::silent);
    auto& job = startJob();
    job.getEngine().setTimings(givingUpSoon());
    ASSERT_TRUE(runUntil([&] { return job.getStatusText() == "Module Connecting ..."; }));
    // Six periods for a limit of three retries, which leaves room for the engine to give up and
    // for any alert to follow.
    runFor(givingUpSoon().discoveryMs * (givingUpSoon().discoveryRetryLimit + 3));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(owner.reports.empty());
    // No report was made, so the state must still be the one set when the image was handed over.
    EXPECT_EQ(job.transState, WavTransClass::ImageGiven);
}

TEST_F(JobRunnerTest, MissingImageIsReportedOnceTheLoaderIsFound)
{
    // The type is spelled out because a bare {} would fit either overload of startJob().
    startJob(juce::Array<juce::File>{});
    ASSERT_TRUE(runUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts[0].text, "FilePath2");
    // The single report is the connection: the missing file is noticed only after it, and before
    // any driver block is sent.
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].state, 0);
    runFor(settleMs());
    EXPECT_EQ(loader.getStatistics().driverBlocks, 0);
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(JobRunnerTest, EventsForADeletedRunnerAreDropped)
{
    startJob();
    // Connection, driver and two erases make four reports, so the sixth means block 2 of 32: the
    // runner is deleted in the middle of the write, when further events are still to come.
    ASSERT_TRUE(runUntil([&] { return owner.reports.size() > 5; }));
    runner.reset();
    // Taken after the deletion, so any report that reaches the owner from a leftover event changes
    // the count.
    const auto reports = owner.reports.size();
    runFor(settleMs());
    EXPECT_EQ(owner.reports.size(), reports);
}
} // namespace
