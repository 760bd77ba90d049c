#pragma once

#include <string>
#include <vector>

namespace vantor::test
{
/** A connection of its own to the X server, to ask which windows the server
    really shows: JUCE's idea of a component's visibility and the server's
    map state can part. Call from the message thread. */
class XWindowProbe
{
public:
    XWindowProbe();
    ~XWindowProbe();

    bool isOpen() const { return display != nullptr; }

    /** The windows anywhere in the tree that carry the process's _NET_WM_PID
        and are viewable (mapped, as are all their ancestors). */
    std::vector<unsigned long> viewableWindowsOf(int pid) const;

    bool isViewable(unsigned long window) const;

private:
    void* display = nullptr;
};

/** The name (":N") of the display an Xvfb started with "-displayfd fd" serves: it
    writes the number to fd once it accepts connections. Empty when it writes none
    within timeoutMs. */
std::string readDisplayName(int fd, int timeoutMs);

/** Whether a window manager manages the default screen of display (a Display*):
    while it runs it owns the screen's WM_Sn selection. */
bool hasWindowManager(void* display);
} // namespace vantor::test
