/*
 * PrivateBus starts a daemon and reads its address, and LogindStandIn connects there, exports the
 * Inhibit method and then takes logind's bus name. After construction, one thread drives the
 * connection until the destructor joins it. The test's thread reaches that loop only through the
 * queue of signals, the list of pipe ends and the last arguments, all under one mutex, and through
 * the quit flag. sendImpostorSleep emits the same signal over its own connection, which owns no
 * such name.
 */
#pragma once

// A private message bus with a small stand-in of logind's sleep interface:
// it hands out delay inhibitors (pipes whose far end shows when they are
// released) and sends PrepareForSleep when told.

#include <juce_core/juce_core.h>

#include <systemd/sd-bus.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantor::test
{
/** dbus-daemon with the session configuration, started for one test. */
class PrivateBus
{
public:
    PrivateBus()
    {
        juce::ChildProcess daemon;

        // --print-address last: followed by another option it would take that as its descriptor.
        if (!daemon.start(
                juce::StringArray{"dbus-daemon", "--session", "--fork", "--print-pid", "--print-address"},
                juce::ChildProcess::wantStdOut))
            return;

        // The lines are told apart by their form, not their order: an address begins with "unix:",
        // a pid has digits only.
        for (auto& line : juce::StringArray::fromLines(daemon.readAllProcessOutput().trim()))
        {
            if (line.startsWith("unix:"))
                address = line.toStdString();
            else if (line.containsOnly("0123456789") && line.isNotEmpty())
                pid = line.getIntValue();
        }

        // Without an address nobody can connect, so a daemon whose pid was read is ended and
        // running() turns false.
        if (address.empty())
            stop();
    }

    ~PrivateBus() { stop(); }

    bool running() const { return pid > 0; }

    void stop()
    {
        // The guard matters, since kill with pid 0 would signal the caller's whole process group.
        if (pid > 0)
            ::kill(pid, SIGTERM);

        // Makes a second call, such as the destructor's after an early stop, do nothing.
        pid = 0;
    }

    std::string address;

private:
    int pid = 0;
};

class LogindStandIn
{
public:
    explicit LogindStandIn(const std::string& address)
    {
        // The order counts: the object is in place before the name is requested, so whoever sees
        // the name can already call Inhibit.
        if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", vtable, this) < 0 ||
            sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0)
        {
            // The call returns null, so the destructor's own unref does nothing; with no thread
            // started, ready() stays false.
            bus = sd_bus_flush_close_unref(bus);
            return;
        }

        thread = std::thread([this] { run(); });
    }

    ~LogindStandIn()
    {
        // The loop sees this after a wait of at most 10 ms. The join must come before the
        // connection is closed, because the loop still uses it.
        quit = true;

        if (thread.joinable())
            thread.join();

        sd_bus_flush_close_unref(bus);

        for (auto fd : inhibitors)
            ::close(fd);
    }

    bool ready() const { return thread.joinable(); }

    void prepareForSleep(bool start)
    {
        std::lock_guard<std::mutex> guard(lock);
        signals.push_back(start);
    }

    int inhibitCalls() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return int(inhibitors.size());
    }

    /** Inhibitors handed out and not yet released by the other side. */
    int heldInhibitors() const
    {
        std::lock_guard<std::mutex> guard(lock);
        int held = 0;

        for (auto fd : inhibitors)
        {
            // An open pipe with nothing written gives 0 here, so it counts as held. Once the last
            // write end closes, poll reports a hang-up and returns 1, though only POLLIN was asked
            // for.
            pollfd p{fd, POLLIN, 0};
            held += ::poll(&p, 1, 0) == 0 ? 1 : 0;
        }

        return held;
    }

    std::vector<std::string> lastInhibitArguments() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return lastArguments;
    }

private:
    void run()
    {
        while (!quit)
        {
            std::vector<bool> toSend;
            {
                // Held for the swap only: inhibit() runs inside sd_bus_process on this thread and
                // takes the same mutex.
                std::lock_guard<std::mutex> guard(lock);
                toSend.swap(signals);
            }

            for (bool start : toSend)
                sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                   "PrepareForSleep", "b", int(start));

            while (sd_bus_process(bus, nullptr) > 0)
            {
            }

            // In microseconds, so a queued signal or the quit flag waits about 10 ms at most.
            sd_bus_wait(bus, 10000);
        }
    }

    static int inhibit(sd_bus_message* message, void* userData, sd_bus_error*)
    {
        auto& self = *static_cast<LogindStandIn*>(userData);
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;

        if (sd_bus_message_read(message, "ssss", &what, &who, &why, &mode) < 0)
            return -EINVAL;

        int ends[2];

        if (::pipe2(ends, O_CLOEXEC) < 0)
            return -errno;

        // The reply carries its own duplicate of the write end. Ours must be closed, or the pipe
        // would look held for good.
        const auto result = sd_bus_reply_method_return(message, "h", ends[1]);
        ::close(ends[1]);

        std::lock_guard<std::mutex> guard(self.lock);
        self.inhibitors.push_back(ends[0]);
        self.lastArguments = {what, who, why, mode};
        return result;
    }

    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Inhibit", "ssss", "h", inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("PrepareForSleep", "b", 0), SD_BUS_VTABLE_END};

    sd_bus* bus = nullptr;
    std::thread thread;
    std::atomic<bool> quit{false};
    mutable std::mutex lock;
    std::vector<bool> signals;
    std::vector<int> inhibitors;
    std::vector<std::string> lastArguments;
};

/** Sends PrepareForSleep from a connection that is not logind. */
inline void sendImpostorSleep(const std::string& address)
{
    sd_bus* bus = nullptr;

    if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0)
        sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", "b", 1);

    // Flushing first lets the queued signal leave before the connection closes.
    sd_bus_flush_close_unref(bus);
}
} // namespace vantor::test
