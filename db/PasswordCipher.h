// The cipher of saved passwords in the settings store and in session files:
// single DES, each 8-byte block on its own, written as lower-case hex text.
// The key is built at run time from a key text (MD5 over its first n bytes in
// UTF-16 little-endian form, n being its length in characters; the first 8
// upper-case hex digits of the digest are the key bytes). The key text is the
// settings value "PasswordKey" of "Software\Kestrova\Loamwick", by default
// the text every older version used, so their files still load.
#pragma once

#include <string>

namespace lw {

inline constexpr const char* kDefaultPasswordKey = "80926";

// The key text in use: the setting, or kDefaultPasswordKey when it is unset.
std::string PasswordKeyText();

// Characters are taken as their low 8 bits; the empty password gives the
// empty text. A password ending in the character 0 raises
// "Error: the last char is NULL char.".
std::string EncryptPassword(const std::string& password);
std::string EncryptPassword(const std::string& password, const std::string& keyText);
// Raises "Error: not a Hex String" for a character that is no hex digit; a
// rest shorter than a block is ignored; trailing characters 0 are removed.
std::string DecryptPassword(const std::string& hex);
std::string DecryptPassword(const std::string& hex, const std::string& keyText);

}  // namespace lw
