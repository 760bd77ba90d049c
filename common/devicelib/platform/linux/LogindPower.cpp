/*
 * Follows sleep and wake over the system bus and passes them on to the device platform. connect()
 * subscribes to the signal and asks for a delay inhibitor; the owner then polls fd() with events()
 * and timeoutMs() and calls process(), which runs the callbacks. A sleep signal stores the
 * argument of the power message in pendingSleep, allow() records acknowledgements, and
 * releaseIfAllowed() closes the inhibitor once they match. The atomics carry what other threads
 * may touch, while the bus and its slots belong to the polling thread.
 */
#include "LogindPower.h"

#include "../DevicePlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace vantor::platform
{
namespace dp = deviceplatform;

namespace
{
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

void log(const juce::String& text)
{
    juce::Logger::writeToLog("Sleep and wake: " + text);
}
} // namespace

LogindPower::LogindPower(std::string busAddress)
    : address(std::move(busAddress))
{
}

LogindPower::~LogindPower()
{
    disconnect();
}

bool LogindPower::connect()
{
    int result = 0;

    if (address.empty())
    {
        result = sd_bus_open_system(&bus);
    }
    else if ((result = sd_bus_new(&bus)) >= 0)
    {
        // A bus opened by address has to be marked as a message bus client before it starts, so
        // that it greets the bus daemon and can receive signals.
        if ((result = sd_bus_set_address(bus, address.c_str())) >= 0 &&
            (result = sd_bus_set_bus_client(bus, 1)) >= 0)
            result = sd_bus_start(bus);
    }

    // Only logind itself may say that the system sleeps: the bus delivers
    // this signal only from the owner of logind's name.
    if (result >= 0)
        result = sd_bus_match_signal_async(bus, &sleepMatch, kLogind, kLogindPath, kManager,
                                           "PrepareForSleep", onPrepareForSleep, nullptr, this);

    if (result < 0)
    {
        log(juce::String("no system bus (") + juce::String(std::strerror(-result)) +
            "), so sleep and wake are not followed");
        disconnect();
        return false;
    }

    takeInhibitor();
    return true;
}

// Used by the destructor, by a failed connect() and by process() after a lost connection. It can
// be repeated, since each handle is null afterwards. Dropping the slots also cancels their
// callbacks, which hold a plain pointer to this object.
void LogindPower::disconnect()
{
    releaseInhibitor();
    inhibitCall = sd_bus_slot_unref(inhibitCall);
    sleepMatch = sd_bus_slot_unref(sleepMatch);

    if (bus != nullptr)
        bus = sd_bus_flush_close_unref(bus);

    pendingSleep = 0;
}

int LogindPower::fd() const
{
    return bus != nullptr ? sd_bus_get_fd(bus) : -1;
}

short LogindPower::events() const
{
    // sd_bus_get_events() gives a negative code on failure, which must not reach poll() as an
    // event mask.
    const auto wanted = bus != nullptr ? sd_bus_get_events(bus) : 0;
    return short(wanted > 0 ? wanted : 0);
}

int LogindPower::timeoutMs() const
{
    uint64_t until = 0;

    // The bus reports an absolute time on the monotonic clock in microseconds, with UINT64_MAX for
    // no timeout.
    if (bus == nullptr || sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX)
        return -1;

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nowUs = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
    // The wait is rounded up, so 1500 microseconds become 2 ms; rounding down would wake the
    // thread before the bus has anything to do. The cap of 60000 ms keeps the value well inside an
    // int.
    return until <= nowUs ? 0 : int(std::min<uint64_t>((until - nowUs + 999) / 1000, 60000));
}

void LogindPower::process()
{
    if (bus == nullptr)
        return;

    int result = 0;

    // One call handles one step of bus work, so it is repeated until it reports nothing left.
    // Messages already queued inside the library would not make the descriptor readable again.
    while ((result = sd_bus_process(bus, nullptr)) > 0)
        if (bus == nullptr)
            return;

    if (result < 0 || sd_bus_is_open(bus) <= 0)
    {
        log("the system bus went away, so sleep and wake are no longer followed");
        disconnect();
    }
}

void LogindPower::allow(intptr_t argument)
{
    auto seen = lastAllowed.load();

    // Keeps the highest argument seen. With 7 stored, a late 5 changes nothing; a failed exchange
    // reloads seen and the comparison is made again.
    while (argument > seen && !lastAllowed.compare_exchange_weak(seen, argument))
    {
    }
}

void LogindPower::releaseIfAllowed()
{
    if (pendingSleep != 0 && lastAllowed.load() >= pendingSleep)
    {
        pendingSleep = 0;
        releaseInhibitor();
    }
}

void LogindPower::takeInhibitor()
{
    // An inhibitor that is held, or a request still under way, is enough; a second one would
    // overwrite its slot.
    if (bus == nullptr || inhibitorFd.load() >= 0 || inhibitCall != nullptr)
        return;

    // The call is asynchronous so that the polling thread does not wait for logind. The answer
    // comes to onInhibitReply() from within process().
    const auto result = sd_bus_call_method_async(
        bus, &inhibitCall, kLogind, kLogindPath, kManager, "Inhibit", onInhibitReply, this, "ssss", "sleep",
        "Vantor k6", "Saves the mixer and closes the interface's ports before sleep", "delay");

    if (result < 0)
        log(juce::String("cannot ask to delay sleep (") + juce::String(std::strerror(-result)) + ")");
}

void LogindPower::releaseInhibitor()
{
    // The exchange hands the descriptor to one caller only, so it cannot be closed twice. Closing
    // it is what tells logind that the delay is over.
    if (const auto fd = inhibitorFd.exchange(-1); fd >= 0)
        ::close(fd);
}

int LogindPower::onInhibitReply(sd_bus_message* message, void* userData, sd_bus_error*)
{
    auto& self = *static_cast<LogindPower*>(userData);
    // takeInhibitor() does nothing while this slot is set, so it is cleared for failed answers
    // too.
    self.inhibitCall = sd_bus_slot_unref(self.inhibitCall);

    if (const auto* error = sd_bus_message_get_error(message))
    {
        log(juce::String("sleep is not delayed for saving (") +
            juce::String(error->message ? error->message : error->name) + ")");
        return 0;
    }

    int fd = -1;

    if (sd_bus_message_read(message, "h", &fd) < 0 || fd < 0)
    {
        log("sleep is not delayed for saving (odd answer from logind)");
        return 0;
    }

    // The descriptor belongs to the message; keep a copy of our own.
    self.releaseInhibitor();
    // The copy closes on exec, since a child process that inherited it would keep delaying sleep.
    // A failed copy stores -1, which reads as no inhibitor held.
    self.inhibitorFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return 0;
}

int LogindPower::onPrepareForSleep(sd_bus_message* message, void* userData, sd_bus_error*)
{
    auto& self = *static_cast<LogindPower*>(userData);
    int start = 0;

    if (sd_bus_message_read(message, "b", &start) < 0)
        return 0;

    auto& platform = dp::DevicePlatform::get();

    if (start)
    {
        self.pendingSleep = platform.sendPowerMessage(dp::kIOMessageSystemWillSleep);
        // The acknowledgement may have been recorded while the message was being sent, before
        // pendingSleep had its value, so it is checked here as well.
        self.releaseIfAllowed();
        return 0;
    }

    // Clearing this before a new inhibitor is taken keeps a late acknowledgement of the old sleep
    // from releasing it.
    self.pendingSleep = 0;
    platform.sendSystemWake();
    self.takeInhibitor();
    return 0;
}
} // namespace vantor::platform
