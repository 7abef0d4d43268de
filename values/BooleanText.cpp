/*
 * Reads a boolean from text by matching trimmed, lower-cased words first and then a whole-text
 * number; BooleanFromText turns a text that is neither into a ConversionError.
 */
#include "values/BooleanText.h"

#include <charconv>
#include <string>

#include "base/Error.h"
#include "base/StrUtil.h"

namespace lw {

std::optional<bool> ParseBooleanText(std::string_view text) {
    const std::string t = LowerCase(Trim(text));
    for (const char* word : {"true", "t", "yes", "y", "on", "是"})
        if (t == word) return true;
    for (const char* word : {"false", "f", "no", "n", "off", "否"})
        if (t == word) return false;
    std::string_view number = t;
    // from_chars does not accept a leading plus, so it is dropped first; "+0" then reads as false,
    // and "1x" gives no value because the whole text must be consumed.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (!number.empty() && ec == std::errc() && end == number.data() + number.size()) return v != 0;
    return std::nullopt;
}

bool BooleanFromText(std::string_view text) {
    if (auto value = ParseBooleanText(text)) return *value;
    throw ConversionError("'" + std::string(text) + "' is not a valid boolean value");
}

}  // namespace lw
