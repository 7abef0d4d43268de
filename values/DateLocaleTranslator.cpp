/*
 * Maps the user's local AM/PM texts and month names to English forms and classifies single month
 * or AM/PM words. The Has* methods test whether a local text occurs, and the ToEnglish* methods
 * rewrite it. All state is the four locale texts copied at construction, so every method is const.
 * Local and English month arrays line up by index, so index i means month i+1 in both.
 */
#include "values/DateLocaleTranslator.h"

#include "base/StrUtil.h"

namespace lw {

namespace {
// Lower-case English abbreviations, paired index by index with shortMonths_ in ToEnglishMonths.
const std::array<std::string, 12> kEnglishShort = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
// Full English names, used only for prefix matching in MonthWordToNumber.
const std::array<std::string, 12> kEnglishLong = {"january", "february", "march",     "april",   "may",      "june",
                                                  "july",    "august",   "september", "october", "november", "december"};

// Returns a copy with at most the first occurrence replaced. An empty from would be found at
// position 0, so the text comes back unchanged instead.
std::string ReplaceFirst(std::string_view text, const std::string& from, std::string_view to) {
    std::string result(text);
    if (from.empty()) return result;
    size_t pos = result.find(from);
    if (pos != std::string::npos) result.replace(pos, from.size(), to);
    return result;
}

// An empty part counts as absent, because find would otherwise succeed at position 0 for any text.
bool Contains(std::string_view text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string_view::npos;
}
}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator(const TUserLocale& locale)
    : am_(locale.AmText), pm_(locale.PmText), shortMonths_(locale.ShortMonths), longMonths_(locale.LongMonths) {}

const std::array<std::string, 12>& TDateLocaleTranslator::EnglishMonths() { return kEnglishShort; }

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view value) const {
    return Contains(value, am_) || Contains(value, pm_);
}

std::string TDateLocaleTranslator::ToEnglishAmPm(std::string_view value) const {
    return ReplaceFirst(ReplaceFirst(value, am_, "AM"), pm_, "PM");
}

bool TDateLocaleTranslator::HasLocalMonth(std::string_view value) const {
    // Only the short names are searched. The first one found anywhere in the value ends the loop.
    for (const auto& name : shortMonths_)
        if (Contains(value, name)) return true;
    return false;
}

std::string TDateLocaleTranslator::ToEnglishMonths(std::string_view value) const {
    std::string result(value);
    // Runs January to December with one replacement per month. A later local name can match text
    // written by an earlier step.
    for (size_t i = 0; i < 12; ++i) result = ReplaceFirst(result, shortMonths_[i], kEnglishShort[i]);
    return result;
}

int TDateLocaleTranslator::MonthWordToNumber(std::string_view word) const {
    std::string w = Trim(word);
    auto matchesLocal = [&](const std::array<std::string, 12>& names) {
        for (size_t i = 0; i < 12; ++i)
            if (!names[i].empty() && (w == names[i] || SameText(w, names[i]))) return static_cast<int>(i) + 1;
        return 0;
    };
    // Local names are tried before the English fallbacks, so a local name that spells an English
    // name of another month maps to the local month.
    if (int m = matchesLocal(longMonths_)) return m;
    if (int m = matchesLocal(shortMonths_)) return m;
    std::string lower = LowerCase(w);
    // One trailing dot is dropped, so "Sept." and "sept" both reach the prefix test as "sept".
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    // Fewer than three letters could begin several months ("ma" for March and May), so such words
    // give 0.
    if (lower.size() < 3) return 0;
    // An English name, whole or cut after at least three letters ("Sept").
    for (size_t i = 0; i < 12; ++i) {
        const std::string& full = kEnglishLong[i];
        // Prefix test: "sept" has 4 letters, "september" starts with it, so the result is 9.
        if (lower.size() <= full.size() && full.compare(0, lower.size(), lower) == 0) return static_cast<int>(i) + 1;
    }
    // A local short name written without its trailing "." or in another case.
    for (size_t i = 0; i < 12; ++i) {
        // The local name is lowered and loses one trailing dot in the same way as the word, so
        // both sides compare in the same form.
        std::string local = LowerCase(shortMonths_[i]);
        if (!local.empty() && local.back() == '.') local.pop_back();
        if (!local.empty() && local == lower) return static_cast<int>(i) + 1;
    }
    return 0;
}

int TDateLocaleTranslator::AmPmKind(std::string_view text) const {
    std::string t = Trim(text);
    if (t.empty()) return 0;
    // AM is tested first, so a text that passes both tests counts as 1.
    if (SameText(t, "AM") || SameText(t, "A.M.") || (!am_.empty() && (t == am_ || SameText(t, am_)))) return 1;
    if (SameText(t, "PM") || SameText(t, "P.M.") || (!pm_.empty() && (t == pm_ || SameText(t, pm_)))) return 2;
    return 0;
}

}  // namespace lw
