// Pictures of the firmware updater: its window background and the pictures its
// resource table carries beside the firmware images.

#include "PictureGenerator.h"

namespace vantor::pictures
{
namespace
{

const juce::Colour chassisTop{0xff2c3237};
const juce::Colour chassisBottom{0xff181b1e};
const juce::Colour faceTop{0xffe6e9ec};
const juce::Colour faceBottom{0xffc7ccd1};
const juce::Colour accent{0xffff9f1c};
const juce::Colour lettering{0xffb9c0c6};

// Fine horizontal grain of brushed metal; a fixed seed keeps every build's
// pictures byte-identical.
void brushedGrain(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, juce::Colour dark,
                  int seed)
{
    // A generator of its own for each call: the grain depends on the seed and the number of rows,
    // not on what was drawn before.
    juce::Random random(seed);
    juce::Graphics::ScopedSaveState state(g);
    // Keeps the last row from spilling over when the height is not a whole number. The saved state
    // restores the caller's clip on return.
    g.reduceClipRegion(area.toNearestInt());

    for (float y = area.getY(); y < area.getBottom(); y += 1.0f)
    {
        // Alpha runs from 0.02 to just under 0.07. The two random draws stand in separate
        // statements to fix their order; swapping them would change the grain of each picture.
        const float alpha = 0.02f + random.nextFloat() * 0.05f;
        g.setColour((random.nextBool() ? light : dark).withAlpha(alpha));
        g.fillRect(area.getX(), y, area.getWidth(), 1.0f);
    }
}

void wordmark(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
              juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(pictureFont(area.getHeight()).withExtraKerningFactor(0.25f));
    // Kept to one line; lettering too wide for the area may be squeezed to 60 percent of its
    // width.
    g.drawFittedText("VANTOR", area.toNearestInt(), justification, 1, 0.6f);
}

// The window is 450 x 220 and shows the top left of this picture at its own
// size; the closing box shows it whole, squeezed to 300 x 150, with black text
// across its middle. So the face is light all over and carries nothing the
// window does not show: a title band across the top, lettered only within the
// window's width. Below the band each row is one colour, which squeezing keeps.
void drawBackground(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Painted from back to front: the face and its grain cover the whole picture, then the band
    // hides their top 26 rows.
    g.setGradientFill(juce::ColourGradient::vertical(faceTop, area.getY(), faceBottom, area.getBottom()));
    g.fillRect(area);
    brushedGrain(g, area, juce::Colours::white, juce::Colour(0xff6f777e), 29);

    const auto band = area.withHeight(26.0f);
    g.setGradientFill(
        juce::ColourGradient::vertical(chassisTop, band.getY(), chassisBottom, band.getBottom()));
    g.fillRect(band);
    // A second grain, because the band's fill has covered the first one here.
    brushedGrain(g, band, juce::Colours::white, juce::Colours::black, 17);
    g.setColour(accent);
    // Rows 26 and 27 take the accent, and row 28 a faint shadow that sets the band off from the
    // face.
    g.fillRect(area.getX(), band.getBottom(), area.getWidth(), 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.fillRect(area.getX(), band.getBottom() + 2.0f, area.getWidth(), 1.0f);

    constexpr float windowWidth = 450.0f;
    // Runs from x = 12 to x = 438, inside the 450 pixels the window shows although the band itself
    // is 600 wide.
    auto line = band.withWidth(windowWidth).reduced(12.0f, 0.0f);
    // Cuts the text's width plus 6 pixels off the left of the line and draws in that piece. The
    // calls must therefore follow the reading order, and the font is measured with the same
    // kerning it is drawn with.
    const auto write = [&](const juce::String& text, juce::Colour colour, float kerning)
    {
        const auto font = pictureFont(14.0f).withExtraKerningFactor(kerning);
        g.setColour(colour);
        g.setFont(font);
        g.drawText(text, line.removeFromLeft(font.getStringWidthFloat(text) + 6.0f),
                   juce::Justification::centredLeft, false);
    };
    write("VANTOR", juce::Colour(0xffdde2e7), 0.25f);
    write("k6", accent, 0.05f);
    // With the 6 pixels of slack after the model name this makes a gap of about 18.
    line.removeFromLeft(12.0f);
    write("FIRMWARE UPDATE", lettering, 0.18f);
}

// A front view of the interface with its power switch marked, for the
// instructions to switch the device off and on.
void drawResetPicture(juce::Graphics& g, juce::Rectangle<float> area, int inputs, juce::String modelText)
{
    g.fillAll(juce::Colour(0xff23282c));

    // For 480 x 270 the margins are 38.4 and 81, which leaves a body of 403.2 x 108. Nearly all
    // other sizes here follow from its height.
    const auto body = area.reduced(area.getWidth() * 0.08f, area.getHeight() * 0.3f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // The shadow goes first, 6 pixels lower, so that just its bottom edge shows once the body
    // covers it.
    g.fillRoundedRectangle(body.translated(0.0f, 6.0f), 12.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3b4247), body.getY(),
                                                     juce::Colour(0xff1f2326), body.getBottom()));
    g.fillRoundedRectangle(body, 12.0f);
    // The grain is clipped to a plain rectangle, so it is inset by 6 to stay within the rounded
    // corners of radius 12. Adding the input count gives the two models different grain.
    brushedGrain(g, body.reduced(6.0f), juce::Colours::white, juce::Colours::black, 41 + inputs);

    auto row = body.reduced(22.0f, 0.0f);
    // About 45 pixels for a body 108 high. Centres start 0.7 knob from the row's left and step by
    // 1.3 knobs, so four knobs end near x = 292, clear of the power switch's outer ring, which
    // starts near x = 367.
    const float knob = body.getHeight() * 0.42f;
    for (int i = 0; i < inputs; ++i)
    {
        const auto k = juce::Rectangle<float>(knob, knob)
                           .withCentre({row.getX() + knob * (0.7f + 1.3f * (float)i), body.getCentreY()});
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a6268), k.getTopLeft(),
                                               juce::Colour(0xff15181a), k.getBottomRight(), false));
        g.fillEllipse(k);
        g.setColour(accent);
        // The pointer aims straight up, from 0.15 to 0.4 of the knob's size off its centre; the
        // rim is at 0.5.
        g.drawLine(juce::Line<float>(k.getCentre(), k.getCentre().translated(0.0f, -knob * 0.4f))
                       .withShortenedStart(knob * 0.15f),
                   2.0f);
    }

    g.setColour(lettering);
    g.setFont(pictureFont(body.getHeight() * 0.16f));
    g.drawText(modelText, body.reduced(16.0f, 8.0f), juce::Justification::topRight, false);

    // Power switch with a ring that asks to press it.
    const auto power = juce::Rectangle<float>(knob * 0.8f, knob * 0.8f)
                           .withCentre({body.getRight() - knob * 0.9f, body.getCentreY() + knob * 0.1f});
    // The rings are drawn before the switch and grow from its outline, so they stay concentric
    // with it.
    g.setColour(accent.withAlpha(0.35f));
    g.drawEllipse(power.expanded(knob * 0.35f), 3.0f);
    g.setColour(accent);
    g.drawEllipse(power.expanded(knob * 0.18f), 2.0f);
    g.setColour(juce::Colour(0xff0f1113));
    g.fillEllipse(power);

    juce::Path symbol;
    const float r = power.getWidth() * 0.28f;
    // Angles count clockwise from the top in radians, so starting at 0.6 and stopping 0.6 short of
    // a full turn leaves a gap of about 69 degrees at the top, where the upright stroke passes
    // through. The symbol is built around the origin and moved to the switch when stroked.
    symbol.addCentredArc(0.0f, 0.0f, r, r, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
    symbol.startNewSubPath(0.0f, -r * 1.25f);
    symbol.lineTo(0.0f, -r * 0.2f);
    g.setColour(juce::Colours::white);
    g.strokePath(symbol,
                 juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                 juce::AffineTransform::translation(power.getCentre()));

    g.setColour(lettering);
    g.setFont(pictureFont(area.getHeight() * 0.075f));
    // Trimming by the body's bottom works as a position because the area starts at y = 0. Here the
    // caption spans y = 197 to about 229.
    g.drawText("OFF  -  ON",
               area.withTrimmedTop(body.getBottom() + 8.0f).withHeight(area.getHeight() * 0.12f),
               juce::Justification::centred, false);
}

void drawMakerLogo(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The mark takes the square at the left end. At 240 x 80 that is 80 pixels less a margin of 8
    // on each side, so 64.
    const auto mark = area.withWidth(area.getHeight()).reduced(area.getHeight() * 0.1f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3a4248), mark.getY(),
                                                     juce::Colour(0xff15181b), mark.getBottom()));
    g.fillRoundedRectangle(mark, mark.getWidth() * 0.2f);

    juce::Path v;
    // Relative points keep the letter in proportion to the mark: in a mark of 64 at (8, 8) the
    // stroke goes from (24, 27.2) down to (40, 54.1) and up to (56, 27.2).
    v.startNewSubPath(mark.getRelativePoint(0.25f, 0.3f));
    v.lineTo(mark.getRelativePoint(0.5f, 0.72f));
    v.lineTo(mark.getRelativePoint(0.75f, 0.3f));
    g.setColour(accent);
    g.strokePath(v, juce::PathStrokeType(mark.getWidth() * 0.1f, juce::PathStrokeType::mitered,
                                         juce::PathStrokeType::rounded));

    // The lettering gets what lies right of the square. The trim of 22 percent above and below
    // also sets its size, since wordmark() takes the font height from its area: 44.8 for a height
    // of 80.
    wordmark(g, area.withTrimmedLeft(area.getHeight()).reduced(0.0f, area.getHeight() * 0.22f),
             juce::Colour(0xff2c3237), juce::Justification::centredLeft);
}

// Application icon: a dark device face with three faders and a download arrow.
void drawIcon(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The margin leaves room for the shadow, which is the tile moved down by 2 percent.
    const auto tile = area.reduced(area.getWidth() * 0.06f);
    const float corner = tile.getWidth() * 0.2f;
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(tile.translated(0.0f, tile.getHeight() * 0.02f), corner);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3b4349), tile.getY(),
                                                     juce::Colour(0xff14171a), tile.getBottom()));
    g.fillRoundedRectangle(tile, corner);

    // The tile is laid out on a grid of 16 units, about 28 pixels each at 512, so the drawing
    // scales as a whole.
    const float unit = tile.getWidth() / 16.0f;
    const float levels[] = {0.35f, 0.6f, 0.45f};
    for (int i = 0; i < 3; ++i)
    {
        // The tracks start at 3, 6 and 9 units from the left and run from 3 to 13 units down.
        const float x = tile.getX() + unit * (3.0f + 3.0f * (float)i);
        const auto track = juce::Rectangle<float>(x, tile.getY() + unit * 3.0f, unit * 0.5f, unit * 10.0f);
        g.setColour(juce::Colour(0xff0b0d0f));
        g.fillRoundedRectangle(track, unit * 0.25f);
        // Levels count from the top of the track: 0.35 puts the first cap 3.5 units down it. Caps
        // are wider than tracks and the last one reaches to 10.25 units.
        const auto cap = juce::Rectangle<float>(unit * 2.0f, unit * 1.1f)
                             .withCentre({track.getCentreX(), track.getY() + track.getHeight() * levels[i]});
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xffdfe3e6), cap.getY(),
                                                         juce::Colour(0xff8f979d), cap.getBottom()));
        g.fillRoundedRectangle(cap, unit * 0.2f);
    }

    juce::Path arrow;
    // Begins at 10.5 units, a quarter unit right of the last cap, and ends 2 units short of the
    // tile's edge.
    const auto box = juce::Rectangle<float>(tile.getRight() - unit * 5.5f, tile.getY() + unit * 4.0f,
                                            unit * 3.5f, unit * 8.0f);
    // The line runs from top to bottom, which makes the head point down. The head takes 3 of the 8
    // units of length and the full width of the box.
    arrow.addArrow(juce::Line<float>(box.getCentreX(), box.getY(), box.getCentreX(), box.getBottom()),
                   unit * 1.2f, unit * 3.5f, unit * 3.0f);
    g.setColour(accent);
    g.fillPath(arrow);
}

} // namespace

void addUpdaterPictures(PictureList& pictures)
{
    // These entries leave out the fields after the draw function, so they keep the defaults: no
    // labels to check, an alpha channel in the PNG and no pixel rows.
    pictures.push_back({"background.png", 600, 400, drawBackground});
    // The lambda binds what tells the models apart, here two inputs against four below, so that
    // both share one drawing.
    pictures.push_back({"Vantork3_Reset.png", 480, 270, [](juce::Graphics& g, juce::Rectangle<float> area) {
                            drawResetPicture(g, area, 2, "k3");
                        }});
    pictures.push_back({"Vantork6_Reset.png", 480, 270, [](juce::Graphics& g, juce::Rectangle<float> area) {
                            drawResetPicture(g, area, 4, "k6");
                        }});
    pictures.push_back({"qvx.png", 240, 80, drawMakerLogo});
    pictures.push_back({"icon.png", 512, 512, drawIcon});
}

} // namespace vantor::pictures
