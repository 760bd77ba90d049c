/*
 * Runs the registered benchmarks one after another and gives them the means to wait, measure,
 * report and call on a fresh process. Registration objects fill two tables, one of benchmarks and
 * one of parts; main then runs either the benchmarks its arguments select or, when started with
 * the part option, that one part. A benchmark waits for asynchronous work by running JUCE's
 * dispatch loop, which ends when an exception is thrown from a posted message. A failure is kept
 * in one flag for the whole process and becomes its exit code, so later benchmarks still run.
 */
#include "Bench.h"
#include "XWindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_CATCH_UNHANDLED_EXCEPTIONS
#error "DispatchLoop ends JUCE's loop with an exception, which JUCE must not catch"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace vantor::bench
{
namespace
{
// Thrown from a message callback; JUCE's dispatch loop lets it through to run().
struct LoopEnded
{
    bool byWatchdog = false;
};

// The loop that runs now, 0 when none does; written on the message thread only.
std::atomic<int> runningLoop{0};
// Never reset, so that each run gets a number of its own and a late end message can be told from
// one for the current loop.
int loopsStarted = 0;
bool failed = false;

// Can be called from any thread: it only posts, and the throw happens on the message thread inside
// the dispatch loop.
void postEnd(int loop, bool byWatchdog)
{
    if (loop == 0)
        return;
    // A stop that arrives after its loop has ended must not end a later one.
    juce::MessageManager::callAsync(
        [loop, byWatchdog]
        {
            if (runningLoop.load() == loop)
                throw LoopEnded{byWatchdog};
        });
}

// Fewer decimals as values grow: 1.234 gives 1.23, 12.34 gives 12.3 and 123.4 gives 123.
juce::String formatValue(double value)
{
    if (value >= 100.0)
        return juce::String(juce::roundToInt(value));
    return juce::String(value, value < 10.0 ? 2 : 1);
}
} // namespace

// Returns true only when stop() ended the loop; a timeout, or JUCE's loop returning by itself,
// gives false. Runs must not be nested, because the inner one leaves runningLoop at 0 and the
// outer one could then no longer be stopped.
bool DispatchLoop::run(int timeoutMs)
{
    jassert(juce::MessageManager::existsAndIsCurrentThread());
    const int loop = ++loopsStarted;
    runningLoop = loop;

    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::thread watchdog(
        [&]
        {
            std::unique_lock<std::mutex> l(lock);
            // False only if the time ran out with ended still unset; the predicate also covers a
            // loop that ended before this wait began.
            if (!wake.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return ended; }))
                postEnd(loop, true);
        });

    bool stopped = false;
    try
    {
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    catch (const LoopEnded& end)
    {
        stopped = !end.byWatchdog;
    }
    runningLoop = 0;

    {
        // Set under the lock, or the watchdog could check the flag, miss the notification and
        // sleep out its whole timeout.
        const std::lock_guard<std::mutex> l(lock);
        ended = true;
    }
    wake.notify_all();
    // The watchdog uses this function's locals by reference, so it must be finished before they
    // go.
    watchdog.join();
    return stopped;
}

// The condition is asked once more after the loop, and that answer is returned, so it must stay
// true once it has been met.
bool DispatchLoop::runUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    struct Poll : juce::Timer
    {
        explicit Poll(const std::function<bool()>& c)
            : condition(c)
        {
        }
        void timerCallback() override
        {
            if (condition())
            {
                // stop() only posts a message, so without this the timer could fire again before
                // the loop ends.
                stopTimer();
                DispatchLoop::stop();
            }
        }
        const std::function<bool()>& condition;
    };

    if (condition())
        return true;
    Poll poll(condition);
    poll.startTimer(pollMs);
    run(timeoutMs);
    return condition();
}

void DispatchLoop::stop()
{
    postEnd(runningLoop.load(), false);
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Takes a copy because nth_element reorders it. For 4, 1, 3, 2 the upper middle is 3 and the
// largest value before it 2, giving 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (std::ptrdiff_t)(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

void printFigure(const juce::String& name, double value, const juce::String& unit,
                 const juce::String& baselineName, double baseline)
{
    // A value of 150 beside a baseline of 100 shows +50%; without a positive baseline the column
    // stays blank.
    const auto difference =
        baseline > 0.0 ? juce::String::formatted("%+.0f%%", 100.0 * (value - baseline) / baseline) : "";
    std::printf("  %-42s %10s %-3s  beside %-40s %10s %-3s %6s\n", name.toRawUTF8(),
                formatValue(value).toRawUTF8(), unit.toRawUTF8(), baselineName.toRawUTF8(),
                formatValue(baseline).toRawUTF8(), unit.toRawUTF8(), difference.toRawUTF8());
    std::fflush(stdout);
}

void printAim(const juce::String& name, double value, const juce::String& unit, const juce::String& aim,
              bool met)
{
    std::printf("  aim: %-37s %10s %-3s  %s (%s)\n", name.toRawUTF8(), formatValue(value).toRawUTF8(),
                unit.toRawUTF8(), aim.toRawUTF8(), met ? "met" : "not met");
    std::fflush(stdout);
}

// Only records and prints; a caller that cannot go on has to return by itself.
void fail(const juce::String& why)
{
    failed = true;
    std::printf("  FAILED: %s\n", why.toRawUTF8());
    std::fflush(stdout);
}

//==============================================================================
namespace
{
struct Entry
{
    const char* name;
    void (*function)();
};

// Built on first use, so it is ready for registrations made during static initialisation, whatever
// the order of the source files.
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

using Part = juce::StringArray (*)(const juce::StringArray&);

std::map<juce::String, Part>& parts()
{
    static std::map<juce::String, Part> entries;
    return entries;
}

constexpr const char* partOption = "--part";
// Marks the part's answer among whatever else the process prints.
constexpr const char* answerMark = "part answer:";
constexpr int partTimeoutMs = 120000;

// The answer's items are joined with spaces and split at whitespace by the parent, so no item may
// contain any.
int runPart(const juce::String& name, const juce::StringArray& arguments)
{
    const auto part = parts().find(name);
    if (part == parts().end())
        return 2;
    const auto answer = part->second(arguments);
    std::printf("%s %s\n", answerMark, answer.joinIntoString(" ").toRawUTF8());
    std::fflush(stdout);
    return failed ? 1 : 0;
}
} // namespace

Registration::Registration(const char* name, void (*function)())
{
    registry().push_back({name, function});
}

PartRegistration::PartRegistration(const char* name, juce::StringArray (*function)(const juce::StringArray&))
{
    parts()[name] = function;
}

juce::StringArray runInFreshProcess(const juce::String& part, const juce::StringArray& arguments)
{
    juce::StringArray command{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(), partOption,
        part};
    command.addArray(arguments);

    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut))
    {
        fail("could not start " + part);
        return {};
    }
    // Read before waiting, since a child blocked on a full pipe would never exit.
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(partTimeoutMs) || process.getExitCode() != 0)
    {
        fail(part + " failed: " + output.trim());
        return {};
    }
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(answerMark))
            return juce::StringArray::fromTokens(line.fromFirstOccurrenceOf(answerMark, false, false).trim(),
                                                 false);
    fail(part + " gave no answer");
    return {};
}
} // namespace vantor::bench

// Every benchmark runs with JUCE started and the main thread as the message
// thread, as in the programs.
int main(int argc, char** argv)
{
    vantor::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray filters;
    for (int i = 1; i < argc; ++i)
        filters.add(argv[i]);

    if (filters.size() >= 2 && filters[0] == vantor::bench::partOption)
        return vantor::bench::runPart(filters[1], juce::StringArray(filters.begin() + 2, filters.size() - 2));

    for (auto& entry : vantor::bench::registry())
    {
        const juce::String name(entry.name);
        // One matching filter is enough, in any case: "SETTINGS" selects settingsPeriodicSave.
        // Without filters everything runs.
        if (!filters.isEmpty() &&
            !std::any_of(filters.begin(), filters.end(),
                         [&](const juce::String& filter) { return name.containsIgnoreCase(filter); }))
            continue;
        std::printf("%s\n", entry.name);
        std::fflush(stdout);
        entry.function();
    }
    return vantor::bench::failed ? 1 : 0;
}
