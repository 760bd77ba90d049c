#pragma once

// What every benchmark executable shares: JUCE's own dispatch loop run as a
// program runs it, timing helpers and the report lines.
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace vantor::bench
{
/** Runs JUCE's dispatch loop, the one a program's main loop runs, which sleeps
    in poll() until a message arrives. runDispatchLoopUntil sleeps 1 ms whenever
    the queue is empty, so waiting with it adds that sleep to every round trip.

    The loop ends when stop() is called or the watchdog runs out; JUCE's own
    stopDispatchLoop() would end every later loop too. */
class DispatchLoop
{
public:
    /** Runs the loop on the message thread. Returns true when stop() ended it,
        false when timeoutMs passed first. */
    static bool run(int timeoutMs);

    /** Runs the loop until condition() holds, checking it every pollMs on the
        message thread. Returns whether it held before timeoutMs passed. */
    static bool runUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 5);

    /** Ends the running loop after the messages already queued; from any thread. */
    static void stop();
};

/** The millisecond counter, with sub-millisecond resolution. */
double nowMs();

double median(std::vector<double> values);

/** Prints one figure with its baseline measured in the same run. */
void printFigure(const juce::String& name, double value, const juce::String& unit,
                 const juce::String& baselineName, double baseline);

/** Prints a figure beside its aim, on a line tools/bench.sh repeats in its summary. */
void printAim(const juce::String& name, double value, const juce::String& unit, const juce::String& aim,
              bool met);

/** Marks the run as failed (the executable then exits with 1) and says why. */
void fail(const juce::String& why);

/** Runs the part registered with VANTOR_BENCHMARK_PART in a fresh process of this
    executable, for figures a process that has already warmed up cannot give.
    Returns the words the part returned, empty when the process failed. */
juce::StringArray runInFreshProcess(const juce::String& part, const juce::StringArray& arguments = {});

/** Benchmarks register themselves with VANTOR_BENCHMARK and run in the order of
    their registration, or only those whose names contain one of the program's
    arguments, in any case. */
struct Registration
{
    Registration(const char* name, void (*function)());
};

struct PartRegistration
{
    PartRegistration(const char* name, juce::StringArray (*function)(const juce::StringArray& arguments));
};

#define VANTOR_BENCHMARK_PART(name)                                                                          \
    static juce::StringArray name(const juce::StringArray&);                                                 \
    static const vantor::bench::PartRegistration name##Registration{#name, name};                            \
    static juce::StringArray name(const juce::StringArray& arguments)

#define VANTOR_BENCHMARK(name)                                                                               \
    static void name();                                                                                      \
    static const vantor::bench::Registration name##Registration{#name, name};                                \
    static void name()
} // namespace vantor::bench
