// The layout catalogue: its order, names, DB forms and what each layout
// detects. One value per layout, so a mistyped pattern shows by name.
#include <gtest/gtest.h>

#include <set>

#include "values/DB2DateFormatParser.h"
#include "values/DateFormatDetector.h"

namespace lw {
namespace {

// Spot-checks names at the first, last and two inner positions. It then walks every entry and,
// with sets, proves that all 88 names (ignoring case) and all 88 DB2 forms are distinct.
TEST(DateCatalogue, HasTheLayoutsInOrderWithDistinctNamesAndDBForms) {
    TDateFormatDetector detector;
    ASSERT_EQ(detector.Count(), 88u);
    EXPECT_EQ(detector.Entry(0).Name, "dd/mon/yyyy:hh24:mi:ss TZR");
    EXPECT_EQ(detector.Entry(13).Name, "yyyymmdd");
    EXPECT_EQ(detector.Entry(58).Name, "ISODate");
    EXPECT_EQ(detector.Entry(87).Name, "Excel DateTime");
    TDB2DateFormatParser db2(TUserLocale::English());
    std::set<std::string> names, dbForms;
    for (size_t i = 0; i < detector.Count(); ++i) {
        const auto& e = detector.Entry(i);
        // Lowercasing first means two names that differ only in letter case would shrink the set
        // and fail the size check.
        names.insert(LowerCase(e.Name));
        // The DB2 forms come from an English-locale parser, so distinctness is checked for that
        // locale only.
        dbForms.insert(db2.ToDBFormatName(e.Name));
        // Each check streams the layout name, so a failure points at the entry rather than just an
        // index.
        EXPECT_EQ(e.Pattern.find('='), std::string::npos) << e.Name;
        EXPECT_EQ(e.Pattern.find('%'), std::string::npos) << e.Name;
        // Every capture group in an entry's regex needs one Groups element. For example, entry 2
        // has three groups: month, day and year.
        EXPECT_EQ(static_cast<int>(e.Groups.size()), e.Regex.GroupCount()) << e.Name;
    }
    EXPECT_EQ(names.size(), 88u);
    EXPECT_EQ(dbForms.size(), 88u);
}

// Compares full patterns for two entries, so a change to a shared token shows up here. It also
// checks the token lookup in both directions.
TEST(DateCatalogue, PatternsAreBuiltFromTheTokenTable) {
    TDateFormatDetector detector;
    EXPECT_EQ(TDateFormatDetector::TokenTable().size(), 14u);
    // Entry 2 is mm/dd/yyyy: anchored at both ends, with a month token, a day token and a
    // four-digit year.
    EXPECT_EQ(detector.Entry(2).Pattern, R"(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)");
    // Entry 59 is the entry right after ISODate. Its offset part allows an optional sign, an
    // optional colon between offset hour and minute, and an optional offset minute.
    EXPECT_EQ(detector.Entry(59).Pattern,
              R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
              R"((0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
    EXPECT_EQ(detector.Entry(25).Pattern.substr(0, 11), R"(^(\d{4}).(1)");  // unescaped dot kept
    // TokenOf maps a pattern fragment back to the token whose text it equals. A fragment not in
    // the table, such as the century alternation, yields an empty name.
    EXPECT_EQ(TDateFormatDetector::TokenOf(R"((1[0-2]|0?[0-9]))"), "MONTH_D_REG");
    EXPECT_EQ(TDateFormatDetector::TokenOf("(19|20)"), "");
}

// One parameter row: the input text and the layout name Detect should return for it.
struct DetectCase {
    const char* value;
    const char* name;
};

// An empty fixture; each test instance gets its DetectCase through GetParam.
class DetectLayout : public ::testing::TestWithParam<DetectCase> {};

// Detect returns the name of the earliest catalogue entry that matches, or "Cannot Detect" when
// none does, including for empty input.
TEST_P(DetectLayout, NamesTheFirstMatchingLayout) {
    TDateFormatDetector detector;
    // The value is streamed so that a failing row names its input.
    EXPECT_EQ(detector.Detect(GetParam().value), GetParam().name) << GetParam().value;
}

// The first rows follow catalogue order, one per entry. Entry 25's row uses x as its separator and
// still matches, because the dot in that pattern matches any character. The later rows show that
// surrounding blanks and quotes are stripped and that letter case is ignored. "01/02/2014" fits
// both mm/dd/yyyy (entry 2) and dd/mm/yyyy (entry 4), and the earlier entry wins. "13/02/2014"
// fails entry 2's month token, which allows only 0-12, so it falls through to dd/mm/yyyy.
INSTANTIATE_TEST_SUITE_P(
    EveryLayout, DetectLayout,
    ::testing::Values(
        DetectCase{"31/Jan/2014:10:20:30 +0530", "dd/mon/yyyy:hh24:mi:ss TZR"},
        DetectCase{"Jan 31 2014 10:20AM", "mon dd yyyy hh:miAM"},
        DetectCase{"01/31/2014", "mm/dd/yyyy"},
        DetectCase{"2014.01.31", "yyyy.mm.dd"},
        DetectCase{"31/01/2014", "dd/mm/yyyy"},
        DetectCase{"31.01.2014", "dd.mm.yyyy"},
        DetectCase{"31-01-2014", "dd-mm-yyyy"},
        DetectCase{"31 Jan 2014", "dd mon yyyy"},
        DetectCase{"Jan 31, 2014", "mon dd, yyyy"},
        DetectCase{"10:20:30", "hh24:mi:ss"},
        DetectCase{"Jan 31 2014 10:20:30:123AM", "mon dd yyyy hh:mi:ss:fffAM"},
        DetectCase{"01-31-2014", "mm-dd-yyyy"},
        DetectCase{"2014/01/31", "yyyy/mm/dd"},
        DetectCase{"20140131", "yyyymmdd"},
        DetectCase{"20140131102030", "yyyymmddhh24miss"},
        DetectCase{"31 Jan 2014 10:20:30:123", "dd mon yyyy hh24:mi:ss:fff"},
        DetectCase{"10:20:30:123", "hh24:mi:ss:fff"},
        DetectCase{"10:20:30 PM", "hh24:mi:ss AM"},
        DetectCase{"2014-01-31 10:20:30", "yyyy-mm-dd hh24:mi:ss"},
        DetectCase{"2014-01-31 10:20", "yyyy-mm-dd hh24:mi"},
        DetectCase{"20140131 10:20:30", "yyyymmdd hh24:mi:ss"},
        DetectCase{"2014-01-31 10:20:30.1", "yyyy-mm-dd hh24:mi:ss.f"},
        DetectCase{"2014-01-31 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff"},
        DetectCase{"2014-01-31 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff"},
        DetectCase{"2014-01-31T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff"},
        DetectCase{"2014x01x31 10:20:30.123", "yyyy.mm.dd hh24:mi:ss.fff"},
        DetectCase{"2014 01 31 10:20:30", "yyyy mm dd hh24:mi:ss"},
        DetectCase{"01/31/14", "mm/dd/yy"},
        DetectCase{"14.01.31", "yy.mm.dd"},
        DetectCase{"31/01/14", "dd/mm/yy"},
        DetectCase{"31.12.99", "dd.mm.yy"},
        DetectCase{"31-01-14", "dd-mm-yy"},
        DetectCase{"31 Jan 14", "dd mon yy"},
        DetectCase{"Jan 31, 14", "mon dd, yy"},
        DetectCase{"01-31-14", "mm-dd-yy"},
        DetectCase{"99/12/31", "yy/mm/dd"},
        DetectCase{"140131", "yymmdd"},
        DetectCase{"201401", "yyyymm"},
        DetectCase{"2014-01", "yyyy-mm"},
        DetectCase{"01/31/14 10:20:30 PM", "mm/dd/yy hh:mi:ss AM"},
        DetectCase{"2014-01-31", "yyyy-mm-dd"},
        DetectCase{"31/01/2014 10:20:30", "dd/mm/yyyy hh24:mi:ss"},
        DetectCase{"01.31.2014 10.20.30", "mm.dd.yyyy hh24.mi.ss"},
        DetectCase{"2014/01/31 10:20", "yyyy/mm/dd hh24:mi"},
        DetectCase{"31/01/2014 10:20", "dd/mm/yyyy hh24:mi"},
        DetectCase{"31-Jan-14", "dd-mon-yy"},
        DetectCase{"2014/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss"},
        DetectCase{"2014-01-31 PM 10:20:30", "yyyy-mm-dd AM hh:mi:ss"},
        DetectCase{"2014-01-31-10.20.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
        DetectCase{"2014-01-31 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
        DetectCase{"2014-01-31 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"},
        DetectCase{"2014-01-31 10:20:30.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
        DetectCase{"2014-01-31 10:20:30.1234567 +05:30", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
        DetectCase{"2014-01-31 10:20:30.123456+05:30", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
        DetectCase{"Fri, 31 Jan 2014", "dy, dd mon yyyy"},
        DetectCase{"Fri, 31 Jan 2014 10:20:30 +0000", "dy, dd mon yyyy hh24:mi:ss TZR"},
        DetectCase{"Fri Jan 31 2014 10:20:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
        DetectCase{"Fri Jan 31 10:20:30 +0000 2014", "dy mon dd hh24:mi:ss TZR yyyy"},
        DetectCase{"ISODate(\"2014-01-31T10:20:30.123Z\")", "ISODate"},
        DetectCase{"2014-01-31 10:20:30+05:30", "yyyy-mm-dd hh24:mi:ssTZR"},
        DetectCase{"2014-01-31 10:20:30Z", "yyyy-mm-dd hh24:mi:ssZ"},
        DetectCase{"2014-01-31T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"},
        DetectCase{"2014-01-31T10:20:30.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
        DetectCase{"2014-01-31T10:20:30.123456Z", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
        DetectCase{"2014-01-31T10:20:30.123456", "yyyy-mm-ddThh24:mi:ss.ffffff"},
        DetectCase{"2014-01-31T10:20:30", "yyyy-mm-ddThh24:mi:ss"},
        DetectCase{"2014-01-31T10:20:30+01:00", "yyyy-mm-ddThh24:mi:ssTZR"},
        DetectCase{"2014-01-31T10:20:30.123+01:00", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
        DetectCase{"31.01.2014.", "dd.mm.yyyy."},
        DetectCase{"31.01.2014. 10:20:30", "dd.mm.yyyy. hh24:mi:ss"},
        DetectCase{"31.01.2014 10:20:30", "dd.mm.yyyy hh24:mi:ss"},
        DetectCase{"2014/01/31 10:20:30", "yyyy/mm/dd hh24:mi:ss"},
        DetectCase{"01/31/14 10:20:30", "mm/dd/yy hh24:mi:ss"},
        DetectCase{"14-01-31 10:20", "dd-mm-yy hh24:mi"},
        DetectCase{"01/31/2014 10:20:30 PM", "mm/dd/yyyy hh:mi:ss AM"},
        DetectCase{"31/01/2014 10:20:30 PM", "dd/mm/yyyy hh:mi:ss AM"},
        DetectCase{"01/31/14 10:20 PM", "mm/dd/yy hh:mi AM"},
        DetectCase{"31/01/2014 10.20", "dd/mm/yyyy hh24.mi"},
        DetectCase{"2014_01_31_10:20:30", "yyyy_mm_dd_hh24:mi:ss"},
        DetectCase{"2014_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss"},
        DetectCase{"2014_01_31 10_20_30", "yyyy_mm_dd hh24_mi_ss"},
        DetectCase{"2014:01:31", "yyyy:mm:dd"},
        DetectCase{"2014:01:31 10:20:30", "yyyy:mm:dd hh24:mi:ss"},
        DetectCase{"2014:01:31 10:20:30+01:00", "yyyy:mm:dd hh24:mi:ssTZR"},
        DetectCase{"2014-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
        DetectCase{"0.5", "Excel Time"},
        DetectCase{"40000", "Excel Date"},
        DetectCase{"40000.25", "Excel DateTime"},
        // Blanks, quotes and letter case around and in the value.
        DetectCase{" 2014-01-31 ", "yyyy-mm-dd"},
        DetectCase{"'2014-01-31'", "yyyy-mm-dd"},
        DetectCase{"\"2014-01-31\"", "yyyy-mm-dd"},
        DetectCase{"2014-01-31t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ"},
        DetectCase{"isodate(\"2014-01-31T10:20:30Z\")", "ISODate"},
        // Order decides between look-alikes.
        DetectCase{"01/02/2014", "mm/dd/yyyy"},
        DetectCase{"13/02/2014", "dd/mm/yyyy"},
        DetectCase{"abc", "Cannot Detect"},
        DetectCase{"", "Cannot Detect"}));

}  // namespace
}  // namespace lw
