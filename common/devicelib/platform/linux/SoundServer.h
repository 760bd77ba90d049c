#pragma once

// The sound server decides the rate a sound card runs at on a desktop: the
// card's nominal rate is set through it, and refused where none runs.

#include <juce_core/juce_core.h>

#include <memory>

namespace vantor::platform
{
class SoundServer
{
public:
    virtual ~SoundServer() = default;

    /** Makes the server run at this rate. False, with the reason, when it refused. */
    virtual bool forceRate(int rate, juce::String& reason) = 0;
};

/** PipeWire's forced clock rate, set with its pw-metadata tool. */
class PipeWireSoundServer final : public SoundServer
{
public:
    bool forceRate(int rate, juce::String& reason) override;

    int timeoutMs = 5000;
};
} // namespace vantor::platform
