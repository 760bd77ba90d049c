// Pictures of the control panel's widgets. Each entry's file name must also be
// listed in VANTOR_PANEL_PICTURES in resources/CMakeLists.txt.

#include "PictureGenerator.h"

namespace vantor::pictures
{

void addPanelWidgetPictures(PictureList& pictures)
{
    juce::ignoreUnused(pictures);
}

} // namespace vantor::pictures
