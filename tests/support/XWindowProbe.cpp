/*
 * Asks the X server which windows of a process are on screen, over a connection separate from
 * JUCE's. A query for a process walks the window tree down from the root and keeps each window
 * whose process id matches and whose map state is viewable. X errors are swallowed only while a
 * probe query runs. Two free functions serve the test setup: one reads a display number from a
 * file descriptor, the other looks for a window manager.
 */
#include "XWindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace vantor::test
{
namespace
{
// Windows of other programs may vanish while they are looked at; such errors
// only mean the window is gone.
struct IgnoredXErrors
{
    // Xlib has one error handler per process, and its default one ends the program, so the
    // previous handler is kept here and put back by the destructor.
    IgnoredXErrors()
        : previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }))
    {
    }
    ~IgnoredXErrors() { XSetErrorHandler(previous); }
    XErrorHandler previous;
};

bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool belongsTo(Display* display, Window window, Atom pidAtom, int pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Xlib hands back format 32 items as unsigned long, even where that is eight bytes wide, hence
    // the cast. A window without the property yields no items and does not match.
    const bool matches = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                            &format, &items, &remaining, &data) == Success &&
                         data != nullptr && items == 1 && format == 32 &&
                         *reinterpret_cast<unsigned long*>(data) == (unsigned long)pid;
    if (data != nullptr)
        XFree(data);
    return matches;
}

// A window manager reparents top-level windows into its frames, so the whole
// tree is searched, not only the root's children.
void collect(Display* display, Window parentWindow, Atom pidAtom, int pid, std::vector<unsigned long>& found)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parentWindow, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        if (belongsTo(display, children[i], pidAtom, pid) && viewable(display, children[i]))
            found.push_back(children[i]);
        collect(display, children[i], pidAtom, pid, found);
    }
    if (children != nullptr)
        XFree(children);
}
} // namespace

XWindowProbe::XWindowProbe()
    : display(XOpenDisplay(nullptr))
{
}

XWindowProbe::~XWindowProbe()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

std::vector<unsigned long> XWindowProbe::viewableWindowsOf(int pid) const
{
    std::vector<unsigned long> found;
    if (display == nullptr)
        return found;

    auto* d = static_cast<Display*>(display);
    const IgnoredXErrors ignored;
    collect(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WM_PID", False), pid, found);
    return found;
}

bool XWindowProbe::isViewable(unsigned long window) const
{
    if (display == nullptr)
        return false;

    const IgnoredXErrors ignored;
    return viewable(static_cast<Display*>(display), window);
}

std::string readDisplayName(int fd, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string number;
    for (char c = 0;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd reader{fd, POLLIN, 0};
        // Each poll waits only for what is left of the deadline. Timeout, error and end of file
        // all give an empty name, while "99" and a newline give ":99".
        if (left.count() <= 0 || ::poll(&reader, 1, (int)left.count()) != 1 || ::read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return number.empty() ? std::string() : ":" + number;
        number += c;
    }
}

bool hasWindowManager(void* display)
{
    auto* x = static_cast<Display*>(display);
    // For default screen 0 the selection is "WM_S0".
    const auto selection = XInternAtom(x, ("WM_S" + std::to_string(DefaultScreen(x))).c_str(), False);
    return XGetSelectionOwner(x, selection) != None;
}
} // namespace vantor::test
