// Encoding names and their detection from the byte-order mark.
#pragma once
#include <string>
namespace lw {
inline const std::string kEncUtf8 = "UTF-8";
inline const std::string kEncUnicode = "Unicode";
inline const std::string kEncUnicodeBE = "Unicode Big Endian";
inline const std::string kEncAnsi = "Ansi";
inline const std::string kEncAutoDetect = "Auto Detect";
}  // namespace lw
