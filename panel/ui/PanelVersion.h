#pragma once

#include <juce_core/juce_core.h>

namespace PanelVersion
{
/** The version the panel reports: the project version text, cut after its
    first ".0" when the text ends in ".0" ("2.1.0.0" gives "2.1.0"). */
juce::String reportedVersion(const juce::String& projectVersion);

/** The panel's reported version, from the version the build was given. */
juce::String applicationVersion();
} // namespace PanelVersion
