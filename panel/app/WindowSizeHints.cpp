#include "WindowSizeHints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

Window asWindow(void* handle)
{
    return (Window)(juce::pointer_sized_uint)handle;
}
} // namespace

WindowSizeHints::WindowSizeHints(juce::ComponentPeer& peer, Limits limits)
    : nativeHandle(peer.getNativeHandle())
{
    takeLimits(peer, limits);

    if (nativeHandle == nullptr)
        return;

    // Requests on this connection reach the server after the property change
    // they answer, which is what keeps them from being undone by JUCE's own.
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;

    // Errors on this connection (the window gone first) reach JUCE's handler,
    // which is the process's, and are ignored there like JUCE's own.
    XSelectInput(asDisplay(display), asWindow(nativeHandle), PropertyChangeMask);
    restoreIfReplaced();
    handlePendingEvents();

    // The event loop may still call a copy of the callback in the turn that unregisters it.
    juce::LinuxEventLoop::registerFdCallback(XConnectionNumber(asDisplay(display)),
                                             [watch = std::weak_ptr<WindowSizeHints*>(self)](int)
                                             {
                                                 if (const auto hints = watch.lock())
                                                     (*hints)->handlePendingEvents();
                                             });
}

void WindowSizeHints::takeLimits(juce::ComponentPeer& peer, Limits limits)
{
    const auto scale = peer.getPlatformScaleFactor();
    const auto toPhysical = [scale](juce::Point<int> size)
    { return juce::Point<int>(juce::roundToInt(size.x * scale), juce::roundToInt(size.y * scale)); };
    physical = {toPhysical(limits.minimum), toPhysical(limits.maximum), limits.aspect};
}

void WindowSizeHints::setLimits(juce::ComponentPeer& peer, Limits limits)
{
    takeLimits(peer, limits);
    if (display == nullptr)
        return;

    restoreIfReplaced();
    handlePendingEvents();
}

WindowSizeHints::~WindowSizeHints()
{
    if (display == nullptr)
        return;

    self.reset();
    juce::LinuxEventLoop::unregisterFdCallback(XConnectionNumber(asDisplay(display)));
    XCloseDisplay(asDisplay(display));
}

void WindowSizeHints::handlePendingEvents()
{
    auto* d = asDisplay(display);

    // The round trips of a restore read whatever else the server has sent into
    // Xlib's queue, where no poll of the connection would see it again: the
    // queue is emptied before returning.
    for (;;)
    {
        bool replaced = false;
        while (XPending(d) > 0)
        {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NORMAL_HINTS)
                replaced = true;
        }

        if (!replaced)
            return;

        restoreIfReplaced();
    }
}

void WindowSizeHints::restoreIfReplaced()
{
    auto* d = asDisplay(display);
    auto* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;

    long supplied = 0;
    if (XGetWMNormalHints(d, asWindow(nativeHandle), hints, &supplied) == 0)
        hints->flags = 0;

    const auto ours =
        (hints->flags & (PMinSize | PMaxSize | PAspect)) == (PMinSize | PMaxSize | PAspect) &&
        hints->min_width == physical.minimum.x && hints->min_height == physical.minimum.y &&
        hints->max_width == physical.maximum.x && hints->max_height == physical.maximum.y &&
        hints->min_aspect.x == physical.aspect.x && hints->min_aspect.y == physical.aspect.y + aspectSlack &&
        hints->max_aspect.x == physical.aspect.x && hints->max_aspect.y == physical.aspect.y - aspectSlack;

    if (!ours)
    {
        // Whatever else JUCE wrote (the position and size it asked for) stays.
        hints->flags |= PMinSize | PMaxSize | PAspect;
        hints->min_width = physical.minimum.x;
        hints->min_height = physical.minimum.y;
        hints->max_width = physical.maximum.x;
        hints->max_height = physical.maximum.y;
        hints->min_aspect.x = hints->max_aspect.x = physical.aspect.x;
        hints->min_aspect.y = physical.aspect.y + aspectSlack;
        hints->max_aspect.y = physical.aspect.y - aspectSlack;
        XSetWMNormalHints(d, asWindow(nativeHandle), hints);
        XFlush(d);
    }

    XFree(hints);
}
