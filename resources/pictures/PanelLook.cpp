/*
 * Draws the surfaces and shapes the pictures share: brushed grain, sunken recesses, key caps,
 * fitted lettering and polygon outlines. The painting functions lay translucent fills over one
 * another, so the order of their steps makes the shading. They keep no state between calls but
 * leave their last colour or gradient set on the Graphics, so callers set their own afterwards.
 * keyCap returns the area left for a glyph, and glyphInk gives the matching ink for the same lit
 * flag. gearShape builds on addPolygon and returns a path centred on the origin, for the caller to
 * move or scale.
 */
#include "PanelLook.h"

namespace vantor::pictures::panel
{

juce::Rectangle<float> DesignScale::rect(float rx, float ry, float w, float h) const
{
    // Both edges are mapped and then subtracted, rather than scaling the width and height.
    // Neighbours therefore keep a common edge: one at 10 with width 5 and one at 15 both use
    // x(15).
    const auto left = x(rx), top = y(ry);
    return {left, top, x(rx + w) - left, y(ry + h) - top};
}

LegendLayout layOutLegend(const juce::String& text, juce::Rectangle<float> area, float height,
                          juce::Justification justification, float tracking)
{
    auto font = pictureFont(height).withExtraKerningFactor(tracking);
    // Text that is too wide first loses its tracking and is then squeezed, to 70 % at the least.
    // In an area 70 wide, text of 80 is scaled to 0.875, while text of 140 stops at 0.7 and still
    // overruns at 98.
    if (font.getStringWidthFloat(text) > area.getWidth())
    {
        font.setExtraKerningFactor(0.0f);
        const auto width = font.getStringWidthFloat(text);
        if (width > area.getWidth())
            font.setHorizontalScale(juce::jmax(0.7f, area.getWidth() / width));
    }

    LegendLayout layout{font, {}};
    // Laid out at the origin first; justifyGlyphs then moves the finished line into the area.
    layout.glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    layout.glyphs.justifyGlyphs(0, layout.glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                                area.getHeight(), justification);
    return layout;
}

void legend(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
            juce::Justification justification, juce::Colour colour, float tracking)
{
    g.setColour(colour);
    layOutLegend(text, area, height, justification, tracking).glyphs.draw(g);
}

void brushing(juce::Graphics& g, juce::Rectangle<float> area, float strength, int seed)
{
    // A fixed seed gives the same grain on each run. An extra draw from random would change
    // everything after it.
    juce::Random random(seed);
    juce::Graphics::ScopedSaveState state(g);
    // Streaks may start near the bottom and run on past it; the clip cuts them off.
    g.reduceClipRegion(area.getSmallestIntegerContainer());

    for (auto x = std::floor(area.getX()); x < area.getRight(); x += 1.0f)
    {
        const auto alpha = strength * (0.25f + random.nextFloat());
        g.setColour((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha(alpha));
        g.fillRect(x, area.getY(), 1.0f, area.getHeight());
    }

    // A few longer, brighter streaks break the regular grain.
    const auto streaks = juce::roundToInt(area.getWidth() / 12.0f);
    for (int i = 0; i < streaks; ++i)
    {
        const auto x = std::floor(area.getX() + random.nextFloat() * area.getWidth());
        const auto top = area.getY() + random.nextFloat() * area.getHeight();
        const auto length = area.getHeight() * (0.1f + 0.4f * random.nextFloat());
        // Two gradients meet at the streak's middle, fading it in and out again.
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(0.0f), top,
                                                         juce::Colours::white.withAlpha(strength * 1.6f),
                                                         top + length * 0.5f));
        g.fillRect(x, top, 1.0f, length * 0.5f);
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(strength * 1.6f),
                                                         top + length * 0.5f,
                                                         juce::Colours::white.withAlpha(0.0f), top + length));
        g.fillRect(x, top + length * 0.5f, 1.0f, length * 0.5f);
    }
}

void recess(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour floor, float unit)
{
    // Light catch on the lower lip, just outside the cut.
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRoundedRectangle(area.translated(0.0f, juce::jmax(1.0f, unit)), corner);

    g.setColour(floor);
    g.fillRoundedRectangle(area, corner);

    // The upper edge throws a shadow onto the floor.
    {
        // The clip keeps the straight-edged shadows inside the rounded corners. The scope ends it
        // before the rim is drawn.
        juce::Graphics::ScopedSaveState state(g);
        juce::Path clip;
        clip.addRoundedRectangle(area, corner);
        g.reduceClipRegion(clip);
        const auto depth = juce::jmax(2.0f, 5.0f * unit);
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::black.withAlpha(0.55f), area.getY(),
                                                         juce::Colours::black.withAlpha(0.0f),
                                                         area.getY() + depth));
        g.fillRect(area.withHeight(depth));
        g.setGradientFill(juce::ColourGradient::horizontal(juce::Colours::black.withAlpha(0.3f), area.getX(),
                                                           juce::Colours::black.withAlpha(0.0f),
                                                           area.getX() + depth * 0.6f));
        g.fillRect(area.withWidth(depth * 0.6f));
    }

    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(area.reduced(0.5f), corner, 1.0f);
}

juce::Rectangle<float> keyCap(juce::Graphics& g, juce::Rectangle<float> frame, float unit, bool lit,
                              juce::Colour litColour)
{
    // Whole-pixel edges keep the cap's thin lines sharp. With a 48-pixel frame and unit 1 the cap
    // is 40 wide and the area returned is 33; at unit 0.5 a 24-pixel frame gives 20 and 16.5.
    const auto inset = std::round(4.0f * unit);
    const auto cap = frame.reduced(inset).toNearestInt().toFloat();
    const auto corner = 6.0f * unit;

    // The hole in the chassis around the cap.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRoundedRectangle(cap.expanded(juce::jmax(1.0f, 2.0f * unit)), corner + 2.0f * unit);

    if (lit)
    {
        // Light spilling from the cap's edges onto the chassis.
        for (int i = 3; i >= 1; --i)
        {
            // The layers overlap, so the light is strongest next to the cap. The widest reaches
            // 3.3 units, within the 4-unit inset, so it doesn't spill into the next frame of a
            // sheet.
            g.setColour(litColour.withAlpha(0.09f));
            g.fillRoundedRectangle(cap.expanded((float)i * 1.1f * unit), corner + (float)i * unit);
        }
    }

    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(cap.translated(0.0f, juce::jmax(1.0f, unit)), corner);

    const auto top = lit ? litColour.brighter(0.3f) : juce::Colour(0xff484d54);
    const auto bottom = lit ? litColour.darker(0.35f) : juce::Colour(0xff2a2e33);
    g.setGradientFill(juce::ColourGradient::vertical(top, cap.getY(), bottom, cap.getBottom()));
    g.fillRoundedRectangle(cap, corner);

    // A shallow dish in the face: darker at its top, lighter at its bottom.
    const auto face = cap.reduced(3.0f * unit);
    g.setGradientFill(juce::ColourGradient::vertical(
        (lit ? litColour.darker(0.15f) : juce::Colour(0xff2f3338)).withAlpha(0.9f), face.getY(),
        (lit ? litColour.brighter(0.15f) : juce::Colour(0xff3c4147)).withAlpha(0.9f), face.getBottom()));
    g.fillRoundedRectangle(face, corner * 0.7f);

    if (lit)
    {
        // Glow from inside the lit cap.
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.35f), face.getCentreX(),
                                               face.getCentreY(), juce::Colours::white.withAlpha(0.0f),
                                               face.getRight(), face.getBottom(), true));
        g.fillRoundedRectangle(face, corner * 0.7f);
    }

    g.setColour(juce::Colours::white.withAlpha(lit ? 0.5f : 0.2f));
    g.fillRect(cap.getX() + corner * 0.6f, cap.getY(), cap.getWidth() - corner * 1.2f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawRoundedRectangle(cap.reduced(0.5f), corner, 1.0f);

    return cap.reduced(juce::jmax(1.0f, 3.5f * unit));
}

void addPolygon(juce::Path& path, const std::vector<juce::Point<float>>& points)
{
    // Starting a new subpath lets repeated calls add separate outlines to one path.
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
        first = false;
    }
    path.closeSubPath();
}

juce::Path gearShape(int teeth, float outer, float inner, float hole)
{
    // Each tooth: a stretch of root circle, a flank up, the tip, a flank down.
    std::vector<juce::Point<float>> points;
    // With 8 teeth a step is 45 degrees: the tip spans 7.2 degrees either side of the tooth's
    // centre and the flanks end at 9.9.
    const auto step = juce::MathConstants<float>::twoPi / (float)teeth;
    for (int i = 0; i < teeth; ++i)
    {
        const auto a = step * (float)i;
        for (const auto& [angle, radius] :
             {std::pair{a - step * 0.5f, inner}, std::pair{a - step * 0.22f, inner},
              std::pair{a - step * 0.16f, outer}, std::pair{a + step * 0.16f, outer},
              std::pair{a + step * 0.22f, inner}})
            points.push_back({radius * std::sin(angle), -radius * std::cos(angle)});
    }

    juce::Path gear;
    addPolygon(gear, points);
    gear.addEllipse(-hole, -hole, hole * 2.0f, hole * 2.0f);
    // With the even-odd rule the inner circle is cut out whichever way it winds; `hole` has to
    // stay below `inner`.
    gear.setUsingNonZeroWinding(false);
    return gear;
}

juce::Colour glyphInk(bool lit)
{
    return lit ? juce::Colour(0xff1d1f22) : juce::Colour(0xffd7dce1);
}

} // namespace vantor::pictures::panel
