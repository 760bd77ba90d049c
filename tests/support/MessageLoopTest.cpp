/*
 * Checks both ways runUntil can end: a posted callback makes the condition true, or a 50 ms
 * deadline passes first.
 */
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using vantor::test::runUntil;

TEST(MessageLoop, RunsPostedCallbacksUntilTheConditionHolds)
{
    bool called = false;
    juce::MessageManager::callAsync([&] { called = true; });
    EXPECT_TRUE(runUntil([&] { return called; }));
}

TEST(MessageLoop, GivesUpAtTheDeadline)
{
    EXPECT_FALSE(runUntil([] { return false; }, 50));
}
