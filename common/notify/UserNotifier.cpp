/*
 * Shows a message either through an installed handler or in a JUCE alert window, whose answer is
 * turned into a button index from 0. Setting an empty handler brings the window back.
 */
#include "UserNotifier.h"

namespace vantor::notify
{
namespace
{
Handler& currentHandler()
{
    static Handler handler;
    return handler;
}
} // namespace

void showAsync(const Message& message, std::function<void(int)> onResult)
{
    if (auto& handler = currentHandler())
    {
        handler(message, std::move(onResult));
        return;
    }

    auto options = juce::MessageBoxOptions()
                       .withIconType(message.icon)
                       .withTitle(message.title)
                       .withMessage(message.text);
    for (auto& button : message.buttons)
        options = options.withButton(button);

    // The alert window numbers its buttons 1, 2, ... and answers 0 for the last one.
    const auto numButtons = message.buttons.size();
    juce::AlertWindow::showAsync(options,
                                 [onResult = std::move(onResult), numButtons](int result)
                                 {
                                     // With three buttons, 1 and 2 become 0 and 1, and 0 becomes
                                     // 2. Without buttons an answer of 0 stays 0 rather than -1.
                                     if (onResult)
                                         onResult(result == 0 ? juce::jmax(0, numButtons - 1) : result - 1);
                                 });
}

void setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}
} // namespace vantor::notify
