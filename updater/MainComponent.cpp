// Construction, painting, layout, the step display and the service switch.
#include "MainComponent.h"

#include "ProgramLaunch.h"
#include "QVXBIN.h"
#include "TimedDialog.h"

namespace
{
const juce::Colour textColour(0xff404040);
const juce::Colour toolColour(0xff595757);

std::unique_ptr<juce::Label> makeLabel(const juce::String& text, juce::Justification justification,
                                       juce::Colour colour)
{
    auto label = std::make_unique<juce::Label>(juce::String(), juce::translate(text));
    label->setJustificationType(justification);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, colour);
    return label;
}

// The button keeps a plain pointer to the listener, which must therefore outlive it; here the
// listener is the component that owns the button.
std::unique_ptr<juce::TextButton> makeButton(const juce::String& text, juce::Button::Listener* listener)
{
    auto button = std::make_unique<juce::TextButton>(juce::translate(text));
    button->addListener(listener);
    return button;
}

std::unique_ptr<juce::ToggleButton> makeToggle(const juce::String& text, juce::Button::Listener* listener)
{
    auto toggle = std::make_unique<juce::ToggleButton>(juce::translate(text));
    toggle->setColour(juce::ToggleButton::textColourId, toolColour);
    toggle->addListener(listener);
    return toggle;
}

// Sets the exit code before asking to quit, so it is in place when the application ends. Without a
// JUCE application object it does nothing.
void quitWithReturnValue(int returnValue)
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        app->setApplicationReturnValue(returnValue);
        app->systemRequestedQuit();
    }
}
} // namespace

// Returns a copy with the listed delays divided by factor, which must not be 0; this object stays
// as it is. Division drops the fraction and the result is at least 1 ms: with factor 100, 250
// becomes 2 and 50 becomes 1 instead of 0.
UpdaterTimings UpdaterTimings::shortenedBy(int factor) const
{
    auto shorter = [factor](int ms) { return juce::jmax(1, ms / factor); };
    UpdaterTimings t = *this;
    for (auto* ms :
         {&t.portDiscoveryFirstMs, &t.portDiscoveryRetryMs, &t.protocolTickMs, &t.protocolTickSlowMs,
          &t.protocolTickFirstMs, &t.updateEnableMs, &t.progressWatchAfterAttachMs, &t.progressWatchMs,
          &t.progressCheckMs, &t.probePeriodMs, &t.probeConnectTickMs, &t.closeDelayMs})
        *ms = shorter(*ms);
    t.flash = flash.shortenedBy(factor);
    return t;
}

MainComponent::MainComponent(const Timings& timingsToUse, const juce::StringArray& commandLine)
    : quitApplication(quitWithReturnValue)
    , splitFolder(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile("VantorFWUpdatek6"))
    , timings(timingsToUse)
{
    // A path given on the command line comes first. If it does not pass as the control panel, the
    // path of a running panel process is used instead; the destructor checks the result again
    // before it launches anything.
    panelFile = PanelRelaunch::fromCommandLine(commandLine);
    if (!PanelRelaunch::isControlPanelProgram(panelFile))
    {
        juce::Logger::writeToLog("Fallback: Updater wurde von Hand gestartet, Panel laeuft evtl. noch");
        panelFile = getRunningProcessPath(PanelRelaunch::panelProgramName);
    }
    juce::Logger::writeToLog("-->Panel path: " +
                             (panelFile == juce::File() ? juce::String() : panelFile.getFullPathName()));

    toolsGroup = std::make_unique<juce::GroupComponent>(juce::String(), juce::translate("Combination Tools"));
    toolsGroup->setColour(juce::GroupComponent::textColourId, toolColour);
    addAndMakeVisible(*toolsGroup);

    loadButton = makeButton("Load a file......", this);
    loadButton->setTooltip(juce::translate("load a file..."));

    updateButton = makeButton("Update", this);
    addAndMakeVisible(*updateButton);

    doneButton = makeButton("Done.\nPower the device off.", this);
    // Added without being shown: stepshow(3) reveals it in place of the Update button.
    addChildComponent(*doneButton);

    infoLabel = makeLabel({}, juce::Justification::centredLeft, textColour);
    infoLabel->setFont(juce::Font(15.0f, juce::Font::plain));

    statusLabel = makeLabel(juce::String("Please connect your\n") + kDeviceName, juce::Justification::centred,
                            textColour);
    addAndMakeVisible(*statusLabel);

    stcVersionLabel = makeLabel({}, juce::Justification::centredLeft, textColour);
    dxpVersionLabel = makeLabel({}, juce::Justification::centredLeft, textColour);
    addAndMakeVisible(*stcVersionLabel);
    addAndMakeVisible(*dxpVersionLabel);

    // The bar holds a reference to progress and follows its value by itself, so code elsewhere
    // only assigns the variable. The variable must outlive the bar.
    progressBar = std::make_unique<juce::ProgressBar>(progress);
    progressBar->setName("new component");
    addAndMakeVisible(*progressBar);

    messageLabel = makeLabel({}, juce::Justification::centredLeft, juce::Colours::black);
    messageLabel->setFont(juce::Font(15.0f, juce::Font::plain));

    midiOutputLabel = makeLabel("MIDI OUT\n", juce::Justification::centredLeft, juce::Colours::grey);
    midiInputLabel = makeLabel("MIDI IN", juce::Justification::centredLeft, juce::Colours::grey);
    midiOutputLabel->setFont(juce::Font(15.0f, juce::Font::plain));
    midiInputLabel->setFont(juce::Font(15.0f, juce::Font::plain));
    midiOutputLabel->setBounds(10, 505, 90, 24);
    midiInputLabel->setBounds(10, 488, 90, 24);
    addAndMakeVisible(*midiOutputLabel);
    addAndMakeVisible(*midiInputLabel);

    spareLabel = makeLabel({}, juce::Justification::centredLeft, textColour);
    spareLabel->setFont(juce::Font(15.0f, juce::Font::plain));
    addAndMakeVisible(*spareLabel);

    iapSmallButton = makeButton("IAP(<128k)", this);
    dxpFullButton = makeButton("DXP(==128k)", this);
    copyButton = makeButton("copyto1", this);
    addChildComponent(*iapSmallButton);
    addChildComponent(*dxpFullButton);
    addChildComponent(*copyButton);

    dxpOnlyToggle = makeToggle("Dxp programe only", this);
    iapOnlyToggle = makeToggle("IAP programe only", this);
    addChildComponent(*dxpOnlyToggle);
    addChildComponent(*iapOnlyToggle);

    background =
        juce::Drawable::createFromImageData(QVXBIN::background_png, (size_t)QVXBIN::background_pngSize);

    // Triggers resized(), which dereferences the controls without null checks, so those it places
    // must exist by now.
    setSize(450, 220);

    updateButton->setEnabled(false);
    loadButton->setEnabled(true);
    progress = 0.0;
    progressBar->setVisible(false);
    toolsGroup->setVisible(false);
    messageLabel->setEnabled(false);
    stepshow(0);
    dxpOnlyToggle->setVisible(false);
    dxpOnlyToggle->setEnabled(false);
    iapOnlyToggle->setVisible(false);
    iapOnlyToggle->setEnabled(false);
    // Both values must be set before initDevice, because its callback can already run during that
    // call.
    updateStarted = false;
    discoveryRunsLeft = 0;

    // With the interface present, its arrival is reported before this returns.
    initDevice(OnApiCallback, this, 0x2573, 0x27, kDeviceName, kDeviceName, "QVX Tonwerk GmbH");
}

// Tears down in a fixed order: device events end first, then the probe and the controls go, then
// the control panel is started again, and last the timers, MIDI ports and any pending update are
// stopped.
MainComponent::~MainComponent()
{
    // No device event may reach a half-destroyed component.
    exitDevice();

    probe.reset();

    toolsGroup.reset();
    loadButton.reset();
    updateButton.reset();
    doneButton.reset();
    infoLabel.reset();
    statusLabel.reset();
    stcVersionLabel.reset();
    dxpVersionLabel.reset();
    progressBar.reset();
    messageLabel.reset();
    midiOutputLabel.reset();
    midiInputLabel.reset();
    wavTrans.reset();
    spareLabel.reset();
    iapSmallButton.reset();
    dxpFullButton.reset();
    copyButton.reset();
    dxpOnlyToggle.reset();
    iapOnlyToggle.reset();
    background.reset();

    // Comes after exitDevice, so the panel is not launched while this program is still registered
    // for device events.
    if (PanelRelaunch::isControlPanelProgram(panelFile))
    {
        launchExternalExe(panelFile, {});
        juce::Logger::writeToLog("EXE path: " + panelFile.getFullPathName());
    }

    stopTimer(portDiscoveryTimer);
    stopTimer(protocolTimer);
    stopTimer(updateEnableTimer);
    stopTimer(progressWatchTimer);
    stopTimer(autoCloseTimer);
    stopTimer(progressCheckTimer);
    // Closing the ports waits for a delivery in progress; nothing is queued after.
    midiInputs.clear();
    midiOutputs.clear();
    cancelPendingUpdate();
}

void MainComponent::paint(juce::Graphics& g)
{
    // Covers whatever the picture leaves bare, and is the whole background when the picture could
    // not be loaded.
    g.fillAll(juce::Colour(0xff323e44));
    if (background != nullptr)
        background->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, 600.0f, 400.0f),
                               juce::RectanglePlacement::stretchToFit, 1.0f);
}

void MainComponent::resized()
{
    // Only the message label follows the height; the rest sits at fixed rows and follows the
    // width. At a width of 450 the Update button starts at 165 and the Done button at 125, both
    // centred and overlapping, which works because stepshow shows one at a time.
    const int w = getWidth();
    statusLabel->setBounds(5, 0, w - 10, 100);
    progressBar->setBounds(5, 60, w - 10, 38);
    stcVersionLabel->setBounds(5, 110, w - 5, 20);
    dxpVersionLabel->setBounds(5, 135, w - 5, 20);
    iapOnlyToggle->setBounds(w - 105, 110, 100, 20);
    dxpOnlyToggle->setBounds(w - 105, 135, 100, 20);
    updateButton->setBounds(w / 2 - 60, 165, 120, 30);
    doneButton->setBounds(w / 2 - 100, 160, 200, 40);
    messageLabel->setBounds(0, getHeight() - 25, w, 20);
}

// Switches between the Update button (step 0) and the Done button (step 3). Other values change
// nothing, so the buttons stay as the last of these two steps left them.
void MainComponent::stepshow(juce::uint8 step)
{
    if (step == 0)
    {
        updateButton->setVisible(true);
        doneButton->setVisible(false);
        doneButton->setEnabled(false);
    }
    else if (step == 3)
    {
        updateButton->setVisible(false);
        doneButton->setVisible(true);
        doneButton->setEnabled(true);
    }
}

void MainComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    auto corner = getLocalBounds();
    // What remains is the bottom right corner, a fifth of each side: at 450 by 220, 176 rows and
    // 360 columns are removed, leaving 90 by 44 pixels.
    corner.removeFromTop((int)(getHeight() * 0.8));
    corner.removeFromLeft((int)(getWidth() * 0.8));

    // An event that belongs to another component carries a position in that component's
    // coordinates, which cannot be compared with the corner.
    if (event.eventComponent != this)
        return;

    // A double click in the corner shows and enables both toggles, one elsewhere on the component
    // hides and disables them. Whether they are ticked is not changed by this.
    const bool show = corner.contains(event.getPosition());
    for (auto* toggle : {iapOnlyToggle.get(), dxpOnlyToggle.get()})
    {
        toggle->setEnabled(show);
        toggle->setVisible(show);
    }
}

void MainComponent::showTimedDialog(int delay, juce::String text)
{
    // The dialog can outlive this component; the safe pointer turns null when the component is
    // deleted, and the callback then does nothing. Otherwise it asks to quit with exit code 2.
    juce::Component::SafePointer<MainComponent> self(this);
    auto* dialog = new TimedDialog(delay, text,
                                   [self]
                                   {
                                       if (self != nullptr && self->quitApplication)
                                           self->quitApplication(2);
                                   });
    dialog->setVisible(true);
    // Returns at once instead of waiting for the dialog. The last argument makes JUCE delete the
    // dialog when its modal state ends, which is why no owner is kept for it here.
    dialog->enterModalState(true, nullptr, true);
}
