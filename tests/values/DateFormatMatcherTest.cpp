// Column detection over sample rows and the matchers that decide which
// destination fields are dates.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "values/DB2DateFormatParser.h"
#include "values/DateFormatMatcher.h"

namespace lw {
namespace {

// Each row is {"id", value}, so column 1 holds the samples under test and column 0 is filler.
TSampleRows Column(std::initializer_list<const char*> values) {
    TSampleRows rows;
    for (const char* v : values) rows.push_back({"id", v});
    return rows;
}

// Per these cases, the later detectable value wins over an earlier one, and empty cells are
// skipped. The non-raw form also passes over "N/A" and "n/a", and with nothing detectable it
// returns the parser's default DB format. The raw form returns a "Cannot Detect" marker instead;
// it does so here both for "abc" and when "N/A" is the last non-empty sample. Its spelling is
// "CANNOT DETECT" when there are no rows or the first row lacks the column.
TEST(DetectColumnFormat, TheLastDetectableValueDecides) {
    TDB2DateFormatParser db2(TUserLocale::English());
    EXPECT_EQ(db2.DetectColumnFormat(Column({"2014-01-31", "", "N/A", "31/01/2014"}), 1), "DD/MM/YYYY");
    EXPECT_EQ(db2.DetectColumnFormat(Column({"2014-01-31 10:20:30.123", "n/a"}), 1), "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(db2.DetectColumnFormat(Column({"abc"}), 1), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(db2.DetectColumnFormatRaw(Column({"abc"}), 1), "Cannot Detect");
    EXPECT_EQ(db2.DetectColumnFormatRaw(Column({"2014-01-31", "N/A"}), 1), "Cannot Detect");
    EXPECT_EQ(db2.DetectColumnFormatRaw(Column({"2014-01-31", ""}), 1), "yyyy-mm-dd");
    EXPECT_EQ(db2.DetectColumnFormat({}, 0), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(db2.DetectColumnFormatRaw({}, 0), "CANNOT DETECT");
    EXPECT_EQ(db2.DetectColumnFormatRaw(Column({"2014-01-31"}), 2), "CANNOT DETECT");  // first row too short
    EXPECT_EQ(db2.DetectColumnFormat(Column({"", "N/A"}), 1), "YYYY-MM-DD HH24:MI:SS");
    // The middle row has no column 1 and is passed over, so the last row's value still decides.
    TSampleRows ragged = {{"id", "2014-01-31"}, {"id"}, {"id", "31.01.2014"}};
    EXPECT_EQ(db2.DetectColumnFormat(ragged, 1), "DD.MM.YYYY");
}

// A table structure as the matchers see it: its parser and field types.
class FakeStructure : public TDateFieldSource {
public:
    TDateFormatParser* DateFormatParser() const override { return parser.get(); }
    bool IsDateFieldType(const std::string& name) const override { return dateFields.count(name) != 0; }
    std::unique_ptr<TDateFormatParser> parser = std::make_unique<TDB2DateFormatParser>(TUserLocale::English());
    std::map<std::string, bool> dateFields{{"BIRTH", true}};
};

// Only names the structure reports as date field types get a detected format; any other name gets
// "". After the structure's parser is reset, both matching and the choice list come back empty, so
// the matcher follows the structure's current parser rather than one it captured at construction.
TEST(DateFormatMatcher, TableMatcherDetectsOnlyDateFields) {
    FakeStructure structure;
    TTableDateFormatMatcher matcher(&structure);
    const TSampleRows rows = Column({"31/01/2014"});
    EXPECT_EQ(matcher.MatchFormat("BIRTH", 1, rows), "DD/MM/YYYY");
    EXPECT_EQ(matcher.MatchFormat("NAME", 1, rows), "");
    EXPECT_EQ(matcher.DateFormatChoices().size(), 89u);
    structure.parser.reset();
    EXPECT_EQ(matcher.MatchFormat("BIRTH", 1, rows), "");
    EXPECT_TRUE(matcher.DateFormatChoices().empty());
}

// On the base matcher, MatchFormat returns "" even for a detectable column, while DetectFormat
// still detects.
TEST(DateFormatMatcher, BaseMatcherIsDisabled) {
    TDB2DateFormatParser db2(TUserLocale::English());
    TDateFormatMatcher matcher(&db2);
    EXPECT_EQ(matcher.MatchFormat("BIRTH", 1, Column({"31/01/2014"})), "");
    EXPECT_EQ(matcher.DetectFormat(1, Column({"31/01/2014"})), "DD/MM/YYYY");
}

}  // namespace
}  // namespace lw
