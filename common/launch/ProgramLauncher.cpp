/*
 * Looks up an executable and starts it as a process of its own. startDetached hands the file and
 * its arguments to an installed starter if there is one, and to posix_spawn otherwise. The starter
 * sits in one function-local static that setStarter, startDetached and the launch recorder share
 * without a lock, so installing and starting belong on the same thread.
 */
#include "ProgramLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vantor::launch
{
namespace
{
Starter& installedStarter()
{
    static Starter starter;
    return starter;
}

bool spawnDetached(const juce::File& executable, const juce::StringArray& arguments)
{
    const auto path = executable.getFullPathName().toStdString();
    // argv[0] is the path itself. The list is completed before pointers are taken below, as a
    // later push_back could move the strings.
    std::vector<std::string> words{path};
    for (auto& argument : arguments)
        words.push_back(argument.toStdString());

    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    // posix_spawn finds the end of the arguments by this null.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // A session of its own: the child outlives this process and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // posix_spawn returns the error number itself, 0 for success; pid is meaningful only then.
    if (result != 0)
        return false;

    // Reaped in the background so it leaves no zombie while this program runs on.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

bool isExecutableFile(const juce::File& file)
{
    struct stat info
    {
    };
    const auto path = file.getFullPathName();
    // stat follows symbolic links, so a link to a program counts; a folder is refused though it
    // may carry the execute bit.
    return path.isNotEmpty() && stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.toRawUTF8(), X_OK) == 0;
}
} // namespace

juce::File findProgram(const juce::String& name, const juce::File& preferredFolder)
{
    // A bare name only: a name with a separator would step out of the folders searched.
    if (name.isEmpty() || name.containsChar('/') || name == "." || name == "..")
        return {};

    if (preferredFolder != juce::File() && isExecutableFile(preferredFolder.getChildFile(name)))
        return preferredFolder.getChildFile(name);

    // With PATH "/opt/bin:bin:/usr/bin" the second entry is skipped, and a match in /opt/bin wins
    // over one in /usr/bin.
    for (const auto& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {}))
    {
        // Only absolute entries: an empty or relative one would mean the working folder.
        if (!juce::File::isAbsolutePath(folder))
            continue;

        const auto candidate = juce::File(folder).getChildFile(name);
        if (isExecutableFile(candidate))
            return candidate;
    }

    return {};
}

bool startDetached(const juce::File& executable, const juce::StringArray& arguments)
{
    if (auto& starter = installedStarter())
        return starter(executable, arguments);
    return spawnDetached(executable, arguments);
}

void setStarter(Starter starter)
{
    installedStarter() = std::move(starter);
}

ScopedLaunchRecorder::ScopedLaunchRecorder(bool startSucceeds)
{
    // The starter keeps a pointer to this recorder, which stays valid because the class cannot be
    // copied and the destructor uninstalls it.
    setStarter(
        [this, startSucceeds](const juce::File& executable, const juce::StringArray& arguments)
        {
            const std::lock_guard<std::mutex> guard(lock);
            launches.add({executable, arguments});
            return startSucceeds;
        });
}

ScopedLaunchRecorder::~ScopedLaunchRecorder()
{
    setStarter({});
}

juce::Array<ScopedLaunchRecorder::Launch> ScopedLaunchRecorder::getLaunches() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return launches;
}
} // namespace vantor::launch
