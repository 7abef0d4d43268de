// The words for true and false, one list for every writer: the table
// writer's typed binding and the SQL file writer's literals read a value the
// same way.
#pragma once

#include <optional>
#include <string_view>

namespace lw {

// true for "true", "t", "yes", "y", "on", "是" and a number other than 0;
// false for "false", "f", "no", "n", "off", "否" and 0 (words in any case,
// blanks around ignored); no value for every other text.
std::optional<bool> ParseBooleanText(std::string_view text);

// The value of ParseBooleanText; raises ConversionError
// "'<text>' is not a valid boolean value" for a text that is neither.
bool BooleanFromText(std::string_view text);

}  // namespace lw
