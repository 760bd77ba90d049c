#pragma once

#include <cstddef>
#include <cstdint>

/** Whether the bytes are well-formed UTF-8 with no NUL: no overlong forms, no surrogates,
    nothing above U+10FFFF. JUCE's own check lets those through, and text from outside (stored
    files, the single-instance channel) must not reach the program in a second spelling. */
inline bool isStrictUtf8WithoutNul(const std::uint8_t* p, std::size_t size)
{
    const auto* end = p + size;

    while (p < end)
    {
        const auto lead = *p++;
        if (lead == 0)
            return false;
        if (lead < 0x80)
            continue;

        int extra = 0;
        std::uint8_t low = 0x80, high = 0xbf; // range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
            high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        }
        else
            return false;

        if (end - p < extra || *p < low || *p > high)
            return false;

        for (int i = 0; i < extra; ++i, ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }

    return true;
}
