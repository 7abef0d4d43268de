/*
 * Wraps PCRE2 8-bit matching. TRegex owns a compiled pattern, and TRegexMatch owns a match-data
 * block that Search fills and the accessors read. Both free their PCRE2 object in the destructor,
 * and moving leaves the source holding null. Group offsets refer to the text given to Search.
 */
#include "values/Regex.h"

// Must be defined before pcre2.h to select the 8-bit API that the std::string data is passed to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

#include "base/Error.h"

namespace lw {

TRegex::TRegex(std::string pattern) : pattern_(std::move(pattern)) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Passing the length lets a pattern contain NUL bytes. With options 0 the pattern is
    // case-sensitive and not in UTF mode.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), 0, &errorCode,
                          &errorOffset, nullptr);
    if (!code_) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(errorCode, buffer, sizeof buffer);
        throw Error("Invalid pattern " + pattern_ + " at offset " + std::to_string(errorOffset) + ": " +
                    reinterpret_cast<const char*>(buffer));
    }
    // JIT is an optimisation only: when the library lacks it, matching
    // falls back to the interpreter.
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    uint32_t captures = 0;
    // The number of capturing groups, which a TRegexMatch needs as maxGroups to record every
    // group.
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount_ = static_cast<int>(captures);
}

TRegex::~TRegex() {
    if (code_) pcre2_code_free(code_);
}

TRegex::TRegex(TRegex&& other) noexcept
    : pattern_(std::move(other.pattern_)), code_(std::exchange(other.code_, nullptr)), groupCount_(other.groupCount_) {}

TRegex& TRegex::operator=(TRegex&& other) noexcept {
    if (this != &other) {
        // The current pattern is freed before the other's is taken over.
        if (code_) pcre2_code_free(code_);
        pattern_ = std::move(other.pattern_);
        code_ = std::exchange(other.code_, nullptr);
        groupCount_ = other.groupCount_;
    }
    return *this;
}

bool TRegex::Search(std::string_view text, TRegexMatch& match) const {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.data_, nullptr);
    // pcre2_match returns 0 when the match data has too few slots. Only the slots that exist are
    // counted, and later groups report unmatched.
    if (rc == 0) rc = static_cast<int>(pcre2_get_ovector_count(match.data_));
    // Negative codes, for no match or an error, leave count_ at 0.
    match.count_ = rc > 0 ? rc : 0;
    return rc > 0;
}

bool TRegex::Matches(std::string_view text) const {
    // One group slot is enough because only success is needed. thread_local gives each thread its
    // own match data.
    thread_local TRegexMatch scratch(1);
    return Search(text, scratch);
}

TRegexMatch::TRegexMatch(int maxGroups) {
    // Slot 0 is the whole match, so maxGroups groups need maxGroups + 1 offset pairs.
    data_ = pcre2_match_data_create(static_cast<uint32_t>(maxGroups + 1), nullptr);
    if (!data_) throw Error("Out of memory for a pattern match");
}

TRegexMatch::~TRegexMatch() {
    if (data_) pcre2_match_data_free(data_);
}

TRegexMatch::TRegexMatch(TRegexMatch&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}

TRegexMatch& TRegexMatch::operator=(TRegexMatch&& other) noexcept {
    if (this != &other) {
        if (data_) pcre2_match_data_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

bool TRegexMatch::Matched(int i) const {
    if (i < 0 || i >= count_) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
    // PCRE2_UNSET marks a group that took no part in the match, such as the untaken side of an
    // alternation.
    return ov[2 * i] != PCRE2_UNSET;
}

size_t TRegexMatch::Start(int i) const {
    // An unmatched group gives 0, the same as a match at offset 0, so check Matched to tell them
    // apart.
    return Matched(i) ? pcre2_get_ovector_pointer(data_)[2 * i] : 0;
}

size_t TRegexMatch::End(int i) const {
    return Matched(i) ? pcre2_get_ovector_pointer(data_)[2 * i + 1] : 0;
}

std::string_view TRegexMatch::Group(std::string_view text, int i) const {
    if (!Matched(i)) return {};
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
    // The offsets index the text given to Search, so the same text must be passed here.
    return text.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
}

}  // namespace lw
