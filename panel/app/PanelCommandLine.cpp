/*
 * Maps the whole command line to one request; extra text, even a trailing space, makes it an
 * ordinary start.
 */
#include "PanelCommandLine.h"

namespace PanelCommandLine
{
Request parse(const juce::String& commandLine)
{
    if (commandLine.equalsIgnoreCase(shutdownWord))
        return Request::shutdown;
    if (commandLine.equalsIgnoreCase(defaultWord) || commandLine.equalsIgnoreCase(defaultsWord))
        return Request::factoryDefaults;
    if (commandLine.equalsIgnoreCase(initWord))
        return Request::init;
    return Request::ordinary;
}
} // namespace PanelCommandLine
