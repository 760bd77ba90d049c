#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells the X window manager that a window is a dialog of another: WM_TRANSIENT_FOR names the
    owner and _NET_WM_WINDOW_TYPE says dialog, so the window manager keeps it above its owner and
    gives it a dialog's frame. JUCE 7's X11 windows carry neither, and its only other forms (a child
    of a native parent, or a temporary window) take the window out of the window manager's hands.

    Call on the message thread once the dialog's native window is made and before it is shown. Does
    nothing where either has no native window. */
void markAsDialogOf(juce::Component& dialog, juce::Component& owner);
