// Encoding names and their detection from the byte-order mark, and the
// decoding of a byte range in a named encoding.
#pragma once

#include <string>
#include <string_view>

namespace lw {

inline const std::string kEncUtf8 = "UTF-8";
inline const std::string kEncUnicode = "Unicode";                  // UTF-16 little-endian
inline const std::string kEncUnicodeBE = "Unicode Big Endian";     // UTF-16 big-endian
inline const std::string kEncAnsi = "Ansi";                        // Windows-1252
inline const std::string kEncAutoDetect = "Auto Detect";

// The file's byte-order mark: "\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE" or empty.
std::string ReadBom(const std::string& fileName);
// EF BB BF -> "UTF-8", FF FE -> "Unicode", FE FF -> "Unicode Big Endian", else "Ansi".
std::string BomEncodingName(std::string_view bom);
// "UTF-8", unless the file has at least 4 bytes and bytes 0 and 2 are zero
// ("Unicode Big Endian") or bytes 1 and 3 are zero ("Unicode").
std::string GuessEncodingName(const std::string& fileName);
// BomEncodingName(ReadBom) when the file has a mark, else GuessEncodingName.
std::string DetectEncodingName(const std::string& fileName);

// Decodes bytes in the named encoding to UTF-8. For "UTF-8", invalid input
// sets *invalid (when given) and is returned as-is.
std::string DecodeText(std::string_view bytes, const std::string& encodingName, bool* invalid = nullptr);
// Encodes UTF-8 text in the named encoding (no byte-order mark).
std::string EncodeText(std::string_view text, const std::string& encodingName);
// The byte-order mark written for an encoding ("Ansi": none).
std::string BomFor(const std::string& encodingName);

}  // namespace lw
