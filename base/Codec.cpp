/*
 * Converts text between byte encodings and the UTF-8 used in memory. AppendUtf8 is the one
 * encoder: the Windows-1252 and UTF-16 decoders build their output through it, and
 * DecodeUtf8OrAnsi picks a decoder from a byte-order mark or from IsValidUtf8. Bytes below 0x80
 * and from 0xA0 up map to the code point of the same value, so the 32-entry table is consulted
 * only for 0x80..0x9F. Bad input never raises an error here: depending on the direction it becomes
 * U+FFFD or '?', or is dropped or decoded loosely.
 */
#include "base/Codec.h"

#include <cstdint>

namespace lw {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the undefined ones (kept as C1 controls).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// Picks the shortest form by range; for example U+00E9 gives 0xC0|(0xE9>>6) = 0xC3 and then
// 0x80|(0xE9&0x3F) = 0xA9. The caller supplies valid code points, since no range check for
// surrogates or values above 0x10FFFF is made here.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        // Fast path over ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t w;
            __builtin_memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        // Lead bytes 0xC0, 0xC1 and 0xF5..0xFF can only start overlong forms or code points past
        // U+10FFFF, so they are rejected; stray continuation bytes (0x80..0xBF) fall to the same
        // return.
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        // Each following byte must look like 10xxxxxx and adds six bits: C3 A9 gives
        // (0x03<<6)|0x29 = 0xE9.
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects three-byte overlong forms, UTF-16 surrogate values and four-byte forms outside
        // U+10000..U+10FFFF; two-byte overlongs were already excluded by the 0xC2 lower bound.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

std::string AnsiToUtf8(std::string_view bytes) {
    std::string out;
    // Each byte above 0x7F grows to two or three bytes, so this is only a starting estimate.
    out.reserve(bytes.size() + bytes.size() / 8);
    // In 0x80..0x9F a zero table entry falls through to the last branch, keeping the byte as its
    // own C1 control code point.
    for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0xA0 && kCp1252High[c - 0x80]) AppendUtf8(out, kCp1252High[c - 0x80]);
        else AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        char32_t cp;
        size_t len = 1;
        // Continuation bytes are taken as they are; a lead byte whose sequence would run past the
        // end yields '?' and advances one byte. Four-byte forms are set to 0x10000 without
        // decoding, since no Windows-1252 byte can stand for them.
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0 && i + 1 < n) cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F), len = 2;
        else if ((c & 0xF0) == 0xE0 && i + 2 < n) cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F), len = 3;
        else if ((c & 0xF8) == 0xF0 && i + 3 < n) cp = 0x10000, len = 4;
        else cp = '?';
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char b = '?';
        // Searches the table for the byte that decodes to cp; a zero entry matches its own C1 code
        // point, so byte 0x81 read by AnsiToUtf8 comes back as 0x81. Anything else stays '?'.
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == cp || (kCp1252High[k] == 0 && cp == char32_t(0x80 + k))) b = static_cast<char>(0x80 + k);
        out += b;
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2 + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Rounding down to an even count drops an odd trailing byte.
    size_t n = bytes.size() & ~size_t(1);
    auto unit = [&](size_t i) -> char16_t {
        return bigEndian ? char16_t((p[i] << 8) | p[i + 1]) : char16_t(p[i] | (p[i + 1] << 8));
    };
    for (size_t i = 0; i < n; i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a whole unit after it; for example D83D DE00 gives 0x10000 +
            // (0x3D<<10) + 0x200 = 0x1F600.
            if (i + 3 < n) {
                char32_t lo = unit(i + 2);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    // Together with the loop's own step, this consumes both units.
                    i += 2;
                    continue;
                }
            }
            u = 0xFFFD;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](char16_t u) {
        if (bigEndian) {
            out += static_cast<char>(u >> 8);
            out += static_cast<char>(u & 0xFF);
        } else {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        char32_t cp;
        size_t len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else cp = c & 0x07, len = 4;
        // A sequence cut off by the end of the text ends the loop, dropping its bytes;
        // continuation bytes are not checked, and any lead byte from 0xF8 up is read as a
        // four-byte form.
        if (i + len > n) break;
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        i += len;
        // Above U+FFFF the value is split into a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives
        // 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(char16_t(0xD800 + (cp >> 10)));
            put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            put(char16_t(cp));
        }
    }
    return out;
}

std::string DecodeUtf8OrAnsi(std::string_view bytes) {
    // A UTF-16 text says so with its byte-order mark.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16ToUtf8(bytes.substr(2), false);
    // Both marks are checked before the UTF-8 test, because UTF-16 text with ASCII content is made
    // of zero and ASCII bytes that would still pass as valid UTF-8.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return Utf16ToUtf8(bytes.substr(2), true);
    // Valid UTF-8, plain ASCII included, is returned unchanged; only invalid bytes make the whole
    // text be read as Windows-1252.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return AnsiToUtf8(bytes);
}

}  // namespace lw
