/*
 * Recognises texts that mean no value: an exact pair for every column type, and wider, trimmed,
 * case-insensitive lists for numeric and boolean columns.
 */
#include "values/NullText.h"

#include <string>

#include "base/StrUtil.h"

namespace lw {

bool IsNullText(std::string_view text) { return text == "null" || text == "(null)"; }

bool IsNullNumberText(std::string_view text) {
    const std::string t = LowerCase(Trim(text));
    for (const char* word : {"", "-", "--", "null", "n/a", "na", "nan"})
        if (t == word) return true;
    // Only the exact "(null)" counts here, because the trimmed list above does not contain it.
    return text == "(null)";
}

bool IsNullBooleanText(std::string_view text) {
    const std::string t = LowerCase(Trim(text));
    return t.empty() || t == "n/a" || IsNullText(text);
}

}  // namespace lw
