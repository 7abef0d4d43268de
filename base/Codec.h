// Byte-level text codecs: UTF-8 validation, Windows-1252 ("Ansi") and
// UTF-16 to and from UTF-8. Texts in memory are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lw {

bool IsValidUtf8(std::string_view bytes);
// Windows-1252 bytes to UTF-8; the five undefined bytes map to U+0081.. as-is.
std::string AnsiToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252; characters without a byte become '?'.
std::string Utf8ToAnsi(std::string_view text);
// UTF-16 (little- or big-endian) to UTF-8; an odd trailing byte is dropped,
// unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);
// UTF-16 when the bytes start with its byte-order mark, else UTF-8 when
// valid, else Windows-1252: the rule for files written by people.
std::string DecodeUtf8OrAnsi(std::string_view bytes);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace lw
