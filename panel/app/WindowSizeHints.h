#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the X11 window manager told a window's size limits and fixed aspect
    ratio (WM_NORMAL_HINTS: minimum and maximum size, aspect).

    JUCE on Linux hands the window manager only the limits, and replaces the
    whole property whenever it places the window, even at an unchanged size
    (after each paint that follows an idle spell, for one). So this watches the
    property on a connection of its own and puts the limits and the aspect
    back each time they are gone, keeping the position and size JUCE wrote.
    Lives on the message thread. Does nothing without an X display. */
class WindowSizeHints
{
public:
    struct Limits
    {
        juce::Point<int> minimum, maximum; // sizes of the area inside the frame
        juce::Point<int> aspect;           // width : height
    };

    /** The window manager is told the aspect with this much slack on its height
        term either way: sizes the constrainer rounds to whole pixels lie a
        fraction of a pixel off the exact ratio, and a window manager holding to
        the exact ratio would resize them again, and JUCE back, without end. */
    static constexpr int aspectSlack = 2;

    /** Watches the peer's native window from now on. */
    WindowSizeHints(juce::ComponentPeer& peer, Limits limits);
    ~WindowSizeHints();

    /** Tells the window manager new limits. The watch stays: its callback may be due in the same
        turn of the event loop. */
    void setLimits(juce::ComponentPeer& peer, Limits limits);

    /** The native window watched, to tell when the peer made a new one. */
    void* getNativeHandle() const noexcept { return nativeHandle; }

private:
    void takeLimits(juce::ComponentPeer& peer, Limits limits);
    void restoreIfReplaced();
    void handlePendingEvents();

    void* display = nullptr;
    void* nativeHandle = nullptr;
    Limits physical;
    std::shared_ptr<WindowSizeHints*> self = std::make_shared<WindowSizeHints*>(this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WindowSizeHints)
};
