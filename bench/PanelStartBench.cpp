// The control panel's start and footprint: the program's start to the first
// whole paint of its window, the main component's construction in a fresh
// process and in a warm one, and the memory the program holds when idle, each
// beside a bare JUCE program and a plain one with stock widgets doing the same.
#include "BareWindow.h"
#include "Bench.h"
#include "MainComponent.h"
#include "PanelProcess.h"
#include "PlainSurface.h"
#include "ScopedSettingsFolder.h"
#include "WholePaintWatch.h"
#include "fonts/FontSearch.h"

#include <algorithm>
#include <optional>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int startRuns = 11;
constexpr int constructionRuns = 7;
constexpr int memoryRuns = 3;
constexpr double startAim = 1.5;

//==============================================================================
struct StartRun
{
    double ms = 0.0;
    int width = 0, height = 0;
};

/** From starting the program to the first time every pixel of its main window
    has been painted. The window counts at half the design size or more: an
    empty shell a program shows before its real window is no start. */
StartRun startToWholePaint(const std::string& program, const std::vector<std::string>& arguments = {})
{
    WholePaintWatch watch;
    if (!watch.isOpen())
    {
        fail("no X display with the DAMAGE extension");
        return {};
    }
    test::PanelSandbox sandbox;
    const auto start = nowMs();
    test::PanelProcess process(sandbox, arguments, program);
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

std::vector<std::string> toArguments(const juce::StringArray& words)
{
    std::vector<std::string> arguments;
    for (const auto& word : words)
        arguments.push_back(word.toStdString());
    return arguments;
}

juce::String medianAndRange(const std::vector<double>& values)
{
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return juce::String(median(values), 1) + " [" + juce::String(*least, 1) + "-" + juce::String(*most, 1) +
           "]";
}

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

// In a fresh process: JUCE reads its fonts as the program has it read them
// at start, then the main component is made.
VANTOR_BENCHMARK_PART(makePanel)
{
    juce::ignoreUnused(arguments);
    const auto fontsMs = millisecondsToMake([] { fonts::limitFontSearch(); });
    const ScopedSettingsFolder settings;
    std::unique_ptr<MainComponent> panel;
    const auto ms = millisecondsToMake([&] { panel = std::make_unique<MainComponent>(); });
    WidgetCounts counts;
    counts.count(*panel);
    panel.reset();
    juce::StringArray answer{juce::String(ms), juce::String(fontsMs)};
    answer.addArray(counts.toWords());
    return answer;
}

// In a fresh process: JUCE reads every font, as a plain program has it, then the surface is made.
VANTOR_BENCHMARK_PART(makePlainSurface)
{
    const auto fontsMs = millisecondsToMake([] { juce::Font::findAllTypefaceNames(); });
    const auto counts = WidgetCounts::fromWords(arguments);
    std::unique_ptr<PlainSurface> surface;
    return {juce::String(millisecondsToMake([&] { surface = std::make_unique<PlainSurface>(counts); })),
            juce::String(fontsMs)};
}

namespace
{
/** The panel's widget counts, from a main component made in a fresh process. */
std::optional<WidgetCounts> panelWidgetCounts()
{
    const auto panel = runInFreshProcess("makePanel");
    if (panel.size() < 7)
        return std::nullopt;
    return WidgetCounts::fromWords(juce::StringArray(panel.begin() + 2, 5));
}
} // namespace

//==============================================================================
VANTOR_BENCHMARK(panelStart)
{
    const auto counts = panelWidgetCounts();
    if (!counts)
        return fail("the panel's construction gave no widget counts");
    const auto plainArguments = toArguments(counts->toWords());

    std::vector<double> panel, bare, plain;
    StartRun panelRun, bareRun, plainRun;
    // In turns, so all three meet the same load.
    for (int run = 0; run < startRuns; ++run)
    {
        panelRun = startToWholePaint(VANTOR_PANEL_APP);
        bareRun = startToWholePaint(VANTOR_BARE_WINDOW_APP);
        plainRun = startToWholePaint(VANTOR_PLAIN_WIDGETS_APP, plainArguments);
        if (panelRun.ms <= 0.0 || bareRun.ms <= 0.0 || plainRun.ms <= 0.0)
            return;
        panel.push_back(panelRun.ms);
        bare.push_back(bareRun.ms);
        plain.push_back(plainRun.ms);
    }
    std::printf(
        "  windows painted whole: the panel's %d x %d, the bare one's %d x %d, the plain one's %d x %d\n",
        panelRun.width, panelRun.height, bareRun.width, bareRun.height, plainRun.width, plainRun.height);
    std::printf("  ms, median [range] of %d: panel %s, bare window %s, plain widgets %s\n", startRuns,
                medianAndRange(panel).toRawUTF8(), medianAndRange(bare).toRawUTF8(),
                medianAndRange(plain).toRawUTF8());
    const auto panelMs = median(panel), bareMs = median(bare), plainMs = median(plain);
    printFigure("start to whole window painted", panelMs, "ms", "bare JUCE window", bareMs);
    printFigure("start to whole window painted", panelMs, "ms", "plain JUCE widgets window", plainMs);
    printAim("start, panel / bare JUCE window", panelMs / bareMs, "x", "at most 1.5 x",
             panelMs <= startAim * bareMs);
}

VANTOR_BENCHMARK(panelConstruction)
{
    std::vector<double> panelCold, plainCold, panelFonts, plainFonts;
    WidgetCounts counts;
    for (int run = 0; run < constructionRuns; ++run)
    {
        const auto panel = runInFreshProcess("makePanel");
        if (panel.size() < 7)
            return fail("the panel's construction gave no figures");
        counts = WidgetCounts::fromWords(juce::StringArray(panel.begin() + 2, 5));
        const auto plain = runInFreshProcess("makePlainSurface", counts.toWords());
        if (plain.size() < 2)
            return fail("the plain surface's construction gave no figures");
        panelCold.push_back(panel[0].getDoubleValue());
        panelFonts.push_back(panel[1].getDoubleValue());
        plainCold.push_back(plain[0].getDoubleValue());
        plainFonts.push_back(plain[1].getDoubleValue());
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
    printFigure("font list read, fresh process, limited as at start", median(panelFonts), "ms",
                "every font read, fresh process", median(plainFonts));
    printFigure("main component, fresh process, after the fonts", median(panelCold), "ms",
                "plain surface, fresh process, after the fonts", median(plainCold));
    printFigure("main component, warm (median)", panelWarm, "ms", "plain surface, warm (median)", plainWarm);
}

//==============================================================================
namespace
{
// JUCE frees a window's paint buffer after three seconds without a paint; the
// panel looks for its interface every few seconds.
constexpr int settleMs = 10000;

/** What a process holds in memory, in MB: resident, proportional (shared
    pages split among the processes mapping them) and its own. */
struct Footprint
{
    double rss = 0.0, pss = 0.0, own = 0.0;
};

std::optional<Footprint> footprintOf(int pid)
{
    juce::StringArray lines;
    lines.addLines(juce::File("/proc/" + juce::String(pid) + "/smaps_rollup").loadFileAsString());
    const auto kB = [&](const juce::String& key)
    {
        for (const auto& line : lines)
            if (line.startsWith(key + ":"))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue() * 1024.0 / 1.0e6;
        return -1.0;
    };
    const Footprint footprint{kB("Rss"), kB("Pss"), kB("Private_Clean") + kB("Private_Dirty")};
    if (footprint.rss <= 0.0)
        return std::nullopt;
    return footprint;
}
} // namespace

// The built programs, started together and left idle: the panel with no
// interface plugged in, looking for one.
VANTOR_BENCHMARK(panelIdleMemory)
{
    const auto counts = panelWidgetCounts();
    if (!counts)
        return fail("the panel's construction gave no widget counts");
    std::vector<Footprint> panel, bare, plain;
    for (int run = 0; run < memoryRuns; ++run)
    {
        test::PanelSandbox sandbox;
        test::PanelProcess panelProcess(sandbox, {}, VANTOR_PANEL_APP);
        test::PanelProcess bareProcess(sandbox, {}, VANTOR_BARE_WINDOW_APP);
        test::PanelProcess plainProcess(sandbox, toArguments(counts->toWords()), VANTOR_PLAIN_WIDGETS_APP);
        DispatchLoop::run(settleMs);
        const auto panelNow = footprintOf(panelProcess.pid);
        const auto bareNow = footprintOf(bareProcess.pid);
        const auto plainNow = footprintOf(plainProcess.pid);
        if (!panelNow || !bareNow || !plainNow)
            return fail("a program was gone before its memory was read");
        panel.push_back(*panelNow);
        bare.push_back(*bareNow);
        plain.push_back(*plainNow);
    }
    const auto medianOf = [](const std::vector<Footprint>& runs, double Footprint::*figure)
    {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.*figure);
        return median(values);
    };
    for (const auto& [name, figure] : {std::pair{"RSS", &Footprint::rss}, std::pair{"Pss", &Footprint::pss},
                                       std::pair{"private", &Footprint::own}})
    {
        const juce::String what = juce::String("idle ") + name;
        printFigure(what + ", panel", medianOf(panel, figure), "MB", "bare JUCE window",
                    medianOf(bare, figure));
        printFigure(what + ", panel", medianOf(panel, figure), "MB", "plain JUCE widgets window",
                    medianOf(plain, figure));
    }
}
