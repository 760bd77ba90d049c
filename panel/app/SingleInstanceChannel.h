#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Keeps one control panel per user and hands a later start's command line to it.

    The first start takes an exclusive lock on a file in a folder that only this user can enter
    (mode 0700, owned by the user, not a symbolic link) and listens on a Unix socket beside it. A
    later start finds the lock taken, connects, checks that the listener runs as the same user and
    sends its whole command line as one length-prefixed UTF-8 text; the running panel checks the
    sender's user the same way, refuses anything longer than maxMessageBytes or not strict UTF-8,
    answers and passes the text to its receiver on the message thread.

    A flood of later starts cannot pile work onto the message thread: command lines that do the
    same thing on the running panel share one place in the queue (one bringing to the front, one
    factory reset, one "/shutdown"), so the queue never holds more than one of each. The listener
    reads up to maxConnections senders at once, each within connectionTimeoutMs; when all places
    are taken a sender slower than slowSenderMs makes room for the newcomer, or else the newcomer
    is told "busy". A later start told "busy" tries again until its own time-out.

    The kernel drops the lock when a panel dies, so a socket left behind by a crash is known to be
    stale and is replaced by the next start. */
class SingleInstanceChannel
{
public:
    enum class Outcome
    {
        listening,  // this process is now the running panel
        handedOver, // the running panel took the command line
        refused,    // the running panel refused the command line
        noAnswer,   // another panel holds the lock but did not answer in time
        unavailable // the folder is not private to this user: no single instance
    };

    using Receiver = std::function<void(const juce::String& commandLine)>;

    static constexpr int maxMessageBytes = 16 * 1024;
    static constexpr int maxConnections = 32;

    /** $XDG_RUNTIME_DIR/vantor-k6-control when the runtime folder is usable, otherwise the folder
        "vantor-k6-control" in the user's application-data folder. */
    static juce::File defaultFolder();
    /** The same place for a folder of another name. */
    static juce::File defaultFolder(const juce::String& name);

    explicit SingleInstanceChannel(juce::File folder = defaultFolder());
    ~SingleInstanceChannel();

    /** Becomes the listening panel, or hands commandLine to the one that runs. The receiver is
        called on the message thread for the command lines later starts send, alike ones that are
        still waiting merged into the first. Blocks for at most handOverTimeoutMs, whatever the
        other side does. */
    Outcome claimOrHandOver(const juce::String& commandLine, Receiver receiver);

    /** Stops taking command lines but keeps the lock, so a start during shut-down waits for the
        lock rather than running beside this panel. */
    void stopListening();

    /** Stops listening and lets go of the lock. */
    void release();

    /** Why the channel is unavailable or the hand-over failed; empty otherwise. */
    juce::String getProblem() const { return problem; }

    /** Command lines taken but not yet passed to the receiver. */
    int pendingHandOvers() const;

    juce::File getFolder() const { return folder; }
    juce::File getSocketFile() const { return folder.getChildFile(socketName); }
    juce::File getLockFile() const { return folder.getChildFile(lockName); }

    static constexpr const char* socketName = "panel.socket";
    static constexpr const char* lockName = "panel.lock";

    int handOverTimeoutMs = 10000;  // a first start can spend seconds in its constructor
    int connectionTimeoutMs = 2000; // a sender has this long to send its command line
    int slowSenderMs = 200;         // after this long a sender may be dropped for a newer one
    int retryIntervalMs = 20;

private:
    /** Shared with the message thread's callback, which may run after the channel is gone. */
    struct Delivery : std::enable_shared_from_this<Delivery>
    {
        void enqueue(const juce::String& commandLine);
        void deliverPending();

        Receiver receiver;
        std::atomic<bool> active{true};
        std::mutex lock;
        std::vector<std::pair<int, juce::String>> pending; // kind and first command line of it
        bool posted = false;
    };

    struct Connection
    {
        int fd;
        double opened;
        std::string bytes;
    };
    double deadlineOf(const Connection& c) const { return c.opened + connectionTimeoutMs; }

    bool preparePrivateFolder();
    bool tryLock();
    bool startListening(Receiver receiver);
    enum class Attempt
    {
        notConnected,
        answered
    };
    Attempt tryHandOver(const juce::String& commandLine, Outcome& outcome, double deadline);
    void listen();
    void accept(std::vector<Connection>& connections);
    /** Takes what the sender has sent; false once it is done with: answered, dropped or gone. */
    bool read(Connection& connection);

    juce::File folder;
    juce::String problem;
    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::shared_ptr<Delivery> delivery;
    std::thread listener;

    JUCE_DECLARE_NON_COPYABLE(SingleInstanceChannel)
};
