#pragma once

#include <functional>
#include <memory>

namespace vantor::bench
{
/** Tells, from its own connection to the X server, when another process has
    first put pixels on every point of a window of at least a given size.

    X reports what is drawn on the screen (the DAMAGE extension), so the
    program needs no help: a window counts once everything in its area has
    been drawn at its present size, by one paint or several. The copy X makes
    of a shown window's pixels when it moves is no paint. Only windows made
    after the watch count, so make it before starting the process. */
class WholePaintWatch
{
public:
    WholePaintWatch();
    ~WholePaintWatch();

    /** False without an X display or its DAMAGE extension. */
    bool isOpen() const;

    struct Painted
    {
        double atMs = 0.0; // nowMs() when the server's report of the completing paint arrived
        int width = 0, height = 0;
    };

    /** Waits for a window of process pid, at least minWidth x minHeight, to be
        painted whole, and for the process to keep it: a window that it drops
        for another soon after is not counted. Gives up when hasEnded() holds
        or deadlineMs (a nowMs() time) passes, returning a Painted with atMs 0. */
    Painted waitForWholePaint(int pid, int minWidth, int minHeight, const std::function<bool()>& hasEnded,
                              double deadlineMs);

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace vantor::bench
