// The SQL statement builder: parameter names, whole statement texts of the
// DB2 and SQLite dialects, and the literals of FillValue.
#include <gtest/gtest.h>

#include "base/Error.h"
#include "db/BulkLoad.h"
#include "db/DBParam.h"
#include "dbwrite/DBWriteExecutor.h"
#include "dbwrite/PgBatchExecutor.h"
#include "dbwrite/SqlCreator.h"
#include "tests/dbwrite/DbWriteTestUtil.h"
#include "tests/support/TestSupport.h"
#include "values/UserLocale.h"

namespace lw {
namespace {

using test::FieldSpec;

// Each test gets a fresh fixture; creator_ reads table_ through a pointer, so later edits to
// table_ such as LoadType or UpdateKey change what the same creator_ builds without calling Build
// again.
class SqlCreatorTest : public ::testing::Test {
protected:
    // Runs before every test so that SetDBType in FillStruct can find the registered dialect
    // classes for "DB2" and "Sqlite".
    void SetUp() override { test::RegisterWriteTestClasses(); }

    // Returns creator_ by reference so a test can chain a call, as in Build(...).Prepare().
    TSqlCreator& Build(const std::string& dbType, const std::string& schema, const std::string& table,
                       const std::vector<FieldSpec>& fields, const std::string& loadType = "Append",
                       const std::string& key = "") {
        // FillStruct clears table_ first, so nothing from an earlier Build or loop case remains in
        // the structure.
        test::FillStruct(table_, dbType, schema, table, fields, loadType, key);
        creator_.SetTableStruct(&table_);
        return creator_;
    }

    test::TempDir home_;
    TTableStruct table_;
    TSqlCreator creator_;
};

struct ParamCase {
    std::vector<std::string> fields;
    std::vector<std::string> expected;
};

TEST_F(SqlCreatorTest, ParameterNames) {
    const std::string forty(40, 'a');
    // Each row lists field names in order and the parameter names expected for them: a name that
    // repeats once made valid gets _001, "x/y" keeps only the part before the slash, CR and LF are
    // dropped, and "a" beside "a_0" gives two distinct names without a counter.
    const ParamCase cases[] = {
        {{"a b", "a-b"}, {"p_a_b_0", "p_a_b_0_001"}},
        {{"A B", "a.b"}, {"p_A_B_0", "p_a_b_0_001"}},
        {{forty}, {"p_" + std::string(26, 'a') + "_0"}},
        {{"x/y"}, {"p_x_0"}},
        {{"it's", "line\r\nbreak"}, {"p_it_s_0", "p_linebreak_0"}},
        {{"a", "a_0"}, {"p_a_0", "p_a_0_0"}},
        // Characters a parameter name cannot hold: regression for columns
        // with such names that could not be written at all.
        {{"naïve", "a,b", "x+y"}, {"p_na__ve_0", "p_a_b_0", "p_x_y_0"}},
    };
    // Every case is built and prepared on its own, so the expected names assume the duplicate
    // counter starts fresh for each case.
    for (const auto& c : cases) {
        std::vector<FieldSpec> specs;
        // {f} gives a FieldSpec with only the name, so the type stays ftUnknown and no FieldTypes
        // entry is written.
        for (const auto& f : c.fields) specs.push_back({f});
        Build("DB2", "", "T", specs).Prepare();
        // The first field name labels a failing case.
        EXPECT_EQ(creator_.ParamNames(), c.expected) << c.fields[0];
    }
}

TEST_F(SqlCreatorTest, ParameterNameCounterContinuesAfterTwentySixCharacters) {
    // 27 letters give p_ + 26 letters (28, cut) + _0; the second copy keeps
    // the first 26 characters and counts from 1, the third from the second.
    const std::string name(27, 'c');
    // The three names are 27, 28 and 28 letters long, and all three cut down to the same 26 c's.
    Build("DB2", "", "T", {{name}, {name + "x"}, {name + "y"}}).Prepare();
    // p_ plus 24 c's plus _001 is 30 characters, the same length as the first name p_ plus 26 c's
    // plus _0, so the counter takes its room from the base.
    const std::string kept = "p_" + std::string(24, 'c');
    EXPECT_EQ(creator_.ParamNames()[0], "p_" + std::string(26, 'c') + "_0");
    EXPECT_EQ(creator_.ParamNames()[1], kept + "_001");
    EXPECT_EQ(creator_.ParamNames()[2], kept + "_002");
}

TEST_F(SqlCreatorTest, Db2StatementTexts) {
    // Identifiers are double-quoted and qualified with the schema; the INSERT text ends in a blank
    // and breaks its line with CR LF.
    Build("DB2", "APP", "PEOPLE", {{"ID", ftInteger}, {"NAME", ftString}});
    EXPECT_EQ(creator_.GetWriteSql(), "insert into \"APP\".\"PEOPLE\" (\"ID\",\"NAME\") \r\n  values (:p_ID_0,:p_NAME_0) ");
    EXPECT_EQ(creator_.GetTruncateSql(), "truncate table \"APP\".\"PEOPLE\"");
    EXPECT_EQ(creator_.GetDeleteSql(), "delete from \"APP\".\"PEOPLE\"");

    // Replace and Append give the same INSERT.
    table_.LoadType = "Replace";
    EXPECT_EQ(creator_.GetWriteSql(), "insert into \"APP\".\"PEOPLE\" (\"ID\",\"NAME\") \r\n  values (:p_ID_0,:p_NAME_0) ");

    // A schema of one blank leaves the table unqualified, and the key "id" matches the field "ID"
    // regardless of case; the key moves to the WHERE clause and SET holds only the other fields.
    Build("DB2", " ", "T", {{"ID", ftInteger}, {"NAME", ftString}}, "Update", "id");
    EXPECT_EQ(creator_.GetWriteSql(), "update \"T\" set \"NAME\"=:p_NAME_0\r\nwhere \"ID\"=:p_ID_0 ");

    // The DB2 MERGE updates every field, the key included, when a row matches.
    Build("DB2", "APP", "T", {{"ID", ftInteger}, {"NAME", ftString}}, "Upsert", "ID");
    EXPECT_EQ(creator_.GetWriteSql(),
              "MERGE INTO \"APP\".\"T\" AS tab\r\n"
              "USING (VALUES\r\n"
              "\t(:p_ID_0,:p_NAME_0)\r\n"
              ") AS merge (\"ID\",\"NAME\")\r\n"
              "ON tab.\"ID\" = merge.\"ID\"\r\n"
              "WHEN MATCHED THEN\r\n"
              "\tUPDATE SET tab.\"ID\"=merge.\"ID\",tab.\"NAME\"=merge.\"NAME\"\r\n"
              "WHEN NOT MATCHED THEN\r\n"
              "\tINSERT (\"ID\",\"NAME\")\r\n"
              "\tVALUES (merge.\"ID\",merge.\"NAME\")");
}

TEST_F(SqlCreatorTest, SqliteStatementTexts) {
    // A double quote in a column name is doubled inside the quoted identifier and becomes an
    // underscore in the parameter name.
    TSqlCreator& c = Build("Sqlite", "", "people", {{"id", ftInteger}, {"na\"me", ftString}});
    EXPECT_EQ(c.GetWriteSql(), "insert into \"people\" (\"id\",\"na\"\"me\") \r\n  values (:p_id_0,:p_na_me_0) ");
    // Many rows in one INSERT repeat the one row's value expressions.
    EXPECT_TRUE(c.WritesByInsert());
    EXPECT_EQ(c.GetMultiRowInsertSql(3), "insert into \"people\" (\"id\",\"na\"\"me\") \r\n  values "
                                         "(:p_id_0,:p_na_me_0),(:p_id_0,:p_na_me_0),(:p_id_0,:p_na_me_0)");
    // Only table_ changes here; c reads the new load type and key through its pointer.
    table_.LoadType = "Upsert";
    table_.UpdateKey = "id";
    EXPECT_FALSE(c.WritesByInsert());
    // Unlike the DB2 MERGE, SET here leaves out the key column.
    EXPECT_EQ(c.GetWriteSql(),
              "INSERT INTO \"people\" (\"id\",\"na\"\"me\")\r\n"
              "VALUES (:p_id_0,:p_na_me_0)\r\n"
              "ON CONFLICT (\"id\")\r\n"
              "DO UPDATE SET \"na\"\"me\"=excluded.\"na\"\"me\"");
}

TEST_F(SqlCreatorTest, UpdateOrUpsertWithoutItsKeyAmongTheFieldsIsRefused) {
    for (const char* loadType : {"Update", "Upsert"}) {
        // The key "CODE" is not among the fields, and the error text must name it in quotes.
        Build("DB2", "", "T", {{"ID", ftInteger}, {"NAME", ftString}}, loadType, "CODE");
        try {
            creator_.GetWriteSql();
            FAIL() << loadType << " was built";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("\"CODE\""), std::string::npos) << e.what();
        }
    }
}

// With bound parameters DB2 needs a type for each marker in the VALUES row
// of a MERGE and for the text argument of TIMESTAMP_FORMAT; statements
// filled with literals (the SQL file) keep bare markers.
TEST_F(SqlCreatorTest, Db2MarkersTheServerCannotTypeGetACast) {
    // NOTE has no database type, so it keeps a bare marker even when typed markers are on.
    Build("DB2", "APP", "T",
          {{"ID", ftInteger, "INTEGER"}, {"NAME", ftString, "VARCHAR(40)"}, {"BORN", ftDate, "DATE", "yyyy-mm-dd"},
           {"NOTE", ftString}},
          "Upsert", "ID");
    creator_.SetTypedMarkers(true);
    EXPECT_EQ(creator_.GetWriteSql(),
              "MERGE INTO \"APP\".\"T\" AS tab\r\n"
              "USING (VALUES\r\n"
              "\t(CAST(:p_ID_0 AS INTEGER),CAST(:p_NAME_0 AS VARCHAR(40)),"
              "TIMESTAMP_FORMAT(CAST(:p_BORN_0 AS VARCHAR(254)),'YYYY-MM-DD'),:p_NOTE_0)\r\n"
              ") AS merge (\"ID\",\"NAME\",\"BORN\",\"NOTE\")\r\n"
              "ON tab.\"ID\" = merge.\"ID\"\r\n"
              "WHEN MATCHED THEN\r\n"
              "\tUPDATE SET tab.\"ID\"=merge.\"ID\",tab.\"NAME\"=merge.\"NAME\",tab.\"BORN\"=merge.\"BORN\","
              "tab.\"NOTE\"=merge.\"NOTE\"\r\n"
              "WHEN NOT MATCHED THEN\r\n"
              "\tINSERT (\"ID\",\"NAME\",\"BORN\",\"NOTE\")\r\n"
              "\tVALUES (merge.\"ID\",merge.\"NAME\",merge.\"BORN\",merge.\"NOTE\")");
    // With typed markers still on, an INSERT casts only the TIMESTAMP_FORMAT argument; the plain
    // markers of ID and NAME stay bare.
    table_.LoadType = "Append";
    EXPECT_EQ(creator_.GetWriteSql(),
              "insert into \"APP\".\"T\" (\"ID\",\"NAME\",\"BORN\",\"NOTE\") \r\n"
              "  values (:p_ID_0,:p_NAME_0,TIMESTAMP_FORMAT(CAST(:p_BORN_0 AS VARCHAR(254)),'YYYY-MM-DD'),:p_NOTE_0) ");
    // With typed markers off, not even the TIMESTAMP_FORMAT argument is cast.
    creator_.SetTypedMarkers(false);
    EXPECT_EQ(creator_.GetWriteSql(),
              "insert into \"APP\".\"T\" (\"ID\",\"NAME\",\"BORN\",\"NOTE\") \r\n"
              "  values (:p_ID_0,:p_NAME_0,TIMESTAMP_FORMAT(:p_BORN_0,'YYYY-MM-DD'),:p_NOTE_0) ");
}

// Only a concrete format wraps the marker in TIMESTAMP_FORMAT, upper-cased; "auto detect" and no
// format keep a bare marker, yet all three date-typed fields appear in DateFields.
TEST_F(SqlCreatorTest, DateExpressions) {
    Build("DB2", "", "T",
          {{"BIRTH", ftDate, "date", "yyyy-mm-dd"},
           {"SEEN", ftTimeStamp, "timestamp", "auto detect"},
           {"PLAIN", ftDate}});
    creator_.Prepare();
    EXPECT_EQ(creator_.ValueExpressions(),
              (std::vector<std::string>{"TIMESTAMP_FORMAT(:p_BIRTH_0,'YYYY-MM-DD')", ":p_SEEN_0", ":p_PLAIN_0"}));
    EXPECT_EQ(creator_.DateFields().size(), 3u);
}

struct FillCase {
    const char* what;
    // Index both into ValueExpressions and into the field list.
    int column;
    std::string value;
    std::string expected;  // the column's value expression after filling
};

// X to W carry the NULLIF text "none", which the cases below match as NONE, None and none.
TEST_F(SqlCreatorTest, FillValueLiterals) {
    Build("DB2", "", "T",
          {{"NAME", ftString},
           {"N", ftInteger},
           {"D", ftDate, "date", "yyyy-mm-dd"},
           {"B", ftBoolean},
           {"X", ftString, "", "", "none"},
           {"Y", ftFloat, "", "", "none"},
           {"Z", ftDate, "", "yyyy-mm-dd", "none"},
           {"W", ftBoolean, "", "", "none"}});
    // Run for the preparation it does before FillValue is used; the returned text is not needed.
    creator_.GetWriteSql();
    // Lower-case null is SQL null but upper-case NULL is quoted text; the numeric column trims "
    // N/A " to null, unwraps NumberLong(12) and drops the thousands separator of 1,234; a zero
    // date replaces the whole TIMESTAMP_FORMAT call.
    const FillCase cases[] = {
        {"quote doubled", 0, "O'Brien", "'O''Brien'"},
        {"lower-case null is null", 0, "null", "null"},
        {"upper-case NULL is text", 0, "NULL", "'NULL'"},
        {"line break kept in text", 0, "a\r\nb", "'a\r\nb'"},
        {"N/A between blanks", 1, " N/A ", "null"},
        {"NumberLong wrapper", 1, "NumberLong(12)", "12"},
        {"thousands separator", 1, "1,234", "1234"},
        {"date literal", 2, "1990-05-17", "TIMESTAMP_FORMAT('1990-05-17','YYYY-MM-DD')"},
        {"null date replaces the call", 2, "0000-00-00 00:00:00.0", "null"},
        {"boolean true", 3, "True", "1"},
        {"boolean empty", 3, "", "null"},
        {"nullif text", 4, "NONE", "null"},
        {"nullif number", 5, "None", "null"},
        {"nullif date", 6, "none", "null"},
        {"nullif boolean", 7, "none", "null"},
    };
    // FillValue gets one column's expression, the column index and the raw text, and returns the
    // expression with its marker replaced.
    for (const auto& c : cases)
        EXPECT_EQ(creator_.FillValue(creator_.ValueExpressions()[c.column], c.column, c.value), c.expected) << c.what;
}

TEST_F(SqlCreatorTest, NumberThatIsNoNumberNeverReachesTheStatementUnquoted) {
    Build("DB2", "", "T", {{"N", ftInteger}});
    const std::string sql = creator_.GetWriteSql();
    // Text that does not convert to an integer throws ConversionError instead of being written
    // into the statement.
    EXPECT_THROW(creator_.FillValue(sql, 0, "1); drop table T; --"), ConversionError);
}

TEST_F(SqlCreatorTest, PlaceholderReplacedOnlyAsWholeToken) {
    // :p_a_0 is the start of :p_a_0_0; filling a first must leave a_0 alone.
    Build("DB2", "", "T", {{"a", ftString}, {"a_0", ftString}});
    std::string sql = creator_.GetWriteSql();
    sql = creator_.FillValue(sql, 0, "first");
    sql = creator_.FillValue(sql, 1, "second");
    EXPECT_EQ(sql, "insert into \"T\" (\"a\",\"a_0\") \r\n  values ('first','second') ");
}

TEST_F(SqlCreatorTest, ValueHoldingPlaceholderTextIsNotFilledAgain) {
    Build("DB2", "", "T", {{"NAME", ftString}, {"ID", ftInteger}});
    std::string sql = creator_.GetWriteSql();
    // After filling, the marker text sits inside a quoted literal, so the next FillValue, which
    // skips literals as ReplaceSqlToken does, leaves it alone.
    sql = creator_.FillValue(sql, 0, "see :p_ID_0");
    sql = creator_.FillValue(sql, 1, "7");
    EXPECT_EQ(sql, "insert into \"T\" (\"NAME\",\"ID\") \r\n  values ('see :p_ID_0',7) ");
}

TEST_F(SqlCreatorTest, NullDateTexts) {
    // Dashes, lower-case null, both cases of N/A, all-zero dates and the two dates 1899-12-31 and
    // 1900-01-01 00:00:00 count as null dates.
    for (const char* v : {"", "-", "--", "null", "N/A", "n/a", "1899-12-31", "1900-01-01 00:00:00",
                          "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"})
        EXPECT_TRUE(TSqlCreator::IsNullDateText(v)) << v;
    // The check is exact: upper-case NULL, the day after 1900-01-01 and a dash between blanks are
    // real texts.
    for (const char* v : {"NULL", "1900-01-02", " - "}) EXPECT_FALSE(TSqlCreator::IsNullDateText(v)) << v;
}

// A real is read back with the decimal separator its typed text was written
// with, even when the locale has changed by the time the row is bound.
TEST_F(SqlCreatorTest, RealsBindInTheSeparatorOfTheirText) {
    // An English locale whose decimal separator is a comma.
    TUserLocale comma = TUserLocale::English();
    comma.DecimalSeparator = ",";
    std::unique_ptr<TSqlCreator> creator;
    {
        // The comma locale is in force only while the creator is constructed; binding below
        // happens after the scope has ended.
        TScopedUserLocale scoped(comma);
        creator = std::make_unique<TSqlCreator>();
    }
    test::FillStruct(table_, "DB2", "", "T", {{"x", ftFloat}}, "Append", "");
    creator->SetTableStruct(&table_);
    creator->Prepare();
    // Comma text reads with the comma, "1.5" with a dot still reads as 1.5, and "3" has no
    // separator at all.
    const std::pair<const char*, double> cases[] = {{"1,5", 1.5}, {"-2,25", -2.25}, {"1.5", 1.5}, {"3", 3.0}};
    for (const auto& [text, expected] : cases) {
        TDBParam p("x");
        BindFieldValue(*creator, 0, ftFloat, text, true, p, nullptr);
        // The bound value must be held as a double, not as text.
        ASSERT_TRUE(std::holds_alternative<double>(p.GetValue())) << text;
        EXPECT_DOUBLE_EQ(std::get<double>(p.GetValue()), expected) << text;
    }
}

TEST(ReplaceSqlTokenTest, SkipsLiteralsAndLongerNames) {
    // Markers inside single-quoted literals or double-quoted identifiers, and the longer name
    // :p_a_0_0, are left as they are.
    EXPECT_EQ(ReplaceSqlToken("(:p_a_0,:p_a_0_0,':p_a_0',\":p_a_0\")", ":p_a_0", "1"),
              "(1,:p_a_0_0,':p_a_0',\":p_a_0\")");
    // A doubled quote keeps the literal open, and every whole marker outside literals is replaced,
    // not only the first.
    EXPECT_EQ(ReplaceSqlToken("f(:p_a_0,'it''s :p_a_0'),:p_a_0", ":p_a_0", "x"), "f(x,'it''s :p_a_0'),x");
}

// The PostgreSQL COPY writer sends the source text of some field types
// without binding it first: for each of them the text must be exactly what
// binding and the server-text rendering make of it, and the null texts and
// the NULLIF value must still give NULL.
TEST_F(SqlCreatorTest, TypesSentAsTheyAreBindToTheSameText) {
    // Texts with blanks, a comma, a tab, a backslash and an empty string, each of which must come
    // back unchanged.
    const std::string texts[] = {"plain", " 12 ", "1,5", "2020-01-31", "true", "", "tab\there", "x\\y"};
    int asIs = 0;
    // Every type value from ftUnknown to ftSingle is tried; only those the COPY writer sends as
    // they are get checked.
    for (int t = ftUnknown; t <= ftSingle; ++t) {
        const auto type = static_cast<TFieldType>(t);
        if (!TPgBatchExecutor::SendsTextAsIs(type)) continue;
        ++asIs;
        // NULLIF "none" on the field lets the null loop below check the NULLIF path as well.
        Build("DB2", "", "T", {{"f", type, "", "", "none"}}).Prepare();
        for (const auto& text : texts) {
            TDBParam p("f");
            BindFieldValue(creator_, 0, type, text, true, p, nullptr);
            // ServerText gives an optional; for these types even the empty text must render as an
            // empty string, not as null.
            EXPECT_EQ(ServerText(p), std::optional<std::string>(text)) << FieldTypeName(type) << " " << text;
        }
        // "null" and "(null)" are null texts, and "none" is null through NULLIF.
        for (const char* null : {"null", "(null)", "none"}) {
            TDBParam p("f");
            BindFieldValue(creator_, 0, type, null, true, p, nullptr);
            EXPECT_FALSE(ServerText(p)) << FieldTypeName(type) << " " << null;
        }
    }
    // Fails if no type was sent as is, which would leave the loop above checking nothing.
    EXPECT_GT(asIs, 0);
    // Types that need conversion must never be sent as their source text.
    for (TFieldType converted : {ftInteger, ftFloat, ftLargeint, ftBoolean, ftDate, ftDateTime, ftBlob})
        EXPECT_FALSE(TPgBatchExecutor::SendsTextAsIs(converted)) << FieldTypeName(converted);
}

}  // namespace
}  // namespace lw
