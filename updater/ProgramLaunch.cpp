/*
 * Starts a program detached from this one and examines a path given on the command line for
 * restarting the control panel. fromCommandLine extracts the path and isControlPanelProgram judges
 * it. launchExternalExe applies neither step, so a caller has to do both first.
 */
#include "ProgramLaunch.h"

#include "launch/ProgramLauncher.h"

#include <sys/stat.h>

void launchExternalExe(const juce::File& target, const juce::StringArray& arguments)
{
    if (!target.exists())
        return;

    juce::StringArray words(target.getFullPathName());
    words.addArray(arguments);

    if (!target.existsAsFile() || !vantor::launch::startDetached(target, arguments))
        juce::Logger::writeToLog("could not start panel..!" + words.joinIntoString(","));
}

juce::File getRunningProcessPath(const juce::String&)
{
    return {};
}

namespace PanelRelaunch
{
juce::File fromCommandLine(const juce::StringArray& parameters)
{
    for (auto& parameter : parameters)
    {
        if (!parameter.startsWithIgnoreCase("/panel="))
            continue;

        // Cutting at the first "=" keeps any later "=" in the path. Trimming again after unquoting
        // removes blanks inside the quotes.
        const auto path = parameter.fromFirstOccurrenceOf("=", false, false).trim().unquoted().trim();
        // The first match decides: an empty or relative path gives no file, and later parameters
        // are not tried.
        if (path.isEmpty() || !juce::File::isAbsolutePath(path))
            return {};
        return juce::File(path);
    }
    return {};
}

bool isControlPanelProgram(const juce::File& file)
{
    struct stat info
    {
    };
    if (file == juce::File() || stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0 && file.getFileName() == panelProgramName;
}
} // namespace PanelRelaunch
