#pragma once

#include <array>
#include <cstdint>

// Layout of the combined firmware images the updater carries, and of the DXP
// flash driver that goes with them. The generator writes images in this layout;
// the updater's split, the simulated interface and the tests read it.
namespace vantor::firmware
{

// A combined image is the STC part followed by the DXP part.
constexpr int combinedImageSize = 0x2DC00;
constexpr int dxpPartSize = 0x20000;
constexpr int stcPartSize = combinedImageSize - dxpPartSize;

// Offset, within a part, of the two bytes that mark a DXP part: "BD".
constexpr int dxpMarkerOffset = 0x7FF8;
constexpr std::array<std::uint8_t, 2> dxpMarker{'B', 'D'};

// The model name stands in the DXP part as UTF-16LE text; the updater looks for
// its prefix (without the model digit) and takes the byte after it as the digit.
constexpr const char* modelNamePrefix = "Vantor k";
constexpr int modelTextOffset = 0x7F00;

// Each part carries its version as four ASCII characters, the form in which the
// interface reports it (for example "020e"), so that a device fed this image can
// tell which version it now runs.
constexpr int versionTagOffset = 0x7FF0;

struct CombinedImage
{
    const char* fileName;
    char modelDigit;
    const char* stcVersion;
    const char* dxpVersion;
};

constexpr CombinedImage siblingModelImage{"Vantor_k3_STC_v201_DXP_v201_Combined.bin", '3', "0201", "0201"};
constexpr CombinedImage thisModelImage{"Vantor_k6_STC_v200_DXP_v20E_Combined.bin", '6', "0200", "020e"};

// The flash driver the updater downloads into the DXP flash loader. From byte 16
// it holds its sector table: entries of four bytes, the sector size in KiB and the
// number of such sectors (both 16-bit little-endian), ended by an entry whose
// number is 0.
constexpr const char* flashDriverFileName = "dxp_flash_driver.bin";
constexpr int flashDriverSize = 4096;
constexpr int flashDriverSectorTableOffset = 16;
constexpr int flashSectorSizeKiB = 64;
constexpr int flashSectorCount = 16;

} // namespace vantor::firmware
