// What the SQL window and the create-table window decide without a window:
// DEFINE values and "&&" placeholders, statement positions and cancellation
// of the script runner, and the create-table checks.
#include <gtest/gtest.h>

#include <atomic>

#include "base/Error.h"
#include "db/ClassInit.h"
#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "db/DBScript.h"
#include "db/DefinedValuesParser.h"
#include "db/RowEditor.h"
#include "db/TableCreateHelper.h"
#include "db/TableCreator.h"
#include "tests/db/DbTestUtil.h"

namespace lw {
namespace {

// Runs the parser's whole pass on one text: CollectDefines reads the DEFINE lines first, so that
// ApplyDefines has values to put in place. The DEFINE lines stay in the result, as every expected
// string shows.
std::string Applied(const std::string& text) {
    TDefinedValuesParser p;
    p.SetText(text);
    p.CollectDefines();
    p.ApplyDefines();
    return p.Text();
}

// The cases show several rules. A name matches without regard to case, so &&TAB takes tab's value.
// Placeholders inside quotes are replaced too, so '&&b' gives 'x y'. Only a whole name matches, so
// &&table stays although tab is defined. An undefined name is left as written.
TEST(DefinedValues, DefineLinesGiveValuesToPlaceholders) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"DEFINE tab = MYTAB\nselect * from &&tab", "DEFINE tab = MYTAB\nselect * from MYTAB"},
        {"DEFINE tab=MYTAB\nselect &&TAB, &&tab from x", "DEFINE tab=MYTAB\nselect MYTAB, MYTAB from x"},
        // several definitions on one line, a quoted value with blanks
        {"DEFINE a=1 b=\"x y\"\nselect &&a, '&&b'", "DEFINE a=1 b=\"x y\"\nselect 1, 'x y'"},
        // an undefined placeholder and a longer name stay as they are
        {"DEFINE tab=T\nselect &&other, &&table from &&tab", "DEFINE tab=T\nselect &&other, &&table from T"},
        // DEFINE only counts as the first word of a line
        {"select 'UNDEFINED x=1' from &&x", "select 'UNDEFINED x=1' from &&x"},
        {"select 1", "select 1"},
    };
    // The input text goes into the failure message, so a failing row of the table can be told
    // apart from the others.
    for (const auto& c : cases) EXPECT_EQ(Applied(c.text), c.expected) << c.text;
}

TEST(DefinedValues, CollectsNameValueWordsAndFindsTheRemainingMacros) {
    TDefinedValuesParser p;
    // The text mixes leading blanks, CRLF line ends, blanks around '=' and two definitions on one
    // line. The expected Defines have trimmed names and values, drop the quotes around "two
    // words", and keep the order of appearance.
    p.SetText("  DEFINE a = 1\r\nDEFINE b= \"two words\" c =3\r\nselect &&a, &&d, &&e, &&D");
    p.CollectDefines();
    using V = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(p.Defines(), (V{{"a", "1"}, {"b", "two words"}, {"c", "3"}}));
    p.ApplyDefines();
    // After ApplyDefines only undefined placeholders remain. &&D adds no third entry beside d, so
    // FindMacros lists each name once, without regard to case.
    EXPECT_EQ(TDefinedValuesParser::FindMacros(p.Text()), (std::vector<std::string>{"d", "e"}));
    // The asker is called with a placeholder name and returns its value: "4" for d and an empty
    // string for any other name.
    p.SetAsker([](const std::string& name) { return name == "d" ? "4" : ""; });
    EXPECT_EQ(p.AskValue("d"), "4");
}

TEST(DefinedValues, RunnableTextBlanksDefinitionsAndKeepsPositions) {
    const std::string text = "DEFINE a=1\nselect 1;\n  DEFINE b=2\r\nselect 2";
    // RunnableText overwrites each DEFINE line with blanks instead of removing it, so every offset
    // stays valid. "DEFINE a=1" is 10 characters and becomes 10 blanks. "  DEFINE b=2", leading
    // blanks included, becomes 12 blanks before its "\r\n".
    const std::string run = TDefinedValuesParser::RunnableText(text);
    EXPECT_EQ(run.size(), text.size());
    EXPECT_EQ(run, "          \nselect 1;\n            \r\nselect 2");
    auto statements = TDBScript::SplitStatements(run);
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[1].Sql, "select 2");
    EXPECT_EQ(statements[1].Line, 4);
}

TEST(ScriptRunner, StatementsCarryTheirPositions) {
    // The quoted ';' must not split the update, and the "-- note" line must not become a statement
    // of its own. The update spans two lines.
    const std::string text = "insert into t values (1);\n-- note\n  update t set a = ';'\n where a = 1 ;select 3";
    auto s = TDBScript::SplitStatements(text);
    ASSERT_EQ(s.size(), 3u);
    // Start and End are offsets into the given text, with End exclusive, so the slice between them
    // equals each statement's Sql.
    for (const auto& st : s) EXPECT_EQ(text.substr(st.Start, st.End - st.Start), st.Sql);
    EXPECT_EQ(s[0].Start, 0u);
    EXPECT_EQ(s[1].Line, 3);
    EXPECT_EQ(s[1].Start, text.find("update"));
    // End stops before the blank that precedes ';', so trailing blanks are trimmed. "select 3" has
    // no closing ';' but is still a statement.
    EXPECT_EQ(s[1].End, text.find(" ;select"));
    EXPECT_EQ(s[2].Sql, "select 3");
}

// Each test runs once per backend parameter. RegisterDBClasses is called before the connection is
// opened.
class ScriptOn : public testing::TestWithParam<test::Backend> {
protected:
    void SetUp() override {
        RegisterDBClasses();
        conn = test::OpenSqlite(GetParam(), home.Path("s.db"));
    }
    // home is declared before conn, so conn is destroyed first, while the folder holding its
    // database file still exists.
    test::TempHome home;
    std::unique_ptr<TDBConnection> conn;
};

TEST_P(ScriptOn, ReportsRowsPerStatementTheFailingStatementAndStopsWhenCancelled) {
    TDBScript script(conn.get());
    // There are six statements. The fifth names a table that does not exist, so the run should
    // stop there and the sixth should never run.
    script.SetSQL("create table t (a integer);\ninsert into t values (1), (2);\ninsert into t select a + 10 from t;\n"
                  "select * from t;\ninsert into missing values (1);\ninsert into t values (9)");
    std::vector<std::pair<int64_t, bool>> done;
    // Records one entry per finished statement: the rows it affected and whether it produced a
    // result set.
    script.SetOnStatementDone([&](const TScriptStatement&, int64_t rows, bool hasResult) { done.emplace_back(rows, hasResult); });
    TScriptStatement failed;
    // The handler keeps a copy of the failing statement and sets Abort, which ends Execute at that
    // statement.
    script.SetOnError([&](const DatabaseError&, const TScriptStatement& s, TErrorAction& action) {
        failed = s;
        action = TErrorAction::Abort;
    });
    // Four statements succeed: the create, both inserts and the select. The failing insert is not
    // counted.
    EXPECT_EQ(script.Execute(), 4);
    ASSERT_EQ(done.size(), 4u);
    // The first insert adds 2 rows. The insert-select copies those 2 rows as 11 and 12, so it also
    // reports 2.
    EXPECT_EQ(done[1], (std::pair<int64_t, bool>{2, false}));
    EXPECT_EQ(done[2], (std::pair<int64_t, bool>{2, false}));
    // Only the select reports a result set.
    EXPECT_TRUE(done[3].second);
    EXPECT_EQ(failed.Sql, "insert into missing values (1)");
    EXPECT_EQ(failed.Line, 5);
    EXPECT_EQ(script.SQL().substr(failed.Start, failed.End - failed.Start), failed.Sql);

    // A cancel check stops before the next statement; nothing after it runs.
    std::atomic<bool> cancel{false};
    // Counts finished statements; the first one to finish sets cancel.
    int ran = 0;
    TDBScript second(conn.get());
    second.SetSQL("insert into t values (100); insert into t values (101); insert into t values (102)");
    // The check is consulted before each following statement. Setting cancel in the first done
    // callback therefore stops the run before the insert of 101.
    second.SetCancelCheck([&] { return cancel.load(); });
    second.SetOnStatementDone([&](const TScriptStatement&, int64_t, bool) {
        if (++ran == 1) cancel = true;
    });
    EXPECT_EQ(second.Execute(), 1);
    EXPECT_TRUE(second.Stopped());
    TDBQuery q(conn.get());
    // Only 100 reaches the table. The earlier rows 1, 2, 11 and 12 are all below 100, so a count
    // of 1 shows that 101 and 102 never ran.
    q.SetSQL("select count(*) from t where a >= 100");
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 1);
}

// BackendName gives each instantiated backend its own test name.
INSTANTIATE_TEST_SUITE_P(Backends, ScriptOn, testing::Values(test::Backend::Native, test::Backend::Odbc), test::BackendName);

// The create-table window's checks, first failure wins.
TEST(CreateTableChecks, FirstFailingCheckGivesItsMessageAndPlace) {
    RegisterDBClasses();
    TDB2TableCreator creator;
    using P = TCreateTableProblem;
    // Builds a column row from a name, a type and an optional key flag; the other fields keep
    // their defaults.
    auto column = [](std::string name, std::string type, bool key = false) {
        TCreateTableColumnRow r;
        r.Name = std::move(name);
        r.Type = std::move(type);
        r.PrimaryKey = key;
        return r;
    };
    auto index = [](std::string name, std::string columns) {
        TCreateTableIndexRow r;
        r.Name = std::move(name);
        r.Columns = std::move(columns);
        return r;
    };
    struct Case {
        TCreateTableInput input;
        P::TPlace place;
        int row;
        P::TCell cell;
        std::string message;
    };
    // Each case breaks exactly one check while all earlier checks pass. Together they fix the
    // order: table name, then columns, then indexes. Row is 0-based while the messages count from
    // 1, and Row -1 points at the table name or the column list as a whole. Names are trimmed
    // before the duplicate check, so " A " clashes with "A", and the later row is the one
    // reported.
    const std::vector<Case> cases = {
        {{"", "  ", {column("A", "integer")}, {}}, P::TPlace::TableName, -1, P::TCell::Name, "Please input Table Name"},
        {{"", "my table", {column("A", "integer")}, {}}, P::TPlace::TableName, -1, P::TCell::Name,
         "Table Name can not contain char \"    \"."},
        {{"", "T", {}, {}}, P::TPlace::Columns, -1, P::TCell::Name, "No Field, Please add"},
        {{"", "T", {column("A", "integer"), column(" ", "integer")}, {}}, P::TPlace::Columns, 1, P::TCell::Name,
         "Please input Field Name, Row: 2"},
        {{"", "T", {column("A(1)", "integer")}, {}}, P::TPlace::Columns, 0, P::TCell::Name,
         "Field Name can not contain char \" ( )  \". Row: 1"},
        {{"", "T", {column("A", " ")}, {}}, P::TPlace::Columns, 0, P::TCell::Type, "Please select Data Type, Row: 1"},
        {{"", "T", {column("A", "clob", true)}, {}}, P::TPlace::Columns, 0, P::TCell::PrimaryKey,
         "can not set primary key to data type clob"},
        {{"", "T", {column("A", "integer"), column("B", "integer"), column(" A ", "integer")}, {}}, P::TPlace::Columns, 2,
         P::TCell::Name, "Duplicate column name \"A\" at row 1 and row 3"},
        {{"", "T", {column("A", "integer")}, {index("", "A")}}, P::TPlace::Indexes, 0, P::TCell::Name,
         "Please input Index Name, Row: 1"},
        {{"", "T", {column("A", "integer")}, {index("I X", "A")}}, P::TPlace::Indexes, 0, P::TCell::Name,
         "Index Name can not contain char \"    \". Row: 1"},
        {{"", "T", {column("A", "integer")}, {index("IX", " ")}}, P::TPlace::Indexes, 0, P::TCell::IndexColumns,
         "Please input Columns, Row: 1"},
        {{"", "T", {column("A", "integer")}, {index("IX", "A"), index("IX", "A")}}, P::TPlace::Indexes, 1, P::TCell::Name,
         "Duplicate index name \"IX\" at row 1 and row 2"},
    };
    for (const auto& c : cases) {
        P p = TCreateTableCommand::Validate(creator, c.input);
        EXPECT_EQ(p.Message, c.message);
        EXPECT_EQ(p.Place, c.place) << c.message;
        EXPECT_EQ(p.Row, c.row) << c.message;
        EXPECT_EQ(p.Cell, c.cell) << c.message;
    }
    // A valid input yields a problem that converts to false, so a true problem means a check
    // failed.
    EXPECT_FALSE(TCreateTableCommand::Validate(creator, {"", "T", {column("A", "integer")}, {index("IX", "A")}}));
}

TEST(CreateTableChecks, ProposedFieldsAreCleanedAndMadeUnique) {
    RegisterDBClasses();
    TDB2TableCreator creator;
    // The cases show the cleaning rules. Names are upper-cased with blanks and '-' turned into
    // '_'. A name already taken gets "_001" appended. An empty type becomes "varchar(255)", while
    // a given type is kept.
    auto rows = TCreateTableCommand::ProposedRows(creator, {{"First Name", "varchar(50)"}, {"first-name", ""}, {"id", "integer"}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "FIRST_NAME");
    EXPECT_EQ(rows[1].Name, "FIRST_NAME_001");
    EXPECT_EQ(rows[1].Type, "varchar(255)");
    // A column is not proposed as a key, even one named id.
    EXPECT_FALSE(rows[2].PrimaryKey);

    // The table name carries blanks, which CollectTableInfo trims away.
    TCreateTableInput input{"S", " T ", {rows[2]}, {}};
    input.Columns[0].PrimaryKey = true;
    input.Columns[0].Default = " 0 ";
    TCreateTableIndexRow ix;
    ix.Name = "IX";
    ix.Columns = "ID";
    ix.Kind = "NON_UNIQUE";
    input.Indexes.push_back(ix);
    TTableInfo info = TCreateTableCommand::CollectTableInfo(input);
    EXPECT_EQ(info.TableName, "T");
    // Flags come back as strings: the key column holds "-1" in PrimaryKey and "0" in NotNull. The
    // default " 0 " is trimmed to "0".
    EXPECT_EQ(info.PrimaryKey.Value("ID"), "-1");
    EXPECT_EQ(info.NotNull.Value("ID"), "0");
    EXPECT_EQ(info.Defaults.Value("ID"), "0");
    EXPECT_EQ(info.IndexKinds.Value("IX"), "NON_UNIQUE");
}

// Which selects read plain columns of one table, so that the SQL window's
// grid can write its rows back.
TEST(EditableSelect, OnlyPlainColumnsOfOneTable) {
    struct Case {
        const char* sql;
        // The three pointers are nullptr together when no select should be returned.
        const char* table;  // nullptr: not editable
        const char* schema;
        const char* name;
    } cases[] = {
        {"select * from people", "people", "", "people"},
        {"-- all\nSELECT id, name FROM people p WHERE id > 1 ORDER BY name;", "people", "", "people"},
        {"select \"Id\", \"a \"\"b\"\"\" from \"My Schema\".\"My Table\" limit 5",
         "\"My Schema\".\"My Table\"", "My Schema", "My Table"},
        {"select p.id, p.name from app.people as p", "app.people", "app", "people"},
        {"select * from people where id in (select id from other)", "people", "", "people"},
        {"select count(*) from people", nullptr, nullptr, nullptr},
        {"select distinct name from people", nullptr, nullptr, nullptr},
        {"select name as n, id from people", nullptr, nullptr, nullptr},
        {"select * from a, b", nullptr, nullptr, nullptr},
        {"select * from a join b on a.id = b.id", nullptr, nullptr, nullptr},
        {"select * from a where x = 1 union select * from b", nullptr, nullptr, nullptr},
        {"select name from people group by name", nullptr, nullptr, nullptr},
        {"with t as (select 1) select * from t", nullptr, nullptr, nullptr},
        {"select * from a; select * from b", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Table keeps the reference as written, quotes and schema included, while Schema and Name
        // come back unquoted, with doubled quotes undone. A leading comment, an alias, trailing
        // clauses, a final ';' and a subquery in WHERE are still accepted.
        auto select = ParseSingleTableSelect(c.sql);
        // Presence must match the case before the fields are compared; the continue below skips
        // the rejected cases.
        ASSERT_EQ(select.has_value(), c.table != nullptr) << c.sql;
        if (!select) continue;
        EXPECT_EQ(select->Table, c.table) << c.sql;
        EXPECT_EQ(select->Schema, c.schema) << c.sql;
        EXPECT_EQ(select->Name, c.name) << c.sql;
    }
}

}  // namespace
}  // namespace lw
