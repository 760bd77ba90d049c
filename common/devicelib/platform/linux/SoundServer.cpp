#include "SoundServer.h"

namespace vantor::platform
{
bool PipeWireSoundServer::forceRate(int rate, juce::String& reason)
{
    // The tool is found on the search path and given its arguments as they
    // are; no shell sees them.
    const juce::StringArray command{"pw-metadata",     "-n", "settings", "0", "clock.force-rate",
                                    juce::String(rate)};
    juce::ChildProcess process;

    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        reason = "pw-metadata could not be started";
        return false;
    }

    if (!process.waitForProcessToFinish(timeoutMs))
    {
        process.kill();
        reason = "pw-metadata did not answer";
        return false;
    }

    if (const auto code = process.getExitCode(); code != 0)
    {
        // A missing tool or server ends the child with a failure code.
        reason = "no PipeWire sound server took it (pw-metadata exit code " + juce::String(code) + ")";
        return false;
    }

    return true;
}
} // namespace vantor::platform
