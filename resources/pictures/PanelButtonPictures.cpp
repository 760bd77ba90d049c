// The control panel's button sprite sheets. Each key is drawn afresh at every
// size class so that its edges and glyph stay sharp. A sheet stacks its frames
// vertically: the unlit frame first, then the lit one (the mono and stereo
// sheet holds four, see addMonoStereoSheet).

#include "PanelLook.h"

namespace vantor::pictures
{
namespace
{

using namespace panel;

// Draws a glyph into `area` in `ink`; `unit` is one design pixel.
using Glyph = std::function<void(juce::Graphics&, juce::Rectangle<float> area, juce::Colour ink, float unit)>;

// The path comes by value, so scaling it leaves the caller's copy alone. It is filled with the
// current colour, so the caller sets the ink first.
void fillFitted(juce::Graphics& g, juce::Path path, juce::Rectangle<float> area)
{
    // Keeps the proportions and centres the path in the area. The path's own bounds are mapped, so
    // its points count merely as ratios: a 7 x 12 speaker and a gear round the origin both land
    // where asked.
    path.applyTransform(path.getTransformToScaleToFit(area, true));
    g.fillPath(path);
}

// The returned Glyph holds its own copies of the text and height, as it may run after this call
// has returned. It ignores the unit and sizes the lettering from the area.
Glyph textGlyph(const juce::String& text, float relativeHeight = 0.42f)
{
    return [text, relativeHeight](juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float)
    {
        g.setColour(ink);
        // Small keys get relatively larger lettering, so it stays legible.
        const auto height =
            juce::jmax(area.getHeight() * relativeHeight, juce::jmin(8.0f, area.getHeight() * 0.6f));
        // At relative height 0.44, a 48-pixel key has a face 33 high and gives 14.5, rounded to
        // 15. A 24-pixel key has one 16.5 high, where 7.3 is raised to 8.
        g.setFont(pictureFont(std::round(height)));
        g.drawFittedText(text, area.toNearestInt(), juce::Justification::centred, 1, 0.7f);
    };
}

// Two arrows chasing each other round a circle.
void reconnectGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    const auto box = area.withSizeKeepingCentre(area.getHeight() * 0.78f, area.getHeight() * 0.78f);
    const auto c = box.getCentre();
    const auto r = box.getWidth() * 0.42f;
    const auto thickness = juce::jmax(1.2f, 2.2f * unit);
    g.setColour(ink);

    // The two starts lie half a turn apart. Each arc sweeps 2.3 of its 3.14 radians and its head
    // reaches 0.25 further, leaving a gap of about 0.59 before the next arc.
    for (const auto start : {0.35f, 0.35f + juce::MathConstants<float>::pi})
    {
        const auto end = start + 2.3f;
        juce::Path arc;
        arc.addCentredArc(c.x, c.y, r, r, 0.0f, start, end, true);
        g.strokePath(
            arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

        // Arrow head at the arc's end, pointing along it.
        const auto tip = c.getPointOnCircumference(r, end + 0.25f);
        // The base corners lie 0.3 radians behind the arc's end, so the head overlaps the
        // square-cut stroke and no gap opens between them.
        const auto outer = c.getPointOnCircumference(r + thickness * 1.6f, end - 0.3f);
        const auto inner = c.getPointOnCircumference(r - thickness * 1.6f, end - 0.3f);
        juce::Path head;
        head.addTriangle(tip, outer, inner);
        g.fillPath(head);
    }
}

// Adds the line and its barbs as open subpaths, to be stroked rather than filled. `head` is the
// barb's length along the line, and the barb stands 0.8 of that to the side. From (0, 0) to (10,
// 0) with head 2, the barbs start at (8, 1.6) and (8, -1.6).
void arrowLine(juce::Path& path, juce::Point<float> from, juce::Point<float> to, float head, bool bothEnds)
{
    path.startNewSubPath(from);
    path.lineTo(to);
    // A unit vector along the line. The two points must differ, or this divides by zero.
    const auto dir = (to - from) / to.getDistanceFrom(from);
    const juce::Point<float> normal(-dir.y, dir.x);
    path.startNewSubPath(to - dir * head + normal * head * 0.8f);
    path.lineTo(to);
    path.lineTo(to - dir * head - normal * head * 0.8f);
    if (bothEnds)
    {
        path.startNewSubPath(from + dir * head + normal * head * 0.8f);
        path.lineTo(from);
        path.lineTo(from + dir * head - normal * head * 0.8f);
    }
}

// "A" and "B" over a two-headed arrow: outputs A and B change places.
void swapGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    auto box = area.reduced(area.getWidth() * 0.06f, area.getHeight() * 0.04f);
    // removeFromTop cuts the strip off box as well as returning it, so from here box is the lower
    // 42 % that the arrow uses.
    auto letters = box.removeFromTop(box.getHeight() * 0.58f);
    g.setColour(ink);
    g.setFont(pictureFont(letters.getHeight() * 0.92f));
    // This takes the left half out of letters, leaving the right half for the next call. In the
    // opposite order "B" would be centred across the full width.
    g.drawText("A", letters.removeFromLeft(letters.getWidth() * 0.5f), juce::Justification::centred, false);
    g.drawText("B", letters, juce::Justification::centred, false);

    juce::Path arrows;
    const auto y = box.getCentreY();
    arrowLine(arrows, {box.getX() + box.getWidth() * 0.12f, y}, {box.getRight() - box.getWidth() * 0.12f, y},
              box.getHeight() * 0.32f, true);
    g.strokePath(arrows, juce::PathStrokeType(juce::jmax(1.0f, 1.8f * unit), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

// "3/4" with an arrow into a headphone: headphone 2 follows outputs 3 and 4.
void followGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    auto box = area.reduced(area.getWidth() * 0.04f, area.getHeight() * 0.04f);
    auto digits = box.removeFromTop(box.getHeight() * 0.56f);
    g.setColour(ink);
    g.setFont(pictureFont(digits.getHeight() * 0.9f));
    g.drawFittedText("3/4", digits.toNearestInt(), juce::Justification::centred, 1, 0.6f);

    const auto thickness = juce::jmax(1.0f, 1.8f * unit);
    juce::Path arrow;
    const auto y = box.getCentreY();
    arrowLine(arrow, {box.getX() + box.getWidth() * 0.08f, y}, {box.getCentreX() + box.getWidth() * 0.04f, y},
              box.getHeight() * 0.3f, false);
    g.strokePath(
        arrow, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // A small headphone at the arrow's end.
    const auto phones = box.withLeft(box.getCentreX() + box.getWidth() * 0.12f).reduced(0.0f, 0.0f);
    const auto r = juce::jmin(phones.getWidth(), phones.getHeight()) * 0.5f;
    const auto c = phones.getCentre();
    juce::Path band;
    // Angles run clockwise from the top. 1.7 radians is a little past the horizontal at 1.57, so
    // the band's ends run down into the ear cups.
    band.addCentredArc(c.x, c.y + r * 0.2f, r * 0.85f, r * 0.85f, 0.0f, -1.7f, 1.7f, true);
    g.strokePath(band, juce::PathStrokeType(thickness * 0.85f));
    g.fillRoundedRectangle(juce::Rectangle<float>(c.x - r * 0.98f, c.y + r * 0.1f, r * 0.42f, r * 0.75f),
                           r * 0.12f);
    g.fillRoundedRectangle(juce::Rectangle<float>(c.x + r * 0.56f, c.y + r * 0.1f, r * 0.42f, r * 0.75f),
                           r * 0.12f);
}

// Drawn in a 7 x 12 box, symmetrical about y = 6. The points set the shape, not the size, because
// fillFitted scales it.
juce::Path speakerPath()
{
    juce::Path p;
    addPolygon(p, {{0.0f, 3.5f}, {3.0f, 3.5f}, {7.0f, 0.0f}, {7.0f, 12.0f}, {3.0f, 8.5f}, {0.0f, 8.5f}});
    return p;
}

// A speaker with a cross over "ALL": every output silenced.
void muteAllGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    auto box = area.reduced(area.getWidth() * 0.05f, 0.0f);
    auto icon = box.removeFromTop(box.getHeight() * 0.6f).reduced(0.0f, box.getHeight() * 0.02f);
    g.setColour(ink);

    auto speaker = icon.removeFromLeft(icon.getWidth() * 0.55f);
    fillFitted(g, speakerPath(), speaker.withTrimmedLeft(speaker.getWidth() * 0.25f));

    const auto cross = icon.withSizeKeepingCentre(icon.getHeight() * 0.55f, icon.getHeight() * 0.55f);
    juce::Path x;
    x.startNewSubPath(cross.getTopLeft());
    x.lineTo(cross.getBottomRight());
    // A new subpath lifts the pen; a lineTo here would join the two strokes along the cross's
    // side.
    x.startNewSubPath(cross.getTopRight());
    x.lineTo(cross.getBottomLeft());
    g.strokePath(x, juce::PathStrokeType(juce::jmax(1.0f, 1.8f * unit), juce::PathStrokeType::curved,
                                         juce::PathStrokeType::rounded));

    g.setFont(pictureFont(box.getHeight() * 0.92f).withExtraKerningFactor(0.05f));
    g.drawFittedText("ALL", box.toNearestInt(), juce::Justification::centred, 1, 0.7f);
}

// The polarity sign: a circle crossed by a slash.
void phaseGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    const auto side = area.getHeight() * 0.62f;
    const auto circle = area.withSizeKeepingCentre(side, side);
    const auto thickness = juce::jmax(1.2f, 2.4f * unit);
    g.setColour(ink);
    g.drawEllipse(circle.reduced(thickness * 0.5f), thickness);

    juce::Path slash;
    // Each end runs 12 % of the side beyond the circle's box. On a 33-pixel face the side is 20.5,
    // so the slash spans about 25.4 both ways and stays inside the face.
    slash.startNewSubPath(circle.getBottomLeft().translated(-side * 0.12f, side * 0.12f));
    slash.lineTo(circle.getTopRight().translated(side * 0.12f, -side * 0.12f));
    g.strokePath(
        slash, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Mono: one ring. Stereo: two overlapping rings.
void monoGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    const auto side = area.getHeight() * 0.56f;
    const auto thickness = juce::jmax(1.2f, 2.2f * unit);
    g.setColour(ink);
    g.drawEllipse(area.withSizeKeepingCentre(side, side).reduced(thickness * 0.5f), thickness);
}

void stereoGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    const auto side = area.getHeight() * 0.5f;
    const auto thickness = juce::jmax(1.2f, 2.0f * unit);
    g.setColour(ink);
    // Centres 0.6 of a side apart make the rings overlap by 0.4 of a side. The pair is 1.6 sides
    // wide, or 80 % of the face's height, which fits a square face.
    for (const auto dx : {-side * 0.3f, side * 0.3f})
        g.drawEllipse(area.withSizeKeepingCentre(side, side).translated(dx, 0.0f).reduced(thickness * 0.5f),
                      thickness);
}

void gearGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float)
{
    g.setColour(ink);
    const auto side = area.getHeight() * 0.74f;
    // The gear's even-odd filling survives the transform, so the key's face shows through its
    // hole.
    fillFitted(g, gearShape(8, 10.0f, 7.6f, 3.4f), area.withSizeKeepingCentre(side, side));
}

// A pencil, tip down to the left.
void pencilGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float)
{
    juce::Path pencil;
    addPolygon(pencil, {{0.0f, 12.0f}, {1.0f, 8.5f}, {8.5f, 1.0f}, {11.0f, 3.5f}, {3.5f, 11.0f}});
    // This blunt end stands about 1.1 units off the body, so a slit of the face shows between
    // them. Together the outlines span 12.5 x 12.5 units and fill the square.
    addPolygon(pencil, {{9.3f, 0.2f}, {10.0f, -0.5f}, {12.5f, 2.0f}, {11.8f, 2.7f}});
    g.setColour(ink);
    const auto side = area.getHeight() * 0.7f;
    fillFitted(g, pencil, area.withSizeKeepingCentre(side, side));
}

// Headphones, for the monitor keys.
void headphoneGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, float unit)
{
    const auto side = area.getHeight() * 0.7f;
    const auto box = area.withSizeKeepingCentre(side, side);
    const auto thickness = juce::jmax(1.2f, 2.0f * unit);
    juce::Path band;
    band.addCentredArc(box.getCentreX(), box.getCentreY() + side * 0.08f, side * 0.42f, side * 0.42f, 0.0f,
                       -1.75f, 1.75f, true);
    g.setColour(ink);
    g.strokePath(band, juce::PathStrokeType(thickness));
    const auto cupW = side * 0.22f, cupH = side * 0.4f;
    g.fillRoundedRectangle({box.getX() + side * 0.04f, box.getCentreY(), cupW, cupH}, cupW * 0.3f);
    g.fillRoundedRectangle({box.getRight() - side * 0.04f - cupW, box.getCentreY(), cupW, cupH}, cupW * 0.3f);
}

// Paints one frame. keyCap draws the key and returns the part of its face free for the glyph,
// which goes on last so that nothing covers it. Cap and ink take the same lit flag, which keeps
// them in contrast.
void drawKey(juce::Graphics& g, juce::Rectangle<float> frame, float unit, bool lit, juce::Colour litColour,
             const Glyph& glyph)
{
    const auto face = keyCap(g, frame, unit, lit, litColour);
    glyph(g, face, glyphInk(lit), unit);
}

// A sheet of square frames of side 48, 36 or 24 for the classes 100, 75, 50.
void addKeySheet(PictureList& pictures, const juce::String& name, juce::Colour litColour, Glyph glyph)
{
    for (const auto sizeClass : {100, 75, 50})
    {
        // Multiplying first keeps the integer division exact: 48 * 75 / 100 is 36, while 75 / 100
        // taken first would be 0.
        const auto side = 48 * sizeClass / 100;
        // The drawing function is kept in the list, so it captures colour and glyph by value;
        // references would dangle once this call returns.
        pictures.push_back({name + juce::String(sizeClass) + ".png", side, 2 * side,
                            [litColour, glyph](juce::Graphics& g, juce::Rectangle<float> area)
                            {
                                const auto unit = area.getWidth() / 48.0f;
                                auto frames = area;
                                const auto off = frames.removeFromTop(area.getWidth());
                                drawKey(g, off, unit, false, litColour, glyph);
                                drawKey(g, frames.removeFromTop(area.getWidth()), unit, true, litColour,
                                        glyph);
                            }});
    }
}

// Frames: 0 mono unlit, 1 stereo lit, 2 stereo unlit, 3 mono lit. The mono
// switches show 0 and 3, the stereo switches 2 and 1.
void addMonoStereoSheet(PictureList& pictures)
{
    for (const auto sizeClass : {100, 75, 50})
    {
        const auto side = 48 * sizeClass / 100;
        pictures.push_back({"monoStereo" + juce::String(sizeClass) + ".png", side, 4 * side,
                            [](juce::Graphics& g, juce::Rectangle<float> area)
                            {
                                const auto unit = area.getWidth() / 48.0f;
                                auto frames = area;
                                // Each call cuts the next square off the top, so the order of the
                                // four calls below sets the frame numbers. In a sheet 36 pixels
                                // wide they start at y = 0, 36, 72 and 108.
                                const auto next = [&] { return frames.removeFromTop(area.getWidth()); };
                                drawKey(g, next(), unit, false, accent, monoGlyph);
                                drawKey(g, next(), unit, true, accent, stereoGlyph);
                                drawKey(g, next(), unit, false, accent, stereoGlyph);
                                drawKey(g, next(), unit, true, accent, monoGlyph);
                            }});
    }
}

// A sheet of two halves of the same size, upper unlit, lower lit; the panel
// scales the halves to the button.
void addTwoStateSheet(PictureList& pictures, const juce::String& fileName, int width, int height,
                      juce::Colour litColour, Glyph glyph)
{
    pictures.push_back({fileName, width, height,
                        [litColour, glyph](juce::Graphics& g, juce::Rectangle<float> area)
                        {
                            auto halves = area;
                            const auto upper = halves.removeFromTop(area.getHeight() / 2.0f);
                            // The shorter side sets the unit, so line widths suit keys that aren't
                            // square: halves of 112 x 64 give 1.33, 96 x 96 give 2 and 40 x 36
                            // give 0.75.
                            const auto unit = juce::jmin(upper.getWidth(), upper.getHeight()) / 48.0f;
                            drawKey(g, upper, unit, false, litColour, glyph);
                            drawKey(g, halves, unit, true, litColour, glyph);
                        }});
}

// A snapshot slot: a display field the slot's name is written on, with a lamp
// at its left that lights when the snapshot is the one recalled. The panel
// stretches the field to cover its button and crops the ends, so the field
// runs to the picture's edges and the lamp sits well inside them.
void drawSnapshotSlot(juce::Graphics& g, juce::Rectangle<float> slot, bool lit)
{
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff121416), slot.getY(),
                                                     juce::Colour(0xff1a1d20), slot.getBottom()));
    g.fillRect(slot);

    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRect(slot.withHeight(2.0f));
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(slot.withTop(slot.getBottom() - 1.0f));

    if (lit)
    {
        g.setGradientFill(juce::ColourGradient::vertical(accent.withAlpha(0.0f), slot.getY(),
                                                         accent.withAlpha(0.16f), slot.getBottom()));
        g.fillRect(slot);
        g.setColour(accent);
        // The line stops 26 pixels short of either side, so it is 250 long on a 302-pixel slot.
        g.fillRect(slot.getX() + 26.0f, slot.getBottom() - 4.0f, slot.getWidth() - 52.0f, 2.0f);
    }

    // The 38 is a picture coordinate, not an offset from the slot, so a slot has to start at the
    // picture's left edge.
    const auto lamp = juce::Rectangle<float>(7.0f, 7.0f).withCentre({38.0f, slot.getCentreY()});
    if (lit)
    {
        // The halo, 14 pixels across, goes under the lamp; painted later it would tint it.
        g.setColour(accent.withAlpha(0.25f));
        g.fillEllipse(lamp.expanded(3.5f));
    }
    g.setColour(lit ? accent : juce::Colour(0xff33383d));
    g.fillEllipse(lamp);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawEllipse(lamp, 1.0f);
}

} // namespace

// Appends 32 pictures: eight key sheets and the mono and stereo sheet in three size classes each,
// four two-state sheets and the snapshot slots. A key sheet's name is a stem that gets the size
// class and extension added, such as phase75.png; a two-state sheet's name is the complete file
// name.
void addPanelButtonPictures(PictureList& pictures)
{
    addKeySheet(pictures, "midiReconnect", accent, reconnectGlyph);
    addKeySheet(pictures, "routingAB", accent, swapGlyph);
    addKeySheet(pictures, "routing34", accent, followGlyph);
    addKeySheet(pictures, "muteAll", accent, muteAllGlyph);
    addKeySheet(pictures, "phantom", phantomAmber, textGlyph("48V", 0.44f));
    addKeySheet(pictures, "phase", accent, phaseGlyph);
    addKeySheet(pictures, "target", accent, textGlyph("SEL", 0.44f));
    addKeySheet(pictures, "settings", accent, gearGlyph);
    addMonoStereoSheet(pictures);

    addTwoStateSheet(pictures, "monitorButton.png", 112, 128, valueTeal, headphoneGlyph);
    addTwoStateSheet(pictures, "muteButton.png", 96, 192, muteRed, textGlyph("M", 0.72f));
    addTwoStateSheet(pictures, "soloButton.png", 96, 192, accent, textGlyph("S", 0.72f));
    addTwoStateSheet(pictures, "snapshotEdit.png", 40, 72, accent, pencilGlyph);

    pictures.push_back({"snapshotRecall.png", 302, 72,
                        [](juce::Graphics& g, juce::Rectangle<float> area)
                        {
                            auto halves = area;
                            // Two slots of 36 make up the 72-pixel height, so a new picture height
                            // means changing this number too.
                            drawSnapshotSlot(g, halves.removeFromTop(36.0f), false);
                            drawSnapshotSlot(g, halves, true);
                        }});
}

} // namespace vantor::pictures
