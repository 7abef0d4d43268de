// TDateFormatParser: names the layout of a date value out of the catalogue
// (detection), rewrites the value so the database's conversion function can
// read it (normalisation), turns a layout name into the format text that
// goes into the SQL (DB format), and parses a value into a TDateTime.
//
// The base class serves destinations without a date dialect: a layout's DB
// form is its name and values are only converted from spreadsheet serials.
// TDB2DateFormatParser adds DB2's rules. The parser is created by class
// name through the class registry ("UDB2DateFormatParser.TDB2DateFormatParser");
// it is used by one conversion at a time and is not safe for concurrent use.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "values/DateFormatDetector.h"
#include "values/DateLocaleTranslator.h"
#include "values/DateTime.h"
#include "values/UserLocale.h"

namespace lw {

// Sample rows of a source: rows of texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

class TDateFormatParser : public TObject {
    LW_CLASS(TDateFormatParser)

public:
    static constexpr const char* kAutoDetect = "Auto Detect";
    static constexpr const char* kDetectPerRecord = "detect per record";

    // Reads the locale texts from TUserLocale::Current().
    TDateFormatParser();
    explicit TDateFormatParser(const TUserLocale& locale);
    ~TDateFormatParser() override;

    // "Auto Detect" followed by the DB form of every layout, in catalogue
    // order (89 entries).
    const std::vector<std::string>& DateFormatChoices() const { return choices_; }

    // Empties the month and AM/PM caches, then names the value's layout, or
    // "Cannot Detect".
    std::string DetectFormat(std::string_view value);
    // Empties the caches of formats found to carry local month names or
    // AM/PM designators.
    void ResetCaches();

    // The DB form of a layout name.
    virtual std::string ToDBFormatName(std::string_view name) const;
    // ToDBFormatName("yyyy-mm-dd hh24:mi:ss").
    std::string DefaultDBFormat() const;
    // The DB form of the value's layout, DefaultDBFormat() when undetectable.
    virtual std::string DetectDBFormat(std::string_view value);
    // The format text the SQL builder places next to the value in the
    // database's conversion call. fieldType is the destination column's field
    // type (ordinal of the data-access layer's enumeration); not consulted by
    // this class or by DB2. The base returns the stored format unchanged.
    virtual std::string ToDBFormat(std::string_view storedFormat, int fieldType = 0) const;

    // The value rewritten for the database. format is a layout name, a DB
    // form, "detect per record" or any other text. The value is first
    // trimmed of white space and of one pair of enclosing quotes that has no
    // quote of its kind inside (a doubled quote stays doubled, so text
    // escaped for an SQL literal stays escaped); an empty value gives
    // "". Spreadsheet serials become "hh:nn:ss" ("Excel Time"), "yyyy-mm-dd"
    // ("Excel Date") or "yyyy-mm-dd hh:nn:ss" ("Excel DateTime"), the text the
    // format's DB2 form reads; a serial out of range raises ConversionError
    // "'<number>' is not a valid date and time"; a serial layout given for a
    // value that is not a number keeps the value (the database reports it).
    std::string NormalizeValue(std::string_view value, std::string_view format);

    // For a layout of the catalogue (not "detect per record", not a
    // spreadsheet serial): raises ConversionError "'<value>' is not a valid
    // date for the layout <format>" when the value is not written in that
    // layout, and "'<value>' is not a valid date and time" when its parts
    // name no real moment. Any other format accepts every value.
    void CheckValue(std::string_view value, std::string_view format);

    // The date and time the value denotes in the given layout (a layout
    // name, its DB form, or "detect per record" to detect the layout of each
    // value). A layout that is unknown or does not match the value gives
    // 1900-01-01 00:00:00. A value whose parts name no real moment (31 April,
    // hour 25, an unknown month word or AM/PM text) raises ConversionError
    // "'<value>' is not a valid date and time". Decided cases:
    //  - "yyyymmdd": the year is the century group and the two digits (19991231
    //    is 1999-12-31); other two-digit years are 2000 + yy;
    //  - fractions of 1, 2, 3, 6, 7 or 9 digits are the decimal fraction of
    //    the second ("ss.ff" 30.12 is 120 ms, "ss.fffffff" keeps 100 ns steps);
    //  - "Excel Date", "Excel Time", "Excel DateTime": the serial counts days
    //    from 1899-12-30, rounded to the millisecond;
    //  - 12-hour layouts: 12 AM is hour 0, 1..11 PM add 12, 12 PM stays 12;
    //  - a time-zone offset is not applied: the result is the wall-clock time
    //    as written, as the normalised text sent to the database is.
    TDateTime ParseDateTime(std::string_view value, std::string_view format);

    // Column detection over sample rows: the DB form of the last detectable
    // non-empty value other than "N/A"; DefaultDBFormat() when there is none.
    std::string DetectColumnFormat(const TSampleRows& rows, size_t column);
    // The layout name of the last non-empty value ("N/A" included), "Cannot
    // Detect" for an undetectable one, "CANNOT DETECT" when nothing was looked at.
    std::string DetectColumnFormatRaw(const TSampleRows& rows, size_t column);

    // True when the format text is one this parser reads: empty, "Auto
    // Detect" or "detect per record" (any letter case), a layout of the
    // catalogue or its DB form, a native format or a spreadsheet serial.
    // Any other text would pass values through unchecked.
    bool IsKnownFormat(std::string_view format);

    // The catalogue name of a DB form (ASCII case ignored), "" when unknown.
    std::string CatalogueNameOf(std::string_view dbForm) const;

    TDateFormatDetector& Detector() { return *detector_; }
    const TDateLocaleTranslator& Translator() const { return *translator_; }
    const std::set<std::string>& MonthFormatCache() const { return monthFormats_; }
    const std::set<std::string>& AmPmFormatCache() const { return amPmFormats_; }

protected:
    // Fills the name lists and the choices; each constructor of a class that
    // overrides ToDBFormatName calls it again so that its DB forms are used.
    void Initialize();
    // Hooks in slot order.
    virtual void InitNativeFormats() {}
    virtual void ConvertNative() {}
    virtual void AdjustValue() {}

    // State of the value being normalised.
    std::string& ValueText() { return value_; }
    const std::string& EffectiveFormat() const { return effectiveFormat_; }
    const std::string& GivenFormat() const { return givenFormat_; }
    std::set<std::string>& MonthFormats() { return monthFormats_; }
    std::set<std::string>& AmPmFormats() { return amPmFormats_; }
    std::set<std::string, TextLess>& NativeFormats() { return nativeFormats_; }

private:
    // What a format text stands for. A column passes the same format for
    // every value, so this is worked out once per format text, not per value.
    struct TFormatInfo {
        bool PerRecord = false;                  // "detect per record", any letter case
        std::string Resolved;                    // ResolveFormat of the text
        const TDateFormatEntry* Given = nullptr;  // the layout the text names itself
        const TDateFormatEntry* Entry = nullptr;  // the layout of Resolved
        bool Native = false;                     // Resolved is a native format
        bool Serial = false;                     // Resolved is a spreadsheet layout
    };
    // The cached facts of a format text. The reference stays valid until the
    // next call (a full cache is emptied when a new text comes).
    const TFormatInfo& FormatInfo(std::string_view format);
    // ParseDateTime for the text value unwraps to, in the given layout (null
    // for none) or, with perRecord, in the layout detected for it.
    TDateTime ParseIn(std::string_view value, const TDateFormatEntry* entry, bool perRecord);
    void ConvertSerial();
    // The catalogue name for a layout name or DB form, else the text itself.
    std::string ResolveFormat(std::string_view format) const;

    std::map<std::string, std::string, TextLess> dbNames_;  // DB form -> catalogue name
    mutable std::string lastFormat_, lastResolved_;          // ResolveFormat's last answer
    std::map<std::string, TFormatInfo, std::less<>> formatInfos_;
    // The last successful parse: a value is parsed when it is checked and
    // again when it is rewritten, in the same layout.
    const TDateFormatEntry* parsedEntry_ = nullptr;
    std::string parsedText_;
    TDateTime parsed_;
    std::string upper_;  // upper-cased text for matching, reused
    std::set<std::string, TextLess> nativeFormats_;
    std::set<std::string> monthFormats_;
    std::set<std::string> amPmFormats_;
    std::string givenFormat_, effectiveFormat_, value_;
    std::unique_ptr<TDateFormatDetector> detector_;
    std::unique_ptr<TDateLocaleTranslator> translator_;
    std::string decimalSeparator_;
    std::vector<std::string> choices_;
};

}  // namespace lw
