// JUCE looks up some window-manager atoms only if they already exist and
// then sets properties with atom 0 when they don't, which a bare X server
// without a window manager (Xvfb) answers with a fatal BadAtom. Interning
// them before JUCE opens its display, on a connection kept for the whole
// run so the server cannot reset and forget them, lets windows be created.
#include "XWindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        display = XOpenDisplay(nullptr);

        if (display == nullptr)
            return;

        for (const char* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_TOOLTIP",
              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"})
            XInternAtom(display, name, False);

        XSync(display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    Display* display = nullptr;
};

} // namespace

namespace vantor::test
{
void internWindowManagerAtoms()
{
    static const WindowManagerAtoms atoms;
}
} // namespace vantor::test
