#pragma once

// What the panel suites share when they talk to the simulated interface.
#include "MessageLoop.h"
#include "MixerProtocol.h"
#include "sim/SimMixerProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vantor::test
{
/** What the interface was sent, pings left out, once count messages match the
    filter (or the deadline passed). */
inline std::vector<juce::MidiMessage>
receivedByInterface(sim::SimMixerProtocol& mixer, size_t count,
                    const std::function<bool(const juce::MidiMessage&)>& filter = {})
{
    std::vector<juce::MidiMessage> matching;
    runUntil(
        [&]
        {
            matching.clear();
            for (const auto& m : mixer.getReceivedMessages())
                if (!MixerSysEx::isPing(m) && (!filter || filter(m)))
                    matching.push_back(m);
            return matching.size() >= count;
        });
    return matching;
}

#ifdef VANTOR_SCREENSHOT_DIR
/** Writes a picture for people to look at into the build's screenshot folder. */
inline void writeScreenshot(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(VANTOR_SCREENSHOT_DIR);
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}
#endif
} // namespace vantor::test
