#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

/** Starts the other program of the pair: its executable directly, detached
    from this process, with its standard streams on /dev/null, so it survives
    this program's exit and never dies writing to a pipe nobody reads. Tests
    install a recorder in place of the real start. */
namespace vantor::launch
{
/** Returns whether the program was started. Call on the message thread. */
bool startDetached(const juce::File& executable, const juce::StringArray& arguments);

/** The executable regular file of that name in preferredFolder, else the first
    one found along the search path (PATH); no file when there is none. */
juce::File findProgram(const juce::String& name, const juce::File& preferredFolder = {});

/** Replaces the real start; an empty function brings it back. */
using Starter = std::function<bool(const juce::File& executable, const juce::StringArray& arguments)>;
void setStarter(Starter starter);

/** Records what would have been started, for its lifetime (tests). */
class ScopedLaunchRecorder
{
public:
    struct Launch
    {
        juce::File executable;
        juce::StringArray arguments;
    };

    explicit ScopedLaunchRecorder(bool startSucceeds = true);
    ~ScopedLaunchRecorder();

    juce::Array<Launch> getLaunches() const;

private:
    mutable std::mutex lock;
    juce::Array<Launch> launches;

    JUCE_DECLARE_NON_COPYABLE(ScopedLaunchRecorder)
};
} // namespace vantor::launch
