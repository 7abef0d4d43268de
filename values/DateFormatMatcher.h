// Date format matchers: decide whether a destination field is a date field
// and, for one that is, detect its date format from the source sample; they
// also offer the list of formats the user can choose from.
#pragma once

#include <string>
#include <vector>

#include "values/DateFormatParser.h"

namespace lw {

// What a matcher needs from a destination's table structure: its current
// date format parser (replaced when the database type changes, so it is
// asked for each time) and whether a field's type is a date, time,
// date-time, timestamp or timestamp-with-offset type.
class TDateFieldSource {
public:
    virtual ~TDateFieldSource() = default;
    virtual TDateFormatParser* DateFormatParser() const = 0;
    virtual bool IsDateFieldType(const std::string& fieldName) const = 0;
};

class TDateFormatMatcher {
public:
    explicit TDateFormatMatcher(TDateFormatParser* parser = nullptr) : parser_(parser) {}
    virtual ~TDateFormatMatcher() = default;

    // Virtual operations in slot order.
    virtual TDateFormatParser* Parser() const { return parser_; }
    virtual std::string DetectFormat(size_t column, const TSampleRows& rows);
    virtual bool IsEnabled() const { return false; }
    virtual bool IsDateField(const std::string& fieldName) const;

    // The detected format of a date field's column; "" when the matcher is
    // not enabled, the field is no date field or there is no parser.
    std::string MatchFormat(const std::string& fieldName, size_t column, const TSampleRows& rows);
    // The parser's format choices; empty without a parser.
    std::vector<std::string> DateFormatChoices() const;

private:
    TDateFormatParser* parser_;
};

// Table destinations: date fields are those the table structure types as dates.
class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
    explicit TTableDateFormatMatcher(const TDateFieldSource* structure) : structure_(structure) {}
    TDateFormatParser* Parser() const override { return structure_ ? structure_->DateFormatParser() : nullptr; }
    bool IsEnabled() const override { return true; }
    bool IsDateField(const std::string& fieldName) const override;

private:
    const TDateFieldSource* structure_;
};

}  // namespace lw
