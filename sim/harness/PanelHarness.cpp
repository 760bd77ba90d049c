// Runs the control panel's main component in a window against the simulated
// interface. Test support: never installed.
//
//   vantor_panel_harness [--width W] [--height H] [--scale S] [--seconds N]
//                        [--screenshot out.png] [--no-device] [--side-panel]
//                        [--settings-folder DIR]
//
// Without --seconds it runs until the window is closed. The settings and snapshots stay from one
// run to the next in a folder of their own (see defaultSettingsFolder), never in a real panel's.
#include "MainComponent.h"
#include "PanelLayout.h"
#include "PanelSimRig.h"
#include "SettingsLocation.h"
#include "XWindowManagerAtoms.h"
#include "x11/StrandedXEventWatch.h"

#include <iostream>

namespace
{
struct Options
{
    int width = 942, height = 1292;
    double seconds = 0.0;
    juce::File screenshot;
    bool device = true;
    bool sidePanel = false;
    juce::File settingsFolder;
};

/** $XDG_STATE_HOME/vantor-k6-control-simulated, else ~/.local/state/vantor-k6-control-simulated. */
juce::File defaultSettingsFolder()
{
    const auto state = juce::SystemStats::getEnvironmentVariable("XDG_STATE_HOME", {});
    const auto base =
        juce::File::isAbsolutePath(state)
            ? juce::File(state)
            : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/state");
    return base.getChildFile("vantor-k6-control-simulated");
}

bool parse(const juce::StringArray& args, Options& options)
{
    bool heightGiven = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--width")
            options.width = value().getIntValue();
        else if (arg == "--height")
        {
            options.height = value().getIntValue();
            heightGiven = true;
        }
        else if (arg == "--scale")
        {
            const auto scale = value().getFloatValue();
            options.width = int(float(PanelLayout::designWidth) * scale);
            options.height = int(float(PanelLayout::designHeight) * scale);
            heightGiven = true;
        }
        else if (arg == "--seconds")
            options.seconds = value().getDoubleValue();
        else if (arg == "--screenshot")
            options.screenshot = juce::File::getCurrentWorkingDirectory().getChildFile(value());
        else if (arg == "--no-device")
            options.device = false;
        else if (arg == "--side-panel")
            options.sidePanel = true;
        else if (arg == "--settings-folder")
            options.settingsFolder = juce::File::getCurrentWorkingDirectory().getChildFile(value());
        else
        {
            std::cerr << "unknown option " << arg << "\n";
            return false;
        }
    }

    if (!heightGiven)
        options.height =
            juce::roundToInt(options.width * double(PanelLayout::designHeight) / PanelLayout::designWidth);

    if (options.settingsFolder == juce::File())
        options.settingsFolder = defaultSettingsFolder();

    return options.width > 0 && options.height > 0;
}

class HarnessWindow : public juce::DocumentWindow
{
public:
    HarnessWindow()
        : juce::DocumentWindow("Vantor k6 Control (simulated)", juce::Colours::lightgrey, closeButton)
    {
    }

    void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }

private:
    StrandedXEventWatch strandedEvents{*this};
};

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));

    Options options;
    if (!parse(args, options))
    {
        std::cerr << "usage: vantor_panel_harness [--width W] [--height H] [--scale S] [--seconds N] "
                     "[--screenshot out.png] [--no-device] [--side-panel] [--settings-folder DIR]\n";
        return 2;
    }

    vantor::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;

    if (!options.settingsFolder.createDirectory())
    {
        std::cerr << "cannot make the settings folder " << options.settingsFolder.getFullPathName() << "\n";
        return 2;
    }
    SettingsLocation::setApplicationDataFolder(options.settingsFolder);

    int result = 0;
    {
        vantor::sim::PanelSimRig rig;
        rig.mixer().startMeterStream(30);

        if (options.device)
            rig.plugIn();

        HarnessWindow window;
        auto* component = new MainComponent();
        window.setContentOwned(component, false);
        component->setSize(options.width, options.height);
        window.setContentComponentSize(options.width, options.height);
        window.centreWithSize(window.getWidth(), window.getHeight());
        window.setVisible(true);

        if (options.sidePanel)
            component->burgerButtonClicked();

        if (options.seconds > 0.0)
            juce::Timer::callAfterDelay(int(options.seconds * 1000.0),
                                        [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });

        juce::MessageManager::getInstance()->runDispatchLoop();

        if (options.screenshot != juce::File())
        {
            if (writePng(component->createComponentSnapshot(component->getLocalBounds()), options.screenshot))
                std::cout << options.screenshot.getFullPathName() << "\n";
            else
                result = 1;
        }

        window.clearContentComponent();
    }

    SettingsLocation::setApplicationDataFolder({});
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
