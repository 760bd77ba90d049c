#include "WholePaintWatch.h"
#include "Bench.h"
#include "XWindowProbe.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <map>
#include <poll.h>

namespace vantor::bench
{
namespace
{
constexpr double settleMs = 1500.0;

// A window may be gone by the time it is looked at; that only means it is no
// longer a candidate.
struct IgnoredXErrors
{
    IgnoredXErrors()
        : previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }))
    {
    }
    ~IgnoredXErrors() { XSetErrorHandler(previous); }
    XErrorHandler previous;
};
} // namespace

struct WholePaintWatch::State
{
    Display* display = nullptr;
    int damageEventBase = 0;
    bool hasDamage = false;
    const test::XWindowProbe probe;

    struct Window
    {
        juce::Rectangle<int> onScreen;
        juce::RectangleList<int> painted; // in the window's own coordinates
        double wholeAtMs = 0.0;           // when it was first painted whole at its present size
        juce::Point<int> position;        // as last configured
        bool mapped = false;
        // Moving a shown window copies its pixels to the new place, which X
        // reports as drawn there: the report that follows the move is no paint.
        bool skippingMoveCopy = false, moveCopySeen = false;
    };
    std::map<::Window, Window> windows;

    /** The window's area on the screen, empty unless it is shown. */
    juce::Rectangle<int> shownArea(::Window window) const
    {
        XWindowAttributes attributes{};
        ::Window child = 0;
        int x = 0, y = 0;
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return {};
        return {x, y, attributes.width, attributes.height};
    }

    /** Adds what was drawn on the screen to the windows it fell on; returns
        whether it completed a window's first whole paint. */
    bool take(juce::Rectangle<int> drawn, bool moreInReport, double atMs)
    {
        bool completed = false;
        for (auto& [id, window] : windows)
        {
            if (window.skippingMoveCopy)
            {
                window.moveCopySeen = window.moveCopySeen || drawn.intersects(shownArea(id));
                window.skippingMoveCopy = moreInReport || !window.moveCopySeen;
                continue;
            }
            const auto area = shownArea(id);
            if (area.isEmpty())
                continue;
            // Resizing drops a window's contents (X's default bit gravity), so what was drawn before counts
            // no more.
            if (area.getWidth() != window.onScreen.getWidth() ||
                area.getHeight() != window.onScreen.getHeight())
                window = {};
            window.onScreen = area;
            if (window.wholeAtMs > 0.0 || !drawn.intersects(area))
                continue;
            window.painted.add((drawn.getIntersection(area) - area.getPosition()));
            if (window.painted.containsRectangle(area.withZeroOrigin()))
            {
                window.wholeAtMs = atMs;
                completed = true;
            }
        }
        return completed;
    }

    /** The earliest whole paint among the process's windows that are still shown. */
    Painted kept(int pid, int minWidth, int minHeight) const
    {
        const auto shown = probe.viewableWindowsOf(pid);
        Painted painted;
        for (const auto& [id, window] : windows)
            if (window.wholeAtMs > 0.0 && window.onScreen.getWidth() >= minWidth &&
                window.onScreen.getHeight() >= minHeight &&
                (painted.atMs == 0.0 || window.wholeAtMs < painted.atMs) &&
                std::find(shown.begin(), shown.end(), id) != shown.end())
                painted = {window.wholeAtMs, window.onScreen.getWidth(), window.onScreen.getHeight()};
        return painted;
    }
};

WholePaintWatch::WholePaintWatch()
    : state(std::make_unique<State>())
{
    state->display = XOpenDisplay(nullptr);
    int errorBase = 0;
    if (state->display == nullptr ||
        !XDamageQueryExtension(state->display, &state->damageEventBase, &errorBase))
        return;
    const auto root = DefaultRootWindow(state->display);
    // What is drawn into any window shows as damage to the root. Watched on
    // windows themselves, damage would also count a window's mapping.
    XDamageCreate(state->display, root, XDamageReportRawRectangles);
    // Programs make their windows as children of the root; a window manager reparents them later.
    XSelectInput(state->display, root, SubstructureNotifyMask);
    XSync(state->display, False);
    state->hasDamage = true;
}

WholePaintWatch::~WholePaintWatch()
{
    if (state->display != nullptr)
        XCloseDisplay(state->display);
}

bool WholePaintWatch::isOpen() const
{
    return state->hasDamage && state->probe.isOpen();
}

WholePaintWatch::Painted WholePaintWatch::waitForWholePaint(int pid, int minWidth, int minHeight,
                                                            const std::function<bool()>& hasEnded,
                                                            double deadlineMs)
{
    if (!isOpen())
        return {};

    const IgnoredXErrors ignored;
    auto* display = state->display;
    // From a window's whole paint until the process has made or dropped no
    // window for settleMs: a window it drops right after painting is no start.
    double settledAtMs = 0.0;
    for (;;)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            const auto at = nowMs();

            if (event.type == CreateNotify)
            {
                auto& window = state->windows[event.xcreatewindow.window] = {};
                window.position = {event.xcreatewindow.x, event.xcreatewindow.y};
            }
            else if (event.type == MapNotify || event.type == UnmapNotify || event.type == ConfigureNotify)
            {
                const auto id = event.type == MapNotify     ? event.xmap.window
                                : event.type == UnmapNotify ? event.xunmap.window
                                                            : event.xconfigure.window;
                const auto found = state->windows.find(id);
                if (found == state->windows.end())
                    continue;
                auto& window = found->second;
                if (event.type == ConfigureNotify)
                {
                    const juce::Point<int> position{event.xconfigure.x, event.xconfigure.y};
                    if (window.mapped && position != window.position)
                        window.skippingMoveCopy = true, window.moveCopySeen = false;
                    window.position = position;
                }
                else
                    window.mapped = event.type == MapNotify;
                continue;
            }
            else if (event.type == DestroyNotify)
                state->windows.erase(event.xdestroywindow.window);
            else if (event.type == state->damageEventBase + XDamageNotify)
            {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (!state->take({damage.area.x, damage.area.y, damage.area.width, damage.area.height},
                                 damage.more, at))
                    continue;
            }
            else
                continue;

            if (settledAtMs > 0.0 || state->kept(pid, minWidth, minHeight).atMs > 0.0)
                settledAtMs = at + settleMs;
        }

        if (settledAtMs > 0.0 && nowMs() > settledAtMs)
            return state->kept(pid, minWidth, minHeight);
        if (hasEnded() || nowMs() > deadlineMs)
            return {};
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, 5);
    }
}
} // namespace vantor::bench
