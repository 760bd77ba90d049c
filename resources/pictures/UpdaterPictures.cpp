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
    juce::Random random(seed);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area.toNearestInt());

    for (float y = area.getY(); y < area.getBottom(); y += 1.0f)
    {
        const float alpha = 0.02f + random.nextFloat() * 0.05f;
        g.setColour((random.nextBool() ? light : dark).withAlpha(alpha));
        g.fillRect(area.getX(), y, area.getWidth(), 1.0f);
    }
}

void screw(juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto head = juce::Rectangle<float>(radius * 2, radius * 2).withCentre(centre);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4f6f8), head.getTopLeft(),
                                           juce::Colour(0xff8c949b), head.getBottomRight(), false));
    g.fillEllipse(head);
    g.setColour(juce::Colour(0xff5d646a));
    g.drawEllipse(head, 0.8f);

    juce::Path slot;
    slot.addRectangle(-radius * 0.7f, -radius * 0.12f, radius * 1.4f, radius * 0.24f);
    slot.addRectangle(-radius * 0.12f, -radius * 0.7f, radius * 0.24f, radius * 1.4f);
    slot.applyTransform(juce::AffineTransform::rotation(0.5f).translated(centre));
    g.setColour(juce::Colour(0xff4a5055));
    g.fillPath(slot);
}

void chassis(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill(
        juce::ColourGradient::vertical(chassisTop, area.getY(), chassisBottom, area.getBottom()));
    g.fillRect(area);
    brushedGrain(g, area, juce::Colours::white, juce::Colours::black, 17);
}

// A light face plate with a bevel, where the updater's dark status text sits.
void facePlate(juce::Graphics& g, juce::Rectangle<float> face, float corner)
{
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(face.translated(0.0f, 2.0f).expanded(1.0f), corner);

    g.setGradientFill(juce::ColourGradient::vertical(faceTop, face.getY(), faceBottom, face.getBottom()));
    g.fillRoundedRectangle(face, corner);
    brushedGrain(g, face.reduced(corner * 0.5f), juce::Colours::white, juce::Colour(0xff6f777e), 29);

    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.drawHorizontalLine(juce::roundToInt(face.getY() + 1.0f), face.getX() + corner,
                         face.getRight() - corner);
    g.setColour(juce::Colour(0xff7d858c));
    g.drawRoundedRectangle(face, corner, 1.0f);
}

void ledRow(juce::Graphics& g, juce::Point<float> start, int count, float spacing, int litCount)
{
    for (int i = 0; i < count; ++i)
    {
        const auto led =
            juce::Rectangle<float>(7.0f, 7.0f).withCentre(start.translated(spacing * (float)i, 0));
        const bool lit = i < litCount;
        if (lit)
        {
            g.setColour(juce::Colour(0xff32d74b).withAlpha(0.25f));
            g.fillEllipse(led.expanded(3.0f));
        }
        g.setColour(lit ? juce::Colour(0xff32d74b) : juce::Colour(0xff3a4147));
        g.fillEllipse(led);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.drawEllipse(led, 0.8f);
    }
}

void grille(juce::Graphics& g, juce::Rectangle<float> area)
{
    const int slots = (int)(area.getWidth() / 9.0f);
    for (int i = 0; i < slots; ++i)
    {
        const auto slot =
            juce::Rectangle<float>(area.getX() + 9.0f * (float)i, area.getY(), 4.0f, area.getHeight());
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.fillRoundedRectangle(slot, 2.0f);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.drawHorizontalLine(juce::roundToInt(slot.getBottom()), slot.getX(), slot.getRight());
    }
}

void wordmark(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
              juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(pictureFont(area.getHeight()).withExtraKerningFactor(0.25f));
    g.drawFittedText("VANTOR", area.toNearestInt(), justification, 1, 0.6f);
}

// The window is 450 x 220 and shows the top left of this picture at its own
// size; the closing box shows it whole, squeezed to 300 x 150. The face plate
// therefore covers the middle of the picture and every place text goes.
void drawBackground(juce::Graphics& g, juce::Rectangle<float> area)
{
    chassis(g, area);

    const auto face = juce::Rectangle<float>(6.0f, 6.0f, area.getWidth() - 12.0f, area.getHeight() - 76.0f);
    facePlate(g, face, 6.0f);

    for (auto corner : {face.getTopLeft().translated(12, 12), face.getTopRight().translated(-12, 12),
                        face.getBottomLeft().translated(12, -12), face.getBottomRight().translated(-12, -12)})
        screw(g, corner, 5.0f);

    g.setColour(accent);
    g.fillRect(face.getX() + 6.0f, face.getBottom() - 4.0f, face.getWidth() - 12.0f, 2.0f);

    auto strip = juce::Rectangle<float>(area.getX(), face.getBottom() + 4.0f, area.getWidth(),
                                        area.getBottom() - face.getBottom() - 4.0f)
                     .reduced(20.0f, 18.0f);
    wordmark(g, strip.removeFromLeft(170.0f), lettering, juce::Justification::centredLeft);
    ledRow(g, {strip.getX() + 10.0f, strip.getCentreY()}, 6, 16.0f, 2);
    grille(g, strip.removeFromRight(180.0f).reduced(0.0f, 6.0f));
}

// A front view of the interface with its power switch marked, for the
// instructions to switch the device off and on.
void drawResetPicture(juce::Graphics& g, juce::Rectangle<float> area, int inputs, juce::String modelText)
{
    g.fillAll(juce::Colour(0xff23282c));

    const auto body = area.reduced(area.getWidth() * 0.08f, area.getHeight() * 0.3f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(body.translated(0.0f, 6.0f), 12.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3b4247), body.getY(),
                                                     juce::Colour(0xff1f2326), body.getBottom()));
    g.fillRoundedRectangle(body, 12.0f);
    brushedGrain(g, body.reduced(6.0f), juce::Colours::white, juce::Colours::black, 41 + inputs);

    auto row = body.reduced(22.0f, 0.0f);
    const float knob = body.getHeight() * 0.42f;
    for (int i = 0; i < inputs; ++i)
    {
        const auto k = juce::Rectangle<float>(knob, knob)
                           .withCentre({row.getX() + knob * (0.7f + 1.3f * (float)i), body.getCentreY()});
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a6268), k.getTopLeft(),
                                               juce::Colour(0xff15181a), k.getBottomRight(), false));
        g.fillEllipse(k);
        g.setColour(accent);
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
    g.setColour(accent.withAlpha(0.35f));
    g.drawEllipse(power.expanded(knob * 0.35f), 3.0f);
    g.setColour(accent);
    g.drawEllipse(power.expanded(knob * 0.18f), 2.0f);
    g.setColour(juce::Colour(0xff0f1113));
    g.fillEllipse(power);

    juce::Path symbol;
    const float r = power.getWidth() * 0.28f;
    symbol.addCentredArc(0.0f, 0.0f, r, r, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
    symbol.startNewSubPath(0.0f, -r * 1.25f);
    symbol.lineTo(0.0f, -r * 0.2f);
    g.setColour(juce::Colours::white);
    g.strokePath(symbol,
                 juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                 juce::AffineTransform::translation(power.getCentre()));

    g.setColour(lettering);
    g.setFont(pictureFont(area.getHeight() * 0.075f));
    g.drawText("OFF  -  ON",
               area.withTrimmedTop(body.getBottom() + 8.0f).withHeight(area.getHeight() * 0.12f),
               juce::Justification::centred, false);
}

void drawMakerLogo(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto mark = area.withWidth(area.getHeight()).reduced(area.getHeight() * 0.1f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3a4248), mark.getY(),
                                                     juce::Colour(0xff15181b), mark.getBottom()));
    g.fillRoundedRectangle(mark, mark.getWidth() * 0.2f);

    juce::Path v;
    v.startNewSubPath(mark.getRelativePoint(0.25f, 0.3f));
    v.lineTo(mark.getRelativePoint(0.5f, 0.72f));
    v.lineTo(mark.getRelativePoint(0.75f, 0.3f));
    g.setColour(accent);
    g.strokePath(v, juce::PathStrokeType(mark.getWidth() * 0.1f, juce::PathStrokeType::mitered,
                                         juce::PathStrokeType::rounded));

    wordmark(g, area.withTrimmedLeft(area.getHeight()).reduced(0.0f, area.getHeight() * 0.22f),
             juce::Colour(0xff2c3237), juce::Justification::centredLeft);
}

// Application icon: a dark device face with three faders and a download arrow.
void drawIcon(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto tile = area.reduced(area.getWidth() * 0.06f);
    const float corner = tile.getWidth() * 0.2f;
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(tile.translated(0.0f, tile.getHeight() * 0.02f), corner);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3b4349), tile.getY(),
                                                     juce::Colour(0xff14171a), tile.getBottom()));
    g.fillRoundedRectangle(tile, corner);

    const float unit = tile.getWidth() / 16.0f;
    const float levels[] = {0.35f, 0.6f, 0.45f};
    for (int i = 0; i < 3; ++i)
    {
        const float x = tile.getX() + unit * (3.0f + 3.0f * (float)i);
        const auto track = juce::Rectangle<float>(x, tile.getY() + unit * 3.0f, unit * 0.5f, unit * 10.0f);
        g.setColour(juce::Colour(0xff0b0d0f));
        g.fillRoundedRectangle(track, unit * 0.25f);
        const auto cap = juce::Rectangle<float>(unit * 2.0f, unit * 1.1f)
                             .withCentre({track.getCentreX(), track.getY() + track.getHeight() * levels[i]});
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xffdfe3e6), cap.getY(),
                                                         juce::Colour(0xff8f979d), cap.getBottom()));
        g.fillRoundedRectangle(cap, unit * 0.2f);
    }

    juce::Path arrow;
    const auto box = juce::Rectangle<float>(tile.getRight() - unit * 5.5f, tile.getY() + unit * 4.0f,
                                            unit * 3.5f, unit * 8.0f);
    arrow.addArrow(juce::Line<float>(box.getCentreX(), box.getY(), box.getCentreX(), box.getBottom()),
                   unit * 1.2f, unit * 3.5f, unit * 3.0f);
    g.setColour(accent);
    g.fillPath(arrow);
}

} // namespace

void addUpdaterPictures(PictureList& pictures)
{
    pictures.push_back({"background.png", 600, 400, drawBackground});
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
