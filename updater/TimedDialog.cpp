/*
 * Shows a short message in a window that stays on top, then closes it and runs a callback once the
 * delay has passed. The constructor starts the timer, so the delay counts from creation.
 */
#include "TimedDialog.h"

#include "QVXBIN.h"

DialogContent::DialogContent(const juce::String& textToShow)
    : text(textToShow)
    , background(
          juce::Drawable::createFromImageData(QVXBIN::background_png, (size_t)QVXBIN::background_pngSize))
{
    setSize(300, 150);
}

void DialogContent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    // The background is null when the image data could not be decoded; the text then stands on
    // plain white.
    if (background != nullptr)
        background->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    g.setColour(juce::Colours::black);
    g.setFont(16.0f);
    g.drawFittedText(text, getLocalBounds().reduced(10), juce::Justification::centred, 3);
}

TimedDialog::TimedDialog(int delayMs, const juce::String& text, std::function<void()> onExpiredToCall)
    : juce::DialogWindow("App will close", juce::Colours::lightgrey, true, true, 1.0f)
    , onExpired(std::move(onExpiredToCall))
{
    setUsingNativeTitleBar(true);
    setResizable(false, false);
    setContentOwned(new DialogContent(text), true);
    centreWithSize(300, 150);
    setAlwaysOnTop(true);
    startTimer(delayMs);
}

void TimedDialog::timerCallback()
{
    stopTimer();
    // Copied to the stack because the member goes away with the box, yet the callback must run
    // after it has closed.
    auto expired = onExpired;
    // Leaving the modal state deletes this box; nothing of it is touched after.
    exitModalState(0);
    if (expired)
        expired();
}
