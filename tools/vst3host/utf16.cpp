// UTF-16 <-> UTF-8 for VST3 strings; the host only meets short titles, so plain loops do.
#include "utf16.h"

#include <vector>

namespace {

// Converts strings by way of whole code points, replacing what cannot be decoded instead of
// failing. Towards UTF-8, surrogate pairs are joined and each code point is encoded at once;
// towards UTF-16, the whole text is decoded into a list first and then written out unit by unit
// until the buffer is full. Nothing is kept between calls.
constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// Callers pass at most U+10FFFF, so four bytes suffice.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code points of `text`; a malformed sequence costs one byte and gives U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> points;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        }
        // A lead byte that fits no pattern leaves `length` at 0; a sequence running past the end
        // of the text is refused before its missing bytes are read.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < minimum[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF))
            valid = false;
        points.push_back(valid ? c : kReplacement);
        i += valid ? length : 1;
    }
    return points;
}

}  // namespace

std::string utf16ToUtf8(const int16_t* text, size_t capacity)
{
    std::string out;
    for (size_t i = 0; i < capacity; ++i) {
        const auto unit = static_cast<uint16_t>(text[i]);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < capacity) {
            const auto low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate that gets here has no partner. Only this one unit is consumed, so the unit
        // after it is still examined on its own.
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : char32_t(unit));
    }
    return out;
}

void utf8ToUtf16(const std::string& text, int16_t* out, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t used = 0;
    for (char32_t c : decodeUtf8(text)) {
        const size_t needed = c >= 0x10000 ? 2 : 1;
        // Reaching `capacity` already counts as full, because one unit is kept for the terminator:
        // with capacity 3 and one unit used, a pair no longer fits.
        if (used + needed >= capacity)
            break;
        if (needed == 2) {
            c -= 0x10000;
            out[used++] = static_cast<int16_t>(0xD800 + (c >> 10));
            out[used++] = static_cast<int16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[used++] = static_cast<int16_t>(c);
        }
    }
    out[used] = 0;
}
