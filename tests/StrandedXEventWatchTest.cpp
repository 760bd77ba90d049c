// Events that a round trip on JUCE's X connection has read ahead still reach
// the window, on the X server the suite runs under.
// Before Xlib's headers, whose macros (None among them) gtest's names would meet.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "MessageLoop.h"
#include "x11/StrandedXEventWatch.h"

namespace
{
using vantor::test::runUntil;

struct PaintCounter : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::darkgrey);
        ++paints;
    }

    int paints = 0;
};
} // namespace

TEST(StrandedXEventWatch, AResizeReadAheadOfJucesHandlerReachesTheWindow)
{
    PaintCounter window;
    window.setBounds(40, 40, 200, 150);
    window.addToDesktop(0);
    window.setVisible(true);
    // JUCE places the window again at its first paint: the test starts after it.
    ASSERT_TRUE(runUntil([&] { return window.paints > 0; }));

    const StrandedXEventWatch watch(window);

    // Another client resizes the window, as a window manager or a test would.
    auto* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const auto handle = (::Window)(juce::pointer_sized_uint)window.getPeer()->getNativeHandle();
    XResizeWindow(other, handle, 320, 240);
    XSync(other, False);
    XCloseDisplay(other);

    // A round trip on JUCE's own connection now reads the ConfigureNotify into
    // Xlib's queue; the socket is left empty, so poll() has nothing to report.
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync(display, False);
        ASSERT_GT(juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready), 0);
    }

    EXPECT_TRUE(runUntil([&] { return window.getWidth() == 320 && window.getHeight() == 240; }))
        << window.getBounds().toString();
}
