#pragma once

#include <functional>

namespace vantor::test
{
/** Runs the message loop until condition() holds or timeoutMs passes.
    Returns whether the condition held. Tests wait with this, never with a
    fixed sleep; the deadline is generous because CI machines can be slow. */
bool runUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

/** Runs the message loop for about the given time, dispatching whatever is
    posted meanwhile. For checking that something does NOT happen. */
void runFor(int milliseconds);
} // namespace vantor::test
