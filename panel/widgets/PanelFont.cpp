#include "PanelFont.h"

namespace vantor::widgets
{
juce::Typeface::Ptr loadPanelTypeface()
{
    return nullptr;
}
} // namespace vantor::widgets
