// The panel's periodic settings save: with nothing changed (the usual case,
// every two seconds while linked) and with every value changed, beside JUCE's
// own PropertiesFile doing the same work. The reader on the worst files known,
// each beside a well-formed file of the same size. Then the program's start and
// quit with the largest settings files it accepts, beside its own usual file.
#include "Bench.h"
#include "HostileSettingsFiles.h"
#include "MainComponent.h"
#include "PanelProcess.h"
#include "ScopedSettingsFolder.h"
#include "SettingsFileFormat.h"
#include "SettingsKeys.h"
#include "SettingsLocation.h"
#include "SettingsStore.h"
#include "XWindowProbe.h"
#include "devicelib/platform/DevicePlatform.h"

#include <X11/Xlib.h>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int rounds = 200;
constexpr int programRuns = 5;

/** Moves every value the save writes, so each round writes every key anew. */
void changeEverything(MainComponent& panel, int round)
{
    const bool odd = (round & 1) != 0;
    const double level = odd ? -20.5 : -21.0;

    for (auto& row : panel.m_sourceVolumeArray)
        for (auto& v : row)
            v = level;
    for (auto& row : panel.m_sourceMuteArray)
        for (auto& m : row)
            m = odd;
    for (int n = 0; n < MixerSize::destinations; ++n)
    {
        panel.m_outputVolumeArray[n] = level;
        panel.m_outputMuteArray[n] = odd;
        panel.m_outputSoloArray[n] = odd;
    }
    for (auto* button : panel.m_phaseButtons)
        button->setToggleState(odd, juce::dontSendNotification);
    for (auto* button : {&panel.m_48V1, &panel.m_48V2, &panel.m_routingABButton, &panel.m_routing34Button})
        button->setToggleState(odd, juce::dontSendNotification);
    panel.m_inputOption1Id = panel.m_inputOption2Id = odd ? comboItemLine : comboItemHiZ;
    panel.m_loopbackSourceCombo.setSelectedId(odd ? comboItemLineB : comboItemHP2,
                                              juce::dontSendNotification);
    panel.m_selectedTargets = odd ? juce::Array<int>{0, 1, 2, 3} : juce::Array<int>{};
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        panel.m_mixer.targetFlags.targetStereoMon12[t] = odd;
        panel.m_mixer.targetFlags.targetStereoMon34[t] = odd;
        for (auto& pair : panel.m_mixer.targetFlags.targetPBVCMono)
            pair[t] = odd;
        auto& state = panel.m_targetUIStates[t];
        for (auto& strip : state.strips)
            strip = {level, odd ? 0.5 : -0.5};
        state.stripSPan12 = state.stripSPan34 = odd ? 0.25 : -0.25;
        state.stripValid = odd;
    }
    panel.m_outputGroups.clear();
    for (int t = 0; t < MixerSize::targets; ++t)
        panel.m_outputGroups.add(juce::Array<int>{odd ? t : MixerSize::targets - 1 - t});
    for (int n = 0; n < panel.m_snapshotButtons.size(); ++n)
        panel.m_snapshotButtons[n]->setButtonText((odd ? "A " : "B ") + juce::String(n));
    panel.m_allowHardwareControl = odd;
}

double timeSaves(MainComponent& panel, bool changeEachRound)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        if (changeEachRound)
            changeEverything(panel, round);
        const auto start = nowMs();
        panel.saveProperties();
        times.push_back(nowMs() - start);
    }
    return median(times);
}

/** JUCE's PropertiesFile doing what the panel's save does each round: every key set,
    to the same values (nothing to write) or to new ones and written. */
double timeJuceSaves(const juce::StringPairArray& keys, const juce::File& folder, bool changeEachRound)
{
    auto options = SettingsLocation::getSettingsOptions();
    options.folderName = folder.getChildFile("juce").getFullPathName();
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file(options);
    for (int i = 0; i < keys.size(); ++i)
        file.setValue(keys.getAllKeys()[i], keys.getAllValues()[i]);
    file.save();

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        const auto suffix = changeEachRound ? ((round & 1) != 0 ? "1" : "2") : "";
        const auto start = nowMs();
        for (int i = 0; i < keys.size(); ++i)
            file.setValue(keys.getAllKeys()[i], keys.getAllValues()[i] + suffix);

        // JUCE's save syncs the new file to disk before it replaces the old one, as the
        // panel's does.
        if (file.needsToBeSaved() && !file.save())
            fail("JUCE's file could not be saved");
        times.push_back(nowMs() - start);
    }
    return median(times);
}

/** The largest settings file the panel accepts: its own keys and values, then further
    keys up to the entry limit, each keyPrefix followed by a number, with values long
    enough to fill the size limit. */
juce::String largestAcceptedSettings(const juce::StringPairArray& own, const juce::String& keyPrefix)
{
    const int extra = SettingsFileFormat::maxEntries - own.size();
    const auto valueLength =
        static_cast<int>((SettingsFileFormat::maxFileSize - 64 * 1024) / SettingsFileFormat::maxEntries) -
        40 - keyPrefix.length();

    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (int i = 0; i < own.size(); ++i)
        out << "  <VALUE name=\"" << own.getAllKeys()[i] << "\" val=\"" << own.getAllValues()[i] << "\"/>\n";
    for (int i = 0; i < extra; ++i)
        out << "  <VALUE name=\"" << keyPrefix << i << "\" val=\""
            << juce::String::repeatedString("v", juce::jmax(1, valueLength)) << "\"/>\n";
    out << "</PROPERTIES>\n";
    return out.toString();
}

/** A well-formed settings file of about the given size: short keys, plain values, at
    most 4000 of them. */
juce::MemoryBlock wellFormedOfSize(size_t size)
{
    const auto valueLength = juce::jmax(400, static_cast<int>(size / 4000));
    juce::MemoryOutputStream out;
    out << "<PROPERTIES>";
    for (int i = 0; out.getDataSize() + 80 < size; ++i)
    {
        const auto room = static_cast<int>(size - out.getDataSize()) - 48;
        out << "<VALUE name=\"k" << i << "\" val=\""
            << juce::String::repeatedString("v", juce::jlimit(1, valueLength, room)) << "\"/>";
    }
    out << "</PROPERTIES>";
    return out.getMemoryBlock();
}

juce::MemoryBlock textOf(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

/** Median milliseconds of reading data as the panel's settings load does: the read, cut
    to what a save can write back, the panel's own keys into its property set and the
    others kept apart. */
double timeRead(const juce::MemoryBlock& data, bool& read)
{
    std::vector<double> times;
    for (int round = 0; round < 7; ++round)
    {
        SettingsStore::SettingsFile settings(
            {}, SettingsStore::openOptions(SettingsLocation::getSettingsOptions()));
        const auto start = nowMs();
        auto values = SettingsFileFormat::read(data.getData(), data.getSize());
        if (values)
        {
            SettingsFileFormat::fitForSaving(*values, SettingsOnlyKey::isOwnKey);
            settings.take(*values);
        }
        times.push_back(nowMs() - start);
        read = values.has_value();
    }
    return median(times);
}

/** The size of a window as the X server has it; 0 x 0 when it has none such. */
juce::Point<int> windowSize(Display* display, unsigned long window)
{
    XWindowAttributes attributes{};
    if (display == nullptr || XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    return {attributes.width, attributes.height};
}

struct StartAndQuit
{
    double startMs = 0.0;
    double quitMs = 0.0;
};

/** The program started with settings as its settings file: milliseconds until its main
    window (not the small shell shown before it) is shown, and from asking it to shut
    down until it has ended, having read and written its settings on the way. Medians. */
StartAndQuit timeProgram(const juce::String& settings)
{
    const test::XWindowProbe x;
    Display* display = XOpenDisplay(nullptr);
    // A window may be gone by the time its size is asked for: that is no error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!x.isOpen() || display == nullptr)
    {
        fail("no X display");
        return {};
    }

    std::vector<double> starts, quits;
    for (int run = 0; run < programRuns; ++run)
    {
        test::PanelSandbox sandbox;
        sandbox.settingsFile().getParentDirectory().createDirectory();
        sandbox.settingsFile().replaceWithText(settings);

        auto start = nowMs();
        test::PanelProcess panel(sandbox, {});
        const auto shown = [&]
        {
            for (auto window : x.viewableWindowsOf(panel.pid))
                if (const auto size = windowSize(display, window); size.x >= 300 && size.y >= 300)
                    return true;
            return false;
        };
        // Another process: only polling the X server tells when it shows its window.
        while (!shown() && !panel.hasExited() && nowMs() - start < test::startDeadlineMs)
            juce::Thread::sleep(1);
        starts.push_back(nowMs() - start);
        if (panel.hasExited())
            fail("the panel ended before showing its window");

        // Ready for a hand-over only once it listens.
        while (!sandbox.panelIsListening() && nowMs() - start < test::startDeadlineMs)
            juce::Thread::sleep(1);

        start = nowMs();
        test::PanelProcess stopper(sandbox, {"/shutdown"});
        while (!panel.hasExited() && nowMs() - start < test::startDeadlineMs)
            juce::Thread::sleep(1);
        if (!panel.hasExited())
            fail("the panel did not shut down");
        quits.push_back(nowMs() - start);

        juce::PropertySet stored(false);
        if (!SettingsFileFormat::load(sandbox.settingsFile(), stored) ||
            stored.getAllProperties().size() < 300)
            fail("the settings file did not survive the run");
    }

    XCloseDisplay(display);
    return {median(starts), median(quits)};
}
/** Without an interface, the state counts as restored and valid, as while linked; saved. */
void saveAsWhileLinked(MainComponent& panel)
{
    panel.m_settingsRestored = true;
    panel.m_mixerStateValid = true;
    panel.saveProperties();
}
} // namespace

VANTOR_BENCHMARK(settingsPeriodicSave)
{
    deviceplatform::setSleeper([](int) {});
    const ScopedSettingsFolder settings;

    {
        MainComponent panel;
        saveAsWhileLinked(panel);

        const auto unchanged = timeSaves(panel, false);
        const auto changed = timeSaves(panel, true);
        const auto keys = panel.m_appProperties.getUserSettings()->getAllProperties();
        const auto juceUnchanged = timeJuceSaves(keys, settings.folder, false);
        const auto juceChanged = timeJuceSaves(keys, settings.folder, true);

        if (keys.size() < 352)
            fail("the save wrote " + juce::String(keys.size()) + " keys");

        printFigure("periodic save, nothing changed", unchanged, "ms",
                    "JUCE PropertiesFile, every key set unchanged, nothing written", juceUnchanged);
        printFigure("periodic save, every key changed", changed, "ms",
                    "JUCE PropertiesFile, every key changed, written and synced", juceChanged);
    }
}

// Aim: each read within twice the read of a well-formed file of the same size.
VANTOR_BENCHMARK(settingsReadWorstFiles)
{
    using namespace test::hostileSettings;
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
    } files[] = {
        {"comments left open in the root's start tag (refused)", textOf(openCommentsInStartTag())},
        {"8192 keys sharing a 440-byte prefix", textOf(sharedPrefixKeys())},
        {"one element with 32000 attributes of one name (refused)", textOf(manyAttributes(false))},
        {"one element with 32000 attributes, a value holding it", textOf(manyAttributes(true))},
        {"200000 references in one value",
         textOf("<PROPERTIES><VALUE name=\"x\" val=\"" + juce::String::repeatedString("&amp;", 200000) +
                "\"/></PROPERTIES>")},
        {"a value of 12000 accented letters", textOf(accentedValue())},
        {"nesting 100000 deep (refused)",
         textOf("<PROPERTIES><VALUE name=\"v\">" + juce::String::repeatedString("<a>", 100000) +
                juce::String::repeatedString("</a>", 100000) + "</VALUE></PROPERTIES>")},
    };

    for (const auto& file : files)
    {
        bool read = false, plainRead = false;
        const auto ms = timeRead(file.data, read);
        const auto plain = wellFormedOfSize(file.data.getSize());
        const auto plainMs = timeRead(plain, plainRead);
        if (!plainRead)
            fail("the well-formed file was refused");

        const auto name = juce::String(file.name) + ", " + juce::String(file.data.getSize() / 1024) + " KiB";
        printFigure("read " + name, ms, "ms", "a well-formed file of the same size", plainMs);
        printAim("read " + name + " over a well-formed one", ms / plainMs, "x", "at most 2",
                 ms <= 2.0 * plainMs);
    }
}

// Aim: start and quit with the largest accepted files within 0.5 s of the usual file's.
VANTOR_BENCHMARK(settingsLargestFileStartAndQuit)
{
    juce::StringPairArray own;
    {
        const ScopedSettingsFolder settings;
        MainComponent panel;
        // Every key the program writes, so that its quit adds none to the largest file.
        panel.savedWindowPosition("0 0 942 1292");
        saveAsWhileLinked(panel);
        own = panel.m_appProperties.getUserSettings()->getAllProperties();
    }

    juce::XmlElement usual("PROPERTIES");
    for (int i = 0; i < own.size(); ++i)
    {
        auto* value = usual.createNewChildElement("VALUE");
        value->setAttribute("name", own.getAllKeys()[i]);
        value->setAttribute("val", own.getAllValues()[i]);
    }
    const auto usualText = usual.toString();
    const auto usualRun = timeProgram(usualText);

    for (const auto& keyPrefix : {juce::String("x"), juce::String::repeatedString("p", 440)})
    {
        const auto largest = largestAcceptedSettings(own, keyPrefix);

        {
            // The file must be the largest the panel takes: one entry more is refused.
            juce::TemporaryFile probe;
            juce::PropertySet read(false);
            probe.getFile().replaceWithText(largest);
            if (!SettingsFileFormat::load(probe.getFile(), read) ||
                read.getAllProperties().size() != SettingsFileFormat::maxEntries)
                fail("the largest file was not accepted in full");
            probe.getFile().replaceWithText(
                largest.replace("</PROPERTIES>", "<VALUE name=\"y\" val=\"\"/></PROPERTIES>"));
            if (SettingsFileFormat::load(probe.getFile(), read))
                fail("a file beyond the entry limit was accepted");
        }

        const auto largestRun = timeProgram(largest);
        const auto label = "largest accepted settings file (" + juce::String(SettingsFileFormat::maxEntries) +
                           " values, keys of " + juce::String(keyPrefix.length()) + "-byte prefix, " +
                           juce::String(largest.getNumBytesAsUTF8() / 1024) + " KiB)";
        printFigure("start to main window, " + label, largestRun.startMs, "ms",
                    "the panel's own settings file", usualRun.startMs);
        printFigure("quit, " + label, largestRun.quitMs, "ms", "the panel's own settings file",
                    usualRun.quitMs);

        const auto extraMs = largestRun.startMs + largestRun.quitMs - usualRun.startMs - usualRun.quitMs;
        printAim("start and quit, " + label + ", over the usual", extraMs, "ms", "at most 500 ms",
                 extraMs <= 500.0);
    }
}
