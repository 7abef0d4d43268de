/*
 * Implements the text helpers with byte-wise ASCII folding. Lower and Upper change only A–Z and
 * a–z, so UTF-8 multibyte sequences pass through untouched and case-insensitive comparisons match
 * them byte for byte. SameText, ContainsText, StartsText, EndsText and TextLess all fold through
 * Lower, so they agree on what counts as equal. Trimming treats ASCII whitespace and NUL as blank.
 * TryStrToInt64 parses without locale or exceptions, and the UTF-8 helpers count code points by
 * skipping continuation bytes.
 */
#include "base/StrUtil.h"

#include <algorithm>
#include <cstdint>

namespace lw {

namespace {
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// NUL counts as blank, so trailing zero bytes from fixed-size fields are trimmed with the
// whitespace.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0'; }
}  // namespace

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = Lower(c);
    return r;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = Upper(c);
    return r;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
    // An empty needle is found in any text, including an empty one.
    if (needle.empty()) return true;
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                          [](char x, char y) { return Lower(x) == Lower(y); });
    return it != haystack.end();
}

bool StartsText(std::string_view prefix, std::string_view s) {
    // The prefix comes first in the argument list, the reverse of ContainsText.
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

// Every separator produces a split: "a,,b" gives "a", "", "b"; a trailing separator adds an empty
// last part; an empty text gives one empty part.
std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string r;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) r += sep;
        r += parts[i];
    }
    return r;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from.empty()) return s;
    size_t pos = 0;
    // The search resumes after the inserted text, so replacing "a" with "aa" ends instead of
    // looping.
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

bool TryStrToInt64(std::string_view text, long long& out) {
    std::string_view s = TrimView(text);
    if (s.empty()) return false;
    bool neg = false;
    size_t i = 0;
    // The sign comes before any hexadecimal prefix: "-$1F" gives -31.
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text with only a sign or a prefix, such as "+" or "0x", is rejected.
    if (i >= s.size()) return false;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Rejects the digit when v * base + d would exceed the largest unsigned 64-bit value.
        if (v > (~0ULL - d) / base) return false;
        v = v * base + d;
    }
    // Only decimal texts are held to the signed range, with one more allowed when negative for the
    // minimum; a hexadecimal text is cast, so "$FFFFFFFFFFFFFFFF" reads as -1.
    if (base == 10) {
        if (!neg && v > 9223372036854775807ULL) return false;
        if (neg && v > 9223372036854775808ULL) return false;
    }
    // Negation is done on the unsigned value so that 9223372036854775808 with a minus sign maps to
    // the minimum without signed overflow.
    out = neg ? static_cast<long long>(0 - v) : static_cast<long long>(v);
    return true;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Left(std::string_view s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // The cut falls just before the lead byte of code point n, keeping all continuation
            // bytes of the one before; n of 0 gives the empty text, and n beyond the length
            // returns the whole text.
            if (count == n) return std::string(s.substr(0, i));
            ++count;
        }
    }
    return std::string(s);
}

bool TextLess::operator()(std::string_view a, std::string_view b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        // Folded bytes are compared as unsigned, so bytes of UTF-8 sequences sort after all ASCII.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // On a common prefix the shorter text sorts first: "abc" before "ABCD".
    return a.size() < b.size();
}

}  // namespace lw
