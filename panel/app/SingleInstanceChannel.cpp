/*
 * Decides by a file lock whether this process listens for later starts or hands its command line
 * to the process that does. The lock holder runs a poll loop on its own thread, which collects
 * length-prefixed messages, answers them and queues the accepted ones; a callback on the message
 * thread then drains the queue. The queue lives in a shared Delivery object guarded by a mutex,
 * while connections belong to the listener thread alone. The lock must be taken before the socket
 * path is touched and let go only after the socket is gone.
 */
#include "SingleInstanceChannel.h"

#include "PanelCommandLine.h"
#include "StrictUtf8.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr const char* folderName = "vantor-k6-control";
constexpr const char* acceptedReply = "ok\n";
constexpr const char* refusedReply = "refused\n";
constexpr const char* busyReply = "busy\n";
constexpr int maxLengthDigits = 9;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Rounds up, so 0.3 ms left waits 1 ms instead of spinning on zero time-outs, and stops at 0
// because poll takes a negative time-out as waiting for ever.
int remainingMs(double deadline)
{
    return juce::jmax(0, (int)std::ceil(deadline - nowMs()));
}

// Setting the descriptor to -1 makes a second call do nothing, which lets the clean-up paths
// overlap.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool isPrivateFolder(const char* path, juce::String& why)
{
    struct stat info
    {
    };
    // lstat looks at the path itself, so a symbolic link fails the folder test even when it points
    // to a suitable folder.
    if (::lstat(path, &info) != 0)
        why = "cannot be read (" + juce::String(std::strerror(errno)) + ")";
    else if (!S_ISDIR(info.st_mode))
        why = "is not a folder";
    else if (info.st_uid != ::geteuid())
        why = "belongs to another user";
    else if ((info.st_mode & 077) != 0)
        why = "can be entered by other users";
    else
        return true;
    return false;
}

// False when the path does not fit sun_path together with its terminating zero.
// preparePrivateFolder checks this once, so the later callers, which use the same path, ignore the
// result.
bool makeAddress(const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName();
    address = {};
    address.sun_family = AF_UNIX;
    if ((size_t)path.getNumBytesAsUTF8() >= sizeof(address.sun_path))
        return false;
    std::strncpy(address.sun_path, path.toRawUTF8(), sizeof(address.sun_path) - 1);
    return true;
}

// The kernel supplies the user id of the process at the other end, so nothing the peer sends can
// influence it.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof(credentials) && credentials.uid == ::geteuid();
}

/** Waits until the non-blocking fd is ready for events; false on time-out or error. */
bool waitFor(int fd, short events, double deadline)
{
    for (;;)
    {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, remainingMs(deadline));
        if (result < 0 && errno == EINTR)
            continue;
        return result > 0 && (entry.revents & events) != 0;
    }
}

/** Reads bytes of the non-blocking fd up to a newline, at most limit of them before it. */
bool readLine(int fd, std::string& line, size_t limit, double deadline)
{
    line.clear();
    for (;;)
    {
        // One byte at a time, so nothing after the newline is consumed. With limit bytes already
        // held, only a newline is still accepted; a closed connection before it counts as failure.
        char c = 0;
        const auto got = ::recv(fd, &c, 1, 0);
        if (got == 1 && c == '\n')
            return true;
        if (got == 1 && line.size() < limit)
            line.push_back(c);
        else if (got == 1 || got == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
        else if (errno == EAGAIN && !waitFor(fd, POLLIN, deadline))
            return false;
    }
}

bool sendAll(int fd, const char* data, size_t size, double deadline)
{
    for (size_t done = 0; done < size;)
    {
        // MSG_NOSIGNAL turns writing to a closed peer into an error return instead of a SIGPIPE
        // that would end the process. A partial send just moves done forward.
        const auto sent = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (sent > 0)
            done += (size_t)sent;
        else if (sent == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
        else if (errno == EAGAIN && !waitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

/** A short answer to a sender that waits for it; it always fits a fresh socket's buffer. */
void answer(int fd, const char* reply)
{
    [[maybe_unused]] const auto sent = ::send(fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
}

/** Command lines of one kind do the same thing on the running panel, so one of each is enough. */
int handOverKind(const juce::String& commandLine)
{
    using PanelCommandLine::Request;
    switch (PanelCommandLine::parse(commandLine))
    {
    case Request::shutdown:
        return 2;
    case Request::factoryDefaults:
        return 1;
    case Request::ordinary:
    case Request::init: // at a later start only brings the window to the front
        break;
    }
    return 0;
}
} // namespace

juce::File SingleInstanceChannel::defaultFolder()
{
    return defaultFolder(folderName);
}

juce::File SingleInstanceChannel::defaultFolder(const juce::String& name)
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable("XDG_RUNTIME_DIR", {});
    juce::String why;
    // An unset or relative runtime path, or a runtime folder that other users can enter, leads to
    // the application-data folder instead.
    if (juce::File::isAbsolutePath(runtime) && isPrivateFolder(runtime.toRawUTF8(), why))
        return juce::File(runtime).getChildFile(name);

    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(name);
}

SingleInstanceChannel::SingleInstanceChannel(juce::File folderToUse)
    : folder(std::move(folderToUse))
{
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    release();
}

bool SingleInstanceChannel::preparePrivateFolder()
{
    const auto path = folder.getFullPathName();
    if (!juce::File::isAbsolutePath(path))
    {
        problem = "no folder for the single-instance channel";
        return false;
    }

    folder.getParentDirectory().createDirectory();
    // An existing folder is accepted here because the check below judges it in the same way as a
    // new one.
    if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
    {
        problem = path + " cannot be made (" + juce::String(std::strerror(errno)) + ")";
        return false;
    }

    juce::String why;
    if (!isPrivateFolder(path.toRawUTF8(), why))
    {
        problem = path + " " + why;
        return false;
    }

    sockaddr_un address{};
    if (!makeAddress(getSocketFile(), address))
    {
        problem = path + " is too long a path for a socket";
        return false;
    }
    return true;
}

bool SingleInstanceChannel::tryLock()
{
    // Close-on-exec keeps a program started by the panel from inheriting the descriptor and
    // holding the lock after the panel has gone.
    if (lockFd < 0)
        lockFd = ::open(getLockFile().getFullPathName().toRawUTF8(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return false;

    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;

    // The file is opened again on the next try, so a waiting start keeps no descriptor between
    // attempts.
    closeFd(lockFd);
    return false;
}

SingleInstanceChannel::Outcome SingleInstanceChannel::claimOrHandOver(const juce::String& commandLine,
                                                                      Receiver receiver)
{
    problem = {};
    if (!preparePrivateFolder())
        return Outcome::unavailable;

    // One deadline covers all attempts. The loop is needed because the other panel may hold the
    // lock before its socket exists, or may be shutting down; in the second case a later round
    // gets the lock and this start becomes the panel.
    const auto deadline = nowMs() + handOverTimeoutMs;
    for (;;)
    {
        // Holding the lock proves that no panel runs, so whatever socket is there is stale.
        if (tryLock())
            return startListening(std::move(receiver)) ? Outcome::listening : Outcome::unavailable;

        Outcome outcome = Outcome::noAnswer;
        if (tryHandOver(commandLine, outcome, deadline) == Attempt::answered)
            return outcome;

        if (nowMs() >= deadline)
        {
            problem = "another Vantor k6 Control is running but does not answer";
            return Outcome::noAnswer;
        }
        juce::Thread::sleep(retryIntervalMs);
    }
}

bool SingleInstanceChannel::startListening(Receiver receiver)
{
    sockaddr_un address{};
    // bind fails on a path that already exists, so the old socket file goes first. This is right
    // only while the lock is held, since otherwise it could be a running panel's socket.
    makeAddress(getSocketFile(), address);
    ::unlink(address.sun_path);

    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || ::bind(listenFd, (const sockaddr*)&address, sizeof(address)) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(listenFd, SOMAXCONN) != 0 ||
        ::pipe2(wakeFds, O_CLOEXEC) != 0)
    {
        // The text is built before release, whose system calls could overwrite errno. Release also
        // gives the lock back, so a failed listener does not block the next start.
        problem = getSocketFile().getFullPathName() + " cannot be used (" +
                  juce::String(std::strerror(errno)) + ")";
        release();
        return false;
    }

    // Delivery must be complete before the thread starts, because the listener uses it without
    // checking for null.
    delivery = std::make_shared<Delivery>();
    delivery->receiver = std::move(receiver);
    listener = std::thread([this] { listen(); });
    return true;
}

SingleInstanceChannel::Attempt SingleInstanceChannel::tryHandOver(const juce::String& commandLine,
                                                                  Outcome& outcome, double deadline)
{
    sockaddr_un address{};
    makeAddress(getSocketFile(), address);

    // Non-blocking throughout: a listener whose backlog is full, or one that never answers, costs
    // this start no more than its deadline.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::connect(fd, (const sockaddr*)&address, sizeof(address)) != 0)
    {
        closeFd(fd);
        return Attempt::notConnected;
    }

    if (!peerIsThisUser(fd))
    {
        closeFd(fd);
        // Reported as answered to end the caller's retries: trying again would reach the same
        // listener.
        problem = getSocketFile().getFullPathName() + " is served by another user";
        outcome = Outcome::unavailable;
        return Attempt::answered;
    }

    // The body goes only when it fits; the listener refuses by the length alone.
    const auto size = (size_t)commandLine.getNumBytesAsUTF8();
    // "/init" travels as "5", a newline and the five bytes; an empty command line is just "0" and
    // a newline.
    std::string message = std::to_string(size) + "\n";
    if (size <= (size_t)maxMessageBytes)
        message.append(commandLine.toRawUTF8(), size);

    std::string reply;
    // readLine drops the newline, so the comparisons below add it back to match the reply
    // constants.
    const bool answered =
        sendAll(fd, message.data(), message.size(), deadline) && readLine(fd, reply, 16, deadline);
    closeFd(fd);

    // No answer: a panel shutting down closed its socket meanwhile, or a busy one let this go.
    if (!answered || reply + "\n" == busyReply)
        return Attempt::notConnected;

    if (reply + "\n" == acceptedReply)
    {
        outcome = Outcome::handedOver;
    }
    else
    {
        outcome = Outcome::refused;
        problem = "the running Vantor k6 Control refused the command line";
    }
    return Attempt::answered;
}

void SingleInstanceChannel::listen()
{
    std::vector<Connection> connections;
    std::vector<pollfd> fds;

    for (;;)
    {
        // Rebuilt each round, with the wake pipe at 0, the listening socket at 1 and connection i
        // at 2 + i. New connections are accepted only after the loop below, so these positions
        // still match when it reads them.
        fds.assign({{wakeFds[0], POLLIN, 0}, {listenFd, POLLIN, 0}});
        for (auto& connection : connections)
            fds.push_back({connection.fd, POLLIN, 0});

        // Connections are kept in the order they came, so the first one's deadline is the nearest.
        const int timeout = connections.empty() ? -1 : remainingMs(deadlineOf(connections.front()));
        if (::poll(fds.data(), (nfds_t)fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break;

        // Read before taking anyone new, so a sender that has sent is never the one let go.
        const auto now = nowMs();
        // Closes up the gaps in place and keeps the order. If the second of three is finished, the
        // third moves to index 1, kept ends at 2 and the leftover last entry is erased. A
        // connection with nothing to read stays only until its deadline.
        size_t kept = 0;
        for (size_t i = 0; i < connections.size(); ++i)
        {
            auto& connection = connections[i];
            if (!(fds[2 + i].revents != 0 ? read(connection) : deadlineOf(connection) > now))
                ::close(connection.fd);
            else if (kept++ != i)
                connections[kept - 1] = std::move(connection);
        }
        connections.erase(connections.begin() + (std::ptrdiff_t)kept, connections.end());

        if ((fds[1].revents & POLLIN) != 0)
            accept(connections);
    }

    // Senders cut off here see the connection close without an answer, so they keep trying and can
    // take over the lock.
    for (auto& connection : connections)
        ::close(connection.fd);
}

void SingleInstanceChannel::accept(std::vector<Connection>& connections)
{
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;

    // The folder already keeps other users out; the check stays in case it is opened up later.
    if (!peerIsThisUser(fd))
    {
        ::close(fd);
        return;
    }

    // A slow sender must not keep later ones waiting: when every place is taken, the oldest makes
    // room once it has had long enough to send its command line, else the newcomer tries again.
    const auto now = nowMs();
    if (connections.size() >= (size_t)maxConnections)
    {
        // With the default 200 ms, an oldest sender opened at 1000 is kept at 1150, and the
        // newcomer is told "busy"; from 1200 on, the oldest gives way.
        const bool oldestHadItsTime = connections.front().opened + slowSenderMs <= now;
        const int dropped = oldestHadItsTime ? connections.front().fd : fd;
        answer(dropped, busyReply);
        ::close(dropped);
        if (!oldestHadItsTime)
            return;
        connections.erase(connections.begin());
    }
    // Appending keeps the oldest in front, which both the poll time-out and the choice of whom to
    // drop rely on.
    connections.push_back({fd, now, {}});
}

// Makes one recv per call; poll reports the rest in the next round, so one long message cannot
// hold up the other senders.
bool SingleInstanceChannel::read(Connection& connection)
{
    auto& bytes = connection.bytes;
    char buffer[4096];
    // At most 9 + 1 + 16384 = 16394 bytes are collected. A connection that is kept always holds
    // fewer, so room is at least 1 here; a recv of length 0 would return 0 and look like a closed
    // sender.
    const auto room = (size_t)(maxLengthDigits + 1 + maxMessageBytes) - bytes.size();
    const auto got = ::recv(connection.fd, buffer, juce::jmin(sizeof(buffer), room), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return deadlineOf(connection) > nowMs();
    if (got <= 0)
        return false;
    bytes.append(buffer, (size_t)got);

    const auto newline = bytes.find('\n');
    // Nine bytes without a newline may still be a whole length, but a tenth must be the newline.
    if (newline == std::string::npos)
        return bytes.size() <= (size_t)maxLengthDigits;
    if (newline > (size_t)maxLengthDigits)
        return false;

    const auto header = bytes.substr(0, newline);
    // Digits only, and at most nine of them, so stoul can neither throw nor overflow. A length of
    // 20000 is refused here before a body is awaited.
    const bool validLength = !header.empty() && header.find_first_not_of("0123456789") == std::string::npos;
    const auto size = validLength ? std::stoul(header) : 0ul;
    if (!validLength || size > (unsigned long)maxMessageBytes)
    {
        answer(connection.fd, refusedReply);
        return false;
    }

    if (bytes.size() - newline - 1 < size)
        return true;

    const auto* text = bytes.data() + newline + 1;
    if (!isStrictUtf8WithoutNul(reinterpret_cast<const std::uint8_t*>(text), size))
    {
        answer(connection.fd, refusedReply);
        return false;
    }

    // Queued before the reply, so a sender that reads "ok" knows its command line, or an earlier
    // one of its kind, has been taken up.
    delivery->enqueue(juce::String::fromUTF8(text, (int)size));
    answer(connection.fd, acceptedReply);
    return false;
}

void SingleInstanceChannel::Delivery::enqueue(const juce::String& commandLine)
{
    const auto kind = handOverKind(commandLine);
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The first of a kind stays and later ones are dropped, yet their senders are still told
        // "ok".
        if (std::any_of(pending.begin(), pending.end(),
                        [&](const auto& entry) { return entry.first == kind; }))
            return;
        pending.emplace_back(kind, commandLine);
        if (posted)
            return;
        posted = true;
    }

    // One callback carries everything queued until it runs.
    if (!juce::MessageManager::callAsync([self = shared_from_this()] { self->deliverPending(); }))
    {
        const std::lock_guard<std::mutex> guard(lock);
        posted = false;
    }
}

void SingleInstanceChannel::Delivery::deliverPending()
{
    // The batch is taken under the lock but delivered without it, so the listener can queue more
    // meanwhile and a receiver may call pendingHandOvers without deadlock.
    std::vector<std::pair<int, juce::String>> batch;
    {
        const std::lock_guard<std::mutex> guard(lock);
        batch.swap(pending);
        posted = false;
    }

    for (auto& entry : batch)
        if (active && receiver)
            receiver(entry.second);
}

// Zero before listening starts. A batch that deliverPending has already taken out no longer
// counts.
int SingleInstanceChannel::pendingHandOvers() const
{
    if (delivery == nullptr)
        return 0;
    const std::lock_guard<std::mutex> guard(delivery->lock);
    return (int)delivery->pending.size();
}

void SingleInstanceChannel::stopListening()
{
    // Cleared first, so a callback already posted passes nothing on. Calling this method again is
    // harmless, as the thread is then no longer joinable and the descriptors are -1.
    if (delivery != nullptr)
        delivery->active = false;

    if (listener.joinable())
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(wakeFds[1], &wake, 1);
        // The thread must have ended before the descriptors close, since it polls them. It must
        // not be called from the listener thread, which cannot join itself.
        listener.join();
    }

    // Only a process that opened the listening socket removes the file; a start that merely handed
    // over would otherwise delete the running panel's socket.
    if (listenFd >= 0)
        ::unlink(getSocketFile().getFullPathName().toRawUTF8());
    closeFd(listenFd);
    closeFd(wakeFds[0]);
    closeFd(wakeFds[1]);
}

void SingleInstanceChannel::release()
{
    // The socket file goes while the lock is still held; the other way round, this could delete
    // the socket a new panel had just made.
    stopListening();
    // The lock file stays: removing it would let two starts lock two different files.
    closeFd(lockFd);
}
