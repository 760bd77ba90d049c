/*
 * Pumps JUCE's message loop in short slices from the calling test, either until a condition holds
 * or for a set time, so that posted callbacks run while the test waits.
 */
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace vantor::test
{
bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto* mm = juce::MessageManager::getInstance();

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();

        mm->runDispatchLoopUntil(2);
    }
    return true;
}

void runFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    auto* mm = juce::MessageManager::getInstance();

    // With 0.3 ms left, rounding gives 0 and jmax raises it to 1, so the last slice may overrun
    // slightly.
    for (auto now = juce::Time::getMillisecondCounterHiRes(); now < end;
         now = juce::Time::getMillisecondCounterHiRes())
        mm->runDispatchLoopUntil(juce::jmax(1, juce::roundToInt(juce::jmin(5.0, end - now))));
}
} // namespace vantor::test
