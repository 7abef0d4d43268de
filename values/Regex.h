// A compiled PCRE2 pattern (8-bit, no UTF mode: texts are matched byte-wise,
// which suits the ASCII date and number layouts) in a move-only wrapper.
// Patterns are compiled once and JIT-compiled where the library supports it;
// a compiled pattern may be shared by many threads, while each match uses
// its own match block (TRegexMatch).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace lw {

class TRegexMatch;

class TRegex {
public:
    // Compiles the pattern (case-sensitive, single-line); raises Error with
    // the library's message and the offset when the pattern is invalid.
    explicit TRegex(std::string pattern);
    ~TRegex();
    TRegex(TRegex&& other) noexcept;
    TRegex& operator=(TRegex&& other) noexcept;
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    const std::string& Pattern() const { return pattern_; }
    // Number of capturing groups of the pattern.
    int GroupCount() const { return groupCount_; }

    // True when the pattern matches somewhere in text; groups land in match.
    bool Search(std::string_view text, TRegexMatch& match) const;
    // Match without keeping groups.
    bool Matches(std::string_view text) const;

private:
    std::string pattern_;
    pcre2_real_code_8* code_ = nullptr;
    int groupCount_ = 0;
};

// The match block of one thread: group offsets of the last successful Search.
class TRegexMatch {
public:
    explicit TRegexMatch(int maxGroups = 24);
    ~TRegexMatch();
    TRegexMatch(TRegexMatch&& other) noexcept;
    TRegexMatch& operator=(TRegexMatch&& other) noexcept;
    TRegexMatch(const TRegexMatch&) = delete;
    TRegexMatch& operator=(const TRegexMatch&) = delete;

    // Number of groups set by the last match (group 0 is the whole match).
    int Count() const { return count_; }
    // True when group i took part in the match.
    bool Matched(int i) const;
    size_t Start(int i) const;
    size_t End(int i) const;
    // The text of group i within the searched text ("" when unset).
    std::string_view Group(std::string_view text, int i) const;

private:
    friend class TRegex;
    pcre2_real_match_data_8* data_ = nullptr;
    int count_ = 0;
};

}  // namespace lw
