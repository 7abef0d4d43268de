// Date format parsers: DB forms, the DB2 format text, normalising values for
// TIMESTAMP_FORMAT, parsing into date-times, locale translation and caches.
#include <gtest/gtest.h>

#include "base/Error.h"
#include "base/RttiUtil.h"
#include "values/ClassInit.h"
#include "values/DB2DateFormatParser.h"

namespace lw {
namespace {

// Built field by field, so the tests do not depend on which C-library locales are installed:
// German month names, a comma decimal separator and empty AM/PM texts, which the AM/PM tests below
// rely on.
TUserLocale German() {
    TUserLocale l;
    l.AmText = "";  // the C library's German locale has no AM/PM texts
    l.PmText = "";
    l.ShortMonths = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    l.LongMonths = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    l.DecimalSeparator = ",";
    return l;
}

// English in every field except the AM/PM designators, so local designators are tested on their
// own.
TUserLocale WithAmPm(const char* am, const char* pm) {
    TUserLocale l = TUserLocale::English();
    l.AmText = am;
    l.PmText = pm;
    return l;
}

// Nine fraction digits make every nanosecond visible in the expected texts.
std::string Text(const TDateTime& d) { return d.ToText(9); }

// Registering a second time must neither fail nor disturb creation by name. The DB2 parser's
// default is the uppercase DB2 form; the base parser's default is the lowercase generic form.
TEST(DateFormatParser, RegistryCreatesTheParsersByName) {
    RegisterValuesClasses();
    RegisterValuesClasses();
    auto db2 = TRttiUtil::CreateInstanceAs<TDateFormatParser>(DBClassName("DB2", "DateFormatParser"));
    EXPECT_STREQ(db2->ClassName(), "TDB2DateFormatParser");
    EXPECT_EQ(db2->DefaultDBFormat(), "YYYY-MM-DD HH24:MI:SS");
    auto plain = TRttiUtil::CreateInstanceAs<TDateFormatParser>("UDateFormatParser.TDateFormatParser");
    EXPECT_EQ(plain->DefaultDBFormat(), "yyyy-mm-dd hh24:mi:ss");
}

// There are 89 entries: "Auto Detect" first, then the DB forms in a fixed order ending with "EXCEL
// DATETIME". The base parser keeps the generic lowercase spelling at the same positions.
TEST(DateFormatParser, ChoicesAreAutoDetectAndEveryDBFormInOrder) {
    TDB2DateFormatParser db2(TUserLocale::English());
    const auto& choices = db2.DateFormatChoices();
    ASSERT_EQ(choices.size(), 89u);
    EXPECT_EQ(choices[0], "Auto Detect");
    EXPECT_EQ(choices[1], "DD/MON/YYYY:HH24:MI:SS TZR");
    EXPECT_EQ(choices[88], "EXCEL DATETIME");
    TDateFormatParser plain(TUserLocale::English());
    EXPECT_EQ(plain.DateFormatChoices()[24], "yyyy-mm-dd hh24:mi:ss.fff");
}

// The DB2 name is the uppercased text with each run of f written as FF plus the run's length,
// taking at most 12 at a time. So 13 f's become "FF12FF1". The base parser returns names
// unchanged.
TEST(DateFormatParser, DB2FormNamesRewriteFractionRuns) {
    TDB2DateFormatParser db2(TUserLocale::English());
    EXPECT_EQ(db2.ToDBFormatName("yyyy-mm-dd hh24:mi:ss.fff"), "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(db2.ToDBFormatName("yyyy-mm-dd hh24:mi:ss.ffffff"), "YYYY-MM-DD HH24:MI:SS.FF6");
    EXPECT_EQ(db2.ToDBFormatName("yyyy-mm-dd hh24:mi:ss.fffffff TZR"), "YYYY-MM-DD HH24:MI:SS.FF7 TZR");
    EXPECT_EQ(db2.ToDBFormatName("ss.fffffffffffff"), "SS.FF12FF1");
    EXPECT_EQ(db2.ToDBFormatName("Excel Date"), "EXCEL DATE");
    EXPECT_EQ(db2.ToDBFormatName("Auto Detect"), "AUTO DETECT");
    TDateFormatParser plain(TUserLocale::English());
    EXPECT_EQ(plain.ToDBFormatName("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh24:mi:ss.fff");
    EXPECT_EQ(plain.ToDBFormat("mon dd, yyyy"), "mon dd, yyyy");
}

// ToDBFormat yields the text TIMESTAMP_FORMAT receives. A "T" between date and time becomes a
// blank, and Z and zone words are dropped. The Excel kinds and ISODate map to ISO-like layouts,
// and "detect per record" maps to nine fraction digits. Text that is no pure layout, such as
// "DATE(ParamName)", passes through unchanged.
TEST(DateFormatParser, DB2FormatTextForTimestampFormat) {
    TDB2DateFormatParser db2(TUserLocale::English());
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-mm-ddThh24:mi:ss.fffZ", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"YYYY-MM-DDTHH24:MI:SS.FF3Z", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"Excel DateTime", "YYYY-MM-DD HH24:MI:SS"},
        {"EXCEL DATE", "YYYY-MM-DD"},
        {"Excel Time", "HH24:MI:SS"},
        {"ISODate", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"Auto Detect", "AUTO DETECT"},
        {"yyyy-mm-dd", "YYYY-MM-DD"},
        {"dd/mon/yyyy:hh24:mi:ss TZR", "DD/MON/YYYY:HH24:MI:SS"},
        {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "YYYY-MM-DD HH24:MI:SS.FF6"},
        // The zone words leave the format as normalising leaves the values,
        // and a "T" inside a word is no date-time separator.
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", "DY MON DD YYYY HH24:MI:SS"},
        {"yyyy-mm-dd hh24:mi:ss UTC", "YYYY-MM-DD HH24:MI:SS"},
        {"DD MONTH YYYY", "DD MONTH YYYY"},
        {"DATE(ParamName)", "DATE(ParamName)"},
        {"detect per record", "YYYY-MM-DD HH24:MI:SS.FF9"},
    };
    // Streaming the stored text names the failing case in the test output.
    for (const auto& [stored, expected] : cases) EXPECT_EQ(db2.ToDBFormat(stored), expected) << stored;
}

// An undetectable value gives the default DB format. A bare number below 1 is detected as "Excel
// Time".
TEST(DateFormatParser, DetectDBFormatFallsBackToTheDefault) {
    TDB2DateFormatParser db2(TUserLocale::English());
    EXPECT_EQ(db2.DetectDBFormat("2014-01-31 10:20:30.123"), "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(db2.DetectDBFormat("abc"), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(db2.DetectFormat("0.5"), "Excel Time");
}

// One NormalizeValue case: the cell text, the column's format, and the text expected for
// TIMESTAMP_FORMAT.
struct NormalizeCase {
    const char* value;
    const char* format;
    const char* expected;
};

class DB2Normalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(DB2Normalize, RewritesTheValueForTimestampFormat) {
    TDB2DateFormatParser db2(TUserLocale::English());
    EXPECT_EQ(db2.NormalizeValue(GetParam().value, GetParam().format), GetParam().expected)
        << GetParam().value << " as " << GetParam().format;
}

// Serial arithmetic for these cases: 43831 days after 1899-12-30 is 2020-01-01, and .5 of a day is
// 12:00:00. For 0.1 of a day, 8640 seconds give 02:24:00. Zone suffixes, the ISODate("...")
// wrapper and one layer of outer blanks and quotes are removed. Month abbreviations are
// lowercased, while day names and texts that cannot be read are left as given.
INSTANTIATE_TEST_SUITE_P(
    Values, DB2Normalize,
    ::testing::Values(
        NormalizeCase{"", "yyyy-mm-dd", ""},
        NormalizeCase{"2014-01-31T10:20:30Z", "YYYY-MM-DDTHH24:MI:SSZ", "2014-01-31 10:20:30"},
        NormalizeCase{"2014-01-31 10:20:30+05:30", "yyyy-mm-dd hh24:mi:ssTZR", "2014-01-31 10:20:30"},
        NormalizeCase{"2014-01-31 10:20:30-0500", "YYYY-MM-DD HH24:MI:SSTZR", "2014-01-31 10:20:30"},
        NormalizeCase{"31/Jan/2014:10:20:30 +0530", "dd/mon/yyyy:hh24:mi:ss TZR", "31/jan/2014:10:20:30"},
        NormalizeCase{"43831", "Excel Date", "2020-01-01"},
        NormalizeCase{"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00"},
        NormalizeCase{"0.25", "Excel Time", "06:00:00"},
        NormalizeCase{"0.1", "Excel Time", "02:24:00"},
        // The text follows the column's format, which TIMESTAMP_FORMAT reads.
        NormalizeCase{"43831", "Excel DateTime", "2020-01-01 00:00:00"},
        NormalizeCase{"43831.5", "Excel Date", "2020-01-01"},
        NormalizeCase{"43831.5", "detect per record", "2020-01-01 12:00:00.000000000"},
        NormalizeCase{"ISODate(\"2014-01-31T10:20:30.123Z\")", "ISODate", "2014-01-31 10:20:30.123"},
        NormalizeCase{"ISODate(\"2014-01-31T10:20:30.123+0100\")", "ISODate", "2014-01-31 10:20:30.123"},
        NormalizeCase{"isodate(\"2014-01-31T10:20:30.123\")", "ISODate", "2014-01-31 10:20:30.123"},
        NormalizeCase{"2014-01-31T10:20:30.123Z", "ISODate", "2014-01-31 10:20:30.123"},
        NormalizeCase{"2014-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2014-01-31 10:20:30"},
        NormalizeCase{"Fri Jan 31 2014 10:20:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR",
                      "Fri jan 31 2014 10:20:30"},
        // The year at the end is no zone; nor are the seconds of a value
        // written without one.
        NormalizeCase{"Fri Jan 31 10:20:30 +0000 2014", "dy mon dd hh24:mi:ss TZR yyyy", "Fri jan 31 10:20:30 2014"},
        NormalizeCase{"2014-01-31 10:20:30", "yyyy-mm-dd hh24:mi:ssTZR", "2014-01-31 10:20:30"},
        // Per record, every detected value takes the layout of the column's
        // one SQL format; an undetectable one is left for the database.
        NormalizeCase{"2014-01-31T10:20:30+01:00", "detect per record", "2014-01-31 10:20:30.000000000"},
        NormalizeCase{"31 Jan 2014", "Detect Per Record", "2014-01-31 00:00:00.000000000"},
        NormalizeCase{"ISODate(\"2014-01-31T10:20:30.123Z\")", "detect per record", "2014-01-31 10:20:30.123000000"},
        NormalizeCase{"what", "detect per record", "what"},
        NormalizeCase{" '2014-01-31' ", "yyyy-mm-dd", "2014-01-31"},
        NormalizeCase{"\"2014-01-31\"", "yyyy-mm-dd", "2014-01-31"},
        // Text escaped for an SQL literal is never unescaped.
        NormalizeCase{"''2014-01-31''", "yyyy-mm-dd", "''2014-01-31''"},
        NormalizeCase{"''||x||''", "detect per record", "''||x||''"},
        NormalizeCase{"ISODate(\"''||x||''\")", "ISODate", "''||x||''"},
        // Words with a capital T or ending in Z stay whole.
        NormalizeCase{"31-OCT-14", "dd-mon-yy", "31-OCT-14"},
        NormalizeCase{"Tue, 31 Jan 2014", "dy, dd mon yyyy", "Tue, 31 jan 2014"},
        NormalizeCase{"10:20:30 PM", "hh24:mi:ss AM", "10:20:30 PM"},
        NormalizeCase{"not a date", "yyyy-mm-dd", "not a date"},
        NormalizeCase{"abc", "Excel Date", "abc"}));

// The base parser leaves ISO text with T and Z untouched but still turns spreadsheet serials into
// dates.
TEST(DateFormatParser, BaseClassOnlyConvertsSerials) {
    TDateFormatParser plain(TUserLocale::English());
    EXPECT_EQ(plain.NormalizeValue("2014-01-31T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"), "2014-01-31T10:20:30Z");
    EXPECT_EQ(plain.NormalizeValue("43831", "Excel Date"), "2020-01-01");
}

// With the German locale both "," and "." are read as the decimal point. 2958465 is the last
// serial accepted, giving 9999-12-31. Larger values and negative ones raise ConversionError, and
// the message quotes the value.
TEST(DateFormatParser, SerialsReadTheLocaleDecimalSeparatorAndRejectOutOfRange) {
    TDB2DateFormatParser db2(German());
    EXPECT_EQ(db2.NormalizeValue("43831,5", "Excel DateTime"), "2020-01-01 12:00:00");
    EXPECT_EQ(db2.NormalizeValue("43831.75", "Excel DateTime"), "2020-01-01 18:00:00");
    EXPECT_EQ(db2.NormalizeValue("2958465", "Excel Date"), "9999-12-31");
    try {
        db2.NormalizeValue("3000000", "Excel Date");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'3000000' is not a valid date and time");
    }
    EXPECT_THROW(db2.NormalizeValue("-2", "Excel Date"), ConversionError);
}

// A local month becomes its lowercase English abbreviation. The translation is cached under the
// lowercased format, so "DD MON YYYY" and "dd mon yyyy" share one entry. Because empty designators
// never match, the AM/PM cache stays empty. DetectFormat clears the month cache, and ResetCaches
// clears the AM/PM cache.
TEST(DateFormatParser, LocalMonthsAndAmPmBecomeEnglishAndAreCached) {
    TDB2DateFormatParser german(German());
    EXPECT_EQ(german.NormalizeValue("31 Mär 2014", "DD MON YYYY"), "31 mar 2014");
    EXPECT_EQ(german.MonthFormatCache().count("dd mon yyyy"), 1u);
    EXPECT_EQ(german.NormalizeValue("3 Okt 2014", "dd mon yyyy"), "3 oct 2014");
    // Empty local designators never match: nothing is inserted.
    EXPECT_EQ(german.NormalizeValue("10:20:30 PM", "hh24:mi:ss AM"), "10:20:30 PM");
    EXPECT_TRUE(german.AmPmFormatCache().empty());
    german.DetectFormat("x");
    EXPECT_TRUE(german.MonthFormatCache().empty());

    TDB2DateFormatParser local(WithAmPm("vorm.", "nachm."));
    EXPECT_EQ(local.NormalizeValue("10:20:30 nachm.", "hh24:mi:ss AM"), "10:20:30 PM");
    EXPECT_EQ(local.AmPmFormatCache().count("hh24:mi:ss AM"), 1u);
    local.ResetCaches();
    EXPECT_TRUE(local.AmPmFormatCache().empty());
}

// HasLocalMonth matches case-sensitively, and ToEnglishMonths replaces only the first occurrence.
// MonthWordToNumber ignores case and accepts short or long names, as well as a prefix of a long
// name with an optional trailing period ("Sept", "Febr."). Extra letters, unknown words and the
// empty word give 0.
TEST(DateLocaleTranslator, TranslatesFirstOccurrencesCaseSensitively) {
    TDateLocaleTranslator t(German());
    EXPECT_TRUE(t.HasLocalMonth("1. Mär 2014"));
    EXPECT_FALSE(t.HasLocalMonth("1. mär 2014"));
    EXPECT_EQ(t.ToEnglishMonths("Mai Mai"), "may Mai");
    EXPECT_FALSE(t.HasLocalAmPm("anything"));
    const std::pair<const char*, int> words[] = {{"Jan", 1},  {"Mär", 3},      {"März", 3}, {"OKT", 10},
                                                 {"dec", 12}, {"September", 9}, {"Sept", 9}, {"Febr.", 2},
                                                 {"x", 0},    {"Janx", 0},      {"", 0}};
    for (const auto& [word, month] : words) EXPECT_EQ(t.MonthWordToNumber(word), month) << word;
}

// One ParseDateTime case; the expected text is written with nine fraction digits.
struct ParseCase {
    const char* value;
    const char* format;
    const char* expected;  // ToText(9)
};

class ParseDateTime : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateTime, GivesTheMomentTheTextDenotes) {
    TDB2DateFormatParser db2(TUserLocale::English());
    EXPECT_EQ(Text(db2.ParseDateTime(GetParam().value, GetParam().format)), GetParam().expected)
        << GetParam().value << " as " << GetParam().format;
}

// Text that does not fit, or a layout that is not known, gives 1900-01-01 00:00:00 instead of
// raising. A two-digit year 14 reads as 2014. A fraction .5 of any length is 500000000 ns. 12 AM
// is hour 0, 12 PM is 12 and 10 PM is 22. Excel Time 0.25 lands on day zero, 1899-12-30, at 06:00.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseDateTime,
    ::testing::Values(
        ParseCase{"31 Jan 2014", "dd mon yyyy", "2014-01-31 00:00:00.000000000"},
        ParseCase{"x", "yyyy-mm-dd", "1900-01-01 00:00:00.000000000"},
        ParseCase{"2014-01-31", "no such layout", "1900-01-01 00:00:00.000000000"},
        ParseCase{"2014-01-31 10:20:30", "YYYY-MM-DD HH24:MI:SS", "2014-01-31 10:20:30.000000000"},
        // The century group of "yyyymmdd" belongs to the year.
        ParseCase{"19991231", "yyyymmdd", "1999-12-31 00:00:00.000000000"},
        ParseCase{"20140131", "yyyymmdd", "2014-01-31 00:00:00.000000000"},
        ParseCase{"31/01/14", "dd/mm/yy", "2014-01-31 00:00:00.000000000"},
        // Fractions are decimal fractions of the second, whatever their length.
        ParseCase{"2014-01-31 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f", "2014-01-31 10:20:30.500000000"},
        ParseCase{"2014-01-31 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff", "2014-01-31 10:20:30.120000000"},
        ParseCase{"2014-01-31 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff", "2014-01-31 10:20:30.123000000"},
        ParseCase{"2014-01-31 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", "2014-01-31 10:20:30.123456000"},
        ParseCase{"2014-01-31 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2014-01-31 10:20:30.123456700"},
        ParseCase{"2014-01-31 10:20:30.999999999", "YYYY-MM-DD HH24:MI:SS.FF9", "2014-01-31 10:20:30.999999999"},
        ParseCase{"2014-01-31-10.20.30.000001", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2014-01-31 10:20:30.000001000"},
        // Spreadsheet serials count days from 1899-12-30.
        ParseCase{"43831", "Excel Date", "2020-01-01 00:00:00.000000000"},
        ParseCase{"43831.5", "Excel DateTime", "2020-01-01 12:00:00.000000000"},
        ParseCase{"0.25", "EXCEL TIME", "1899-12-30 06:00:00.000000000"},
        // 12-hour clocks.
        ParseCase{"01/31/2014 10:20:30 PM", "mm/dd/yyyy hh:mi:ss AM", "2014-01-31 22:20:30.000000000"},
        ParseCase{"01/31/2014 12:20:30 AM", "mm/dd/yyyy hh:mi:ss AM", "2014-01-31 00:20:30.000000000"},
        ParseCase{"01/31/2014 12:20:30 pm", "mm/dd/yyyy hh:mi:ss AM", "2014-01-31 12:20:30.000000000"},
        ParseCase{"Jan 31 2014 10:20", "mon dd yyyy hh:miAM", "2014-01-31 10:20:00.000000000"},
        // The zone is not applied; its hour does not replace the time's.
        ParseCase{"2014-01-31 10:20:30+05:30", "yyyy-mm-dd hh24:mi:ssTZR", "2014-01-31 10:20:30.000000000"},
        ParseCase{"Fri Jan 31 10:20:30 +0000 2014", "dy mon dd hh24:mi:ss TZR yyyy", "2014-01-31 10:20:30.000000000"},
        // Letter case, blanks and quotes as detection accepts them.
        ParseCase{" '2014-01-31t10:20:30z' ", "yyyy-mm-ddThh24:mi:ssZ", "2014-01-31 10:20:30.000000000"},
        ParseCase{"28 February 2014", "dd mon yyyy", "2014-02-28 00:00:00.000000000"},
        ParseCase{"2014-01-31T10:20:30", "detect per record", "2014-01-31 10:20:30.000000000"},
        ParseCase{"ISODate(\"2014-01-31T10:20:30.123Z\")", "ISODate", "2014-01-31 10:20:30.123000000"},
        ParseCase{"ISODate(\"broken", "ISODate", "1900-01-01 00:00:00.000000000"}));

// Values that fit the layout but name no real moment raise ConversionError quoting the value; this
// covers a day past the month's end, hour 24, month 13, year 0, unknown month or designator, and a
// serial out of range. The leap day of 2016 is accepted, and per-record normalising raises just as
// parsing does.
TEST(DateFormatParser, ImpossibleDatesRaiseNamingTheValue) {
    TDB2DateFormatParser db2(TUserLocale::English());
    const std::pair<const char*, const char*> cases[] = {
        {"2014-04-31", "yyyy-mm-dd"},                    // 31 April
        {"2014-02-29", "yyyy-mm-dd"},                    // not a leap year
        {"2014-01-31 24:00:00", "yyyy-mm-dd hh24:mi:ss"},  // hour 24
        {"2014-01-31 25:00:00", "yyyy-mm-dd hh24:mi:ss"},  // hour 25
        {"2014-13-01", "yyyy-mm-dd"},                    // month 13
        {"20140132", "yyyymmdd"},
        {"0000-01-01", "yyyy-mm-dd"},
        {"31 Foo 2014", "dd mon yyyy"},                  // no month
        {"10:20:30 XM", "hh24:mi:ss AM"},                // no AM/PM
        {"3000000", "Excel Date"},
    };
    for (const auto& [value, format] : cases) {
        try {
            db2.ParseDateTime(value, format);
            ADD_FAILURE() << value << " parsed";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(value) + "' is not a valid date and time");
        }
    }
    EXPECT_EQ(Text(db2.ParseDateTime("2016-02-29", "yyyy-mm-dd")), "2016-02-29 00:00:00.000000000");
    EXPECT_THROW(db2.NormalizeValue("2014-04-31", "detect per record"), ConversionError);
}

// A time-only layout gets the date 1900-01-01; "nachm." is the locale's PM text, so 10:20:30
// becomes 22:20:30.
TEST(DateFormatParser, ParsesLocalMonthAndAmPmTexts) {
    TDB2DateFormatParser german(German());
    EXPECT_EQ(Text(german.ParseDateTime("31 Mär 2014", "dd mon yyyy")), "2014-03-31 00:00:00.000000000");
    TDB2DateFormatParser local(WithAmPm("vorm.", "nachm."));
    EXPECT_EQ(Text(local.ParseDateTime("10:20:30 nachm.", "hh24:mi:ss AM")), "1900-01-01 22:20:30.000000000");
}

// A default-constructed parser takes the locale set by TScopedUserLocale for this scope: the comma
// separator and German months.
TEST(DateFormatParser, DefaultConstructionUsesTheChosenLocale) {
    TScopedUserLocale scope(German());
    TDB2DateFormatParser db2;
    EXPECT_EQ(db2.NormalizeValue("43831,25", "Excel DateTime"), "2020-01-01 06:00:00");
    EXPECT_EQ(db2.NormalizeValue("1 Dez 2014", "dd mon yyyy"), "1 dec 2014");
}

// The "C" locale reads as English. An unknown locale name still yields English month names.
TEST(UserLocale, ReadsTheCLibraryLocaleData) {
    const TUserLocale c = TUserLocale::FromLocaleName("C");
    const TUserLocale english = TUserLocale::English();
    EXPECT_EQ(c.AmText, "AM");
    EXPECT_EQ(c.PmText, "PM");
    EXPECT_EQ(c.ShortMonths, english.ShortMonths);
    EXPECT_EQ(c.LongMonths, english.LongMonths);
    EXPECT_EQ(c.DecimalSeparator, ".");
    EXPECT_EQ(TUserLocale::FromLocaleName("xx_NOWHERE.UTF-8").ShortMonths[2], "Mar");
}

// Serial 61 is 1900-03-01 when counting days from 1899-12-30 (Dec 31 is 1, Feb 28 is 60). A
// fraction just below 1 day rounds at millisecond precision into the next midnight rather than
// giving 23:59:59.999.
TEST(DateTime, SerialsRoundTrip) {
    TDateTime d{2020, 1, 1, 12, 0, 0, 0};
    EXPECT_DOUBLE_EQ(d.ToSerial(), 43831.5);
    EXPECT_EQ(TDateTime::FromSerial(43831.5), d);
    EXPECT_EQ(TDateTime::FromSerial(61).DateText(), "1900-03-01");
    EXPECT_EQ(TDateTime::FromSerial(0.99999999999).ToText(3), "1899-12-31 00:00:00.000");
}

// Parts beyond their ranges are written as the C library's "%0*d" writes
// them: sign kept, no digit cut off.
TEST(DateTime, TextsOfEveryPartRange) {
    struct Case {
        TDateTime moment;
        int digits;
        const char* expected;
    };
    // Zero digits drop the fraction entirely. The fraction text is the leading digits of the
    // nanosecond count written nine wide, capped at nine: 120000000 at 3 digits gives ".120", -1
    // gives "-00000001" and so ".-00", and 2000000000 gives "200000000". Year -7 written four wide
    // is "-007".
    const Case cases[] = {
        {{2024, 2, 9, 7, 5, 3, 120'000'000}, 0, "2024-02-09 07:05:03"},
        {{2024, 2, 9, 7, 5, 3, 120'000'000}, 3, "2024-02-09 07:05:03.120"},
        {{1, 12, 31, 23, 59, 59, 5}, 9, "0001-12-31 23:59:59.000000005"},
        {{9999, 1, 1, 0, 0, 0, 999'999'999}, 12, "9999-01-01 00:00:00.999999999"},
        {{12345, 100, -1, 24, 0, -5, -1}, 3, "12345-100--1 24:00:-5.-00"},
        {{-7, 1, 1, 0, 0, 0, 2'000'000'000}, 9, "-007-01-01 00:00:00.200000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.moment.ToText(c.digits), c.expected) << c.expected;
    EXPECT_EQ(cases[0].moment.DateText(), "2024-02-09");
    EXPECT_EQ(cases[0].moment.TimeText(), "07:05:03");
}

}  // namespace
}  // namespace lw
