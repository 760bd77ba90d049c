// JUCE's X window system and its Xlib entry points are declared only with this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "StrandedXEventWatch.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* juceDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

bool eventsWaitInQueue()
{
    auto* display = juceDisplay();
    if (display == nullptr)
        return false;

    // Only what Xlib has already read: reading the socket here would strand more.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready) > 0;
}
} // namespace

StrandedXEventWatch::StrandedXEventWatch(juce::Component& window)
    : vBlank(&window,
             [this]
             {
                 if (eventsWaitInQueue())
                     triggerAsyncUpdate();
             })
{
}

void StrandedXEventWatch::handleAsyncUpdate()
{
    // JUCE's handler drains the whole queue, and finds it empty if it ran first.
    if (auto* display = juceDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
            juce::X11Symbols::getInstance()->xConnectionNumber(display));
}
