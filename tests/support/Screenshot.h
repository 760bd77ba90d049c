#pragma once

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace vantor::test
{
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
