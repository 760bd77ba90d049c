#pragma once

#include <cstdio>

/** Wide-character paths and strings of the flash programmer. wchar_t holds one
    UTF-32 code unit here. */

/** Opens the file whose UTF-8 name is path, with the given mode ("rb", "wb", ...);
    null when it cannot be opened. */
std::FILE* zq_fopen(const wchar_t* path, const wchar_t* mode);

/** Copies source into destination, which holds capacity characters: at most
    capacity - 1 characters and always a terminator. */
void zq_wcscpy(wchar_t* destination, int capacity, const wchar_t* source);

/** Appends source to the string in destination within the same bound. */
void zq_wcscat(wchar_t* destination, int capacity, const wchar_t* source);

/** Converts a UTF-32 string to UTF-8 with its terminator. *size is the room in
    destination; when it is 0 the bytes needed are stored in it and nothing is
    written. Returns 0 done, 1 no size given, 2 no destination, 3 destination too small. */
int zq_Utf32ToUtf8(const wchar_t* source, char* destination, unsigned* size);
