#include "SingleInstanceChannel.h"

#include <cerrno>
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
constexpr int maxLengthDigits = 9;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

int remainingMs(double deadline)
{
    return juce::jmax(0, (int)(deadline - nowMs()));
}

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

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof(credentials) && credentials.uid == ::geteuid();
}

/** Waits for fd to become readable; false on time-out, or when wakeFd is readable. */
bool waitReadable(int fd, double deadline, int wakeFd = -1)
{
    for (;;)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int result = ::poll(fds, wakeFd >= 0 ? 2 : 1, remainingMs(deadline));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0 || (wakeFd >= 0 && fds[1].revents != 0))
            return false;
        return true;
    }
}

/** One receive once fd is readable: the bytes read, 0 at the end of the stream, -1 on time-out,
    wake-up or error. */
ssize_t receive(int fd, char* data, size_t size, double deadline, int wakeFd)
{
    for (;;)
    {
        if (!waitReadable(fd, deadline, wakeFd))
            return -1;
        const auto got = ::recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? -1 : got;
    }
}

/** Reads bytes up to and including a newline, at most limit of them before it. */
bool readLine(int fd, std::string& line, size_t limit, double deadline, int wakeFd = -1)
{
    line.clear();
    for (char c = 0; receive(fd, &c, 1, deadline, wakeFd) == 1;)
    {
        if (c == '\n')
            return true;
        if (line.size() == limit)
            return false;
        line.push_back(c);
    }
    return false;
}

bool readExactly(int fd, char* data, size_t size, double deadline, int wakeFd)
{
    for (size_t done = 0; done < size;)
    {
        const auto got = receive(fd, data + done, size - done, deadline, wakeFd);
        if (got <= 0)
            return false;
        done += (size_t)got;
    }
    return true;
}

bool sendAll(int fd, const char* data, size_t size)
{
    for (size_t done = 0; done < size;)
    {
        const auto sent = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += (size_t)sent;
    }
    return true;
}

bool isPlainText(const char* data, size_t size)
{
    return std::memchr(data, 0, size) == nullptr && juce::CharPointer_UTF8::isValidString(data, (int)size);
}
} // namespace

juce::File SingleInstanceChannel::defaultFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable("XDG_RUNTIME_DIR", {});
    juce::String why;
    if (juce::File::isAbsolutePath(runtime) && isPrivateFolder(runtime.toRawUTF8(), why))
        return juce::File(runtime).getChildFile(folderName);

    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(folderName);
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
    if (lockFd < 0)
        lockFd = ::open(getLockFile().getFullPathName().toRawUTF8(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return false;

    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;

    closeFd(lockFd);
    return false;
}

SingleInstanceChannel::Outcome SingleInstanceChannel::claimOrHandOver(const juce::String& commandLine,
                                                                      Receiver receiver)
{
    problem = {};
    if (!preparePrivateFolder())
        return Outcome::unavailable;

    const auto deadline = nowMs() + handOverTimeoutMs;
    for (;;)
    {
        // Holding the lock proves that no panel runs, so whatever socket is there is stale.
        if (tryLock())
            return startListening(std::move(receiver)) ? Outcome::listening : Outcome::unavailable;

        Outcome outcome = Outcome::noAnswer;
        if (tryHandOver(commandLine, outcome, deadline) == Attempt::answered)
            return outcome;

        if (nowMs() > deadline)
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
    makeAddress(getSocketFile(), address);
    ::unlink(address.sun_path);

    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || ::bind(listenFd, (const sockaddr*)&address, sizeof(address)) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(listenFd, 8) != 0 ||
        ::pipe2(wakeFds, O_CLOEXEC) != 0)
    {
        problem = getSocketFile().getFullPathName() + " cannot be used (" +
                  juce::String(std::strerror(errno)) + ")";
        release();
        return false;
    }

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

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, (const sockaddr*)&address, sizeof(address)) != 0)
    {
        closeFd(fd);
        return Attempt::notConnected;
    }

    if (!peerIsThisUser(fd))
    {
        closeFd(fd);
        problem = getSocketFile().getFullPathName() + " is served by another user";
        outcome = Outcome::unavailable;
        return Attempt::answered;
    }

    // The body goes only when it fits; the listener refuses by the length alone.
    const auto size = (size_t)commandLine.getNumBytesAsUTF8();
    std::string message = std::to_string(size) + "\n";
    if (size <= (size_t)maxMessageBytes)
        message.append(commandLine.toRawUTF8(), size);

    std::string reply;
    const bool answered = sendAll(fd, message.data(), message.size()) &&
                          readLine(fd, reply, 16, juce::jmax(deadline, nowMs() + connectionTimeoutMs));
    closeFd(fd);

    if (!answered)
        return Attempt::notConnected; // a panel shutting down closed its socket meanwhile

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
    for (;;)
    {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;

        if ((fds[0].revents & POLLIN) != 0)
        {
            const int connection = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
            {
                serve(connection);
                ::close(connection);
            }
        }
    }
}

void SingleInstanceChannel::serve(int connection)
{
    // The folder already keeps other users out; the check stays in case it is opened up later.
    if (!peerIsThisUser(connection))
        return;

    const auto deadline = nowMs() + connectionTimeoutMs;
    std::string header;
    if (!readLine(connection, header, maxLengthDigits, deadline, wakeFds[0]))
        return;

    const bool validLength = !header.empty() && header.find_first_not_of("0123456789") == std::string::npos;
    const auto size = validLength ? std::stoul(header) : 0ul;
    if (!validLength || size > (unsigned long)maxMessageBytes)
    {
        sendAll(connection, refusedReply, std::strlen(refusedReply));
        return;
    }

    std::string text(size, '\0');
    if (!readExactly(connection, text.data(), size, deadline, wakeFds[0]))
        return;

    if (!isPlainText(text.data(), size))
    {
        sendAll(connection, refusedReply, std::strlen(refusedReply));
        return;
    }

    sendAll(connection, acceptedReply, std::strlen(acceptedReply));

    juce::MessageManager::callAsync(
        [target = delivery, commandLine = juce::String::fromUTF8(text.data(), (int)size)]
        {
            if (target->active && target->receiver)
                target->receiver(commandLine);
        });
}

void SingleInstanceChannel::stopListening()
{
    if (delivery != nullptr)
        delivery->active = false;

    if (listener.joinable())
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(wakeFds[1], &wake, 1);
        listener.join();
    }

    if (listenFd >= 0)
        ::unlink(getSocketFile().getFullPathName().toRawUTF8());
    closeFd(listenFd);
    closeFd(wakeFds[0]);
    closeFd(wakeFds[1]);
}

void SingleInstanceChannel::release()
{
    stopListening();
    // The lock file stays: removing it would let two starts lock two different files.
    closeFd(lockFd);
}
