// The panel's menus: "File", "Config" and "Help" as a menu-bar model that the
// burger menu in the side panel shows.
#include "MainComponent.h"

#include "PanelEvents.h"
#include "PanelLifecycle.h"
#include "PanelMenus.h"
#include "PanelStrings.h"
#include "SettingsLocation.h"
#include "VantorSettingsWindow.h"
#include "launch/ProgramLauncher.h"

#include <iostream>

namespace
{
/** The desktop's own sound settings, tried in this order: the program and what it is started with. */
const std::pair<const char*, juce::StringArray> soundSettingsPrograms[] = {
    {"pavucontrol", {}},
    {"pavucontrol-qt", {}},
    {"gnome-control-center", {"sound"}},
};

/** Brings up the system's audio settings. */
bool openAudioSettings()
{
    // The first program found ends the search and its start result is returned as it stands: if
    // pavucontrol is found but fails to start, the other two are not tried. False also comes back
    // when none of the three is found.
    for (const auto& [name, arguments] : soundSettingsPrograms)
        if (const auto program = vantor::launch::findProgram(name); program != juce::File())
            return vantor::launch::startDetached(program, arguments);

    return false;
}

// Looks at direct children only, in child order; a toggle nested deeper is not found. A null
// component gives null, so a caller can pass the pointer of a dialog that was not created.
juce::ToggleButton* firstToggleOf(juce::Component* component)
{
    if (component != nullptr)
        for (auto* child : component->getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child))
                return toggle;

    return nullptr;
}

// The text is filled in before the dialog opens, because runModal takes over from there. The
// content and its window are checked separately, so a missing one does not stop the other from
// being handled.
void showAboutBox(MainComponent& panel)
{
    // The panel's top left corner in screen coordinates. With the panel at (200, 100), the dialog
    // opens at (200, 150).
    const auto corner = panel.localPointToGlobal(juce::Point<int>());

    // A version word of 0 counts as unknown: the prefix "DXP: v" then gives "DXP: v not
    // available". Any other word is formatted by the settings window's own helper, which keeps
    // both places in the same notation.
    const auto versionLine = [](const juce::String& prefix, int word)
    {
        return prefix + (word != 0 ? VantorSettingsWindow::extractFirmwareVersion(word).toUpperCase()
                                   : juce::String(" not available"));
    };

    // The whole list is replaced, title line included, so opening the box again does not pile up
    // old version lines.
    if (auto* about = panel.m_aboutWindow.getComponent())
        about->lines = {about->titleLine, versionLine("DXP: v", panel.m_mixer.dxpFirmwareVersion),
                        versionLine("STC: v", panel.m_mixer.stcFirmwareVersion)};

    if (auto* dialog = panel.m_aboutDialogWindow.get())
    {
        dialog->setTopLeftPosition(corner.translated(0, 50));
        dialog->setResizable(false, false);
        AboutBox::runModal(*dialog, panel.getTopLevelComponent());
    }
}

void routelineFileChooser(MainComponent& panel, const juce::String& title)
{
    const auto fallback = SettingsLocation::getSettingsFolder();
    juce::String start = fallback.getFullPathName();

    // The settings folder is both the default for a missing entry and the fallback for a stored
    // path that is not absolute, since juce::File expects an absolute path.
    if (auto* settings = panel.m_appProperties.getUserSettings())
        start = settings->getValue("LastRLSettingsFilePath", start);

    // Built and dropped unseen: no Routeline file is read or written.
    juce::FileChooser chooser(title, juce::File::isAbsolutePath(start) ? juce::File(start) : fallback,
                              "*.Vantork6Routeline");
}
} // namespace

juce::StringArray MainComponent::getMenuBarNames()
{
    return {"File", "Config", "Help"};
}

// The index follows the order of getMenuBarNames: 0 is File, 1 is Config, 2 is Help, and anything
// else gives an empty menu. Each call builds the menu anew, so its ticks show the state at that
// moment.
juce::PopupMenu MainComponent::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    switch (topLevelMenuIndex)
    {
    case 0:
    {
        auto* window = getParentComponent();
        // The tick is read from the window itself, not from a stored flag, so it cannot drift from
        // what menuItemSelected toggles. Without a parent the item is simply unticked.
        const bool onTop = window != nullptr && window->isAlwaysOnTop();
        menu.addItem(PanelMenuItemId::alwaysOnTop, "Always on top", true, onTop);
        menu.addItem(PanelMenuItemId::audioSettings, "macOS Audio Settings", true, false);
        break;
    }

    case 1:
        menu = getConfigPopupMenu();
        break;

    case 2:
        menu.addItem(PanelMenuItemId::checkForUpdate, "Check for FW Update", true, false);
        menu.addItem(PanelMenuItemId::allowHardwareControl, "Allow hardware control", true,
                     m_allowHardwareControl);
        menu.addItem(PanelMenuItemId::about, "About", true, false);
        break;

    default:
        break;
    }

    return menu;
}

juce::PopupMenu MainComponent::getConfigPopupMenu()
{
    juce::PopupMenu menu;
    menu.addItem(PanelMenuItemId::factoryDefaults, "Factory Defaults", true, false);
    menu.addItem(PanelMenuItemId::resetMonitoring, "Reset monitoring", true, false);

    // Reading the rate also brings the two audio devices to one rate when they disagree.
    const auto rate = hw_getSampleRate();

    juce::PopupMenu rates;
    // The item id carries the table index, which menuItemSelected gets back by subtracting
    // sampleRateFirst; the ids after it must stay free for the whole table. The tick needs an
    // exact match, so a rate outside the table leaves every entry unticked.
    for (int i = 0; i < PanelMenus::numSampleRates; ++i)
        rates.addItem(PanelMenuItemId::sampleRateFirst + i,
                      PanelMenus::sampleRateLabel(PanelMenus::sampleRates[i]), true,
                      rate == PanelMenus::sampleRates[i]);

    menu.addSubMenu(PanelMenus::sampleRateTitle(rate), rates);

    m_sidePanel.repaint();
    m_burgerMenu.repaint();
    return menu;
}

// Sample rates and latencies use id ranges and are handled first, each with its own return; single
// commands go through the switch. An id that fits neither does nothing beyond the change message.
void MainComponent::menuItemSelected(int menuItemID, int)
{
    namespace Id = PanelMenuItemId;
    // JUCE delivers change messages later on the message thread, so listeners normally run after
    // the choice below has been carried out.
    sendChangeMessage();

    if (menuItemID >= Id::sampleRateFirst && menuItemID < Id::sampleRateFirst + PanelMenus::numSampleRates)
    {
        // The library reports the change as a configuration change, which refreshes the panel.
        const auto rate = PanelMenus::sampleRates[menuItemID - Id::sampleRateFirst];
        // A refusal is only logged. The menu needs no undo, because the tick comes from the rate
        // read at the next build.
        if (!hw_setSampleRateEx(rate, 8, 6, 24))
            juce::Logger::writeToLog(PanelMenus::refusedRateLine(rate));
        return;
    }

    if (menuItemID >= Id::latencyFirst && menuItemID < Id::latencyFirst + PanelMenus::numLatencies)
    {
        const auto value = PanelMenus::latencies[menuItemID - Id::latencyFirst];
        changeLatency(value);
        changeLatency(value);
        return;
    }

    switch (menuItemID)
    {
    case Id::alwaysOnTop:
        // Acts on the same parent component that getMenuForIndex reads for the tick.
        if (auto* window = getParentComponent())
            window->setAlwaysOnTop(!window->isAlwaysOnTop());
        break;

    case Id::audioSettings:
        // The call inside the output expression is what starts the program; its result goes to the
        // error stream only.
        std::cerr << "Call Audio MIDI Setup: " << (openAudioSettings() ? "OK" : "not OK") << std::endl;
        break;

    case Id::quit:
        // Goes through the application's own quit request handler instead of ending the program
        // here, so the application can still save or refuse.
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
        break;

    case Id::factoryDefaults:
        // A direct call, so the action has been handled when this returns, unlike a posted action
        // message.
        actionListenerCallback(PanelActionString::settingsSetFactoryDefault);
        break;

    case Id::resetMonitoring:
        actionListenerCallback(PanelActionString::settingsResetMonitoring);
        break;

    case Id::routelineDialog:
        if (m_rlDialog != nullptr)
        {
            RoutelineRecord preset{};
            hw_readRouteline(&preset);
            m_rlDialog->clearRLConnections();
            showRouteLINEDialog(m_rlDialogWindow.get(), 0);
        }
        break;

    case Id::loopbackDialog:
        if (m_loopbackDialog != nullptr)
            showRouteLINEDialog(m_loopbackDialogWindow.get(), 0);
        break;

    case Id::about:
        showAboutBox(*this);
        break;

    case Id::checkForUpdate:
        openUpdater();
        break;

    case Id::allowHardwareControl:
        // Nothing is sent here: the periodic save tells the interface.
        PanelLifecycle::toggleHardwareControl(*this);
        break;

    case Id::routelinePresetOpen:
        routelineFileChooser(*this, "Select preset file");
        break;

    case Id::routelinePresetSave:
        routelineFileChooser(*this, "Select or create file to save the settings");
        break;

    case Id::routelineToggle:
        if (m_rlDialog != nullptr)
            m_rlDialog->clearRLConnections();
        if (auto* toggle = firstToggleOf(m_loopbackDialog.get()))
        {
            // The synchronous notification runs the toggle's listeners inside this call, so their
            // work comes before the hw_sendRouteline call below.
            toggle->setToggleState(true, juce::sendNotificationSync);
            m_loopbackDialog->repaint();
        }
        hw_sendRouteline(nullptr);
        break;

    default:
        break;
    }
}

// Ticks and the rate in the submenu title are fixed when a menu is built, so a changed state shows
// only after a rebuild. periodicSave relies on this call when it notices a new sample rate.
void MainComponent::refreshSidePanelMenu()
{
    menuItemsChanged();
    if (m_burgerMenu.model != nullptr)
        m_burgerMenu.setModel(m_burgerMenu.model);
    m_sidePanel.repaint();
}
