/*
 * Shortens the build's version text to the form the panel reports.
 */
#include "PanelVersion.h"

namespace PanelVersion
{
juce::String reportedVersion(const juce::String& projectVersion)
{
    if (!projectVersion.endsWith(".0"))
        return projectVersion;

    return projectVersion.substring(0, projectVersion.indexOf(".0") + 2);
}

juce::String applicationVersion()
{
    return reportedVersion(VANTOR_PANEL_PROJECT_VERSION);
}
} // namespace PanelVersion
