// Conversions between the UTF-16 strings of VST3 (titles, names) and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads up to `capacity` units or to the first zero. Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const int16_t* text, size_t capacity);

// Writes `text` zero-terminated into `out`, cut to fit `capacity` units (the terminator
// included) without splitting a surrogate pair. Invalid UTF-8 bytes become U+FFFD.
void utf8ToUtf16(const std::string& text, int16_t* out, size_t capacity);
