// Number kinds and their rewriting for SQL text and typed binding.
#include <gtest/gtest.h>

#include "base/Error.h"
#include "values/NumberFormatParser.h"
#include "values/UserLocale.h"

namespace lw {
namespace {

// One case: input text, the parser's decimal separator, the expected kind, and the expected output
// in "SQL" and in "DB" mode.
struct NumberCase {
    const char* value;
    const char* separator;  // the locale's decimal separator
    TNumberFormat kind;
    const char* sql;
    const char* db;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// Kinds are compared by name so a mismatch prints readably. The detected kind, not the expected
// one, drives both conversions.
TEST_P(NumberText, DetectsTheKindAndRewritesForBothModes) {
    const NumberCase& c = GetParam();
    TNumberFormatParser parser(c.separator);
    const TNumberFormat kind = parser.DetectNumberFormat(c.value);
    EXPECT_EQ(NumberFormatName(kind), std::string(NumberFormatName(c.kind))) << c.value;
    EXPECT_EQ(parser.ConvertNumber(c.value, kind, "SQL"), c.sql) << c.value;
    EXPECT_EQ(parser.ConvertNumber(c.value, kind, "DB"), c.db) << c.value;
}

// SQL mode always writes a point decimal with no grouping; DB mode writes the parser's separator.
// So "1,234" is grouped thousands (1234) under ".", but a decimal (SQL "1.234") under ",". A
// trailing minus moves to the front. Yes/no words become 1/0. Uppercase hex such as "1E5" is read
// as 0x1E5 = 485, while "1e5" stays a plain exponent number. Currency signs, the
// NumberInt/NumberLong wrappers and one layer of quotes are removed, with a doubled quote inside
// collapsing to one. Empty text and words pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberText,
    ::testing::Values(
        NumberCase{"1.234,56", ".", nfNethedland, "1234.56", "1234.56"},
        NumberCase{"1.234,56", ",", nfNethedland, "1234.56", "1.234,56"},
        NumberCase{"12,5", ".", nfNethedland, "12.5", "12.5"},
        NumberCase{"0,125", ".", nfNethedland, "0.125", "0.125"},
        NumberCase{"1,234", ".", nfNormal, "1234", "1234"},
        NumberCase{"2,345,678", ".", nfNormal, "2345678", "2345678"},
        NumberCase{"1,234", ",", nfNethedland, "1.234", "1,234"},
        NumberCase{"123-", ".", nfNethedland, "-123", "-123"},
        NumberCase{"123-", ",", nfNethedland, "-123", "-123"},
        // A comma before a point is a thousands separator.
        NumberCase{"1,234.56", ".", nfNormal, "1234.56", "1234.56"},
        NumberCase{"1234.5", ",", nfNormal, "1234.5", "1234,5"},
        NumberCase{"1234.5", "/", nfNormal, "1234.5", "1234/5"},
        NumberCase{"Yes", ".", nfBoolean, "1", "1"},
        NumberCase{"Y", ".", nfBoolean, "1", "1"},
        NumberCase{"是", ".", nfBoolean, "1", "1"},
        NumberCase{" TRUE ", ".", nfBoolean, "1", "1"},
        NumberCase{"no", ".", nfBoolean, "0", "0"},
        NumberCase{"n", ".", nfBoolean, "0", "0"},
        NumberCase{"false", ".", nfBoolean, "0", "0"},
        NumberCase{"否", ".", nfBoolean, "0", "0"},
        NumberCase{"1E5", ".", nfHex, "485", "485"},
        NumberCase{"1F", ".", nfHex, "31", "31"},
        NumberCase{"7FFFFFFFFFFFFFFF", ".", nfHex, "9223372036854775807", "9223372036854775807"},
        NumberCase{"1e5", ".", nfNormal, "1e5", "1e5"},
        NumberCase{"2015", ".", nfNormal, "2015", "2015"},
        NumberCase{" US$100", ".", nfDollar, "100", "100"},
        NumberCase{"$1,234.50", ".", nfDollar, "1234.50", "1234.50"},
        NumberCase{"$1234.50", ",", nfDollar, "1234.50", "1234,50"},
        NumberCase{"NumberInt(42)", ".", nfNumberInt, "42", "42"},
        NumberCase{"NumberLong(123)", ".", nfNumberLong, "123", "123"},
        NumberCase{"NumberLong(\"123\")", ".", nfNumberLong, "123", "123"},
        NumberCase{"'42'", ".", nfNormal, "42", "42"},
        NumberCase{"\"4\"\"2\"", ".", nfNormal, "4\"2", "4\"2"},
        NumberCase{"", ".", nfNormal, "", ""},
        NumberCase{"abc", ".", nfNormal, "abc", "abc"}));

// Hex above the signed 64-bit maximum is still detected as hex, but conversion raises
// ConversionError quoting the value. Leading zeros do not count toward that limit.
TEST(NumberFormatParser, HexBeyondSixtyFourBitsRaisesNamingTheValue) {
    TNumberFormatParser parser(".");
    for (const char* value : {"800000000000000A", "FFFFFFFFFFFFFFFF", "1FFFFFFFFFFFFFFFF"}) {
        ASSERT_EQ(static_cast<int>(parser.DetectNumberFormat(value)), static_cast<int>(nfHex)) << value;
        try {
            parser.ConvertNumber(value, nfHex, "SQL");
            ADD_FAILURE() << value;
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(value) + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(parser.ConvertNumber("0000000000000000000A", nfHex, "SQL"), "10");
}

// nfNormal's ordinal is fixed at 7. nfUndefined in DB mode still rewrites the decimal point to the
// parser's separator. A default-constructed parser takes the separator of the scoped locale.
TEST(NumberFormatParser, KindNamesAndDefaults) {
    EXPECT_STREQ(NumberFormatName(nfUndefined), "nfUndefined");
    EXPECT_STREQ(NumberFormatName(nfNethedland), "nfNethedland");
    EXPECT_EQ(static_cast<int>(nfNormal), 7);
    TNumberFormatParser parser(",");
    EXPECT_EQ(parser.ConvertNumber("1.5", nfUndefined, "DB"), "1,5");
    TUserLocale comma = TUserLocale::English();
    comma.DecimalSeparator = ",";
    TScopedUserLocale scope(comma);
    EXPECT_EQ(TNumberFormatParser().DecimalSeparator(), ",");
}

// Only an optional sign, digits with at most one point, and an optional exponent that has digits
// pass. Blanks, commas, a lone sign and trailing text fail.
TEST(NumberFormatParser, PlainNumberCheck) {
    for (const char* yes : {"1", "-1.5", "+3", "1234.50", "1e5", "2.5E-3", ".5"})
        EXPECT_TRUE(TNumberFormatParser::IsPlainNumber(yes)) << yes;
    for (const char* no : {"", "-", "1,2", "1.2.3", "1e", "abc", "1); drop table t; --", " 1"})
        EXPECT_FALSE(TNumberFormatParser::IsPlainNumber(no)) << no;
}

}  // namespace
}  // namespace lw
