// Writes the firmware-side resources the updater embeds: the combined images of
// both models and the DXP flash driver. The bytes are made up (never real
// firmware) but fixed, so every build embeds the same data; they cover the whole
// byte range, as real images do, so that 7-bit packing gets exercised.
//
// Usage: vantor_firmware_gen <output folder>

#include "FirmwareImageLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace vantor::firmware;
using Bytes = std::vector<std::uint8_t>;

// xorshift32: small, portable and the same on every compiler.
class ByteSource
{
public:
    explicit ByteSource(std::uint32_t seed)
        : state(seed != 0 ? seed : 0x9E3779B9u)
    {
    }

    std::uint8_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<std::uint8_t>(state >> 24);
    }

private:
    std::uint32_t state;
};

std::uint32_t seedFor(const CombinedImage& image, char part)
{
    std::uint32_t h = 2166136261u;
    for (const char* c = image.fileName; *c != 0; ++c)
        h = (h ^ static_cast<std::uint8_t>(*c)) * 16777619u;
    return (h ^ static_cast<std::uint8_t>(part)) * 16777619u;
}

void fill(Bytes& bytes, int from, int count, ByteSource& source)
{
    for (int i = 0; i < count; ++i)
        bytes[static_cast<size_t>(from + i)] = source.next();
}

void putText(Bytes& bytes, int offset, const char* text)
{
    std::memcpy(bytes.data() + offset, text, std::strlen(text));
}

Bytes utf16le(const std::string& text)
{
    Bytes out;
    for (char c : text)
    {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

int countOccurrences(const Bytes& haystack, const Bytes& needle)
{
    int count = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++count;
    return count;
}

bool fail(const std::string& message)
{
    std::fprintf(stderr, "vantor_firmware_gen: %s\n", message.c_str());
    return false;
}

bool makeCombinedImage(const CombinedImage& image, Bytes& out)
{
    out.assign(static_cast<size_t>(combinedImageSize), 0);

    ByteSource stc(seedFor(image, 'S'));
    fill(out, 0, stcPartSize, stc);
    putText(out, versionTagOffset, image.stcVersion);

    // Random bytes could spell the marker by chance; an STC part must never carry it.
    if (out[dxpMarkerOffset] == dxpMarker[0] && out[dxpMarkerOffset + 1] == dxpMarker[1])
        out[dxpMarkerOffset + 1] ^= 0x80;

    ByteSource dxp(seedFor(image, 'D'));
    fill(out, stcPartSize, dxpPartSize, dxp);
    putText(out, stcPartSize + versionTagOffset, image.dxpVersion);
    out[stcPartSize + dxpMarkerOffset] = dxpMarker[0];
    out[stcPartSize + dxpMarkerOffset + 1] = dxpMarker[1];

    const auto modelText = utf16le(std::string(modelNamePrefix) + image.modelDigit);
    std::copy(modelText.begin(), modelText.end(), out.begin() + stcPartSize + modelTextOffset);

    // The updater reads the model digit from the last match of the prefix, so
    // the prefix must stand exactly once.
    if (countOccurrences(out, utf16le(modelNamePrefix)) != 1)
        return fail(std::string("model text is not unique in ") + image.fileName);

    return true;
}

Bytes makeFlashDriver()
{
    Bytes out(static_cast<size_t>(flashDriverSize), 0);
    ByteSource source(0x0D5F1A5Eu);
    fill(out, 0, flashDriverSize, source);

    const int table = flashDriverSectorTableOffset;
    out[table + 0] = static_cast<std::uint8_t>(flashSectorSizeKiB & 0xFF);
    out[table + 1] = static_cast<std::uint8_t>(flashSectorSizeKiB >> 8);
    out[table + 2] = static_cast<std::uint8_t>(flashSectorCount & 0xFF);
    out[table + 3] = static_cast<std::uint8_t>(flashSectorCount >> 8);
    std::fill(out.begin() + table + 4, out.begin() + table + 8, 0); // end of table
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return file ? true : fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const std::string folder = std::string(argv[1]) + "/";

    for (const auto& image : {siblingModelImage, thisModelImage})
    {
        Bytes bytes;
        if (!makeCombinedImage(image, bytes) || !writeFile(folder + image.fileName, bytes))
            return 1;
    }

    return writeFile(folder + flashDriverFileName, makeFlashDriver()) ? 0 : 1;
}
