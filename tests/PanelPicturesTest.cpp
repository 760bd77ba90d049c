/*
 * Checks the pictures, icon path data and raw pixel rows that are compiled into the program,
 * without opening a window. Bytes are looked up by original file name and decoded, and the tests
 * then measure size, brightness or the difference between two areas of the decoded image. A name
 * that is not found ends as an invalid image, so the tests assert validity before they read
 * pixels. The later tests set views made from pixel rows against the decoded PNGs and feed the
 * reader damaged blocks. No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <PanelPixelRows.h>
#include <PixelRows.h>

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// Looks a compiled-in resource up by its original file name.
juce::MemoryBlock resourceData(const juce::String& fileName)
{
    // The two name lists run in parallel: the index found in originalFilenames picks the
    // identifier that getNamedResource expects.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::originalFilenames[i])
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource(BinaryData::namedResourceList[i], size);
            return {data, (size_t)size};
        }
    // An unknown name gives an empty block, which loadFrom turns into an invalid image, so the
    // caller's isValid assertion reports it.
    return {};
}

juce::Image picture(const juce::String& fileName)
{
    const auto data = resourceData(fileName);
    return juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
}

// Share of pixels whose colour differs clearly between two equal-sized areas.
float differingShare(const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Only the corner of b is used; a's size drives the loops, so both areas must be
            // equally large.
            const auto p = image.getPixelAt(a.getX() + x, a.getY() + y);
            const auto q = image.getPixelAt(b.getX() + x, b.getY() + y);
            const auto delta = std::abs(p.getFloatRed() - q.getFloatRed()) +
                               std::abs(p.getFloatGreen() - q.getFloatGreen()) +
                               std::abs(p.getFloatBlue() - q.getFloatBlue()) +
                               std::abs(p.getFloatAlpha() - q.getFloatAlpha());
            // The sum runs over four channels, from 0 to 4. Red, green and blue each off by 0.06
            // give 0.18 and count; each off by 0.04 gives 0.12 and does not.
            differing += delta > 0.15f ? 1 : 0;
        }
    return (float)differing / (float)a.getWidth() / (float)a.getHeight();
}

struct SheetCase
{
    std::string fileName;
    // Size of the whole sheet, not of one frame.
    int width, height;
    // Pairs of frames (unlit, lit) that one button shows, as rows of the
    // sheet: frame k spans height / frames rows from k * height / frames.
    int frames;
    std::vector<std::pair<int, int>> states;
};

// Builds 32 cases: nine sheets in each of three size classes, and five sheets that exist in one
// size.
std::vector<SheetCase> sheetCases()
{
    std::vector<SheetCase> cases;
    // Frames are square in these sheets and stacked downwards, so a two-frame sheet of class 75 is
    // 36 x 72 and its four-frame monoStereo sheet 36 x 144.
    for (const auto& [suffix, side] : {std::pair{"100", 48}, std::pair{"75", 36}, std::pair{"50", 24}})
    {
        for (const auto* name :
             {"midiReconnect", "routingAB", "routing34", "muteAll", "phantom", "phase", "target", "settings"})
            cases.push_back({std::string(name) + suffix + ".png", side, 2 * side, 2, {{0, 1}}});

        // Mono switches show frames 0 and 3, stereo switches 2 and 1; the
        // two kinds must be told apart in both states.
        cases.push_back({std::string("monoStereo") + suffix + ".png",
                         side,
                         4 * side,
                         4,
                         {{0, 3}, {2, 1}, {0, 2}, {3, 1}}});
    }

    // These frames are not all square: monitorButton.png holds two of 112 x 64, snapshotRecall.png
    // two of 302 x 36.
    for (const auto& c : {SheetCase{"monitorButton.png", 112, 128, 2, {{0, 1}}},
                          SheetCase{"muteButton.png", 96, 192, 2, {{0, 1}}},
                          SheetCase{"soloButton.png", 96, 192, 2, {{0, 1}}},
                          SheetCase{"snapshotRecall.png", 302, 72, 2, {{0, 1}}},
                          SheetCase{"snapshotEdit.png", 40, 72, 2, {{0, 1}}}})
        cases.push_back(c);
    return cases;
}

TEST(PanelPictures, SheetsHaveTheirSizeAndDistinctFrames)
{
    for (const auto& c : sheetCases())
    {
        SCOPED_TRACE(c.fileName);
        const auto image = picture(c.fileName.c_str());
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);

        // Divides without remainder for the listed sheets, for example 192 / 4 = 48, so the frames
        // cover the sheet exactly.
        const auto frameHeight = c.height / c.frames;
        const auto frame = [&](int k)
        { return juce::Rectangle<int>(0, k * frameHeight, c.width, frameHeight); };
        // In a 48 x 48 frame of 2304 pixels the 3 % limit is 69.12, so at least 70 pixels must
        // differ clearly.
        for (const auto& [first, second] : c.states)
            EXPECT_GT(differingShare(image, frame(first), frame(second)), 0.03f) << first << " vs " << second;
    }
}

TEST(PanelPictures, BackgroundsAndAboutHaveTheirSizes)
{
    // The first three share one shape: 747 x 1020 and 498 x 680 are three quarters and half of 996
    // x 1360.
    for (const auto& [fileName, width, height] :
         {std::tuple{"panelBackground100.png", 996, 1360}, std::tuple{"panelBackground75.png", 747, 1020},
          std::tuple{"panelBackground50.png", 498, 680}, std::tuple{"panelBackground942x1292.png", 942, 1292},
          std::tuple{"panelBackground595x816.png", 595, 816}, std::tuple{"about.png", 585, 212}})
    {
        SCOPED_TRACE(fileName);
        const auto image = picture(fileName);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), width);
        EXPECT_EQ(image.getHeight(), height);
        // Opaque pictures carry no alpha channel, so the window's one copy of
        // the background is three bytes a pixel.
        if (juce::String(fileName).startsWith("panelBackground"))
        {
            EXPECT_EQ(image.getFormat(), juce::Image::RGB);
        }
    }
}

// The faders are transparent but for their caps, so the background must show
// a dark well under each of them, darker than the chassis beside it, at every
// size class.
TEST(PanelPictures, BackgroundHasFaderWellsWhereTheFadersSit)
{
    struct Fader
    {
        float x, top;
    };
    // Design coordinates on a 992 x 1360 surface: eight faders 124 apart in the upper row, then
    // two in the lower one.
    const Fader faders[] = {{8, 264},   {132, 264}, {256, 264}, {380, 264}, {504, 264},
                            {628, 264}, {752, 264}, {876, 264}, {504, 916}, {628, 916}};

    for (const auto* fileName : {"panelBackground100.png", "panelBackground75.png", "panelBackground50.png",
                                 "panelBackground942x1292.png", "panelBackground595x816.png"})
    {
        SCOPED_TRACE(fileName);
        const auto image = picture(fileName);
        ASSERT_TRUE(image.isValid());
        // The scale comes from each picture's own size, so the 996 wide one is sampled at slightly
        // more than 1. On the 942 wide one, design x 884 lands on pixel 839.
        const auto sx = (float)image.getWidth() / 992.0f, sy = (float)image.getHeight() / 1360.0f;
        // Points must stay inside the picture: getPixelAt gives transparent black outside it,
        // which would pass as a dark well. The furthest well samples are x 884 and y 1256.
        const auto at = [&](float x, float y) { return image.getPixelAt((int)(x * sx), (int)(y * sy)); };

        for (const auto& f : faders)
        {
            SCOPED_TRACE(juce::String(f.x) + ", " + juce::String(f.top));
            // Three depths along the well, 8 right of the fader's left edge. The limit of 0.12
            // here and 0.14 for the chassis leave a gap, so nearly equal tones cannot meet both.
            for (const auto dy : {60.0f, 200.0f, 340.0f})
                EXPECT_LT(at(f.x + 8.0f, f.top + dy).getPerceivedBrightness(), 0.12f);
        }

        // Bare chassis in the switch row of input 3 (which has no phantom
        // power), for comparison.
        EXPECT_GT(at(276.0f, 208.0f).getPerceivedBrightness(), 0.14f);
    }
}

// The about box writes its version line in grey at y 190: the foot must be dark.
TEST(PanelPictures, AboutFootIsDarkUnderTheTextRow)
{
    const auto image = picture("about.png");
    ASSERT_TRUE(image.isValid());
    // The last column and row sampled, 580 and 209, still lie inside the 585 x 212 picture.
    for (const auto x : {10, 275, 400, 580})
        for (const auto y : {190, 200, 209})
            EXPECT_LT(image.getPixelAt(x, y).getPerceivedBrightness(), 0.12f) << x << ", " << y;
}

TEST(PanelPictures, IconPathDataLoadsAsFilledShapes)
{
    for (const auto* fileName :
         {"burgerIconPathData.bin", "homeIconPathData.bin", "settingsIconPathData.bin"})
    {
        SCOPED_TRACE(fileName);
        const auto data = resourceData(fileName);
        ASSERT_GT(data.getSize(), 0u);

        juce::Path path;
        path.loadPathFromData(data.getData(), data.getSize());
        EXPECT_FALSE(path.isEmpty());
        // Width and height are both tested, so a path that collapsed to a straight horizontal or
        // vertical line fails too.
        EXPECT_GT(path.getBounds().getWidth(), 10.0f);
        EXPECT_GT(path.getBounds().getHeight(), 10.0f);
    }
}

} // namespace

// The start sizes' backgrounds are drawn from pixel rows linked into the
// program: they must be the very pixels of the PNG drawn for that size.
TEST(PanelPictures, StartBackgroundPixelRowsAreTheirPicturesPixels)
{
    for (const juce::String stem : {"panelBackground942x1292", "panelBackground595x816"})
    {
        SCOPED_TRACE(stem);
        const auto decoded = picture(stem + ".png");
        const auto rows = PanelPixelRows::find(stem.toRawUTF8());
        const auto viewed = PixelRows::view(rows.data, rows.size);
        ASSERT_TRUE(decoded.isValid());
        ASSERT_TRUE(viewed.isValid());
        // Must stop the test on a mismatch: the loop below takes the view's size to read both
        // images.
        ASSERT_EQ(viewed.getBounds(), decoded.getBounds());
        EXPECT_EQ(viewed.getFormat(), juce::Image::RGB);

        const juce::Image::BitmapData a(viewed, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(decoded, juce::Image::BitmapData::readOnly);
        int differingRows = 0;
        // Rows are compared one at a time because a line may end in padding; for 942 pixels just
        // the 2826 colour bytes count. Three bytes a pixel holds for the PNG as well, whose RGB
        // format is checked above.
        for (int y = 0; y < viewed.getHeight(); ++y)
            differingRows += std::memcmp(a.getLinePointer(y), b.getLinePointer(y), (size_t)viewed.getWidth() * 3) != 0;
        EXPECT_EQ(differingRows, 0);
    }
    // A stem without linked rows and a null stem both give null data instead of failing.
    EXPECT_EQ(PanelPixelRows::find("panelBackground100").data, nullptr);
    EXPECT_EQ(PanelPixelRows::find(nullptr).data, nullptr);
}

TEST(PixelRows, DrawingOnAViewWritesToItsOwnCopy)
{
    juce::Image original(juce::Image::RGB, 5, 3, true, juce::SoftwareImageType());
    original.setPixelAt(4, 2, juce::Colours::red);
    const auto rows = PixelRows::write(original);
    // A 12-byte header, then three bytes a pixel with no padding between rows: 12 + 45 = 57.
    ASSERT_EQ(rows.getSize(), 12u + 5u * 3u * 3u);
    const auto before = rows;

    auto view = PixelRows::view(rows.getData(), rows.getSize());
    ASSERT_TRUE(view.isValid());
    EXPECT_EQ(view.getPixelAt(4, 2), juce::Colours::red);
    // Taken before the drawing, so it must keep the red pixel while the view turns blue.
    const auto copy = view.createCopy();
    {
        juce::Graphics g(view);
        g.fillAll(juce::Colours::blue);
    }
    view.setPixelAt(0, 0, juce::Colours::green);

    EXPECT_EQ(view.getPixelAt(4, 2), juce::Colours::blue);
    EXPECT_EQ(view.getPixelAt(0, 0), juce::Colours::green);
    EXPECT_EQ(copy.getPixelAt(4, 2), juce::Colours::red);
    EXPECT_EQ(rows, before); // the rows the view was made from are never written
}

TEST(PixelRows, DataThatIsNotWholeGivesNoImage)
{
    juce::Image original(juce::Image::RGB, 4, 2, true, juce::SoftwareImageType());
    const auto rows = PixelRows::write(original);
    // Shows that the untouched block is accepted, so each refusal below comes from the one change
    // made to it.
    ASSERT_EQ(PixelRows::sizeOf(rows.getData(), rows.getSize()), juce::Rectangle<int>(4, 2));

    // Works on a copy, so the cases do not affect each other.
    const auto changed = [&rows](size_t at, juce::uint8 value)
    {
        auto copy = rows;
        static_cast<juce::uint8*>(copy.getData())[at] = value;
        return copy;
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // The whole block is 12 + 4 * 2 * 3 = 36 bytes. Byte 4 is the low byte of the width: 5 there
    // would need 42 bytes. Byte 11 is the top byte of the height, and 0x80 lifts it beyond a
    // signed int.
    const Case cases[] = {
        {"truncated", juce::MemoryBlock(rows.getData(), rows.getSize() - 1)},
        {"one byte too many", [&] { auto c = rows; c.append("x", 1); return c; }()},
        {"header only", juce::MemoryBlock(rows.getData(), 12)},
        {"shorter than a header", juce::MemoryBlock(rows.getData(), 11)},
        {"another signature", changed(0, 'P')},
        {"zero width", changed(4, 0)},
        {"width beyond the data", changed(4, 5)},
        {"a huge height", changed(11, 0x80)},
        {"empty", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(PixelRows::sizeOf(c.data.getData(), c.data.getSize()).isEmpty());
        EXPECT_FALSE(PixelRows::view(c.data.getData(), c.data.getSize()).isValid());
    }
    // The length alone would be enough for a header, so the null pointer itself has to be refused.
    EXPECT_FALSE(PixelRows::view(nullptr, 100).isValid());

    // Only RGB images are written as rows.
    EXPECT_TRUE(PixelRows::write(juce::Image(juce::Image::ARGB, 2, 2, true)).isEmpty());
    EXPECT_TRUE(PixelRows::write({}).isEmpty());
}
