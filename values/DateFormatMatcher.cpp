/*
 * Detection and the format choice list are forwarded to the parser that the virtual Parser()
 * reports, and the table matcher fetches it from its structure on each call. MatchFormat detects
 * only when the matcher is enabled and the field counts as a date field.
 */
#include "values/DateFormatMatcher.h"

namespace lw {

std::string TDateFormatMatcher::DetectFormat(size_t column, const TSampleRows& rows) {
    TDateFormatParser* parser = Parser();
    return parser ? parser->DetectColumnFormat(rows, column) : std::string();
}

// The base treats no field as a date, and its IsEnabled is also false, so the base MatchFormat
// always gives an empty text.
bool TDateFormatMatcher::IsDateField(const std::string&) const { return false; }

std::string TDateFormatMatcher::MatchFormat(const std::string& fieldName, size_t column, const TSampleRows& rows) {
    if (!IsEnabled() || !IsDateField(fieldName) || !Parser()) return {};
    return DetectFormat(column, rows);
}

std::vector<std::string> TDateFormatMatcher::DateFormatChoices() const {
    TDateFormatParser* parser = Parser();
    return parser ? parser->DateFormatChoices() : std::vector<std::string>();
}

bool TTableDateFormatMatcher::IsDateField(const std::string& fieldName) const {
    return structure_ && structure_->IsDateFieldType(fieldName);
}

}  // namespace lw
