#pragma once

// Sleep and wake from systemd-logind: its PrepareForSleep signal becomes the
// registry's power messages, and a delay inhibitor, taken at start and again
// after each wake, holds the sleep back until the programs have allowed it.
// All bus work happens on the thread that calls process().

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <systemd/sd-bus.h>

namespace vantor::platform
{
class LogindPower
{
public:
    /** busAddress empty: the system bus. */
    explicit LogindPower(std::string busAddress);
    ~LogindPower();

    /** False, with one log line, when there is no bus to follow. */
    bool connect();
    bool isConnected() const { return bus != nullptr; }

    /** What to poll for: the bus's descriptor and events, and the longest wait in ms (-1: none). */
    int fd() const;
    short events() const;
    int timeoutMs() const;

    /** Handles what arrived on the bus; a lost connection ends following with one log line. */
    void process();

    /** Records, from any thread, that the power message with this argument may go ahead. */
    void allow(intptr_t argument);
    /** Releases the inhibitor once the pending sleep has been allowed. Bus thread. */
    void releaseIfAllowed();

    /** True while the delay inhibitor is held (for tests and diagnostics). */
    bool holdsInhibitor() const { return inhibitorFd.load() >= 0; }

    /** Leaves the bus, releasing the inhibitor. */
    void disconnect();

private:
    static int onPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onInhibitReply(sd_bus_message* message, void* self, sd_bus_error* error);
    void takeInhibitor();
    void releaseInhibitor();

    const std::string address;
    sd_bus* bus = nullptr;
    sd_bus_slot* sleepMatch = nullptr;
    sd_bus_slot* inhibitCall = nullptr;
    std::atomic<int> inhibitorFd{-1};
    intptr_t pendingSleep = 0;
    std::atomic<intptr_t> lastAllowed{0};
};
} // namespace vantor::platform
