#include "Vantork6PanApplication.h"

#include "BorderBoundsConstrainer.h"
#include "MainComponent.h"
#include "PanelLayout.h"
#include "PanelVersion.h"
#include "PanelWindowGeometry.h"
#include "WindowSizeHints.h"
#include "SettingsStore.h"
#include "devicelib/platform/linux/SystemFeeder.h"
#include "fonts/FontSearch.h"

#include <iostream>

namespace
{
void reportToStandardError(const juce::String& line)
{
    std::cerr << line << std::endl;
}
} // namespace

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
    vantor::platform::startSystemFeeder();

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

    vantor::platform::stopSystemFeeder();
    channel.release();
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
}

void Vantork6PanApplication::MainWindow::followFrame()
{
    // A bare X server has no window manager to report a frame; the border is then empty.
    // A window manager reports it once it has framed the window, and may change it later.
    if (auto* peer = getPeer(); peer != nullptr && constrainer != nullptr)
        if (const auto frame = peer->getFrameSizeIfPresent(); frame && *frame != constrainer->getBorder())
            constrainer->setBorder(*frame);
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
        sizeHints = std::make_unique<WindowSizeHints>(
            *peer,
            WindowSizeHints::Limits{constrainer->getInnerMinimum(), constrainer->getInnerMaximum(),
                                    {PanelWindowGeometry::designWidth, PanelWindowGeometry::designHeight}});
    }
}

Vantork6PanApplication::MainWindow::~MainWindow()
{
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
