// The date parser of the SQLite destination. SQLite has no function that
// reads a date text in a given layout, so values are rewritten to ISO text
// ("yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd" for dates without a time, with the
// fraction when there is one) and bound as such.
#pragma once

#include "values/DateFormatParser.h"

namespace lw {

class TSqliteDateFormatParser : public TDateFormatParser {
    LW_CLASS(TSqliteDateFormatParser)
public:
    TSqliteDateFormatParser() = default;
    explicit TSqliteDateFormatParser(const TUserLocale& locale) : TDateFormatParser(locale) {}

protected:
    // A value that matches its layout becomes ISO text; any other value is
    // left as it is (the database stores what it is given).
    void AdjustValue() override;
};

// The date parser of the PostgreSQL destination: the server reads ISO text
// in every date and time type, so values are rewritten the same way, and
// COPY and the statements send the same text.
class TPostgresDateFormatParser : public TSqliteDateFormatParser {
    LW_CLASS(TPostgresDateFormatParser)
public:
    TPostgresDateFormatParser() = default;
    explicit TPostgresDateFormatParser(const TUserLocale& locale) : TSqliteDateFormatParser(locale) {}
};

}  // namespace lw
