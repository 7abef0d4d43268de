// Small text helpers shared by every library: ASCII case folding, trimming,
// splitting. Texts are UTF-8; "without regard to case" is ASCII folding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lw {

std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
bool ContainsText(std::string_view haystack, std::string_view needle);  // case-insensitive
bool StartsText(std::string_view prefix, std::string_view s);           // case-insensitive
bool EndsText(std::string_view suffix, std::string_view s);             // case-insensitive
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

// Integer parsing as the profile files read them: optional sign, decimal
// digits or "$"/"0x" hexadecimal; false when the whole text is not a number.
bool TryStrToInt64(std::string_view s, long long& out);

// Number of Unicode code points in a UTF-8 text.
size_t Utf8Length(std::string_view s);
// The first n code points of a UTF-8 text.
std::string Utf8Left(std::string_view s, size_t n);

// Case-insensitive less-than for ordered maps keyed by names.
struct TextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace lw
