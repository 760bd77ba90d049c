#include "Vantork6PanApplication.h"

#include "BorderBoundsConstrainer.h"
#include "MainComponent.h"
#include "PanelLayout.h"
#include "PanelVersion.h"
#include "PanelWindowGeometry.h"
#include "SettingsStore.h"
#include "WindowSizeHints.h"
#include "devicelib/platform/linux/SystemFeeder.h"
#include "fonts/FontSearch.h"

#include <iostream>

namespace
{
// How often a resized window looks whether the drag that resized it has ended.
constexpr int keepInsideIntervalMs = 100;

void reportToStandardError(const juce::String& line)
{
    std::cerr << line << std::endl;
}
} // namespace

Vantork6PanApplication::Vantork6PanApplication(juce::File channelFolder)
    : channel(std::move(channelFolder))
{
}

Vantork6PanApplication::~Vantork6PanApplication()
{
    mainWindow.reset();
}

const juce::String Vantork6PanApplication::getApplicationName()
{
    return applicationName;
}

const juce::String Vantork6PanApplication::getApplicationVersion()
{
    return PanelVersion::applicationVersion();
}

bool Vantork6PanApplication::moreThanOneInstanceAllowed()
{
    // One panel per user is kept by our own channel, which hands the command line over. JUCE's own
    // check on Linux takes a lock shared by every user of the machine and delivers nothing.
    return true;
}

void Vantork6PanApplication::initialise(const juce::String& commandLine)
{
    using PanelCommandLine::Request;

    switch (channel.claimOrHandOver(commandLine,
                                    [this](const juce::String& line) { anotherInstanceStarted(line); }))
    {
    case SingleInstanceChannel::Outcome::listening:
        // The one panel running: no save of another can be under way.
        SettingsStore::removeStaleTemporaries();
        break;
    case SingleInstanceChannel::Outcome::handedOver:
        quit();
        return;
    case SingleInstanceChannel::Outcome::refused:
    case SingleInstanceChannel::Outcome::noAnswer:
        reportToStandardError(channel.getProblem());
        setApplicationReturnValue(1);
        quit();
        return;
    case SingleInstanceChannel::Outcome::unavailable:
        reportToStandardError(channel.getProblem() + "; starting without handing later starts over");
        break;
    }

    const auto request = PanelCommandLine::parse(commandLine);
    if (request == Request::shutdown)
    {
        quit();
        return;
    }

    const bool reset = PanelCommandLine::resetsAtFirstStart(request);
    startedWithInit = request == Request::init;

    // Before the window makes the first typeface.
    vantor::fonts::limitFontSearch();

    // Before the main component registers, so a plugged-in interface is found at once.
    startInterfaceAccess();

    auto window = std::make_unique<MainWindow>(getApplicationName() + " v" + getApplicationVersion());
    if (auto* mainComponent = window->getMainComponent(); mainComponent != nullptr && reset)
        mainComponent->savedWindowPosition({});

    window->setResizable(true, true);

    const auto placement = PanelWindowGeometry::startPlacement();
    window->setBounds(placement.bounds);
    window->addToDesktopOnce();
    window->setVisible(true);

    mainWindow = std::move(window);

    if (reset)
    {
        if (auto* mainComponent = mainWindow->getMainComponent())
        {
            mainComponent->setFactoryDefaults();
            mainComponent->savedWindowPosition({});
            // The factory defaults hide the window while they size it.
            mainWindow->setVisible(true);
        }
    }

    if (startedWithInit)
    {
        setApplicationReturnValue(4321);
        quit();
    }
}

void Vantork6PanApplication::shutdown()
{
    // A start during shut-down waits for the lock instead of handing over to this dying panel.
    channel.stopListening();

    if (mainWindow != nullptr)
    {
        // After "/init" the empty window state must be what the next start finds.
        if (!startedWithInit)
            mainWindow->storeWindowState();
        mainWindow.reset();
    }

    stopInterfaceAccess();
    channel.release();
}

void Vantork6PanApplication::startInterfaceAccess()
{
    vantor::platform::startSystemFeeder();
}

void Vantork6PanApplication::stopInterfaceAccess()
{
    vantor::platform::stopSystemFeeder();
}

void Vantork6PanApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    using PanelCommandLine::Request;
    const auto request = PanelCommandLine::parse(commandLine);

    if (auto* mainComponent = mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr)
    {
        if (request == Request::factoryDefaults)
        {
            mainComponent->setFactoryDefaults();
            mainComponent->savedWindowPosition({});
            mainComponent->centreWithSize(mainComponent->getWidth(), mainComponent->getHeight());
        }

        mainComponent->setVisible(true);
        mainWindow->setVisible(true);
        // Raising and activating the window is all X11 needs to bring it in front of other programs.
        // JUCE's Linux windows cannot change their always-on-top state in place (the native window
        // is made anew each time), so there is no always-on-top pulse here.
        mainWindow->toFront(true);
    }

    if (request == Request::shutdown)
        quit();
}

void Vantork6PanApplication::systemRequestedQuit()
{
    quit();
}

// The native window is created by addToDesktopOnce, after the window is made
// resizable: making a shown window resizable creates its native window anew.
Vantork6PanApplication::MainWindow::MainWindow(const juce::String& title)
    : DocumentWindow(title, juce::Colours::lightgrey, DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new MainComponent(), true);

    constrainer = std::make_unique<BorderBoundsConstrainer>();
    constrainer->setInnerLimits({PanelWindowGeometry::minimumWidth, PanelWindowGeometry::minimumHeight},
                                {PanelWindowGeometry::designWidth, PanelWindowGeometry::designHeight},
                                PanelWindowGeometry::aspectRatio);
    setConstrainer(constrainer.get());
}

void Vantork6PanApplication::MainWindow::addToDesktopOnce()
{
    if (isOnDesktop())
        return;

    addToDesktop();
    followFrame();
    fitLimitsToDisplay();
}

void Vantork6PanApplication::MainWindow::followFrame()
{
    // A bare X server has no window manager to report a frame; the border is then empty.
    // A window manager reports it once it has framed the window, and may change it later.
    if (auto* peer = getPeer(); peer != nullptr && constrainer != nullptr)
        if (const auto frame = peer->getFrameSizeIfPresent(); frame && *frame != constrainer->getBorder())
        {
            constrainer->setBorder(*frame);
            fitLimitsToDisplay();
        }
}

void Vantork6PanApplication::MainWindow::fitLimitsToDisplay()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr || constrainer == nullptr)
        return;

    const auto frame = constrainer->getBorder();
    const auto limits = PanelWindowGeometry::limitsFor(display->userArea, frame);
    if (limits.minimum == constrainer->getInnerMinimum() && limits.maximum == constrainer->getInnerMaximum())
        return;

    constrainer->setInnerLimits(limits.minimum, limits.maximum, PanelWindowGeometry::aspectRatio);
    if (auto* peer = getPeer(); peer != nullptr && sizeHints != nullptr)
        sizeHints->setLimits(*peer, hintLimits());

    // A window larger than the new display allows takes the largest size there, inside its free area.
    // Only a change of limits does this: a size given from outside (a tiling window manager's) stays.
    if (getWidth() > limits.maximum.x || getHeight() > limits.maximum.y)
    {
        const auto framed = frame.addedTo(getBounds().withSize(limits.maximum.x, limits.maximum.y));
        setBounds(frame.subtractedFrom(framed.constrainedWithin(display->userArea)));
    }
}

void Vantork6PanApplication::MainWindow::timerCallback()
{
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return;
    stopTimer();

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr || constrainer == nullptr)
        return;

    // Only moved, never made smaller: a size given from outside (a tiling window manager's) stays.
    const auto frame = constrainer->getBorder();
    const auto framed = frame.addedTo(getBounds());
    const auto area = display->userArea;
    if (framed.getWidth() <= area.getWidth() && framed.getHeight() <= area.getHeight() &&
        !area.contains(framed))
        setTopLeftPosition(frame.subtractedFrom(framed.constrainedWithin(area)).getPosition());
}

void Vantork6PanApplication::MainWindow::moved()
{
    // Framing the window moves it: the frame is known from then on.
    followFrame();
    fitLimitsToDisplay();
}

void Vantork6PanApplication::MainWindow::parentSizeChanged()
{
    DocumentWindow::parentSizeChanged();
    fitLimitsToDisplay();
}

juce::BorderSize<int> Vantork6PanApplication::MainWindow::getContentComponentBorder()
{
    const auto frame = DocumentWindow::getContentComponentBorder();
    const auto area = frame.subtractedFrom(getLocalBounds());
    const auto surface = PanelLayout::fittedSurface(area.getWidth(), area.getHeight());

    return {frame.getTop() + surface.getY(), frame.getLeft() + surface.getX(),
            frame.getBottom() + area.getHeight() - surface.getBottom(),
            frame.getRight() + area.getWidth() - surface.getRight()};
}

void Vantork6PanApplication::MainWindow::childBoundsChanged(juce::Component* child)
{
    if (child == nullptr || child != getContentComponent() || placingContent)
        return;

    const auto frame = DocumentWindow::getContentComponentBorder();
    setSize(child->getWidth() + frame.getLeftAndRight(), child->getHeight() + frame.getTopAndBottom());
}

void Vantork6PanApplication::MainWindow::resized()
{
    followFrame();
    // The window manager grows a window dragged by its corner from where it stands, past the
    // bottom of the display if that is where the aspect takes it.
    if (isOnDesktop())
        startTimer(keepInsideIntervalMs);
    const juce::ScopedValueSetter<bool> placing(placingContent, true);
    DocumentWindow::resized();
}

void Vantork6PanApplication::MainWindow::parentHierarchyChanged()
{
    DocumentWindow::parentHierarchyChanged();
    watchSizeHints();
}

void Vantork6PanApplication::MainWindow::paint(juce::Graphics& g)
{
    // Only the margins beside a surface that does not fill the window show;
    // the surface paints all of its own area.
    if (auto* content = getContentComponent())
        g.excludeClipRegion(content->getBoundsInParent());

    if (!g.isClipEmpty())
        g.fillAll(PanelLayout::chassisColour);
}

void Vantork6PanApplication::MainWindow::watchSizeHints()
{
    auto* peer = getPeer();
    if (peer == nullptr || constrainer == nullptr)
    {
        sizeHints.reset();
        return;
    }

    // Each native window the peer makes is watched afresh.
    if (sizeHints == nullptr || sizeHints->getNativeHandle() != peer->getNativeHandle())
    {
        sizeHints.reset();
        sizeHints = std::make_unique<WindowSizeHints>(*peer, hintLimits());
    }
}

WindowSizeHints::Limits Vantork6PanApplication::MainWindow::hintLimits() const
{
    return {constrainer->getInnerMinimum(),
            constrainer->getInnerMaximum(),
            {PanelWindowGeometry::designWidth, PanelWindowGeometry::designHeight}};
}

Vantork6PanApplication::MainWindow::~MainWindow()
{
    stopTimer();
    clearContentComponent();
    setConstrainer(nullptr);
    sizeHints.reset();
    constrainer.reset();
}

void Vantork6PanApplication::MainWindow::closeButtonPressed()
{
    storeWindowState();
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

MainComponent* Vantork6PanApplication::MainWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*>(getContentComponent());
}

void Vantork6PanApplication::MainWindow::storeWindowState()
{
    if (auto* mainComponent = getMainComponent())
        mainComponent->savedWindowPosition(getWindowStateAsString());
}
