// The panel program's real window on an X server of its own (1920 x 1080), with
// and without a window manager: the size hints it gives, a whole surface at
// whatever size the window gets, and a window that stays on the screen. The
// simulated panel is the same program against the simulated interface.
#include "PanelLayout.h"
#include "PanelPictures.h"
#include "PanelProcess.h"
#include "PanelWindowGeometry.h"
#include "XWindowProbe.h"

#include <gtest/gtest.h>
#include <iostream>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using namespace vantor::test;
using Rect = juce::Rectangle<int>;

const Rect screenArea{0, 0, 1920, 1080};

/** Starts a program (by its full path) with DISPLAY naming the given server:
    Xvfb and openbox for the private screen, the panel on it. */
std::unique_ptr<PanelProcess> startOnDisplay(const PanelSandbox& sandbox, const juce::String& display,
                                             std::vector<std::string> arguments,
                                             const std::string& path = VANTOR_PANEL_APP)
{
    const juce::String previous = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    ::setenv("DISPLAY", display.toRawUTF8(), 1);
    auto started = std::make_unique<PanelProcess>(sandbox, std::move(arguments), path);
    if (previous.isEmpty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", previous.toRawUTF8(), 1);
    return started;
}

/** An Xvfb of its own, 1920 x 1080, optionally with openbox managing it. */
class PrivateScreen
{
public:
    explicit PrivateScreen(bool withWindowManager)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // The server writes its display number to the pipe it inherits.
        server = startOnDisplay(
            sandbox, ":0",
            {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
            "/usr/bin/Xvfb");
        ::close(fds[1]);

        name = readDisplayName(fds[0], startDeadlineMs);
        ::close(fds[0]);
        if (name.isEmpty())
            return;

        display = XOpenDisplay(name.toRawUTF8());
        // A window that goes or is not yet wholly on screen fails a request; the caller retries.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (display == nullptr || !withWindowManager)
            return;

        windowManager = startOnDisplay(sandbox, name, {"--sm-disable"}, "/usr/bin/openbox");
        runUntil([&] { return hasWindowManager(display); }, startDeadlineMs);
    }

    ~PrivateScreen()
    {
        stop(windowManager);
        if (display != nullptr)
            XCloseDisplay(display);
        // Ended in order, so that the server takes its lock file and socket along.
        stop(server);
    }

    /** The panel's main window: the largest viewable window carrying its pid. */
    Window mainWindowOf(pid_t pid) const
    {
        Window best = 0;
        int bestArea = 0;
        collect(DefaultRootWindow(display), XInternAtom(display, "_NET_WM_PID", False), pid, best, bestArea);
        return best;
    }

    /** The window's frame (_NET_FRAME_EXTENTS: left, right, top, bottom); empty without one. */
    juce::BorderSize<int> frameOf(Window window) const
    {
        juce::BorderSize<int> frame;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (window != 0 &&
            XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                               False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
            data != nullptr && items == 4)
        {
            const auto* extents = (const unsigned long*)data;
            frame = {(int)extents[2], (int)extents[0], (int)extents[3], (int)extents[1]};
        }
        if (data != nullptr)
            XFree(data);
        return frame;
    }

    /** Where the window stands on the screen, its frame included. */
    Rect framedBoundsOf(Window window) const
    {
        int x = 0, y = 0;
        Window child = 0;
        const auto size = sizeOf(window);
        if (size.isEmpty() ||
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
            return {};
        return frameOf(window).addedTo(size.withPosition(x, y));
    }

    /** Runs a program (xdotool) on this screen to its end. */
    void run(const std::string& program, std::vector<std::string> arguments) const
    {
        auto process = startOnDisplay(sandbox, name, std::move(arguments), program);
        process->waitForExitCode(startDeadlineMs);
    }

    Rect sizeOf(Window window) const
    {
        XWindowAttributes attributes{};
        if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0)
            return {};
        return {attributes.width, attributes.height};
    }

    juce::Image capture(Window window) const
    {
        const auto size = sizeOf(window);
        auto* shot = size.isEmpty() ? nullptr
                                    : XGetImage(display, window, 0, 0, (unsigned)size.getWidth(),
                                                (unsigned)size.getHeight(), AllPlanes, ZPixmap);
        if (shot == nullptr)
            return {};

        juce::Image image(juce::Image::RGB, size.getWidth(), size.getHeight(), false);
        for (int y = 0; y < size.getHeight(); ++y)
            for (int x = 0; x < size.getWidth(); ++x)
            {
                const auto p = XGetPixel(shot, x, y);
                image.setPixelAt(x, y,
                                 juce::Colour((juce::uint8)(p >> 16), (juce::uint8)(p >> 8), (juce::uint8)p));
            }
        XDestroyImage(shot);
        return image;
    }

    void maximise(Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        event.xclient.data.l[2] = (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        event.xclient.data.l[3] = 1;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }

    juce::String name;
    Display* display = nullptr;

private:
    void collect(Window window, Atom pidAtom, pid_t pid, Window& best, int& bestArea) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return;
        for (unsigned i = 0; i < count; ++i)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data != nullptr && items == 1 && *(unsigned long*)data == (unsigned long)pid)
            {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && attributes.width * attributes.height > bestArea)
                {
                    best = children[i];
                    bestArea = attributes.width * attributes.height;
                }
            }
            if (data != nullptr)
                XFree(data);
            collect(children[i], pidAtom, pid, best, bestArea);
        }
        if (children != nullptr)
            XFree(children);
    }

    static void stop(std::unique_ptr<PanelProcess>& process)
    {
        if (process != nullptr && process->started() && !process->hasExited())
        {
            ::kill(process->pid, SIGTERM);
            process->waitForExitCode(10000);
        }
        process.reset();
    }

    PanelSandbox sandbox;
    std::unique_ptr<PanelProcess> server, windowManager;
};

/** The panel program, or another at path, started on the private screen. */
struct PanelOnScreen
{
    explicit PanelOnScreen(const PrivateScreen& screen, std::vector<std::string> arguments = {},
                           const std::string& path = VANTOR_PANEL_APP)
        : process(startOnDisplay(sandbox, screen.name, std::move(arguments), path))
    {
        // The real window, not a passing shell: at least the smallest start size.
        runUntil(
            [&]
            {
                window = screen.mainWindowOf(process->pid);
                return screen.sizeOf(window).getWidth() >= 496;
            },
            startDeadlineMs);
    }

    // A failed test shows what the program said, and whether it still ran.
    ~PanelOnScreen()
    {
        if (::testing::Test::HasFailure())
            std::cerr << "the program " << (process->hasExited() ? "had ended" : "still ran")
                      << "; its output:\n"
                      << output() << std::endl;
    }

    /** What the program wrote to its standard output and error. */
    juce::String output() const
    {
        juce::String text;
        for (const auto& log : sandbox.root.findChildFiles(juce::File::findFiles, false, "panel-*.log"))
            text << log.loadFileAsString();
        return text;
    }

    PanelSandbox sandbox;
    std::unique_ptr<PanelProcess> process;
    Window window = 0;
};

struct SizeHints
{
    Rect minimum, maximum;
    juce::Point<int> minAspect, maxAspect;

    bool operator==(const SizeHints& other) const
    {
        return minimum == other.minimum && maximum == other.maximum && minAspect == other.minAspect &&
               maxAspect == other.maxAspect;
    }
};

SizeHints sizeHintsOf(const PrivateScreen& screen, Window window)
{
    SizeHints found;
    auto* hints = XAllocSizeHints();
    long supplied = 0;
    if (XGetWMNormalHints(screen.display, window, hints, &supplied) != 0)
    {
        if (hints->flags & PMinSize)
            found.minimum = {hints->min_width, hints->min_height};
        if (hints->flags & PMaxSize)
            found.maximum = {hints->max_width, hints->max_height};
        if (hints->flags & PAspect)
        {
            found.minAspect = {hints->min_aspect.x, hints->min_aspect.y};
            found.maxAspect = {hints->max_aspect.x, hints->max_aspect.y};
        }
    }
    XFree(hints);
    return found;
}

/** The limits and the aspect are the window's own, inside its frame, the
    largest size lowered to what fits the 1080-pixel screen with the frame. JUCE
    replaces them with its own whenever it places the window; the panel puts
    them back as soon as it sees that, and follows the frame once the window
    manager reports it, so this waits for it. */
void expectSizeHints(const PrivateScreen& screen, Window window)
{
    // The largest size for the frame the window has; a maximised window's may
    // lose its side borders, which leaves the panel's limits as they were.
    const auto maximumFits = [&](const SizeHints& found)
    {
        const auto frame = screen.frameOf(window);
        const auto largest = PanelWindowGeometry::limitsFor(screenArea, frame).maximum;
        return found.maximum.getWidth() <= largest.x && found.maximum.getHeight() <= largest.y &&
               found.maximum.getWidth() >= largest.x - 8 &&
               std::abs(found.maximum.getHeight() * 992 - found.maximum.getWidth() * 1360) <= 1360;
    };
    const SizeHints wanted{{496, 680}, {}, {992, 1362}, {992, 1358}};
    // Judged on the hints last read: JUCE may replace them again at any moment,
    // and the panel puts them back.
    SizeHints found;
    runUntil(
        [&]
        {
            found = sizeHintsOf(screen, window);
            return found.minimum == wanted.minimum && found.minAspect == wanted.minAspect &&
                   found.maxAspect == wanted.maxAspect && maximumFits(found);
        },
        15000);
    EXPECT_EQ(found.minimum, wanted.minimum);
    EXPECT_TRUE(maximumFits(found)) << found.maximum.toString() << " in a frame of "
                                    << screen.frameOf(window).getTop() << ", "
                                    << screen.frameOf(window).getBottom();
    EXPECT_EQ(found.minAspect, wanted.minAspect);
    EXPECT_EQ(found.maxAspect, wanted.maxAspect);
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/** What a capture of the window lacks of the whole surface fitted into it
    (plain chassis in the margins beside it, and the surface's bottom row
    inside it); empty when nothing. */
juce::String missingFromWholeSurface(const juce::Image& shot)
{
    if (!shot.isValid())
        return "no capture";

    const auto surface = PanelLayout::fittedSurface(shot.getWidth(), shot.getHeight());
    const auto chassisAt = [&](int x, int y) -> juce::String
    {
        const auto colour = shot.getPixelAt(x, y);
        return near(colour, PanelLayout::chassisColour, 2)
                   ? juce::String()
                   : "margin at " + juce::String(x) + ", " + juce::String(y) + " is " +
                         colour.toDisplayString(false);
    };

    juce::String missing;
    for (int y = 0; y < shot.getHeight() && missing.isEmpty(); y += 7)
    {
        if (surface.getX() >= 2)
            missing = chassisAt(surface.getX() / 2, y);
        if (missing.isEmpty() && shot.getWidth() - surface.getRight() >= 2)
            missing = chassisAt((surface.getRight() + shot.getWidth()) / 2, y);
    }
    for (int x = 0; x < shot.getWidth() && missing.isEmpty(); x += 7)
    {
        if (surface.getY() >= 2)
            missing = chassisAt(x, surface.getY() / 2);
        if (missing.isEmpty() && shot.getHeight() - surface.getBottom() >= 2)
            missing = chassisAt(x, (surface.getBottom() + shot.getHeight()) / 2);
    }
    if (missing.isNotEmpty())
        return missing;

    // The bottom row of the output section (its buttons are hidden while no
    // interface is found) shows the background drawn for the surface's size.
    const auto layout = PanelLayout::compute(surface.getWidth());
    const auto row = layout.groupMute[0].getUnion(layout.groupSolo[3]);
    const auto background = PanelPictures::background(surface.getWidth(), surface.getHeight());
    if (!background.isValid() || !background.getBounds().contains(row))
        return "no background for " + surface.toString();

    juce::int64 difference = 0;
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX(); x < row.getRight(); ++x)
        {
            const auto a = shot.getPixelAt(surface.getX() + x, surface.getY() + y);
            const auto b = background.getPixelAt(x, y);
            difference += std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                          std::abs(a.getBlue() - b.getBlue());
        }
    const auto mean = (double)difference / (3.0 * row.getWidth() * row.getHeight());
    return mean < 4.0 ? juce::String()
                      : "the bottom row at " + row.toString() + " differs by " + juce::String(mean);
}

void writeShot(const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File(VANTOR_SCREENSHOT_DIR).getChildFile(name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

/** Where the window stands, frame included, once the window manager has done
    with it: it may take a few steps to settle (it can drop the side borders of
    a maximised window, the limits follow the frame a step later, and the panel
    moves a window back onto the screen once a drag is over), so the place
    counts once it has held for a second. */
Rect settledPlace(const PrivateScreen& screen, Window window)
{
    // A window manager may first give the window more than the panel takes (openbox maximises to
    // the whole screen): the place counts only once the panel has taken it back within its limits,
    // however long a loaded machine makes that.
    const auto withinLimits = [&]
    {
        const auto largest = PanelWindowGeometry::limitsFor(screenArea, screen.frameOf(window)).maximum;
        const auto size = screen.sizeOf(window);
        return size.getWidth() <= largest.x && size.getHeight() <= largest.y;
    };

    Rect place;
    auto heldSince = juce::Time::getMillisecondCounter();
    runUntil(
        [&]
        {
            const auto now = screen.framedBoundsOf(window);
            if (now != place || !withinLimits())
            {
                place = now;
                heldSince = juce::Time::getMillisecondCounter();
            }
            return juce::Time::getMillisecondCounter() - heldSince >= 1000;
        },
        startDeadlineMs);
    return place;
}

/** Waits until the window has the size and shows the whole surface, then keeps
    a screenshot. */
void expectWholeSurfaceAt(const PrivateScreen& screen, Window window, Rect size, const juce::String& shotName,
                          const std::function<void()>& askAgain = {})
{
    juce::Image shot;
    juce::String missing = "no capture";
    auto lastAsked = juce::Time::getMillisecondCounter();
    runUntil(
        [&]
        {
            if (screen.sizeOf(window) != size)
            {
                if (askAgain && juce::Time::getMillisecondCounter() - lastAsked > 1000)
                {
                    askAgain();
                    lastAsked = juce::Time::getMillisecondCounter();
                }
                return false;
            }
            shot = screen.capture(window);
            missing = missingFromWholeSurface(shot);
            return missing.isEmpty();
        },
        15000);
    if (shot.isValid())
        writeShot(shot, shotName);
    EXPECT_EQ(missing, "") << "window " << screen.sizeOf(window).toString() << ", expected "
                           << size.toString();
}
} // namespace

TEST(PanelWindow, WithoutWindowManagerEverySizeGivesAWholeSurface)
{
    PrivateScreen screen(false);
    ASSERT_NE(screen.display, nullptr) << "Xvfb did not start";
    PanelOnScreen panel(screen);
    ASSERT_NE(panel.window, 0u) << "no panel window";

    expectSizeHints(screen, panel.window);

    // Nothing stops these sizes without a window manager, as a tiling one would force them.
    for (const auto& size : {Rect(1400, 1000), Rect(400, 560)})
    {
        // Wholly on the screen, or the server cannot capture it. JUCE may put
        // back the size it knows while our change is under way (it places the
        // window again at its first paint after an idle spell): ask again then.
        const auto resize = [&]
        {
            XMoveResizeWindow(screen.display, panel.window, 0, 0, (unsigned)size.getWidth(),
                              (unsigned)size.getHeight());
            XFlush(screen.display);
        };
        resize();
        expectWholeSurfaceAt(screen, panel.window, size,
                             "panel-window-" + juce::String(size.getWidth()) + "x" +
                                 juce::String(size.getHeight()) + ".png",
                             resize);
    }

    // The hints outlive JUCE's own rewriting of them at each resize.
    expectSizeHints(screen, panel.window);
}

TEST(PanelWindow, MaximisedUnderAWindowManagerTheSurfaceStaysWhole)
{
    if (juce::File("/usr/bin/openbox").existsAsFile() == false)
        GTEST_SKIP() << "openbox is not installed (tools/install-deps.sh installs it)";

    PrivateScreen screen(true);
    ASSERT_NE(screen.display, nullptr) << "Xvfb did not start";
    PanelOnScreen panel(screen);
    ASSERT_NE(panel.window, 0u) << "no panel window";

    expectSizeHints(screen, panel.window);

    const auto before = screen.sizeOf(panel.window);
    screen.maximise(panel.window);
    ASSERT_TRUE(runUntil([&] { return screen.sizeOf(panel.window) != before; }, startDeadlineMs));
    settledPlace(screen, panel.window);
    const auto maximised = screen.sizeOf(panel.window);

    expectWholeSurfaceAt(screen, panel.window, maximised, "panel-window-maximised-1920x1080.png");
    expectSizeHints(screen, panel.window);
}

TEST(PanelWindow, SimulatedPanelUnderAWindowManagerStaysWholeAndOnTheScreen)
{
    if (juce::File("/usr/bin/openbox").existsAsFile() == false ||
        juce::File("/usr/bin/xdotool").existsAsFile() == false)
        GTEST_SKIP() << "openbox or xdotool is not installed (tools/install-deps.sh installs them)";

    PrivateScreen screen(true);
    ASSERT_NE(screen.display, nullptr) << "Xvfb did not start";
    PanelSandbox folders;
    // Without the interface the output row's buttons are hidden, so the
    // background shows there.
    PanelOnScreen panel(screen,
                        {"--no-device", "--settings-folder",
                         folders.root.getChildFile("simulated").getFullPathName().toStdString()},
                        VANTOR_PANEL_HARNESS);
    ASSERT_NE(panel.window, 0u) << "no simulated panel window";
    expectSizeHints(screen, panel.window);

    // Each step leaves the window, title bar and frame, within the screen, and
    // the surface whole at the size it got.
    const auto expectWholeOnScreen = [&](const juce::String& step, const juce::String& shotName)
    {
        const auto place = settledPlace(screen, panel.window);
        EXPECT_TRUE(screenArea.contains(place)) << step << ": the window stands at " << place.toString();
        expectWholeSurfaceAt(screen, panel.window, screen.sizeOf(panel.window), shotName);
    };

    expectWholeOnScreen("at the start", "simulated-panel-start-1920x1080.png");

    for (const auto& request : {Rect(1400, 1000), Rect(1900, 600)})
    {
        XResizeWindow(screen.display, panel.window, (unsigned)request.getWidth(),
                      (unsigned)request.getHeight());
        XFlush(screen.display);
        expectWholeOnScreen("asked for " + request.toString(),
                            "simulated-panel-asked-" + juce::String(request.getWidth()) + "x" +
                                juce::String(request.getHeight()) + "-1920x1080.png");
    }

    // The frame's bottom-right corner dragged to the right: the window
    // manager keeps the aspect, which takes the bottom edge down.
    const auto place = settledPlace(screen, panel.window);
    const auto corner = place.getBottomRight() - juce::Point<int>(2, 2);
    std::vector<std::string> drag{
        "mousemove", std::to_string(corner.x), std::to_string(corner.y), "sleep", "0.3", "mousedown", "1"};
    for (int step = 1; step <= 10; ++step)
        for (const auto& word : {std::string("mousemove"), std::to_string(corner.x + step * 80),
                                 std::to_string(corner.y), std::string("sleep"), std::string("0.05")})
            drag.push_back(word);
    drag.insert(drag.end(), {"mouseup", "1"});
    screen.run("/usr/bin/xdotool", drag);
    expectWholeOnScreen("dragged by its corner", "simulated-panel-dragged-1920x1080.png");

    screen.maximise(panel.window);
    expectWholeOnScreen("maximised", "simulated-panel-maximised-1920x1080.png");
    expectSizeHints(screen, panel.window);
}
