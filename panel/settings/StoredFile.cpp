#include "StoredFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StoredFile
{
namespace
{
/** Closes a descriptor when it goes out of scope. */
struct Descriptor
{
    explicit Descriptor(int fdToOwn)
        : fd(fdToOwn)
    {
    }
    ~Descriptor() { closeNow(); }

    bool closeNow()
    {
        const bool ok = fd < 0 || ::close(fd) == 0;
        fd = -1;
        return ok;
    }

    int fd;

    JUCE_DECLARE_NON_COPYABLE(Descriptor)
};

/** The path of the regular file that file is or links to, with its status. */
std::optional<juce::String> resolveRegularFile(const juce::File& file, struct stat& status)
{
    if (file == juce::File())
        return std::nullopt;

    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return std::nullopt;

    if (::stat(resolved, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    return juce::String::fromUTF8(resolved);
}

bool writeAll(int fd, const void* data, size_t numBytes)
{
    auto* p = static_cast<const char*>(data);

    while (numBytes > 0)
    {
        const auto written = ::write(fd, p, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;

        p += written;
        numBytes -= static_cast<size_t>(written);
    }

    return true;
}

/** Gives a new file the permissions (and, where allowed, the owner) of the file it stands for. */
void takeOverPermissions(int fd, const struct stat& original)
{
    // Only root may hand a file to another user; for anyone else a failure here is expected.
    [[maybe_unused]] const auto owned = ::fchown(fd, original.st_uid, original.st_gid);
    ::fchmod(fd, original.st_mode & 07777);
}
} // namespace

bool isRegularFile(const juce::File& file)
{
    struct stat status = {};
    return resolveRegularFile(file, status).has_value();
}

std::optional<juce::MemoryBlock> readRegularFile(const juce::File& file, juce::int64 maxBytes)
{
    if (file == juce::File())
        return std::nullopt;

    // Non-blocking, so that opening a FIFO returns at once; it is refused just below.
    Descriptor in(::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status = {};
    if (in.fd < 0 || ::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // The reported size is only a hint: files of /proc and growing files differ from it.
    juce::MemoryBlock data;
    const auto limit = static_cast<size_t>(maxBytes);
    size_t used = 0;
    data.ensureSize(juce::jmin(limit, static_cast<size_t>(juce::jmax<off_t>(0, status.st_size))) + 1);

    for (;;)
    {
        if (used > limit)
            return std::nullopt;

        // Grown by halves at least, so that reading a large file copies it a few times only.
        const auto wanted = juce::jmin<size_t>(juce::jmax<size_t>(64 * 1024, used / 2), limit + 1 - used);
        data.ensureSize(used + wanted);
        const auto got = ::read(in.fd, static_cast<char*>(data.getData()) + used, wanted);

        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;

        used += static_cast<size_t>(got);
    }

    data.setSize(used);
    return data;
}

bool replaceContent(const juce::File& file, const void* data, size_t numBytes)
{
    struct stat status = {};
    const auto target = resolveRegularFile(file, status);
    if (!target)
        return false;

    // Beside the target, so that the rename stays within one file system.
    const auto targetFile = juce::File(*target);
    auto pattern = targetFile.getSiblingFile(temporaryPrefix(targetFile) + "XXXXXX").getFullPathName();
    juce::HeapBlock<char> temporaryPath(pattern.getNumBytesAsUTF8() + 1, true);
    pattern.copyToUTF8(temporaryPath.get(), pattern.getNumBytesAsUTF8() + 1);

    Descriptor out(::mkstemp(temporaryPath.get()));
    if (out.fd < 0)
        return false;

    takeOverPermissions(out.fd, status);

    const bool written = writeAll(out.fd, data, numBytes) && ::fsync(out.fd) == 0;
    if (!out.closeNow() || !written || ::rename(temporaryPath.get(), target->toRawUTF8()) != 0)
    {
        ::unlink(temporaryPath.get());
        return false;
    }

    return true;
}

bool createWithContent(const juce::File& file, const void* data, size_t numBytes)
{
    if (file == juce::File())
        return false;

    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto& random = juce::Random::getSystemRandom();
    juce::String temporaryPath;
    int fd = -1;

    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        juce::String suffix;
        for (int i = 0; i < 6; ++i)
            suffix += letters[random.nextInt(static_cast<int>(sizeof(letters)) - 1)];

        temporaryPath = file.getSiblingFile(temporaryPrefix(file) + suffix).getFullPathName();
        fd = ::open(temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }

    Descriptor out(fd);
    if (out.fd < 0)
        return false;

    const bool written = writeAll(out.fd, data, numBytes) && ::fsync(out.fd) == 0;
    if (!out.closeNow() || !written)
    {
        ::unlink(temporaryPath.toRawUTF8());
        return false;
    }

    // Never over a file that appeared meanwhile: that one is replaced as any existing file.
    const auto path = file.getFullPathName();
    auto moved =
        ::renameat2(AT_FDCWD, temporaryPath.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) // a file system without the flag
        moved = ::rename(temporaryPath.toRawUTF8(), path.toRawUTF8());

    if (moved == 0)
        return true;

    const bool existed = errno == EEXIST;
    ::unlink(temporaryPath.toRawUTF8());
    return existed && replaceContent(file, data, numBytes);
}

juce::String temporaryPrefix(const juce::File& file)
{
    return "." + file.getFileName() + ".";
}

juce::File keepCopyBeside(const juce::File& file)
{
    struct stat status = {};
    const auto source = resolveRegularFile(file, status);
    if (!source)
        return {};

    Descriptor in(::open(source->toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0)
        return {};

    const auto stem = file.getFileName() + "." + juce::Time::getCurrentTime().formatted("%Y-%m-%d_%H%M%S");
    juce::File copy;
    int fd = -1;

    for (int attempt = 1; attempt < 100 && fd < 0; ++attempt)
    {
        copy =
            file.getSiblingFile(stem + (attempt > 1 ? "-" + juce::String(attempt) : juce::String()) + ".bak");
        // Created private and exclusive: an existing copy is never overwritten, and the
        // content is not readable by others before it has the original's permissions.
        fd = ::open(copy.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return {};
    }

    Descriptor out(fd);
    if (out.fd < 0)
        return {};

    takeOverPermissions(out.fd, status);

    char buffer[64 * 1024];
    bool ok = true;

    for (;;)
    {
        const auto got = ::read(in.fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        if (!writeAll(out.fd, buffer, static_cast<size_t>(got)))
        {
            ok = false;
            break;
        }
    }

    if (!out.closeNow() || !ok)
    {
        copy.deleteFile();
        return {};
    }

    return copy;
}
} // namespace StoredFile
