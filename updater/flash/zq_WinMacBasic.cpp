/*
 * Opens files by wide-character name, copies and appends wide strings within a fixed capacity, and
 * converts them to UTF-8. Copying and appending share one bounded copy that keeps a place for the
 * terminator. The converter measures the whole source before it writes a byte.
 */
#include "zq_WinMacBasic.h"

#include <juce_core/juce_core.h>

#include <cstdint>

std::FILE* zq_fopen(const wchar_t* path, const wchar_t* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;

    // Both temporary strings live until fopen returns, so the raw pointers stay valid for the
    // call.
    return std::fopen(juce::String(path).toRawUTF8(), juce::String(mode).toRawUTF8());
}

namespace
{
/** Length of the string in s, or capacity when no terminator lies within it. */
int boundedLength(const wchar_t* s, int capacity)
{
    int n = 0;
    while (n < capacity && s[n] != 0)
        ++n;
    return n;
}

void copyBounded(wchar_t* destination, int capacity, const wchar_t* source)
{
    // Needs a capacity of at least 1. A null source counts as empty: only the terminator is
    // written.
    const int n = source == nullptr ? 0 : boundedLength(source, capacity - 1);
    std::copy(source, source + n, destination);
    destination[n] = 0;
}
} // namespace

void zq_wcscpy(wchar_t* destination, int capacity, const wchar_t* source)
{
    if (destination != nullptr && capacity > 0)
        copyBounded(destination, capacity, source);
}

void zq_wcscat(wchar_t* destination, int capacity, const wchar_t* source)
{
    if (destination == nullptr || capacity <= 0)
        return;

    // An unterminated destination has no end to append at.
    const int used = boundedLength(destination, capacity);
    // With capacity 8 and "abcde" in place, 3 is passed on: two more characters and the
    // terminator.
    if (used < capacity)
        copyBounded(destination + used, capacity - used, source);
}

int zq_Utf32ToUtf8(const wchar_t* source, char* destination, unsigned* size)
{
    if (source == nullptr)
    {
        if (destination == nullptr)
            return 2;

        destination[0] = 0;
        return 0;
    }

    if (size == nullptr)
        return 1;

    if (*size != 0 && destination == nullptr)
        return 2;

    // Starts at 1 for the terminator; U+00E9 alone then needs 1 + 2 = 3 bytes.
    unsigned needed = 1;
    for (auto* s = source; *s != 0; ++s)
    {
        const auto c = (uint32_t)*s;
        needed += c < 0x80 ? 1 : c < 0x800 ? 2 : c <= 0xFFFF ? 3 : 4;
    }

    if (*size == 0)
    {
        *size = needed;
        return 0;
    }

    if (*size < needed)
        return 3;

    auto* out = reinterpret_cast<unsigned char*>(destination);

    for (auto* s = source; *s != 0; ++s)
    {
        const auto c = (uint32_t)*s;

        if (c < 0x80)
        {
            *out++ = (unsigned char)c;
            continue;
        }

        // U+20AC takes two continuations: lead 0xE0 | 2 = 0xE2, then 0x82 and 0xAC. The limits
        // must match those that computed needed, or the output could outgrow the checked size.
        const int continuations = c < 0x800 ? 1 : c <= 0xFFFF ? 2 : 3;
        static constexpr unsigned char leads[] = {0xC0, 0xE0, 0xF0};
        *out++ = (unsigned char)(leads[continuations - 1] | (c >> (6 * continuations)));

        for (int i = continuations - 1; i >= 0; --i)
            *out++ = (unsigned char)(0x80 | ((c >> (6 * i)) & 0x3F));
    }

    *out = 0;
    return 0;
}
