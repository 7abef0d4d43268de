/*
 * Turns saved passwords into hex text and back. Encryption maps UTF-8 to one byte per character,
 * pads with zero bytes to whole 8-byte blocks, encrypts each block and writes two hex digits per
 * byte. Decryption reverses these steps, drops the trailing zero padding and widens each byte back
 * to one UTF-8 character. Each call derives the DES key afresh from the key text through MakeKey.
 */
#include "db/PasswordCipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>

#include "base/Codec.h"
#include "base/Error.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"

namespace lw {

namespace {

constexpr const char* kKeyPath = "Software\\Kestrova\\Loamwick";
constexpr const char* kKeyValue = "PasswordKey";

des_ctx MakeKey(const std::string& keyText) {
    std::string utf16 = Utf8ToUtf16(keyText, false);
    size_t n = Utf8Length(keyText);  // characters, not bytes: the historical rule
    // For example, "ab" is 4 UTF-16 bytes but counts 2 characters, so only the first 2 bytes are
    // hashed; the clamp keeps n within the buffer.
    if (n > utf16.size()) n = utf16.size();
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, n, reinterpret_cast<const uint8_t*>(utf16.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof digest, digest);
    static const char* hex = "0123456789ABCDEF";
    uint8_t key[DES_KEY_SIZE];
    // Key byte i is the hex digit of one nibble: even i takes the high nibble of digest[i/2], odd
    // i the low one. So 8 key bytes come from the first 4 digest bytes.
    for (int i = 0; i < DES_KEY_SIZE; ++i) key[i] = static_cast<uint8_t>(hex[(digest[i / 2] >> ((i % 2) ? 0 : 4)) & 0xF]);
    des_ctx ctx;
    des_set_key(&ctx, key);  // ASCII hex digits are never weak keys
    return ctx;
}

// UTF-8 text to one byte per character (low 8 bits).
std::string LowBytes(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        // The lead byte sets how many continuation bytes follow, and the mask keeps only its
        // payload bits: 0x1F for two-byte, 0x0F for three-byte, 0x07 for four-byte forms.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        // Stops at the end of the text, so a truncated sequence yields a partial code point.
        for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += 1 + extra;
        out.push_back(static_cast<char>(cp & 0xFF));
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PasswordKeyText() {
    std::string key = TSettingsStore::ReadValue(kKeyPath, kKeyValue, "");
    return key.empty() ? kDefaultPasswordKey : key;
}

std::string EncryptPassword(const std::string& password) { return EncryptPassword(password, PasswordKeyText()); }

std::string EncryptPassword(const std::string& password, const std::string& keyText) {
    // Also keeps bytes.back() below from reading an empty string.
    if (password.empty()) return {};
    std::string bytes = LowBytes(password);
    // Decryption strips trailing zero bytes, so such a password would not come back intact.
    if (bytes.back() == '\0') throw Error("Error: the last char is NULL char.");
    // Pads with zeros to a multiple of 8, e.g. 10 bytes become 16, giving 32 hex digits.
    bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
    des_ctx ctx = MakeKey(keyText);
    std::string out;
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); i += 8) {
        uint8_t block[8];
        des_encrypt(&ctx, 8, block, reinterpret_cast<const uint8_t*>(bytes.data() + i));
        for (uint8_t b : block) {
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0xF]);
        }
    }
    return out;
}

std::string DecryptPassword(const std::string& hex) { return DecryptPassword(hex, PasswordKeyText()); }

std::string DecryptPassword(const std::string& hex, const std::string& keyText) {
    std::string bytes;
    // Runs for each even i below the size. An odd last digit is checked but forms no byte.
    for (size_t i = 0; i + 1 < hex.size() + 1; i += 2) {
        int hi = HexDigit(hex[i]);
        int lo = i + 1 < hex.size() ? HexDigit(hex[i + 1]) : 0;
        if (hi < 0 || lo < 0) throw Error("Error: not a Hex String");
        if (i + 1 < hex.size()) bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    des_ctx ctx = MakeKey(keyText);
    std::string plain;
    // A rest shorter than 8 bytes is skipped.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        uint8_t block[8];
        des_decrypt(&ctx, 8, block, reinterpret_cast<const uint8_t*>(bytes.data() + i));
        plain.append(reinterpret_cast<char*>(block), 8);
    }
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    std::string out;
    // Widens each byte back to the character it stood for in LowBytes.
    for (unsigned char c : plain) AppendUtf8(out, c);  // each byte is one character
    return out;
}

}  // namespace lw
