#pragma once

// Starting the built control panel program as a user would, in folders of its
// own so that it never meets the user's files, the user's running panel or
// another run's.
#include "MessageLoop.h"
#include "SingleInstanceChannel.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef VANTOR_PANEL_APP
#error "VANTOR_PANEL_APP names the built control panel program"
#endif

extern char** environ;

namespace vantor::test
{
// A loaded two-core machine can take long to show a window.
constexpr int startDeadlineMs = 60000;

inline juce::File makeTemporaryFolder(const juce::String& prefix)
{
    auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(prefix, {}, false);
    folder.createDirectory();
    return folder;
}

inline sockaddr_un addressOf(const juce::File& socketFile)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof(address.sun_path) - 1);
    return address;
}

inline int connectTo(const juce::File& socketFile)
{
    const auto address = addressOf(socketFile);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, (const sockaddr*)&address, sizeof(address)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

/** Temporary home, configuration and runtime folders for the panels one test starts, so they never
    meet the user's files, the user's running panel or another test's. */
class PanelSandbox
{
public:
    PanelSandbox()
    {
        for (auto* folder : {&config, &runtime})
            folder->createDirectory();
        ::chmod(runtime.getFullPathName().toRawUTF8(), 0700);
    }

    ~PanelSandbox() { root.deleteRecursively(); }

    juce::File channelFolder() const { return runtime.getChildFile("vantor-k6-control"); }
    juce::File socketFile() const { return channelFolder().getChildFile(SingleInstanceChannel::socketName); }
    juce::File settingsFile() const { return config.getChildFile("Vantork6Panel/Vantork6Panel.settings"); }

    void storeWindowPosition(const juce::String& state) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"WindowPosition\" val=\"" +
                                       state + "\"/>\n</PROPERTIES>\n");
    }

    /** The stored settings, read afresh; nullptr when there is no file. */
    std::unique_ptr<juce::XmlElement> readSettings() const { return juce::parseXML(settingsFile()); }

    std::vector<std::string> environment() const
    {
        const std::map<std::string, juce::File> replaced{
            {"HOME", home}, {"XDG_CONFIG_HOME", config}, {"XDG_RUNTIME_DIR", runtime}};
        std::vector<std::string> result;
        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text(*entry);
            if (replaced.count(text.substr(0, text.find('='))) == 0)
                result.push_back(text);
        }
        for (auto& [name, folder] : replaced)
            result.push_back(name + "=" + folder.getFullPathName().toStdString());
        return result;
    }

    bool panelIsListening() const
    {
        const int fd = connectTo(socketFile());
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }

    juce::File root = makeTemporaryFolder("vantor-panel-app");
    juce::File home = root.getChildFile("home");
    // The panel keeps its settings under XDG_CONFIG_HOME, which here is where JUCE looks too.
    juce::File config = home.getChildFile(".config");
    juce::File runtime = root.getChildFile("runtime");
};

/** One run of the control panel program, or of another at path, inside a sandbox; killed when the
    object goes if it is still running. */
class PanelProcess
{
public:
    PanelProcess(const PanelSandbox& sandbox, std::vector<std::string> arguments,
                 const std::string& path = VANTOR_PANEL_APP)
    {
        arguments.insert(arguments.begin(), path);
        auto environment = sandbox.environment();
        std::vector<char*> argv, envp;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto log =
            sandbox.root.getChildFile("panel-" + juce::String(++count) + ".log").getFullPathName();
        posix_spawn_file_actions_addopen(&actions, 1, log.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~PanelProcess()
    {
        // Without a child, pid 0 would name this whole process group.
        if (started() && !hasExited())
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    /** Whether the process has ended; one that never started counts as ended. */
    bool hasExited()
    {
        if (!started())
            return true;
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        return exited;
    }

    /** The exit code once the process has ended by itself within the deadline, else -1. */
    int waitForExitCode(int timeoutMs = 30000)
    {
        if (!started() || !vantor::test::runUntil([this] { return hasExited(); }, timeoutMs) ||
            !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    pid_t pid = 0;

private:
    int status = 0;
    bool exited = false;
    static inline int count = 0;
};
} // namespace vantor::test
