#pragma once

#include <juce_core/juce_core.h>

/** The words the control panel understands on its command line. A word counts only when it is the
    whole command line, compared ignoring case; anything else is an ordinary start. */
namespace PanelCommandLine
{
inline const juce::String shutdownWord{"/shutdown"};
inline const juce::String defaultWord{"/default"};
inline const juce::String defaultsWord{"/defaults"};
inline const juce::String initWord{"/init"};

enum class Request
{
    ordinary,
    shutdown,
    factoryDefaults, // "/default" or "/defaults"
    init
};

Request parse(const juce::String& commandLine);

/** "/default", "/defaults" and "/init" all reset to the factory defaults at a first start. */
inline bool resetsAtFirstStart(Request request)
{
    return request == Request::factoryDefaults || request == Request::init;
}
} // namespace PanelCommandLine
