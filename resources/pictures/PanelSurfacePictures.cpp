// The control panel's face: the background in its three size classes and the
// about picture. The background is drawn in design units (992 x 1360, the
// coordinates the panel lays its controls out in) and printed where the
// controls sit: strip names, fader wells with their scales, meter wells,
// section titles and legends.

#include "PanelLook.h"

#include <cmath>

namespace vantor::pictures
{
namespace
{

using namespace panel;

constexpr float designWidth = 992.0f;
constexpr float designHeight = 1360.0f;

// The height of the smallest legends, in design units.
constexpr float smallLetter = 13.5f;

// Strips are 124 units apart; strip j's controls start at 4 + 124 j.
constexpr float stripPitch = 124.0f;
float stripX(int strip)
{
    return 4.0f + stripPitch * (float)strip;
}

// The strip faders and the two output faders.
constexpr float stripFaderTop = 264.0f;
constexpr float groupFaderTop = 916.0f;
constexpr float faderWidth = 40.0f;
constexpr float faderHeight = 392.0f;

// Where the index line of a fader cap rests for a level, in design units from
// the fader's top. It follows the faders as the panel builds them: -90 to
// 0 dB with a skew of 3, travel inset by the 12-unit thumb radius at both ends,
// and the top of the 80-unit cap kept between 11 units above the fader's top
// and 70 above its bottom, so the ends of the scale sit where the cap stops.
float faderIndexY(double dB)
{
    const auto proportion = std::pow(juce::jlimit(0.0, 1.0, (dB + 90.0) / 90.0), 3.0);
    const auto position = 12.0 + (1.0 - proportion) * (faderHeight - 24.0);
    const auto capTop = juce::jlimit(-11.0, 322.0, position - 40.0);
    return (float)(capTop + 40.0);
}

struct Surface
{
    juce::Graphics& g;
    DesignScale d;
    bool small;          // the 0.5 class: only the major scale marks
    float minimumLetter; // font height, in picture pixels, below which lettering does not read
    LabelList* labels;   // when set, lettering is listed here instead of drawn

    float text(float height) const { return juce::jmax(minimumLetter, d.len(height)); }

    juce::Rectangle<float> rect(float x, float y, float w, float h) const { return d.rect(x, y, w, h); }

    void legend(const juce::String& text, float x, float y, float w, float h, float height,
                juce::Justification justification = juce::Justification::centred,
                juce::Colour colour = legendColour, float tracking = 0.14f) const
    {
        auto layout = layOutLegend(text, rect(x, y, w, h), this->text(height), justification, tracking);
        if (labels != nullptr)
        {
            labels->push_back({text, layout.font, inkBounds(layout.glyphs), colour, {}});
            return;
        }

        g.setColour(colour);
        layout.glyphs.draw(g);
    }

    void hLine(float x, float y, float w, float thickness, juce::Colour colour) const
    {
        g.setColour(colour);
        g.fillRect(d.x(x), d.y(y), d.x(x + w) - d.x(x), d.stroke(thickness));
    }

    void vLine(float x, float y, float h, float thickness, juce::Colour colour) const
    {
        g.setColour(colour);
        g.fillRect(d.x(x), d.y(y), d.stroke(thickness), d.y(y + h) - d.y(y));
    }

    // A groove milled into the chassis: a dark line with a light one beside it.
    void hGroove(float x, float y, float w) const
    {
        hLine(x, y, w, 1.0f, juce::Colours::black.withAlpha(0.55f));
        hLine(x, y + 1.0f / d.sy, w, 1.0f, juce::Colours::white.withAlpha(0.06f));
    }

    void vGroove(float x, float y, float h) const
    {
        vLine(x, y, h, 1.0f, juce::Colours::black.withAlpha(0.5f));
        vLine(x + 1.0f / d.sx, y, h, 1.0f, juce::Colours::white.withAlpha(0.05f));
    }

    void recess(float x, float y, float w, float h, float corner, juce::Colour floor) const
    {
        panel::recess(g, rect(x, y, w, h), d.len(corner), floor, d.sy);
    }

    // The opening a key of the given size sits in; the key's cap covers all
    // but its rim, and while the keys are faded out the opening shows alone.
    void keySeat(float x, float y, float side = 48.0f) const
    {
        const auto inset = side * 2.0f / 48.0f;
        recess(x + inset, y + inset, side - 2.0f * inset, side - 2.0f * inset, side / 6.0f,
               juce::Colour(0xff17191c));
    }
};

// A section title between two rules, centred over [x, x + w].
void sectionTitle(const Surface& s, const juce::String& title, float x, float y, float w)
{
    const auto height = 15.0f;
    const auto font = pictureFont(s.text(height)).withExtraKerningFactor(0.32f);
    const auto textWidth = font.getStringWidthFloat(title) / s.d.sx;
    const auto gap = 12.0f;
    const auto mid = x + w / 2.0f;
    const auto ruleY = y + height / 2.0f;

    s.hLine(x + 8.0f, ruleY, mid - textWidth / 2.0f - gap - x - 8.0f, 1.0f, legendColour.withAlpha(0.35f));
    s.hLine(mid + textWidth / 2.0f + gap, ruleY, x + w - 8.0f - (mid + textWidth / 2.0f + gap), 1.0f,
            legendColour.withAlpha(0.35f));
    // Accent ticks where the rules meet the title.
    s.hLine(mid - textWidth / 2.0f - gap - 10.0f, ruleY, 10.0f, 2.0f, accent);
    s.hLine(mid + textWidth / 2.0f + gap, ruleY, 10.0f, 2.0f, accent);

    s.legend(title, mid - textWidth / 2.0f - 4.0f, y - 2.0f, textWidth + 8.0f, height + 4.0f, height,
             juce::Justification::centred, legendColour, 0.32f);
}

void chassis(const Surface& s, juce::Rectangle<float> area)
{
    auto& g = s.g;
    g.setGradientFill(
        juce::ColourGradient::vertical(chassisTop, area.getY(), chassisBottom, area.getBottom()));
    g.fillRect(area);
    brushing(g, area, 0.018f, 41);

    // The output section is a darker plate set into the lower right.
    const auto plate = s.rect(498.0f, 709.0f, designWidth - 498.0f, designHeight - 709.0f);
    g.setGradientFill(
        juce::ColourGradient::vertical(outputTop, plate.getY(), outputBottom, plate.getBottom()));
    g.fillRect(plate);
    brushing(g, plate, 0.012f, 43);
    s.vGroove(497.0f, 709.0f, designHeight - 709.0f);

    // Light falls from above: a soft sheen along the top, a shade at the foot.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(0.05f), area.getY(),
                                                     juce::Colours::white.withAlpha(0.0f),
                                                     area.getY() + s.d.len(160.0f)));
    g.fillRect(area.withHeight(s.d.len(160.0f)));
    g.setGradientFill(juce::ColourGradient::vertical(
        juce::Colours::black.withAlpha(0.0f), area.getBottom() - s.d.len(120.0f),
        juce::Colours::black.withAlpha(0.18f), area.getBottom()));
    g.fillRect(area.withTop(area.getBottom() - s.d.len(120.0f)));

    // Bevel round the edge of the face.
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.drawRect(area, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRect(area.reduced(1.0f), 1.0f);
}

void header(const Surface& s)
{
    // The maker's name, the model in the accent colour, and what this is.
    const auto font = pictureFont(s.d.len(30.0f)).withExtraKerningFactor(0.34f);
    const auto nameWidth = font.getStringWidthFloat("VANTOR") / s.d.sx;
    s.legend("VANTOR", 24.0f, 16.0f, nameWidth + 10.0f, 38.0f, 30.0f, juce::Justification::centredLeft,
             juce::Colour(0xffdde2e7), 0.34f);
    s.legend("k6", 24.0f + nameWidth + 10.0f, 16.0f, 60.0f, 38.0f, 30.0f, juce::Justification::centredLeft,
             accent, 0.05f);
    s.legend("USB AUDIO INTERFACE  /  MIXER CONTROL", 25.0f, 54.0f, 600.0f, 16.0f, smallLetter,
             juce::Justification::centredLeft, dimLegendColour, 0.22f);
}

void stripNamePlate(const Surface& s, int strip, const juce::String& name)
{
    const auto x = stripX(strip) + 6.0f;
    s.recess(x, 112.0f, 104.0f, 28.0f, 4.0f, juce::Colour(0xff181a1d));
    s.legend(name, x, 112.0f, 104.0f, 28.0f, 14.0f, juce::Justification::centred, legendColour, 0.16f);
}

// The slot a pan or balance knob travels in, 116 units wide at (x, y).
void panSlot(const Surface& s, float x, float y)
{
    const auto cy = y + 16.0f;
    s.recess(x + 12.0f, cy - 2.5f, 92.0f, 5.0f, 2.5f, wellColour);
    s.vLine(x + 57.5f, cy - 12.0f, 5.0f, 1.0f, legendColour.withAlpha(0.7f));
    s.legend("L", x - 2.0f, cy - 14.0f, 12.0f, 10.0f, smallLetter, juce::Justification::centred,
             dimLegendColour, 0.0f);
    s.legend("R", x + 106.0f, cy - 14.0f, 12.0f, 10.0f, smallLetter, juce::Justification::centred,
             dimLegendColour, 0.0f);
}

// A fader's well at (x, top) with its slot, the scale's ticks between the well
// and the strip's meters, and the scale's figures right of the meters.
void faderWell(const Surface& s, float x, float top, float meterLeft, float meterRight, float scaleRight)
{
    const auto tickX = x + faderWidth + 4.0f;
    const auto tickRoom = meterLeft - 5.0f - tickX;
    const auto scaleX = meterRight + 6.0f;
    s.recess(x - 3.0f, top - 3.0f, faderWidth + 6.0f, faderHeight + 6.0f, 6.0f, wellColour);

    // The slot the fader runs in, between the cap's two resting points.
    const auto slotTop = top + faderIndexY(0.0) - 6.0f;
    const auto slotBottom = top + faderIndexY(-90.0) + 6.0f;
    s.recess(x + faderWidth / 2.0f - 2.5f, slotTop, 5.0f, slotBottom - slotTop, 2.5f,
             juce::Colour(0xff08090a));

    struct Mark
    {
        double dB;
        const char* text;
        bool major;
    };
    // Figures are attenuation below 0 dB, printed without their minus sign.
    const Mark marks[] = {{0.0, "0", true},     {-5.0, "5", false},   {-10.0, "10", true},
                          {-15.0, "15", false}, {-20.0, "20", true},  {-30.0, "30", true},
                          {-40.0, "40", false}, {-50.0, "50", false}, {-90.0, "\xe2\x88\x9e", true}};

    for (const auto& mark : marks)
    {
        if (s.small && !mark.major)
            continue;

        const auto y = top + faderIndexY(mark.dB);
        const auto colour = mark.dB == 0.0 ? accent : legendColour;
        const auto tick = juce::jmin(mark.major ? 7.0f : 4.0f, tickRoom * (mark.major ? 1.0f : 0.6f));
        s.hLine(tickX, y - 0.5f, tick, 1.0f, colour.withAlpha(0.8f));
        // The font's dotted zero reads as an 8 at this size; its round O does not.
        const auto figures = juce::String::fromUTF8(mark.text).replaceCharacter('0', 'O');
        s.legend(figures, scaleX, y - 7.0f, scaleRight - scaleX, 14.0f, mark.dB < -60.0 ? 18.0f : smallLetter,
                 juce::Justification::centredLeft, colour.withAlpha(mark.major ? 1.0f : 0.75f), 0.0f);
    }
}

// A dark teal well behind one meter or a pair of meters 8 units wide.
void meterWell(const Surface& s, float firstX, float lastX, float top)
{
    s.recess(firstX - 3.0f, top - 3.0f, lastX + 8.0f - firstX + 6.0f, 386.0f, 2.0f, meterWellColour);
}

void inputsAndPlayback(const Surface& s)
{
    sectionTitle(s, "INPUTS", 4.0f, 82.0f, 488.0f);
    sectionTitle(s, "PLAYBACK", 500.0f, 82.0f, 488.0f);

    // Strip dividers; the one between the sections runs through the title row.
    for (int j = 0; j < 7; ++j)
        s.vGroove(stripX(j) + 119.0f, j == 3 ? 80.0f : 108.0f, j == 3 ? 626.0f : 598.0f);
    s.hGroove(0.0f, 707.0f, designWidth);

    const char* names[] = {"IN 1", "IN 2", "IN 3", "IN 4", "DAW 1/2", "DAW 3/4", "VC 1/2", "VC 3/4"};
    for (int j = 0; j < 8; ++j)
        stripNamePlate(s, j, names[j]);

    // Playback strips: the mono-sum switch's legend above it.
    for (int k = 0; k < 4; ++k)
        s.legend("MONO SUM", 535.0f + stripPitch * (float)k - 32.0f, 160.0f, 112.0f, 20.0f, smallLetter);

    // Input type selectors, phantom power of inputs 1 and 2, the pairs'
    // stereo links, phase and mono sum.
    for (int i = 0; i < 4; ++i)
        s.recess(6.0f + stripPitch * (float)i, 146.0f, 112.0f, 37.0f, 5.0f, juce::Colour(0xff17191c));
    for (const auto x : {4.0f, 148.0f, 100.0f, 348.0f, 52.0f, 196.0f, 300.0f, 444.0f})
        s.keySeat(x, 184.0f);
    for (int k = 0; k < 4; ++k)
        s.keySeat(535.0f + stripPitch * (float)k, 184.0f);

    for (int j = 0; j < 8; ++j)
    {
        panSlot(s, stripX(j), 232.0f);
        s.keySeat(stripX(j), 656.0f);
    }

    // Fader wells and scales; a strip's figures stand right of its meters.
    const float meterLeft[] = {72.0f, 196.0f, 320.0f, 444.0f, 556.0f, 680.0f, 816.0f, 940.0f};
    const float meterRight[] = {80.0f, 204.0f, 328.0f, 452.0f, 576.0f, 700.0f, 836.0f, 960.0f};
    const float faderX[] = {8.0f, 132.0f, 256.0f, 380.0f, 504.0f, 628.0f, 752.0f, 876.0f};
    for (int j = 0; j < 8; ++j)
    {
        faderWell(s, faderX[j], stripFaderTop, meterLeft[j], meterRight[j], stripX(j) + 118.0f);
        meterWell(s, meterLeft[j], meterRight[j] - 8.0f, 268.0f);
    }
}

void monitorSection(const Surface& s)
{
    // Title block left of its keys.
    s.legend("MONITOR", 10.0f, 722.0f, 140.0f, 20.0f, 17.0f, juce::Justification::centredLeft,
             juce::Colour(0xffd0d5da), 0.3f);
    s.hLine(11.0f, 745.0f, 28.0f, 2.0f, accent);
    s.legend("ROUTING", 10.0f, 749.0f, 140.0f, 16.0f, smallLetter, juce::Justification::centredLeft,
             dimLegendColour, 0.26f);

    for (const auto x : {160.0f, 294.0f, 426.0f})
        s.keySeat(x, 716.0f);
    s.keySeat(426.0f, 1288.0f);

    s.legend("SWAP A/B", 160.0f - 40.0f, 766.0f, 128.0f, 18.0f, smallLetter);
    s.legend("HP2 = 3/4", 294.0f - 40.0f, 766.0f, 128.0f, 18.0f, smallLetter);
    s.legend("MUTE ALL", 426.0f - 40.0f, 766.0f, 128.0f, 18.0f, smallLetter);

    // Loopback: the source the computer records back, and its return meters.
    s.legend("LOOPBACK SOURCE", 8.0f, 788.0f, 200.0f, 18.0f, smallLetter, juce::Justification::centredLeft);
    s.recess(6.0f, 804.0f, 104.0f, 44.0f, 5.0f, juce::Colour(0xff1a1d20));
    s.legend("LOOP", 34.0f, 898.0f, 64.0f, 14.0f, smallLetter);
    meterWell(s, 52.0f, 64.0f, 920.0f);
    for (const auto& [letter, x] : {std::pair{"L", 49.0f}, std::pair{"R", 61.0f}})
        s.legend(letter, x, 1305.0f, 14.0f, 12.0f, smallLetter, juce::Justification::centred, dimLegendColour,
                 0.0f);

    // The snapshot list.
    s.legend("SNAPSHOTS", 140.0f, 849.0f, 200.0f, 16.0f, smallLetter, juce::Justification::centredLeft,
             legendColour, 0.26f);
    const auto titleEnd =
        140.0f +
        pictureFont(s.text(smallLetter)).withExtraKerningFactor(0.26f).getStringWidthFloat("SNAPSHOTS") /
            s.d.sx +
        10.0f;
    s.hLine(titleEnd, 857.0f, 492.0f - titleEnd, 1.0f, legendColour.withAlpha(0.25f));
    s.recess(135.0f, 865.0f, 364.0f, 386.0f, 6.0f, juce::Colour(0xff16181b));

    // MIDI lamps and the reconnect key.
    s.legend("MIDI 1", 190.0f, 1304.0f, 80.0f, 16.0f, smallLetter, juce::Justification::centredLeft);
    s.legend("MIDI 2", 324.0f, 1304.0f, 80.0f, 16.0f, smallLetter, juce::Justification::centredLeft);
    for (const auto x : {160.0f, 294.0f})
        s.recess(x - 2.0f, 1298.0f, 28.0f, 28.0f, 14.0f, juce::Colour(0xff111315));
    s.legend("RECONNECT", 400.0f, 1267.0f, 96.0f, 16.0f, smallLetter);
}

// A headphone engraved where the headphone outputs would have their fader.
void engravedHeadphone(const Surface& s, float cx, float cy)
{
    auto& g = s.g;
    const auto c = s.d.point(cx, cy);
    const auto r = s.d.len(13.0f);
    for (const auto& [offset, colour] : {std::pair{1.0f, juce::Colours::white.withAlpha(0.06f)},
                                         std::pair{0.0f, juce::Colours::black.withAlpha(0.55f)}})
    {
        g.setColour(colour);
        juce::Path band;
        band.addCentredArc(c.x, c.y + offset, r, r, 0.0f, -1.8f, 1.8f, true);
        g.strokePath(band, juce::PathStrokeType(juce::jmax(1.0f, s.d.len(2.5f))));
        g.fillRoundedRectangle(c.x - r - s.d.len(3.0f), c.y + offset, s.d.len(7.0f), s.d.len(12.0f),
                               s.d.len(2.0f));
        g.fillRoundedRectangle(c.x + r - s.d.len(4.0f), c.y + offset, s.d.len(7.0f), s.d.len(12.0f),
                               s.d.len(2.0f));
    }
}

void outputSection(const Surface& s)
{
    sectionTitle(s, "OUTPUTS", 500.0f, 767.0f, 488.0f);

    const char* names[] = {"LINE A", "LINE B", "HP 1", "HP 2"};
    const char* details[] = {"OUT 1-2", "OUT 3-4", "PHONES", "PHONES"};
    const float miniMixerX[] = {515.0f, 639.0f, 762.0f, 887.0f};
    const float meterX[] = {556.0f, 680.0f, 804.0f, 928.0f};

    for (int g = 0; g < 4; ++g)
    {
        const auto x = 500.0f + stripPitch * (float)g;
        s.legend(names[g], x + 6.0f, 722.0f, 60.0f, 18.0f, 14.0f, juce::Justification::centredLeft,
                 juce::Colour(0xffd0d5da), 0.12f);
        s.legend(details[g], x + 6.0f, 741.0f, 60.0f, 18.0f, smallLetter, juce::Justification::centredLeft,
                 dimLegendColour, 0.16f);

        s.keySeat(568.0f + stripPitch * (float)g, 716.0f);
        s.keySeat(x, 1308.0f);
        s.keySeat(x + 42.0f, 1308.0f);
        s.keySeat(x + 89.0f, 1310.0f, 28.0f);

        s.recess(miniMixerX[g] - 4.0f, 780.0f, 100.0f, 100.0f, 6.0f, juce::Colour(0xff141618));
        panSlot(s, x, 884.0f);
        meterWell(s, meterX[g], meterX[g] + 12.0f, 920.0f);

        if (g < 3)
            s.vGroove(x + 119.0f, 784.0f, 570.0f);
    }

    // Lines A and B have faders; the headphone levels are set on the device.
    faderWell(s, 504.0f, groupFaderTop, 556.0f, 576.0f, 618.0f);
    faderWell(s, 628.0f, groupFaderTop, 680.0f, 700.0f, 742.0f);
    engravedHeadphone(s, 772.0f, 1100.0f);
    engravedHeadphone(s, 896.0f, 1100.0f);
}

void drawBackground(juce::Graphics& g, juce::Rectangle<float> area, float readableCap, LabelList* labels)
{
    const auto minimumLetter = readableCap * 100.0f / capHeight(pictureFont(100.0f));
    const Surface s{g,
                    {area.getWidth() / designWidth, area.getHeight() / designHeight},
                    area.getWidth() < 526.0f,
                    minimumLetter,
                    labels};
    chassis(s, area);
    header(s);
    inputsAndPlayback(s);
    monitorSection(s);
    outputSection(s);
}

// The about box: the name plate on the left with the link and close areas, a
// front view of the interface on the right, and a dark foot where the panel
// writes its version line at y 190.
void drawAbout(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill(juce::ColourGradient::vertical(chassisTop, 0.0f, chassisBottom, area.getBottom()));
    g.fillRect(area);
    brushing(g, area, 0.012f, 47);

    // The foot starts just below the close area (119, 166, 41, 23).
    const auto foot = area.withTop(189.0f);
    g.setColour(juce::Colour(0xff141618));
    g.fillRect(foot);
    g.setColour(accent.withAlpha(0.8f));
    g.fillRect(area.getX(), 189.0f, area.getWidth(), 1.0f);

    legend(g, "VANTOR", {34.0f, 34.0f, 170.0f, 40.0f}, 30.0f, juce::Justification::centredLeft,
           juce::Colour(0xffdde2e7), 0.34f);
    legend(g, "k6", {194.0f, 34.0f, 60.0f, 40.0f}, 30.0f, juce::Justification::centredLeft, accent, 0.05f);
    legend(g, "CONTROL PANEL", {35.0f, 76.0f, 220.0f, 14.0f}, 10.5f, juce::Justification::centredLeft,
           legendColour, 0.3f);
    legend(g, "USB AUDIO INTERFACE", {35.0f, 94.0f, 220.0f, 14.0f}, 9.0f, juce::Justification::centredLeft,
           dimLegendColour, 0.26f);

    // Link area (70, 140, 138, 20).
    legend(g, "PRODUCT PAGE", {70.0f, 140.0f, 138.0f, 20.0f}, 10.0f, juce::Justification::centred, valueTeal,
           0.2f);
    g.setColour(valueTeal.withAlpha(0.6f));
    g.fillRect(86.0f, 156.0f, 106.0f, 1.0f);

    // Close area (119, 166, 41, 23).
    const juce::Rectangle<float> close(119.0f, 166.0f, 41.0f, 23.0f);
    const auto key = close.reduced(1.0f, 3.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(key.translated(0.0f, 1.5f), 4.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff474c52), key.getY(),
                                                     juce::Colour(0xff2a2e33), key.getBottom()));
    g.fillRoundedRectangle(key, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.fillRect(key.getX() + 3.0f, key.getY(), key.getWidth() - 6.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawRoundedRectangle(key.reduced(0.5f), 4.0f, 1.0f);
    legend(g, "CLOSE", key, 8.0f, juce::Justification::centred, legendColour, 0.08f);

    // The interface seen from the front: a wedge body with its large knob,
    // meters and the two combined inputs.
    const juce::Rectangle<float> body(282.0f, 38.0f, 282.0f, 118.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(body.translated(0.0f, 5.0f).expanded(3.0f), 12.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3b4046), body.getY(),
                                                     juce::Colour(0xff1f2226), body.getBottom()));
    g.fillRoundedRectangle(body, 10.0f);
    brushing(g, body.reduced(6.0f), 0.015f, 53);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.fillRect(body.getX() + 10.0f, body.getY(), body.getWidth() - 20.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawRoundedRectangle(body, 10.0f, 1.0f);

    // Two combined input sockets.
    for (const auto cx : {318.0f, 372.0f})
    {
        const auto socket = juce::Rectangle<float>(38.0f, 38.0f).withCentre({cx, 97.0f});
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff5c636a), socket.getY(),
                                                         juce::Colour(0xff2a2e33), socket.getBottom()));
        g.fillEllipse(socket);
        g.setColour(juce::Colour(0xff0b0c0d));
        g.fillEllipse(socket.reduced(6.0f));
        for (const auto& [dx, dy] : {std::pair{-7.0f, -5.0f}, std::pair{7.0f, -5.0f}, std::pair{0.0f, 8.0f}})
        {
            g.setColour(juce::Colour(0xff3a3f45));
            g.fillEllipse(juce::Rectangle<float>(4.0f, 4.0f).withCentre({cx + dx, 97.0f + dy}));
        }
        g.setColour(juce::Colour(0xff24272b));
        g.fillRoundedRectangle(juce::Rectangle<float>(6.0f, 14.0f).withCentre({cx, 97.0f}), 3.0f);
    }
    legend(g, "1", {310.0f, 120.0f, 16.0f, 12.0f}, 8.0f, juce::Justification::centred, dimLegendColour, 0.0f);
    legend(g, "2", {364.0f, 120.0f, 16.0f, 12.0f}, 8.0f, juce::Justification::centred, dimLegendColour, 0.0f);

    // Meter ladders beside the knob.
    for (int column = 0; column < 2; ++column)
        for (int i = 0; i < 8; ++i)
        {
            const auto lit = i >= (column == 0 ? 3 : 4);
            const auto colour = i == 0 ? muteRed : i < 2 ? phantomAmber : juce::Colour(0xff32d74b);
            const auto led = juce::Rectangle<float>(10.0f, 4.0f)
                                 .withPosition(410.0f + 14.0f * (float)column, 62.0f + 8.0f * (float)i);
            g.setColour(lit ? colour : colour.withAlpha(0.18f));
            g.fillRect(led);
        }

    // The large monitor knob with its orange ring.
    const auto knob = juce::Rectangle<float>(74.0f, 74.0f).withCentre({494.0f, 92.0f});
    g.setColour(accent.withAlpha(0.18f));
    g.fillEllipse(knob.expanded(7.0f));
    g.setColour(accent);
    g.drawEllipse(knob.expanded(3.0f), 1.5f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff6a7077), knob.getCentreX(), knob.getY(),
                                           juce::Colour(0xff17191b), knob.getCentreX(), knob.getBottom(),
                                           false));
    g.fillEllipse(knob);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff42474d), knob.getCentreX(), knob.getY(),
                                           juce::Colour(0xff202326), knob.getCentreX(), knob.getBottom(),
                                           false));
    g.fillEllipse(knob.reduced(8.0f));
    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.drawLine({knob.getCentre().translated(10.0f, -10.0f), knob.getCentre().translated(20.0f, -20.0f)},
               2.5f);

    legend(g, "VANTOR", {body.getX() + 14.0f, body.getY() + 10.0f, 90.0f, 14.0f}, 10.0f,
           juce::Justification::centredLeft, legendColour, 0.3f);
    legend(g, "k6", {body.getX() + 82.0f, body.getY() + 10.0f, 30.0f, 14.0f}, 10.0f,
           juce::Justification::centredLeft, accent, 0.05f);
}

// The surface's lettering with the colour each letter sits on.
LabelList backgroundLabels(int width, int height, float readableCap)
{
    juce::Image bare(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    LabelList labels;
    {
        juce::Graphics g(bare);
        drawBackground(g, bare.getBounds().toFloat(), readableCap, &labels);
    }

    const juce::Image::BitmapData pixels(bare, juce::Image::BitmapData::readOnly);
    for (auto& label : labels)
    {
        const auto under = label.ink.getSmallestIntegerContainer().getIntersection(bare.getBounds());
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        for (int y = under.getY(); y < under.getBottom(); ++y)
            for (int x = under.getX(); x < under.getRight(); ++x)
            {
                const auto c = pixels.getPixelColour(x, y);
                red += c.getFloatRed();
                green += c.getFloatGreen();
                blue += c.getFloatBlue();
            }
        const auto count = (float)juce::jmax(1, under.getWidth() * under.getHeight());
        label.behind = juce::Colour::fromFloatRGBA(red / count, green / count, blue / count, 1.0f);
    }
    return labels;
}

// `readableCap` is the smallest capital, in picture pixels, that still reads
// where the panel shows the picture smallest.
Picture backgroundPicture(const juce::String& fileName, int width, int height, float readableCap,
                          bool asPixelRows = false)
{
    return {fileName,
            width,
            height,
            [readableCap](juce::Graphics& g, juce::Rectangle<float> area)
            { drawBackground(g, area, readableCap, nullptr); },
            [width, height, readableCap] { return backgroundLabels(width, height, readableCap); },
            true,
            asPixelRows};
}

} // namespace

void addPanelSurfacePictures(PictureList& pictures)
{
    // Shown at 0.95 of the design on large screens (7 px capitals there), at
    // 0.6 on small ones, which the panel scales from the 0.75 picture (5 px
    // there), and at half size from 496 pixels wide.
    pictures.push_back(backgroundPicture("panelBackground100.png", 996, 1360, 7.0f / 0.95f + 0.1f));
    pictures.push_back(backgroundPicture("panelBackground75.png", 747, 1020, 5.0f / 0.8f + 0.1f));
    pictures.push_back(backgroundPicture("panelBackground50.png", 498, 680, 5.1f));
    // The window's two start sizes, drawn at the size they are shown at and
    // kept undecoded too, so that the first paint decodes nothing.
    pictures.push_back(backgroundPicture("panelBackground942x1292.png", 942, 1292, 7.1f, true));
    pictures.push_back(backgroundPicture("panelBackground595x816.png", 595, 816, 5.1f, true));
    pictures.push_back({"about.png", 585, 212, drawAbout});
}

} // namespace vantor::pictures
