// JUCE's X window system and its Xlib entry points are declared only with this.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "TransientDialog.h"

void markAsDialogOf(juce::Component& dialog, juce::Component& owner)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    auto* dialogPeer = dialog.getPeer();
    auto* ownerPeer = owner.getPeer();
    if (display == nullptr || dialogPeer == nullptr || ownerPeer == nullptr)
        return;

    const auto window = (::Window)(juce::pointer_sized_uint)dialogPeer->getNativeHandle();
    auto ownerWindow = (::Window)(juce::pointer_sized_uint)ownerPeer->getNativeHandle();
    if (window == 0 || ownerWindow == 0)
        return;

    // On JUCE's own connection, so the properties are set before JUCE maps the window.
    using Atoms = juce::XWindowSystemUtilities::Atoms;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xChangeProperty(display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       (const unsigned char*)&ownerWindow, 1);

    auto dialogType = Atoms::getCreating(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    x->xChangeProperty(display, window, Atoms::getCreating(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                       PropModeReplace, (const unsigned char*)&dialogType, 1);
}
