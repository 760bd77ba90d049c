/*
 * Checks the binary data linked into the programs: the two combined firmware images, the updater's
 * resource table and pictures, the panel's pictures and font, and the flash driver block. Two
 * parameterised tests run over both images and compare the model digit, version tags and marker
 * found in the bytes with the layout constants. The other tests look resources up by name, decode
 * them with JUCE or walk their bytes. They share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <DxpFlashDriver.h>
#include <FirmwareImageLayout.h>
#include <QVXBIN.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

namespace fw = vantor::firmware;

// Puts a zero byte after each character, so "k6" becomes the four bytes 6B 00 36 00. The result is
// UTF-16LE for ASCII text only.
std::string utf16le(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        out += c;
        out += '\0';
    }
    return out;
}

// The updater's search: the byte after the last match of the model prefix.
int modelDigitOf(const char* image, int size)
{
    // The scan does not stop at the first match: a later one overwrites the digit, and -1 remains
    // when there is none. Testing i + n < size rather than <= leaves room for the byte after the
    // match, so a prefix at the very end of the image counts as no match.
    const auto needle = utf16le(fw::modelNamePrefix);
    const int n = (int)needle.size();
    int digit = -1;
    for (int i = 0; i + n < size; ++i)
        if (std::memcmp(image + i, needle.data(), (size_t)n) == 0)
            digit = (unsigned char)image[i + n];
    return digit;
}

// Reads two bytes at a fixed offset and takes no length, so the part must reach past the marker.
// The casts are needed because plain char may be signed, and a byte of 0x80 or above would then
// compare as negative.
bool hasMarkerAt(const char* part)
{
    return (unsigned char)part[fw::dxpMarkerOffset] == fw::dxpMarker[0] &&
           (unsigned char)part[fw::dxpMarkerOffset + 1] == fw::dxpMarker[1];
}

// One image with what the layout constants say about it. The size travels with the pointer because
// binary data can hold zero bytes and has no terminator to go by.
struct ImageCase
{
    const char* data;
    int size;
    fw::CombinedImage expected;
};

class CombinedImageLayout : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(CombinedImageLayout, SplitsIntoAnStcPartAndAMarkedDxpPart)
{
    const auto& c = GetParam();
    // Asserted first because the part pointers below are computed from the size: 0x2DC00 - 0x20000
    // = 0xDC00, so the STC part is the first 56,320 bytes and the DXP part the last 131,072.
    ASSERT_EQ(c.size, 0x2DC00);

    const char* stc = c.data;
    const char* dxp = c.data + c.size - 0x20000;
    EXPECT_EQ(dxp - stc, 0xDC00);

    EXPECT_FALSE(hasMarkerAt(stc)) << "an STC part that starts like a DXP part is not split";
    EXPECT_TRUE(hasMarkerAt(dxp));

    EXPECT_EQ(modelDigitOf(c.data, c.size), c.expected.modelDigit);
    EXPECT_EQ(std::string(stc + fw::versionTagOffset, 4), c.expected.stcVersion);
    EXPECT_EQ(std::string(dxp + fw::versionTagOffset, 4), c.expected.dxpVersion);
}

// A part filled with one value or with plain text would fail here. More than a quarter of the
// bytes must be 0x80 or above, which is over 14,080 in the first part and over 32,768 in the
// second, and each of the 256 byte values must occur.
TEST_P(CombinedImageLayout, PartsHoldVariedBytesAcrossTheWholeRange)
{
    const auto& c = GetParam();
    for (const auto& [from, to] : {std::pair{0, 0xDC00}, std::pair{0xDC00, c.size}})
    {
        int high = 0, distinct = 0;
        bool seen[256] = {};
        for (int i = from; i < to; ++i)
        {
            const auto b = (unsigned char)c.data[i];
            high += b >= 0x80 ? 1 : 0;
            distinct += seen[b] ? 0 : 1;
            seen[b] = true;
        }
        EXPECT_GT(high, (to - from) / 4);
        EXPECT_EQ(distinct, 256);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothModels, CombinedImageLayout,
    ::testing::Values(ImageCase{QVXBIN::Vantor_k3_STC_v201_DXP_v201_Combined_bin,
                                QVXBIN::Vantor_k3_STC_v201_DXP_v201_Combined_binSize, fw::siblingModelImage},
                      ImageCase{QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_bin,
                                QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_binSize, fw::thisModelImage}));

TEST(CombinedImages, DifferBetweenTheModels)
{
    EXPECT_NE(std::memcmp(QVXBIN::Vantor_k3_STC_v201_DXP_v201_Combined_bin,
                          QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_bin, 0x2DC00),
              0);
}

// The table's arrays run in parallel: one index must give the resource name and the file name, and
// the name must lead to the data and its size. Data is compared by address, so a lookup has to
// return the embedded array itself and not a copy.
TEST(UpdaterResourceTable, HoldsTheSevenResourcesInOrder)
{
    const char* names[] = {"Vantor_k3_STC_v201_DXP_v201_Combined_bin",
                           "Vantor_k6_STC_v200_DXP_v20E_Combined_bin",
                           "Vantork3_Reset_png",
                           "Vantork6_Reset_png",
                           "background_png",
                           "qvx_png",
                           "icon_png"};
    const char* files[] = {"Vantor_k3_STC_v201_DXP_v201_Combined.bin",
                           "Vantor_k6_STC_v200_DXP_v20E_Combined.bin",
                           "Vantork3_Reset.png",
                           "Vantork6_Reset.png",
                           "background.png",
                           "qvx.png",
                           "icon.png"};
    const char* data[] = {QVXBIN::Vantor_k3_STC_v201_DXP_v201_Combined_bin,
                          QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_bin,
                          QVXBIN::Vantork3_Reset_png,
                          QVXBIN::Vantork6_Reset_png,
                          QVXBIN::background_png,
                          QVXBIN::qvx_png,
                          QVXBIN::icon_png};
    const int sizes[] = {QVXBIN::Vantor_k3_STC_v201_DXP_v201_Combined_binSize,
                         QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_binSize,
                         QVXBIN::Vantork3_Reset_pngSize,
                         QVXBIN::Vantork6_Reset_pngSize,
                         QVXBIN::background_pngSize,
                         QVXBIN::qvx_pngSize,
                         QVXBIN::icon_pngSize};

    ASSERT_EQ(QVXBIN::namedResourceListSize, 7);
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(QVXBIN::namedResourceList[i], names[i]);
        EXPECT_STREQ(QVXBIN::originalFilenames[i], files[i]);

        int size = -1;
        EXPECT_EQ(QVXBIN::getNamedResource(names[i], size), data[i]);
        EXPECT_EQ(size, sizes[i]);
        EXPECT_EQ(QVXBIN::getNamedResourceOriginalFilename(QVXBIN::namedResourceList[i]),
                  QVXBIN::originalFilenames[i]);
    }
}

TEST(UpdaterResourceTable, UnknownOrNullNamesFindNothing)
{
    // The names are near misses: a real name cut short, one with a character too many and one in
    // the wrong case. Each must give null and also reset the size from -1 to 0.
    for (const char* name : {(const char*)nullptr, "", "background", "background_pngX", "BACKGROUND_PNG"})
    {
        SCOPED_TRACE(name == nullptr ? "null" : name);
        int size = -1;
        EXPECT_EQ(QVXBIN::getNamedResource(name, size), nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(QVXBIN::getNamedResourceOriginalFilename(name), nullptr);
    }
}

TEST(UpdaterPictures, DecodeAtTheirSizes)
{
    struct Case
    {
        const char* data;
        int size, width, height;
    };
    for (const auto& c : {Case{QVXBIN::background_png, QVXBIN::background_pngSize, 600, 400},
                          Case{QVXBIN::Vantork3_Reset_png, QVXBIN::Vantork3_Reset_pngSize, 480, 270},
                          Case{QVXBIN::Vantork6_Reset_png, QVXBIN::Vantork6_Reset_pngSize, 480, 270},
                          Case{QVXBIN::qvx_png, QVXBIN::qvx_pngSize, 240, 80},
                          Case{QVXBIN::icon_png, QVXBIN::icon_pngSize, 512, 512}})
    {
        const auto image = juce::ImageFileFormat::loadFrom(c.data, (size_t)c.size);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
    }
}

// The updater's status and version lines are dark grey and the closing box's
// text is black: where they stand, the background must be light.
TEST(UpdaterPictures, BackgroundIsLightWhereTheWindowsPutText)
{
    const auto image =
        juce::ImageFileFormat::loadFrom(QVXBIN::background_png, (size_t)QVXBIN::background_pngSize);
    ASSERT_TRUE(image.isValid());

    // Status text (window, 1:1), version lines, and the middle of the closing box
    // (picture squeezed to 300 x 150).
    for (const auto& p : {juce::Point<int>{225, 50}, juce::Point<int>{120, 120}, juce::Point<int>{300, 200},
                          juce::Point<int>{60, 145}, juce::Point<int>{500, 250}})
    {
        // (300, 200) is the centre of the 600 x 400 picture; squeezed to 300 x 150 it lands on
        // (150, 75), the middle of the closing box.
        SCOPED_TRACE(p.toString());
        EXPECT_GT(image.getPixelAt(p.x, p.y).getPerceivedBrightness(), 0.65f);
    }
}

// The window shows only the background's top left 450 x 220 pixels: whatever
// lies beyond them is never seen there, so the rest of the picture must be
// bare face, one colour along each row (and stays so in the squeezed closing box).
TEST(UpdaterPictures, BackgroundDrawsNothingTheWindowDoesNotShow)
{
    const auto image =
        juce::ImageFileFormat::loadFrom(QVXBIN::background_png, (size_t)QVXBIN::background_pngSize);
    ASSERT_TRUE(image.isValid());
    constexpr int windowWidth = 450, windowHeight = 220;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Rows 0 to 219 are checked from x = 450, the rows below from x = 0. Each pixel is
        // compared with the last one of its own row, so the colour may change from row to row but
        // not along a row.
        const auto from = y < windowHeight ? windowWidth : 0;
        const auto rowColour = image.getPixelAt(image.getWidth() - 1, y);
        for (int x = from; x < image.getWidth(); ++x)
            ASSERT_EQ(image.getPixelAt(x, y), rowColour) << x << ", " << y;
    }
}

TEST(PanelResources, EveryPictureDecodes)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (!juce::String(BinaryData::originalFilenames[i]).endsWith(".png"))
            continue;

        SCOPED_TRACE(BinaryData::originalFilenames[i]);
        int size = 0;
        const char* data = BinaryData::getNamedResource(BinaryData::namedResourceList[i], size);
        EXPECT_TRUE(juce::ImageFileFormat::loadFrom(data, (size_t)size).isValid());
    }
}

TEST(PanelResources, FontLoadsAsAMonospacedTypeface)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::JetBrainsMonoMedium_ttf, (size_t)BinaryData::JetBrainsMonoMedium_ttfSize);
    ASSERT_NE(typeface, nullptr);
    EXPECT_TRUE(typeface->getName().contains("JetBrains Mono"));

    const juce::Font font(typeface);
    // Rules out a typeface whose glyphs have no width, which would pass the equality below.
    EXPECT_GT(font.getStringWidthFloat("WWW"), 0.0f);
    EXPECT_FLOAT_EQ(font.getStringWidthFloat("iii"), font.getStringWidthFloat("WWW"));
}

TEST(DxpFlashDriver, IsOneBlockDescribingSixteenSectorsOf64KiB)
{
    ASSERT_EQ(DxpFlashDriver::dxp_flash_driver_binSize, 4096);
    const auto* driver = reinterpret_cast<const unsigned char*>(DxpFlashDriver::dxp_flash_driver_bin);

    // Walk the table as the flash engine does.
    int sectors = 0, bytes = 0;
    // Entries start at byte 16 and take four bytes: a little-endian 16-bit sector size in KiB,
    // then a 16-bit count, with a zero count ending the table. The bytes 64, 0, 16, 0 would mean
    // 16 sectors of 64 KiB, together 1,048,576 bytes. The loop condition keeps the last read
    // inside the 4096-byte block.
    for (int at = 16; at + 4 <= 4096; at += 4)
    {
        const int sizeKiB = driver[at] + 256 * driver[at + 1];
        const int count = driver[at + 2] + 256 * driver[at + 3];
        if (count == 0)
            break;
        sectors += count;
        bytes += count * sizeKiB * 1024;
    }
    EXPECT_EQ(sectors, 16);
    EXPECT_EQ(bytes, 1024 * 1024);
}

} // namespace
