/*
 * Detects a file's text encoding from its first decoded bytes and converts between that encoding
 * and UTF-8. ReadBom and GuessEncodingName both sniff the head through TInputStream::ReadHead, so
 * a compressed file is judged by its text. DetectEncodingName prefers the mark and falls back to
 * the guess. DecodeText and EncodeText choose a codec by comparing the name with the kEnc
 * constants, and any other name is treated as Ansi.
 */
#include "text/Encoding.h"

#include <cstdio>

#include "base/Codec.h"
#include "text/InputStream.h"

namespace lw {

namespace {
// Up to n bytes from the start of the file's text (decompressed when the
// file is compressed); empty when it cannot be opened.
std::string HeadBytes(const std::string& fileName, size_t n) { return TInputStream::ReadHead(fileName, n); }
}  // namespace

std::string ReadBom(const std::string& fileName) {
    std::string head = HeadBytes(fileName, 3);
    // Fewer than two bytes cannot hold any mark. A three-byte head that is not the UTF-8 mark
    // still has its first two bytes checked.
    if (head.size() < 2) return {};
    if (head.size() == 3 && head == "\xEF\xBB\xBF") return head;
    std::string two = head.substr(0, 2);
    if (two == "\xFE\xFF" || two == "\xFF\xFE") return two;
    return {};
}

std::string BomEncodingName(std::string_view bom) {
    if (bom == "\xEF\xBB\xBF") return kEncUtf8;
    if (bom == "\xFF\xFE") return kEncUnicode;
    if (bom == "\xFE\xFF") return kEncUnicodeBE;
    return kEncAnsi;
}

std::string GuessEncodingName(const std::string& fileName) {
    std::string head = HeadBytes(fileName, 4);
    if (head.size() >= 4) {
        // Zeros in both even positions suggest ASCII text in big-endian UTF-16, so bytes 00 41 00
        // 42 give "Unicode Big Endian". This test runs before the little-endian one.
        if (head[0] == 0 && head[2] == 0) return kEncUnicodeBE;
        if (head[1] == 0 && head[3] == 0) return kEncUnicode;
    }
    return kEncUtf8;
}

std::string DetectEncodingName(const std::string& fileName) {
    std::string bom = ReadBom(fileName);
    return bom.empty() ? GuessEncodingName(fileName) : BomEncodingName(bom);
}

std::string DecodeText(std::string_view bytes, const std::string& encodingName, bool* invalid) {
    if (invalid) *invalid = false;
    if (encodingName == kEncUnicode) return Utf16ToUtf8(bytes, false);
    if (encodingName == kEncUnicodeBE) return Utf16ToUtf8(bytes, true);
    if (encodingName == kEncUtf8) {
        // Only UTF-8 is checked; the UTF-16 and Ansi paths always leave *invalid false.
        if (invalid && !IsValidUtf8(bytes)) *invalid = true;
        return std::string(bytes);
    }
    return AnsiToUtf8(bytes);
}

std::string EncodeText(std::string_view text, const std::string& encodingName) {
    if (encodingName == kEncUnicode) return Utf8ToUtf16(text, false);
    if (encodingName == kEncUnicodeBE) return Utf8ToUtf16(text, true);
    if (encodingName == kEncUtf8) return std::string(text);
    return Utf8ToAnsi(text);
}

std::string BomFor(const std::string& encodingName) {
    if (encodingName == kEncUtf8) return "\xEF\xBB\xBF";
    if (encodingName == kEncUnicode) return "\xFF\xFE";
    if (encodingName == kEncUnicodeBE) return "\xFE\xFF";
    return {};
}

}  // namespace lw
