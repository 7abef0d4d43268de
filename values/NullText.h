// The texts that stand for "no value", one list for every writer: the table
// writer's typed binding and the SQL file writer's literals agree on them.
#pragma once

#include <string_view>

namespace lw {

// "null" and "(null)", exactly: NULL in a column of any type.
bool IsNullText(std::string_view text);

// In a numeric column also "", "-", "--", "n/a", "na" and "nan" (any case,
// blanks around ignored).
bool IsNullNumberText(std::string_view text);

// In a boolean column also "" and "n/a" (any case, blanks around ignored).
bool IsNullBooleanText(std::string_view text);

}  // namespace lw
