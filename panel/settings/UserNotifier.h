#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one way the panel tells the user something in a message box. In the program
    the box is JUCE's asynchronous alert window; tests install a handler that sees
    what the user would have been told and can answer in place of the user. */
namespace UserNotifier
{
struct Message
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::String title;
    juce::String text;
    juce::StringArray buttons;
};

/** Receives the message and the function that reports the pressed button (index into
    the buttons, 0 for the first). */
using Handler = std::function<void(const Message&, std::function<void(int)> onResult)>;

/** Shows the message without blocking; onResult (may be empty) is told the button pressed. */
void showAsync(const Message& message, std::function<void(int)> onResult = {});

/** Replaces the alert windows with handler; an empty handler brings them back. */
void setHandler(Handler handler);

/** Installs a handler for the lifetime of the object (tests). */
class ScopedHandler
{
public:
    explicit ScopedHandler(Handler handler) { setHandler(std::move(handler)); }
    ~ScopedHandler() { setHandler({}); }

    JUCE_DECLARE_NON_COPYABLE(ScopedHandler)
};
} // namespace UserNotifier
