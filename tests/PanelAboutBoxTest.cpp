// The about box on a real X desktop: where its window stands among the
// panel's. The suite runs on an X server of its own, so that a window manager
// started for it touches no other suite's windows: with
// VANTOR_TEST_WINDOW_MANAGER set to a window manager's program, that program
// manages the server from before the first window to the end.
#include "MainComponent.h"
#include "MessageLoop.h"
#include "PanelMenus.h"
#include "PanelPictures.h"
#include "PanelSimTestSupport.h"
#include "XWindowProbe.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace vantor;

pid_t spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

void stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

/** Questions for the X server on a connection of the test's own. */
struct XStacking
{
    XStacking()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~XStacking()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    /** The root's child that holds the window: the window itself, or the
        frame a window manager put it in. */
    Window topLevelOf(Window window) const
    {
        for (;;)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree(children);
            if (parent == root)
                return window;
            window = parent;
        }
    }

    /** The share of points, on a grid over the picture, where the screen shows
        the picture's own pixel with its top-left corner at topLeft. */
    float shareShowing(const juce::Image& picture, juce::Point<int> topLeft) const
    {
        auto* shot =
            XGetImage(display, DefaultRootWindow(display), topLeft.x, topLeft.y, (unsigned)picture.getWidth(),
                      (unsigned)picture.getHeight(), AllPlanes, ZPixmap);
        if (shot == nullptr)
            return 0.0f;

        int points = 0, same = 0;
        for (int y = 2; y < picture.getHeight() - 2; y += 7)
            for (int x = 2; x < picture.getWidth() - 2; x += 7)
            {
                const auto p = XGetPixel(shot, x, y);
                const auto c = picture.getPixelAt(x, y);
                ++points;
                same += ((p >> 16) & 0xff) == c.getRed() && ((p >> 8) & 0xff) == c.getGreen() &&
                        (p & 0xff) == c.getBlue();
            }
        XDestroyImage(shot);
        return (float)same / (float)juce::jmax(1, points);
    }

    /** Whether upper's top-level window stands above lower's. */
    bool isAbove(unsigned long upper, unsigned long lower) const
    {
        const auto a = topLevelOf(upper), b = topLevelOf(lower);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (a == 0 || b == 0 ||
            XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
            return false;

        // The server lists the root's children from the bottom up.
        int indexA = -1, indexB = -1;
        for (unsigned int i = 0; i < count; ++i)
        {
            indexA = children[i] == a ? (int)i : indexA;
            indexB = children[i] == b ? (int)i : indexB;
        }
        if (children != nullptr)
            XFree(children);
        return indexA > indexB && indexB >= 0;
    }

    /** The window WM_TRANSIENT_FOR names as the window's owner; 0 for none. */
    unsigned long transientFor(unsigned long window) const
    {
        Window owner = 0;
        return XGetTransientForHint(display, window, &owner) != 0 ? owner : 0;
    }

    /** Whether the window's _NET_WM_WINDOW_TYPE is the dialog type. */
    bool isDialog(unsigned long window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool dialog = false;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 1,
                               False, XA_ATOM, &type, &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1)
            dialog = *(const Atom*)data == XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        if (data != nullptr)
            XFree(data);
        return dialog;
    }

    Display* display;
};

/** An Xvfb of the suite's own, started before main() so that JUCE and every
    probe connect to it, and the window manager asked for. Without Xvfb the
    suite stays on the display it was given. */
struct OwnXServer
{
    OwnXServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1440x24",
                        "-nolisten", "tcp"},
                       &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);

        // A loaded machine can take long to start a server.
        const auto name = server > 0 ? test::readDisplayName(fds[0], 60000) : std::string();
        ::close(fds[0]);

        if (name.empty())
        {
            stop(server);
            return;
        }
        ::setenv("DISPLAY", name.c_str(), 1);

        if (const char* program = std::getenv("VANTOR_TEST_WINDOW_MANAGER");
            program != nullptr && *program != 0)
        {
            windowManager = spawn({program});
            const XStacking x;
            for (int tries = 0; windowManager > 0 && x.display != nullptr &&
                                !test::hasWindowManager(x.display) && tries < 3000;
                 ++tries)
                ::usleep(10000);
        }
    }

    ~OwnXServer()
    {
        stop(windowManager);
        stop(server);
    }

    pid_t server = 0, windowManager = 0;
} ownXServer;

class AboutBoxOnTheDesktop : public test::PanelSimFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void dropPanel() override
    {
        window.reset();
        panel.reset();
    }

    std::unique_ptr<MainComponent> panel;
    std::unique_ptr<juce::DocumentWindow> window;
};

// The box must open above the main window however that window stands, as a
// dialog of it, and has no window on the desktop while it is closed: a hidden native window
// still runs a frame timer.
TEST_P(AboutBoxOnTheDesktop, OpensAboveTheMainWindowAndLeavesNoWindowBehind)
{
    const bool alwaysOnTop = GetParam();
    const XStacking x;
    const test::XWindowProbe probe;
    ASSERT_TRUE(x.display != nullptr && probe.isOpen());
    const bool managed = std::getenv("VANTOR_TEST_WINDOW_MANAGER") != nullptr;
    ASSERT_EQ(test::hasWindowManager(x.display), managed)
        << "a window manager runs only where one was asked for";

    panel = std::make_unique<MainComponent>();
    auto& dialog = *panel->m_aboutDialogWindow;
    EXPECT_FALSE(dialog.isOnDesktop());

    // The main window as the application makes it.
    window = std::make_unique<juce::DocumentWindow>("Vantor k6 Control", juce::Colours::black,
                                                    juce::DocumentWindow::allButtons, false);
    window->setUsingNativeTitleBar(true);
    window->setContentNonOwned(panel.get(), false);
    window->setSize(595, 816);
    window->setTopLeftPosition(100, 100);
    window->setAlwaysOnTop(alwaysOnTop);
    window->addToDesktop();
    window->setVisible(true);

    const auto mainWindow = (unsigned long)window->getPeer()->getNativeHandle();
    ASSERT_TRUE(test::runUntil([&] { return probe.isViewable(mainWindow); }));

    // Looked at from inside the box's modal run, as soon as the server shows it,
    // and again a little later, once a window manager had its say.
    struct LookThenClose : juce::Timer
    {
        void timerCallback() override
        {
            auto* peer = dialog->getPeer();
            const auto handle = peer != nullptr ? (unsigned long)peer->getNativeHandle() : 0ul;

            if (handle != 0 && probe->isViewable(handle) && x->isAbove(handle, mainWindow))
            {
                owner = x->transientFor(handle);
                dialogType = x->isDialog(handle);
                pictureAt = panel->m_aboutWindow->getScreenPosition();
                if (firstSeen == 0)
                    firstSeen = juce::Time::getMillisecondCounter();
                else if (juce::Time::getMillisecondCounter() > firstSeen + 300)
                    above = true;
            }
            else
            {
                firstSeen = 0;
            }

            if (above || juce::Time::getMillisecondCounter() > deadline)
            {
                stopTimer();
                if (auto* about = panel->m_aboutWindow.getComponent())
                    about->buttonClicked(about->closeButton.get());
            }
        }

        juce::DialogWindow* dialog;
        MainComponent* panel;
        const test::XWindowProbe* probe;
        const XStacking* x;
        unsigned long mainWindow, owner = 0;
        bool dialogType = false;
        juce::Point<int> pictureAt;
        juce::uint32 deadline = juce::Time::getMillisecondCounter() + 20000, firstSeen = 0;
        bool above = false;
    } look;
    look.dialog = &dialog;
    look.panel = panel.get();
    look.probe = &probe;
    look.x = &x;
    look.mainWindow = mainWindow;
    look.startTimer(10);

    panel->menuItemSelected(PanelMenuItemId::about, 2);
    EXPECT_TRUE(look.above);
    // A dialog of the main window, which window managers keep above it.
    EXPECT_EQ(look.owner, mainWindow);
    EXPECT_TRUE(look.dialogType);

    EXPECT_FALSE(dialog.isOnDesktop());
    EXPECT_TRUE(test::runUntil([&] { return probe.viewableWindowsOf((int)::getpid()).size() == 1; }));

    // The main window is drawn again where the box was: the screen no longer
    // shows the box's picture there.
    const auto picture = PanelPictures::decode(AboutWindow::pictureResource);
    ASSERT_TRUE(picture.isValid());
    EXPECT_TRUE(test::runUntil([&] { return x.shareShowing(picture, look.pictureAt) < 0.5f; }))
        << x.shareShowing(picture, look.pictureAt);
}

// Xlib defines Bool as a macro, so ::testing::Bool() cannot be named here.
INSTANTIATE_TEST_SUITE_P(MainWindow, AboutBoxOnTheDesktop, ::testing::Values(false, true),
                         [](const auto& testInfo)
                         { return std::string(testInfo.param ? "AlwaysOnTop" : "Normal"); });
} // namespace
