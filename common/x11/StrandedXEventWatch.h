#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Hands JUCE the X events that would otherwise wait in Xlib's queue.

    JUCE reads its X connection only when poll() finds the socket readable. Any
    other round trip on that connection (JUCE's own check for finished
    shared-memory paints among them) can read events into Xlib's queue, where
    they wait until the server happens to send something more. With no window
    manager or pointer traffic that can be indefinitely: a resize then never
    reaches the window, which goes on showing a picture of its old size.

    On each vertical blank of the watched window, events found waiting are
    passed to JUCE's own X handler, so they wait one frame at most. */
class StrandedXEventWatch : private juce::AsyncUpdater
{
public:
    explicit StrandedXEventWatch(juce::Component& window);

private:
    void handleAsyncUpdate() override;

    // The handler runs from the message loop, not inside the peer's own
    // vertical-blank step, which goes on to paint after its listeners.
    juce::VBlankAttachment vBlank;

    JUCE_DECLARE_NON_COPYABLE(StrandedXEventWatch)
};
