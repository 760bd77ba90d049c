#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The text of the closing box over the window's background picture. */
class DialogContent : public juce::Component
{
public:
    explicit DialogContent(const juce::String& text);
    void paint(juce::Graphics& g) override;

private:
    juce::String text;
    std::unique_ptr<juce::Drawable> background;
};

/** A box titled "App will close" that closes itself after a delay and then
    calls onExpired. */
class TimedDialog : public juce::DialogWindow, private juce::Timer
{
public:
    TimedDialog(int delayMs, const juce::String& text, std::function<void()> onExpired);

    void closeButtonPressed() override { exitModalState(0); }

private:
    void timerCallback() override;

    std::function<void()> onExpired;
};
