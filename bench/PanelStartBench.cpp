// The control panel's start and footprint: the program's start to the first
// whole paint of its window, the main component's construction in a fresh
// process and in a warm one, and the memory the linked panel holds when idle,
// each beside a bare JUCE program doing the same the plain way.
#include "BareWindow.h"
#include "Bench.h"
#include "MainComponent.h"
#include "PanelProcess.h"
#include "PanelSimRig.h"
#include "ScopedSettingsFolder.h"
#include "WholePaintWatch.h"

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int startRuns = 7;
constexpr int constructionRuns = 7;
constexpr int memoryRuns = 3;
constexpr int designWidth = 942, designHeight = 1292;
constexpr double startAim = 1.5;
// One window-sized picture, 4 bytes a pixel.
constexpr double pictureMB = designWidth * designHeight * 4 / 1.0e6;

//==============================================================================
struct StartRun
{
    double ms = 0.0;
    int width = 0, height = 0;
};

/** From starting the program to the first time every pixel of its main window
    has been painted. The window counts at half the design size or more: an
    empty shell a program shows before its real window is no start. */
StartRun startToWholePaint(const std::string& program)
{
    WholePaintWatch watch;
    if (!watch.isOpen())
    {
        fail("no X display with the DAMAGE extension");
        return {};
    }
    test::PanelSandbox sandbox;
    const auto start = nowMs();
    test::PanelProcess process(sandbox, {}, program);
    const auto painted = watch.waitForWholePaint(
        process.pid, designWidth / 2, designHeight / 2, [&] { return process.hasExited(); },
        start + test::startDeadlineMs);
    if (painted.atMs == 0.0)
    {
        fail(juce::String(program) + " painted no whole window");
        return {};
    }
    return {painted.atMs - start, painted.width, painted.height};
}

//==============================================================================
/** How many widgets of each stock kind a surface holds; a widget's own parts
    (a combo box's label, a slider's text box) are the widget's. */
struct WidgetCounts
{
    int sliders = 0, buttons = 0, comboBoxes = 0, labels = 0, others = 0;

    void count(const juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Slider*>(child) != nullptr)
                ++sliders;
            else if (dynamic_cast<juce::Button*>(child) != nullptr)
                ++buttons;
            else if (dynamic_cast<juce::ComboBox*>(child) != nullptr)
                ++comboBoxes;
            else if (dynamic_cast<juce::Label*>(child) != nullptr)
                ++labels;
            else
            {
                ++others;
                count(*child);
            }
        }
    }

    juce::StringArray toWords() const
    {
        juce::StringArray words;
        for (auto n : {sliders, buttons, comboBoxes, labels, others})
            words.add(juce::String(n));
        return words;
    }

    static WidgetCounts fromWords(const juce::StringArray& words)
    {
        return {words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(),
                words[3].getIntValue(), words[4].getIntValue()};
    }
};

/** The construction baseline: a component of the panel's size holding as many
    stock JUCE widgets of each kind as the panel does, with no pictures, no
    settings and no window. */
class PlainSurface : public juce::Component
{
public:
    explicit PlainSurface(const WidgetCounts& counts)
    {
        for (int i = 0; i < counts.sliders; ++i)
            add(new juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox));
        for (int i = 0; i < counts.buttons; ++i)
            add(new juce::TextButton("Button " + juce::String(i)));
        for (int i = 0; i < counts.comboBoxes; ++i)
        {
            auto* combo = new juce::ComboBox();
            combo->addItemList({"One", "Two", "Three", "Four"}, 1);
            combo->setSelectedId(1, juce::dontSendNotification);
            add(combo);
        }
        for (int i = 0; i < counts.labels; ++i)
            add(new juce::Label({}, "Label " + juce::String(i)));
        for (int i = 0; i < counts.others; ++i)
            add(new juce::Component());
        setSize(designWidth, designHeight);
    }

    void resized() override
    {
        constexpr int cell = 40;
        const int columns = getWidth() / cell;
        for (int i = 0; i < widgets.size(); ++i)
            widgets[i]->setBounds((i % columns) * cell, (i / columns) * cell % getHeight(), cell, cell);
    }

private:
    void add(juce::Component* widget) { addAndMakeVisible(widgets.add(widget)); }

    juce::OwnedArray<juce::Component> widgets;
};

double millisecondsToMake(const std::function<void()>& make)
{
    const auto start = nowMs();
    make();
    return nowMs() - start;
}

/** Median milliseconds of several makes, each result dropped before the next. */
template<typename Make> double medianMakeMs(Make make)
{
    std::vector<double> times;
    for (int run = 0; run < constructionRuns; ++run)
    {
        decltype(make()) made;
        times.push_back(millisecondsToMake([&] { made = make(); }));
        made.reset();
        DispatchLoop::run(50); // whatever the last one posted runs before the next
    }
    return median(times);
}
} // namespace

//==============================================================================
VANTOR_BENCHMARK(panelStart)
{
    std::vector<double> panel, bare;
    StartRun panelRun, bareRun;
    // In turns, so both meet the same load.
    for (int run = 0; run < startRuns; ++run)
    {
        panelRun = startToWholePaint(VANTOR_PANEL_APP);
        bareRun = startToWholePaint(VANTOR_BARE_WINDOW_APP);
        if (panelRun.ms <= 0.0 || bareRun.ms <= 0.0)
            return;
        panel.push_back(panelRun.ms);
        bare.push_back(bareRun.ms);
    }
    std::printf("  windows painted whole: the panel's %d x %d, the bare one's %d x %d\n", panelRun.width,
                panelRun.height, bareRun.width, bareRun.height);
    const auto panelMs = median(panel), bareMs = median(bare);
    printFigure("start to whole window painted", panelMs, "ms", "bare JUCE window", bareMs);
    printAim("start, panel / bare JUCE window", panelMs / bareMs, "x", "at most 1.5 x",
             panelMs <= startAim * bareMs);
}

VANTOR_BENCHMARK_PART(makePanel)
{
    juce::ignoreUnused(arguments);
    const ScopedSettingsFolder settings;
    std::unique_ptr<MainComponent> panel;
    const auto ms = millisecondsToMake([&] { panel = std::make_unique<MainComponent>(); });
    WidgetCounts counts;
    counts.count(*panel);
    panel.reset();
    juce::StringArray answer{juce::String(ms)};
    answer.addArray(counts.toWords());
    return answer;
}

VANTOR_BENCHMARK_PART(makePlainSurface)
{
    const auto counts = WidgetCounts::fromWords(arguments);
    std::unique_ptr<PlainSurface> surface;
    return {juce::String(millisecondsToMake([&] { surface = std::make_unique<PlainSurface>(counts); }))};
}

VANTOR_BENCHMARK(panelConstruction)
{
    std::vector<double> panelCold, plainCold;
    WidgetCounts counts;
    for (int run = 0; run < constructionRuns; ++run)
    {
        const auto panel = runInFreshProcess("makePanel");
        if (panel.size() < 6)
            return fail("the panel's construction gave no figures");
        counts = WidgetCounts::fromWords(juce::StringArray(panel.begin() + 1, 5));
        const auto plain = runInFreshProcess("makePlainSurface", counts.toWords());
        if (plain.isEmpty())
            return;
        panelCold.push_back(panel[0].getDoubleValue());
        plainCold.push_back(plain[0].getDoubleValue());
    }

    const ScopedSettingsFolder settings;
    const auto makePanel = [] { return std::make_unique<MainComponent>(); };
    const auto makePlain = [&] { return std::make_unique<PlainSurface>(counts); };
    // The first of each in this process is not counted: the warm figures reuse what it loaded.
    makePanel();
    makePlain();
    const auto panelWarm = medianMakeMs(makePanel);
    const auto plainWarm = medianMakeMs(makePlain);

    std::printf("  the panel holds %d sliders, %d buttons, %d combo boxes, %d labels, %d other components\n",
                counts.sliders, counts.buttons, counts.comboBoxes, counts.labels, counts.others);
    printFigure("main component, fresh process", median(panelCold), "ms", "plain surface, fresh process",
                median(plainCold));
    printFigure("main component, warm (median)", panelWarm, "ms", "plain surface, warm (median)", plainWarm);
}

//==============================================================================
namespace
{
double residentMB()
{
    const auto status = juce::File("/proc/self/status").loadFileAsString();
    const auto line =
        status.fromFirstOccurrenceOf("VmRSS:", false, false).upToFirstOccurrenceOf("\n", false, false);
    return line.trim().getDoubleValue() * 1024.0 / 1.0e6;
}

// JUCE frees a window's paint buffer after three seconds without a paint. The
// panel paints for a second or two after linking (the restore and refresh that
// follow it), so five seconds sometimes caught the buffer still held.
constexpr int settleMs = 10000;

/** The resident memory of a process showing a window, once it has settled. */
juce::StringArray idleResidentMB()
{
    DispatchLoop::run(settleMs);
    return {juce::String(residentMB())};
}
} // namespace

// Both processes hold the same simulated interface, plugged in; only the
// panel links to it.
VANTOR_BENCHMARK_PART(idlePanel)
{
    juce::ignoreUnused(arguments);
    const ScopedSettingsFolder settings;
    sim::PanelSimRig rig;
    rig.plugIn();
    MainComponent panel;
    juce::DocumentWindow window("Panel", juce::Colours::lightgrey, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar(true);
    window.setContentNonOwned(&panel, true);
    window.centreWithSize(designWidth, designHeight);
    window.setVisible(true);
    if (!DispatchLoop::runUntil(
            [&] { return panel.m_midiConnection.getState() == VantorMidiConnection::LinkState::Connected; },
            30000))
        fail("the panel did not link to the simulated interface");
    auto answer = idleResidentMB();
    window.clearContentComponent();
    return answer;
}

VANTOR_BENCHMARK_PART(idleBareWindow)
{
    juce::ignoreUnused(arguments);
    sim::PanelSimRig rig;
    rig.plugIn();
    auto window = makeBareWindow();
    return idleResidentMB();
}

VANTOR_BENCHMARK(panelIdleMemory)
{
    std::vector<double> panel, bare;
    for (int run = 0; run < memoryRuns; ++run)
    {
        const auto panelMB = runInFreshProcess("idlePanel");
        const auto bareMB = runInFreshProcess("idleBareWindow");
        if (panelMB.isEmpty() || bareMB.isEmpty())
            return;
        panel.push_back(panelMB[0].getDoubleValue());
        bare.push_back(bareMB[0].getDoubleValue());
    }
    const auto panelMB = median(panel), bareMB = median(bare);
    printFigure("idle RSS, linked and settled", panelMB, "MB", "bare JUCE window, idle", bareMB);
    printAim("idle RSS above a bare JUCE window's", panelMB - bareMB, "MB",
             "at most " + juce::String(pictureMB, 2) + " MB, one 942 x 1292 picture",
             panelMB - bareMB <= pictureMB);
}
