// TDB2DateFormatParser: the date format parser for DB2 destinations. Layout
// names become DB2 TIMESTAMP_FORMAT format texts (runs of "f" become "FF"
// and the run's length, everything upper-cased), and values are rewritten
// so that TIMESTAMP_FORMAT reads them: local AM/PM and month texts become
// English, an ISODate("...") wrapper is unwrapped, time-zone offsets and
// the words GMT and UTC are cut off, the "T" between date and time becomes
// a blank and a trailing "Z" is dropped. With "detect per record" each
// detected value is rewritten to one layout, the one its column's SQL names.
#pragma once

#include "values/DateFormatParser.h"

namespace lw {

class TDB2DateFormatParser : public TDateFormatParser {
    LW_CLASS(TDB2DateFormatParser)

public:
    // The TIMESTAMP_FORMAT format of a "detect per record" column; its values
    // are normalised to "yyyy-mm-dd hh:nn:ss.fffffffff".
    static constexpr const char* kPerRecordFormat = "YYYY-MM-DD HH24:MI:SS.FF9";

    TDB2DateFormatParser();
    explicit TDB2DateFormatParser(const TUserLocale& locale);

    // "yyyy-mm-dd hh24:mi:ss.ffffff" -> "YYYY-MM-DD HH24:MI:SS.FF6".
    std::string ToDBFormatName(std::string_view name) const override;
    // The TIMESTAMP_FORMAT format of a stored column format: the DB form,
    // with the spreadsheet layouts as the layouts their values are rewritten
    // to, without the zone ("TZR", a trailing "GMT" or "UTC"), with the "T"
    // between date and time ("DDTHH") as a blank and without a trailing "Z".
    // Formats containing "DETECT" keep their "T"s ("AUTO DETECT"); "detect
    // per record" gives kPerRecordFormat. A format containing "ParamName" is
    // an SQL expression and is returned unchanged.
    std::string ToDBFormat(std::string_view storedFormat, int fieldType = 0) const override;

protected:
    void AdjustValue() override;

private:
    void CutZone(std::string& value);
};

}  // namespace lw
