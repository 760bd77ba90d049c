#include "MessageLoop.h"
#include "PanelCommandLine.h"
#include "PanelProcess.h"
#include "PanelWindowGeometry.h"
#include "SingleInstanceChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/file.h>
#include <sys/syscall.h>
#include <thread>

namespace
{
using namespace vantor::test;
using PanelCommandLine::Request;
using Outcome = SingleInstanceChannel::Outcome;

juce::Displays::Display makeDisplay(bool primary, juce::Rectangle<int> userArea)
{
    juce::Displays::Display display{};
    display.isMain = primary;
    display.totalArea = userArea;
    display.userArea = userArea;
    display.scale = 1.0;
    return display;
}

/** Sends raw bytes as a later start would and returns the listener's reply line ("" on none). */
std::string sendRaw(const juce::File& socketFile, const std::string& bytes)
{
    const int fd = connectTo(socketFile);
    if (fd < 0)
        return "no connection";

    std::string reply;
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size())
    {
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            reply.push_back(c);
    }
    ::close(fd);
    return reply;
}

std::string framed(const std::string& text)
{
    return std::to_string(text.size()) + "\n" + text;
}

/** A connection that sends nothing, made without waiting; -1 when the listener's backlog is full. */
int connectWithoutWaiting(const juce::File& socketFile)
{
    const auto address = addressOf(socketFile);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::connect(fd, (const sockaddr*)&address, sizeof(address)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

/** A later start's hand-over, run on a thread of its own so the test sees whether it ends. */
struct HandOverInBackground
{
    HandOverInBackground(const juce::File& folder, const juce::String& commandLine, int timeoutMs = 10000)
        : channel(folder)
    {
        channel.handOverTimeoutMs = timeoutMs;
        thread = std::thread(
            [this, commandLine]
            {
                outcome = channel.claimOrHandOver(commandLine, {});
                done = true;
            });
    }

    ~HandOverInBackground() { thread.join(); }

    SingleInstanceChannel channel;
    Outcome outcome = Outcome::unavailable;
    std::atomic<bool> done{false};
    std::thread thread;
};

/** Leaves a socket file that nobody listens on, as a crashed panel does. */
void leaveStaleSocket(const juce::File& socketFile)
{
    const auto address = addressOf(socketFile);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, (const sockaddr*)&address, sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(socketFile.exists());
}
} // namespace

TEST(PanelCommandLineTest, WordsCountOnlyAsTheWholeCommandLineIgnoringCase)
{
    const struct
    {
        const char* commandLine;
        Request expected;
    } cases[] = {
        {"/SHUTDOWN", Request::shutdown},
        {"/shutdown", Request::shutdown},
        {"/Default", Request::factoryDefaults},
        {"/defaults", Request::factoryDefaults},
        {"/INIT", Request::init},
        {"/default /init", Request::ordinary},
        {"/shutdown now", Request::ordinary},
        {"", Request::ordinary},
        {"/defaultss", Request::ordinary},
    };

    for (auto& c : cases)
        EXPECT_EQ(PanelCommandLine::parse(c.commandLine), c.expected) << c.commandLine;
}

TEST(PanelWindowGeometryTest, StartSizeFollowsThePrimaryDisplaysUserAreaHeight)
{
    const struct
    {
        std::optional<int> userAreaHeight;
        int width, height;
    } cases[] = {
        {1291, 595, 816}, {1292, 942, 1292}, {2160, 942, 1292}, {std::nullopt, 595, 816}, {0, 595, 816},
    };

    for (auto& c : cases)
    {
        const auto size = PanelWindowGeometry::startSize(PanelWindowGeometry::startScale(c.userAreaHeight));
        EXPECT_EQ(size, juce::Point<int>(c.width, c.height)) << c.userAreaHeight.value_or(-1);
    }
}

TEST(PanelWindowGeometryTest, WindowIsCentredOnThePrimaryUserAreaOrElseOnTheFirstDisplay)
{
    const auto side = makeDisplay(false, {-1920, 0, 1920, 1080});
    const auto tall = makeDisplay(true, {0, 40, 2560, 1400});

    auto placement = PanelWindowGeometry::startPlacement({side, tall});
    EXPECT_FLOAT_EQ(placement.scale, 0.95f);
    EXPECT_EQ(placement.bounds, juce::Rectangle<int>(809, 94, 942, 1292));

    // No display marked primary: the small size, centred on the first display in the list.
    placement = PanelWindowGeometry::startPlacement({side, makeDisplay(false, {0, 40, 2560, 1400})});
    EXPECT_FLOAT_EQ(placement.scale, 0.6f);
    EXPECT_EQ(placement.bounds, juce::Rectangle<int>(-1920 + 662, 132, 595, 816));

    placement = PanelWindowGeometry::startPlacement({});
    EXPECT_EQ(placement.bounds, juce::Rectangle<int>(0, 0, 595, 816));
}

TEST(PanelWindowGeometryTest, LargestSizeFitsTheDisplaysFreeAreaAtTheDesignsAspect)
{
    using Size = juce::Point<int>;
    const juce::BorderSize<int> frame{20, 1, 5, 1}, none;
    const Size designMinimum{496, 680}, designMaximum{992, 1360};
    const struct
    {
        juce::Rectangle<int> freeArea;
        juce::BorderSize<int> frame;
        Size minimum, maximum;
    } cases[] = {
        // Large enough: the design's own limits.
        {{0, 40, 2560, 1400}, frame, designMinimum, designMaximum},
        {{0, 0, 1920, 1385}, frame, designMinimum, designMaximum},
        // The most common screen: the height decides, rounded down at each step.
        {{0, 0, 1920, 1080}, frame, designMinimum, {769, 1054}},
        {{0, 0, 1920, 1080}, none, designMinimum, {787, 1078}},
        {{1920, 0, 1920, 1050}, frame, designMinimum, {747, 1024}},
        // A portrait display: the width decides.
        {{0, 0, 600, 1920}, frame, designMinimum, {598, 819}},
        // Smaller than the design's smallest size: the smallest comes down too.
        {{0, 0, 1024, 600}, frame, {419, 574}, {419, 574}},
        // No room at all: nothing to go by.
        {{}, frame, designMinimum, designMaximum},
    };

    for (auto& c : cases)
    {
        const auto limits = PanelWindowGeometry::limitsFor(c.freeArea, c.frame);
        EXPECT_EQ(limits.minimum, c.minimum) << c.freeArea.toString();
        EXPECT_EQ(limits.maximum, c.maximum) << c.freeArea.toString();
    }
}

class SingleInstanceChannelTest : public ::testing::Test
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    SingleInstanceChannel::Receiver recorder()
    {
        return [this](const juce::String& line) { received.add(line); };
    }

    juce::File root = makeTemporaryFolder("vantor-channel-test");
    juce::File folder = root.getChildFile("channel");
    juce::StringArray received;
};

TEST_F(SingleInstanceChannelTest, LaterStartHandsItsWholeCommandLineToTheFirst)
{
    SingleInstanceChannel first(folder);
    ASSERT_EQ(first.claimOrHandOver("/init", recorder()), Outcome::listening);

    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const juce::String line = juce::CharPointer_UTF8("/default \"a b\" Gr\xc3\xbc\xc3\x9f\x65");
    SingleInstanceChannel second(folder);
    EXPECT_EQ(second.claimOrHandOver(line, {}), Outcome::handedOver);
    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 1; }));
    SingleInstanceChannel third(folder);
    EXPECT_EQ(third.claimOrHandOver({}, {}), Outcome::handedOver);

    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, juce::StringArray(line, juce::String()));

    // Once the first lets go, the next start becomes the running one.
    first.release();
    EXPECT_FALSE(first.getSocketFile().exists());
    SingleInstanceChannel next(folder);
    EXPECT_EQ(next.claimOrHandOver({}, {}), Outcome::listening);
}

TEST_F(SingleInstanceChannelTest, StaleSocketOfACrashedPanelDoesNotStopTheNextStart)
{
    ASSERT_EQ(::mkdir(folder.getFullPathName().toRawUTF8(), 0700), 0);
    SingleInstanceChannel probe(folder);
    ASSERT_TRUE(probe.getLockFile().create());
    leaveStaleSocket(probe.getSocketFile());

    SingleInstanceChannel first(folder);
    ASSERT_EQ(first.claimOrHandOver({}, recorder()), Outcome::listening);

    SingleInstanceChannel second(folder);
    EXPECT_EQ(second.claimOrHandOver("/shutdown", {}), Outcome::handedOver);
    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "/shutdown");
}

TEST_F(SingleInstanceChannelTest, FolderThatIsNotPrivateToThisUserIsRefused)
{
    const auto elsewhere = root.getChildFile("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.getFullPathName().toRawUTF8(), 0700), 0);

    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"open to others", [&] { ::mkdir(folder.getFullPathName().toRawUTF8(), 0755); }},
        {"symbolic link", [&] { elsewhere.createSymbolicLink(folder, true); }},
        {"a file", [&] { folder.create(); }},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's", [&]
                         {
                             ::mkdir(folder.getFullPathName().toRawUTF8(), 0700);
                             [[maybe_unused]] const int r =
                                 ::chown(folder.getFullPathName().toRawUTF8(), 65534, 65534);
                         }});

    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.make();

        SingleInstanceChannel channel(folder);
        EXPECT_EQ(channel.claimOrHandOver("/shutdown", recorder()), Outcome::unavailable);
        EXPECT_FALSE(channel.getProblem().isEmpty());
        EXPECT_FALSE(channel.getSocketFile().exists());
        EXPECT_FALSE(channel.getLockFile().exists());
        EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

        folder.isDirectory() && !folder.isSymbolicLink() ? folder.deleteRecursively() : folder.deleteFile();
    }
}

TEST_F(SingleInstanceChannelTest, ListenerRefusesOverlongOrNonTextMessagesAndGoesOn)
{
    SingleInstanceChannel first(folder);
    first.connectionTimeoutMs = 500;
    ASSERT_EQ(first.claimOrHandOver({}, recorder()), Outcome::listening);
    const auto socket = first.getSocketFile();

    const std::string longest(SingleInstanceChannel::maxMessageBytes, 'x');
    EXPECT_EQ(sendRaw(socket, std::to_string(SingleInstanceChannel::maxMessageBytes + 1) + "\n"), "refused");
    EXPECT_EQ(sendRaw(socket, "1234567890\n"), ""); // more digits than any allowed length
    EXPECT_EQ(sendRaw(socket, "-1\n"), "refused");

    // Only strict UTF-8: a second spelling of "/" must not turn into "/shutdown".
    for (const char* text : {"a\0b", "\xff\xfe", "\xc0\xafshutdown", "\xe0\x80\xafshutdown", "\xed\xa0\x80",
                             "\xf4\x90\x80\x80", "\xe2\x82"})
    {
        const std::string bytes = text[0] == 'a' ? std::string(text, 3) : std::string(text);
        EXPECT_EQ(sendRaw(socket, framed(bytes)), "refused")
            << juce::String::toHexString(bytes.data(), (int)bytes.size());
    }

    EXPECT_EQ(sendRaw(socket, "10\nshort"), ""); // sender stalls: dropped after the time-out
    EXPECT_EQ(sendRaw(socket, ""), "");          // a bare connection delivers nothing

    // A later start with an overlong command line is told so; one at the limit goes through.
    SingleInstanceChannel tooLong(folder);
    EXPECT_EQ(tooLong.claimOrHandOver(juce::String(longest) + "x", {}), Outcome::refused);
    EXPECT_EQ(sendRaw(socket, framed(longest)), "ok");

    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], juce::String(longest));
}

TEST_F(SingleInstanceChannelTest, FloodOfHandOversIsMergedAndShutdownStillGetsThrough)
{
    SingleInstanceChannel first(folder);
    ASSERT_EQ(first.claimOrHandOver({}, recorder()), Outcome::listening);
    const auto socket = first.getSocketFile();

    // The message loop is busy elsewhere meanwhile: nothing is delivered until it runs.
    int accepted = 0;
    for (int i = 0; i < 1500; ++i)
    {
        const std::string line = i % 3 == 0   ? "/default"
                                 : i % 3 == 1 ? "/DEFAULTS"
                                              : "start " + std::to_string(i);
        accepted += sendRaw(socket, framed(line)) == "ok" ? 1 : 0;
    }
    EXPECT_EQ(accepted, 1500);
    EXPECT_EQ(first.pendingHandOvers(), 2) << "one factory reset and one bringing to the front";

    SingleInstanceChannel stopper(folder);
    EXPECT_EQ(stopper.claimOrHandOver("/shutdown", {}), Outcome::handedOver);
    EXPECT_EQ(first.pendingHandOvers(), 3);

    ASSERT_TRUE(vantor::test::runUntil([&] { return received.contains("/shutdown"); }));
    EXPECT_EQ(received, juce::StringArray("/default", "start 2", "/shutdown"));
    EXPECT_EQ(first.pendingHandOvers(), 0);

    // Merging holds only while one is waiting: the same command later is delivered again.
    EXPECT_EQ(sendRaw(socket, framed("/default")), "ok");
    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received[3], "/default");
}

TEST_F(SingleInstanceChannelTest, SlowSendersDoNotHoldUpALaterStart)
{
    SingleInstanceChannel first(folder);
    first.connectionTimeoutMs = 600000; // stalling senders would hold the listener all test long
    ASSERT_EQ(first.claimOrHandOver({}, recorder()), Outcome::listening);

    std::vector<int> stalling;
    for (int i = 0; i < 4 * SingleInstanceChannel::maxConnections; ++i)
        if (const int fd = connectWithoutWaiting(first.getSocketFile()); fd >= 0)
            stalling.push_back(fd);

    {
        HandOverInBackground later(folder, "/shutdown");
        const bool ended = vantor::test::runUntil([&] { return later.done.load(); }, 60000);
        // Let the listener go on in any case, so the hand-over's thread can end.
        for (const int fd : stalling)
            ::close(fd);
        ASSERT_TRUE(ended);
        EXPECT_EQ(later.outcome, Outcome::handedOver);
    }
    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "/shutdown");
}

TEST_F(SingleInstanceChannelTest, HandOverGivesUpWithinItsLimitWhateverTheOtherSideDoes)
{
    // Another process holds the lock and the socket but never answers.
    ASSERT_EQ(::mkdir(folder.getFullPathName().toRawUTF8(), 0700), 0);
    const auto socket = folder.getChildFile(SingleInstanceChannel::socketName);
    const int lock =
        ::open(folder.getChildFile(SingleInstanceChannel::lockName).getFullPathName().toRawUTF8(),
               O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    for (const bool backlogFull : {false, true})
    {
        SCOPED_TRACE(backlogFull ? "connections wait in a full backlog"
                                 : "connections are taken, never answered");
        const auto address = addressOf(socket);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(listener, (const sockaddr*)&address, sizeof(address)), 0);
        ASSERT_EQ(::listen(listener, backlogFull ? 0 : 64), 0);
        std::vector<int> waiting;
        while (backlogFull)
            if (const int fd = connectWithoutWaiting(socket); fd >= 0)
                waiting.push_back(fd);
            else
                break;

        {
            HandOverInBackground later(folder, "/shutdown", 1000);
            const bool ended = vantor::test::runUntil([&] { return later.done.load(); }, 30000);
            // Closing the socket ends a connect that would otherwise wait for ever.
            ::close(listener);
            ASSERT_TRUE(ended);
            EXPECT_EQ(later.outcome, Outcome::noAnswer);
            EXPECT_FALSE(later.channel.getProblem().isEmpty());
        }
        for (const int fd : waiting)
            ::close(fd);
        ::unlink(socket.getFullPathName().toRawUTF8());
    }
    ::close(lock);
}

TEST_F(SingleInstanceChannelTest, ListenerIgnoresSendersOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to send as another user";

    SingleInstanceChannel first(folder);
    ASSERT_EQ(first.claimOrHandOver({}, recorder()), Outcome::listening);
    const auto socket = first.getSocketFile();

    // Open the way in, so only the listener's own check stands between the other user and it.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0711), 0);
    ASSERT_EQ(::chmod(socket.getFullPathName().toRawUTF8(), 0666), 0);

    const auto address = addressOf(socket);
    const std::string message = framed("/shutdown");
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only raw system calls here: the child of a threaded process.
        if (::syscall(SYS_setgid, 65534) != 0 || ::syscall(SYS_setuid, 65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, (const sockaddr*)&address, sizeof(address)) != 0)
            ::_exit(3);
        ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        char c = 0;
        ::_exit(::recv(fd, &c, 1, 0) <= 0 ? 0 : 4); // closed without an answer
    }

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The child ended once the listener had closed its connection, so nothing of it is on its way.
    EXPECT_EQ(sendRaw(socket, framed("mine")), "ok");
    ASSERT_TRUE(vantor::test::runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received, juce::StringArray("mine"));
}

namespace
{
juce::String storedWindowPosition(const PanelSandbox& sandbox, bool& present)
{
    present = false;
    if (auto settings = sandbox.readSettings())
        for (auto* value : settings->getChildWithTagNameIterator("VALUE"))
            if (value->getStringAttribute("name") == "WindowPosition")
            {
                present = true;
                return value->getStringAttribute("val");
            }
    return {};
}
} // namespace

TEST(PanelProgramTest, InitResetsTheWindowPositionAndExitsWith4321)
{
    PanelSandbox sandbox;
    sandbox.storeWindowPosition("10 20 942 1292");

    PanelProcess panel(sandbox, {"/init"});
    // Exit codes are eight bits wide here: 4321 arrives as 4321 & 0xff.
    EXPECT_EQ(panel.waitForExitCode(startDeadlineMs), 4321 & 0xff);

    bool present = false;
    EXPECT_EQ(storedWindowPosition(sandbox, present), "");
    EXPECT_TRUE(present);
}

TEST(PanelProgramTest, ShutdownAtAFirstStartEndsAtOnceWithoutAWindow)
{
    PanelSandbox sandbox;
    PanelProcess panel(sandbox, {"/SHUTDOWN"});
    EXPECT_EQ(panel.waitForExitCode(startDeadlineMs), 0);

    // No window was made, so none stored its state; and the channel was given up.
    EXPECT_FALSE(sandbox.settingsFile().exists());
    EXPECT_FALSE(sandbox.socketFile().exists());
}

TEST(PanelProgramTest, LaterStartsHandOverAndShutdownEndsTheRunningPanel)
{
    PanelSandbox sandbox;
    sandbox.storeWindowPosition("10 20 600 800");
    PanelProcess first(sandbox, {});
    ASSERT_TRUE(vantor::test::runUntil([&] { return sandbox.panelIsListening(); }, startDeadlineMs));

    PanelProcess second(sandbox, {});
    EXPECT_EQ(second.waitForExitCode(), 0);
    PanelProcess third(sandbox, {"/default", "extra"});
    EXPECT_EQ(third.waitForExitCode(), 0);
    vantor::test::runFor(500);
    EXPECT_FALSE(first.hasExited());
    EXPECT_TRUE(sandbox.panelIsListening());

    PanelProcess stopper(sandbox, {"/shutdown"});
    EXPECT_EQ(stopper.waitForExitCode(), 0);
    EXPECT_EQ(first.waitForExitCode(), 0);

    // The running panel stored its window state on the way out: the start size, centred on this
    // display as the program finds it, whatever position an earlier run had stored.
    bool present = false;
    EXPECT_EQ(storedWindowPosition(sandbox, present),
              PanelWindowGeometry::startPlacement().bounds.toString());
    EXPECT_FALSE(sandbox.socketFile().exists());
}

TEST(PanelProgramTest, StaleSocketOfACrashedPanelDoesNotStopTheNextStart)
{
    PanelSandbox sandbox;
    {
        PanelProcess crashed(sandbox, {});
        ASSERT_TRUE(vantor::test::runUntil([&] { return sandbox.panelIsListening(); }, startDeadlineMs));
        ::kill(crashed.pid, SIGKILL);
        EXPECT_EQ(crashed.waitForExitCode(), -1);
    }
    ASSERT_TRUE(sandbox.socketFile().exists());
    ASSERT_FALSE(sandbox.panelIsListening());

    PanelProcess next(sandbox, {});
    ASSERT_TRUE(vantor::test::runUntil([&] { return sandbox.panelIsListening(); }, startDeadlineMs));
    PanelProcess stopper(sandbox, {"/shutdown"});
    EXPECT_EQ(stopper.waitForExitCode(), 0);
    EXPECT_EQ(next.waitForExitCode(), 0);
}

namespace
{
/** A process running the executable at that path, found through /proc; 0 when there is none. */
pid_t processRunning(const juce::File& executable)
{
    const std::filesystem::path wanted = executable.getFullPathName().toStdString();
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error))
    {
        const auto name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code gone; // a process that ends meanwhile, or a zombie, has no executable
        if (std::filesystem::read_symlink(entry->path() / "exe", gone) == wanted)
            return (pid_t)std::stoi(name);
    }
    return 0;
}

/** Both programs copied into one folder, as an installation puts them. */
struct InstalledPrograms
{
    explicit InstalledPrograms(const PanelSandbox& sandbox)
        : bin(sandbox.root.getChildFile("bin"))
    {
        bin.createDirectory();
        for (auto* built : {VANTOR_PANEL_APP, VANTOR_UPDATER_APP})
        {
            const std::filesystem::path from(built);
            std::filesystem::copy_file(from, std::filesystem::path(bin.getFullPathName().toStdString()) /
                                                 from.filename());
        }
    }

    // The panel the updater starts is not a child of this process: whatever a failed test
    // leaves running ends here.
    ~InstalledPrograms()
    {
        while (const pid_t left = processRunning(panel))
            if (::kill(left, SIGKILL) != 0 ||
                !vantor::test::runUntil([&] { return processRunning(panel) != left; }, 5000))
                break;
    }

    juce::File bin;
    juce::File panel = bin.getChildFile("Vantor k6 Control");
    juce::File updater = bin.getChildFile("VantorFWUpdatek6");
};
} // namespace

TEST(PanelProgramTest, ClosingTheUpdaterStartsTheInstalledPanelAgain)
{
    PanelSandbox sandbox;
    InstalledPrograms installed{sandbox};
    ASSERT_TRUE(installed.panel.existsAsFile());
    ASSERT_TRUE(installed.updater.existsAsFile());

    PanelProcess updater(sandbox, {"/panel=" + installed.panel.getFullPathName().toStdString()},
                         installed.updater.getFullPathName().toStdString());
    ASSERT_TRUE(updater.started());

    // JUCE turns an interrupt into an ordinary quit on Linux; a terminate signal would end the
    // program without its shutdown. Once the updater has logged the panel it was given, its
    // main component exists and the interrupt reaches its message loop.
    const auto updaterLog = sandbox.config.getChildFile("VantorUpdate.log");
    ASSERT_TRUE(vantor::test::runUntil(
        [&] { return updaterLog.loadFileAsString().contains("Panel path:") || updater.hasExited(); },
        startDeadlineMs));
    ASSERT_FALSE(updater.hasExited()) << "the updater ended by itself";
    ::kill(updater.pid, SIGINT);
    EXPECT_EQ(updater.waitForExitCode(startDeadlineMs), 0);

    // On its way out the updater started the panel it was given, which outlives it.
    ASSERT_TRUE(vantor::test::runUntil([&] { return sandbox.panelIsListening(); }, startDeadlineMs));
    EXPECT_NE(processRunning(installed.panel), 0);

    PanelProcess stopper(sandbox, {"/shutdown"}, installed.panel.getFullPathName().toStdString());
    EXPECT_EQ(stopper.waitForExitCode(startDeadlineMs), 0);
    EXPECT_TRUE(
        vantor::test::runUntil([&] { return processRunning(installed.panel) == 0; }, startDeadlineMs));
    EXPECT_FALSE(sandbox.socketFile().exists());
}

TEST(PanelProgramTest, SimulatedPanelKeepsItsSettingsInAFolderOfItsOwn)
{
    PanelSandbox sandbox;
    // Without XDG_STATE_HOME the sandbox's home decides where the folder is.
    const auto* given = std::getenv("XDG_STATE_HOME");
    const std::string stateHome = given != nullptr ? given : "";
    ::unsetenv("XDG_STATE_HOME");
    const juce::ScopeGuard restore{[&]
                                   {
                                       if (!stateHome.empty())
                                           ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
                                   }};
    const auto kept = sandbox.home.getChildFile(
        ".local/state/vantor-k6-control-simulated/Vantork6Panel/Vantork6Panel.settings");

    // Once linked to the simulated interface, the panel saves the mixer state it was sent.
    PanelProcess harness(sandbox, {}, VANTOR_PANEL_HARNESS);
    EXPECT_TRUE(
        vantor::test::runUntil([&] { return kept.existsAsFile() || harness.hasExited(); }, startDeadlineMs));
    ASSERT_FALSE(harness.hasExited());
    ::kill(harness.pid, SIGKILL);
    EXPECT_EQ(harness.waitForExitCode(), -1);

    // The next run finds it there; a real panel's settings are never touched.
    EXPECT_TRUE(kept.existsAsFile());
    EXPECT_FALSE(sandbox.settingsFile().exists());
}

TEST(PanelProgramTest, SimulatedPanelKeepsOnePanelPerSettingsFolderAndSavesItsWindowAtShutdown)
{
    PanelSandbox sandbox;
    const auto folder = sandbox.root.getChildFile("simulated");
    const auto settings = folder.getChildFile("Vantork6Panel/Vantork6Panel.settings");
    const auto windowState = [&]
    {
        if (const auto xml = juce::parseXML(settings))
            for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
                if (value->getStringAttribute("name") == "WindowPosition")
                    return value->getStringAttribute("val");
        return juce::String();
    };
    const std::vector<std::string> inFolder{"--settings-folder", folder.getFullPathName().toStdString()};

    PanelProcess first(sandbox, inFolder, VANTOR_PANEL_HARNESS);
    ASSERT_TRUE(vantor::test::runUntil([&] { return settings.existsAsFile() || first.hasExited(); },
                                       startDeadlineMs));
    ASSERT_FALSE(first.hasExited());

    // A simulated panel of another folder runs beside it, linked to an interface of its own.
    const auto otherFolder = sandbox.root.getChildFile("other");
    PanelProcess other(sandbox, {"--settings-folder", otherFolder.getFullPathName().toStdString()},
                       VANTOR_PANEL_HARNESS);
    EXPECT_TRUE(vantor::test::runUntil(
        [&]
        {
            return otherFolder.getChildFile("Vantork6Panel/Vantork6Panel.settings").existsAsFile() ||
                   other.hasExited();
        },
        startDeadlineMs));
    EXPECT_FALSE(other.hasExited());
    EXPECT_FALSE(first.hasExited());

    // A later start of the same folder hands its word over and ends; the running panel shuts down
    // and stores its window state on the way out.
    auto shutdownArguments = inFolder;
    shutdownArguments.push_back("/shutdown");
    PanelProcess later(sandbox, shutdownArguments, VANTOR_PANEL_HARNESS);
    EXPECT_EQ(later.waitForExitCode(startDeadlineMs), 0);
    EXPECT_EQ(first.waitForExitCode(startDeadlineMs), 0);
    EXPECT_TRUE(windowState().isNotEmpty());
}
