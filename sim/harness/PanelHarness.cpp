// The control panel program against the simulated interface: the panel's own application and main
// window, with the simulated interface where the real panel finds the system's devices. Test
// support: never installed.
//
//   vantor_panel_harness [--settings-folder DIR] [--no-device] [--side-panel]
//                        [--seconds N] [--screenshot out.png] [word]
//
// The word is one of the panel's own ("/shutdown", "/default", "/init"), said to the simulated
// panel of that settings folder: one simulated panel runs per folder, and a later start hands its
// word over as a later start of the real panel does. Without --seconds it runs until it is closed.
// The settings and snapshots stay from one run to the next in a folder of their own (see
// defaultSettingsFolder), never in a real panel's.
#include "MainComponent.h"
#include "PanelSimRig.h"
#include "SettingsLocation.h"
#include "Vantork6PanApplication.h"
#include "XWindowManagerAtoms.h"

#include <iostream>

namespace
{
struct Options
{
    double seconds = 0.0;
    juce::File screenshot;
    bool device = true;
    bool sidePanel = false;
    juce::File settingsFolder;
    juce::StringArray words; // the panel's own command line
};

Options options;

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

bool parse(const juce::StringArray& args)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--seconds")
            options.seconds = value().getDoubleValue();
        else if (arg == "--screenshot")
            options.screenshot = juce::File::getCurrentWorkingDirectory().getChildFile(value());
        else if (arg == "--no-device")
            options.device = false;
        else if (arg == "--side-panel")
            options.sidePanel = true;
        else if (arg == "--settings-folder")
            options.settingsFolder = juce::File::getCurrentWorkingDirectory().getChildFile(value());
        else if (arg.startsWith("--"))
        {
            std::cerr << "unknown option " << arg << "\n";
            return false;
        }
        else
            options.words.add(arg);
    }

    if (options.settingsFolder == juce::File())
        options.settingsFolder = defaultSettingsFolder();
    return true;
}

/** The simulated panels of one settings folder share a channel of their own, apart from the real
    panel's and from those of other folders. */
juce::File channelFolderFor(const juce::File& settingsFolder)
{
    return SingleInstanceChannel::defaultFolder(
        "vantor-k6-control-simulated-" +
        juce::String::toHexString(settingsFolder.getFullPathName().hashCode64()));
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

class SimulatedPanelApplication : public Vantork6PanApplication
{
public:
    SimulatedPanelApplication()
        : Vantork6PanApplication(channelFolderFor(options.settingsFolder))
    {
    }

    void initialise(const juce::String&) override
    {
        if (!options.settingsFolder.createDirectory())
        {
            std::cerr << "cannot make the settings folder " << options.settingsFolder.getFullPathName()
                      << "\n";
            setApplicationReturnValue(2);
            quit();
            return;
        }
        SettingsLocation::setApplicationDataFolder(options.settingsFolder);

        Vantork6PanApplication::initialise(options.words.joinIntoString(" "));

        // No window: the word went to the running simulated panel, or asked for none.
        auto* window = getMainWindow();
        if (window == nullptr)
            return;

        if (auto* component = window->getMainComponent(); component != nullptr && options.sidePanel)
            component->burgerButtonClicked();

        if (options.seconds > 0.0)
            juce::Timer::callAfterDelay(juce::roundToInt(options.seconds * 1000.0), [this] { finish(); });
    }

    void shutdown() override
    {
        Vantork6PanApplication::shutdown();
        SettingsLocation::setApplicationDataFolder({});
    }

protected:
    void startInterfaceAccess() override
    {
        rig = std::make_unique<vantor::sim::PanelSimRig>();
        rig->mixer().startMeterStream(30);
        if (options.device)
            rig->plugIn();
    }

    void stopInterfaceAccess() override { rig.reset(); }

private:
    void finish()
    {
        auto* window = getMainWindow();
        auto* component = window != nullptr ? window->getMainComponent() : nullptr;
        if (component != nullptr && options.screenshot != juce::File())
        {
            if (writePng(component->createComponentSnapshot(component->getLocalBounds()), options.screenshot))
                std::cout << options.screenshot.getFullPathName() << std::endl;
            else
                setApplicationReturnValue(1);
        }
        systemRequestedQuit();
    }

    std::unique_ptr<vantor::sim::PanelSimRig> rig;
};
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));

    if (!parse(args))
    {
        std::cerr << "usage: vantor_panel_harness [--settings-folder DIR] [--no-device] [--side-panel] "
                     "[--seconds N] [--screenshot out.png] [word]\n";
        return 2;
    }

    vantor::test::internWindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new SimulatedPanelApplication(); };
    return juce::JUCEApplicationBase::main(argc, (const char**)argv);
}
