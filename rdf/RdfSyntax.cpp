#include "rdf/RdfSyntax.h"

#include <cctype>

#include "base/Codec.h"
#include "base/Error.h"

namespace lw {

void ThrowRdfSyntaxError(const std::string& fileName, int64_t line, int64_t column, const std::string& reason) {
    throw ParseError("Cannot parse \"" + fileName + "\" at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + reason,
                     fileName, line, column);
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool AppendCodePointEscape(std::string& out, std::string_view hex) {
    uint32_t cp = 0;
    for (char c : hex) {
        int v = HexValue(c);
        if (v < 0) return false;
        cp = cp * 16 + uint32_t(v);
    }
    // Empty digits, values above U+10FFFF and the UTF-16 surrogate range are refused; for example
    // "00E9" passes and appends the two bytes C3 A9.
    if (hex.empty() || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendUtf8(out, char32_t(cp));
    return true;
}

}  // namespace lw
