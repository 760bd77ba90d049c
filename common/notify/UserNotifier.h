#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one way a program tells the user something in a message box. In the
    program the box is JUCE's asynchronous alert window; tests install a
    handler that sees what the user would have been told and answers in the
    user's place. */
namespace vantor::notify
{
struct Message
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::String title;
    juce::String text;
    juce::StringArray buttons;
};

/** Receives the message and the function that reports the pressed button
    (index into the buttons, 0 for the first). */
using Handler = std::function<void(const Message&, std::function<void(int)> onResult)>;

/** Shows the message without blocking; onResult (may be empty) is told the
    index of the button pressed; dismissing the box counts as the last one. */
void showAsync(const Message& message, std::function<void(int)> onResult = {});

/** Replaces the alert windows with handler; an empty handler brings them back. */
void setHandler(Handler handler);

class ScopedHandler
{
public:
    explicit ScopedHandler(Handler handler) { setHandler(std::move(handler)); }
    ~ScopedHandler() { setHandler({}); }

    JUCE_DECLARE_NON_COPYABLE(ScopedHandler)
};
} // namespace vantor::notify
