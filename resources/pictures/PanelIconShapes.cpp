// The panel's icon shapes: the burger button's three bars and the side panel's
// home and settings icons. Shape buttons fill them at whatever size they get,
// so each is drawn once in a 24 x 24 box.

#include "PanelLook.h"

namespace vantor::pictures
{
namespace
{

juce::Path burgerShape()
{
    juce::Path bars;
    for (const auto y : {4.0f, 10.5f, 17.0f})
        bars.addRoundedRectangle(2.0f, y, 20.0f, 3.0f, 1.5f);
    return bars;
}

// A house outline with a door, filled with the even-odd rule.
juce::Path homeShape()
{
    juce::Path house;
    panel::addPolygon(house, {{12.0f, 2.0f},
                              {23.0f, 12.0f},
                              {20.0f, 12.0f},
                              {20.0f, 22.0f},
                              {4.0f, 22.0f},
                              {4.0f, 12.0f},
                              {1.0f, 12.0f}});

    // Inner outline, leaving walls and roof 2.2 units thick, and the door.
    panel::addPolygon(house, {{12.0f, 5.2f},
                              {6.2f, 10.5f},
                              {6.2f, 19.8f},
                              {10.0f, 19.8f},
                              {10.0f, 14.0f},
                              {14.0f, 14.0f},
                              {14.0f, 19.8f},
                              {17.8f, 19.8f},
                              {17.8f, 10.5f}});
    house.setUsingNonZeroWinding(false);
    return house;
}

juce::Path settingsShape()
{
    auto gear = panel::gearShape(8, 11.0f, 8.4f, 3.8f);
    gear.applyTransform(juce::AffineTransform::translation(12.0f, 12.0f));
    return gear;
}

} // namespace

void addPanelIconShapes(ShapeList& shapes)
{
    shapes.push_back({"burgerIconPathData.bin", burgerShape});
    shapes.push_back({"homeIconPathData.bin", homeShape});
    shapes.push_back({"settingsIconPathData.bin", settingsShape});
}

} // namespace vantor::pictures
