// The data-access layer against real SQLite databases, natively and through
// the SQLite ODBC driver: one body for both backends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/Error.h"
#include "db/ConnectionLock.h"
#include "db/DBConnection.h"
#include "db/DBMetaData.h"
#include "db/DBQuery.h"
#include "db/DBScript.h"
#include "db/SqlParams.h"
#include "DbTestUtil.h"

namespace lw {
namespace {

using test::Backend;

class DataAccess : public testing::TestWithParam<Backend> {
protected:
    // Each test gets a fresh SQLite file t.db under a temporary home, opened natively or through
    // ODBC depending on the parameter.
    void SetUp() override { conn = test::OpenSqlite(GetParam(), home.Path("t.db")); }
    void Exec(const std::string& sql) {
        TDBQuery q(conn.get());
        q.SetSQL(sql);
        q.Execute();
    }
    std::string Scalar(const std::string& sql) {
        TDBQuery q(conn.get());
        q.SetSQL(sql);
        q.Open();
        // Returns the first column of the first row as text, with "<eof>" for no rows and "<null>"
        // for NULL, so tests can compare every result as a string.
        return q.Eof() ? "<eof>" : (q.Field(0).IsNull() ? "<null>" : q.Field(0).AsString());
    }
    // home is declared before conn, so conn is destroyed first and the database closes before its
    // folder goes away.
    test::TempHome home;
    std::unique_ptr<TDBConnection> conn;
};

TEST_P(DataAccess, BindsEveryParameterTypeAndReadsItBack) {
    Exec("create table v (s varchar(20), w varchar(20), i integer, big bigint, f double, b smallint, m text, "
         "bl blob, n varchar(5))");
    TDBQuery q(conn.get());
    q.SetSQL("insert into v values (:s, :w, :i, :big, :f, :b, :m, :bl, :n)");
    ASSERT_EQ(q.ParamCount(), 9u);
    q.ParamByName("s").SetAsString("O'Brien; x");
    // "W" finds the :w placeholder, so parameter names are matched without regard to case.
    q.ParamByName("W").SetAsWideString("Grüße ☃");
    q.ParamByName("i").SetAsInteger(-42);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this checks that 64-bit
    // integers are bound and read back without conversion through floating point.
    q.ParamByName("big").SetAsLargeInt(9007199254740993LL);
    q.ParamByName("f").SetAsFloat(2.5);
    q.ParamByName("b").SetAsBoolean(true);
    q.ParamByName("m").SetAsMemo(std::string(10000, 'm'));
    // The NUL and 0xff bytes check that blobs are bound as bytes of the given length, not as C
    // strings.
    q.ParamByName("bl").SetAsBlob(std::string("\0\1\2\xff", 4));
    q.ParamByName("n").SetNull(ftString);
    EXPECT_EQ(q.Execute(), 1);

    q.SetSQL("select s, w, i, big, f, b, m, bl, n from v");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldNames(), (std::vector<std::string>{"s", "w", "i", "big", "f", "b", "m", "bl", "n"}));
    EXPECT_EQ(q.FieldByName("s").AsString(), "O'Brien; x");
    EXPECT_EQ(q.FieldByName("w").AsString(), "Grüße ☃");
    EXPECT_EQ(q.FieldByName("i").AsInteger(), -42);
    EXPECT_EQ(q.FieldByName("big").AsInteger(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(q.FieldByName("f").AsFloat(), 2.5);
    // The boolean is stored in a smallint column and reads back as 1.
    EXPECT_EQ(q.FieldByName("b").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("m").AsString().size(), 10000u);
    EXPECT_EQ(q.FieldByName("bl").AsString(), std::string("\0\1\2\xff", 4));
    EXPECT_TRUE(q.FieldByName("n").IsNull());
    EXPECT_EQ(q.FieldByName("s").DataType(), ftString);
    EXPECT_EQ(q.FieldByName("i").DataType(), ftInteger);
    EXPECT_EQ(q.FieldByName("f").DataType(), ftFloat);
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_P(DataAccess, PreparedStatementRunsManyTimesAndCountsAffectedRows) {
    Exec("create table t (id integer, name varchar(10))");
    TDBQuery q(conn.get());
    q.SetSQL("insert into t (id, name) values (:id, :name)");
    // Prepared once and run five times with new values; Execute returns the affected row count
    // each time.
    q.Prepare();
    EXPECT_TRUE(q.Prepared());
    for (int i = 1; i <= 5; ++i) {
        q.ParamByName("id").SetAsInteger(i);
        q.ParamByName("name").SetAsString("n" + std::to_string(i));
        EXPECT_EQ(q.Execute(), 1);
    }
    q.Unprepare();
    EXPECT_FALSE(q.Prepared());
    q.SetSQL("update t set name = 'x' where id > :lo");
    q.ParamByName("lo").SetAsInteger(2);
    // After Unprepare the query takes new SQL; the update matches ids 3, 4 and 5, so the count is
    // 3.
    EXPECT_EQ(q.Execute(), 3);
    EXPECT_EQ(Scalar("select count(1) from t where name = 'x'"), "3");
}

TEST_P(DataAccess, PlaceholdersInsideLiteralsAndRepeatedNames) {
    Exec("create table t (a varchar(10), b varchar(10))");
    TDBQuery q(conn.get());
    // The quoted ':not' is text, not a placeholder, and the repeated :v counts as one parameter,
    // bound once for both places. The result is ":not/abab".
    q.SetSQL("insert into t values (':not', :v || :v)");
    ASSERT_EQ(q.ParamCount(), 1u);
    q.ParamByName("v").SetAsString("ab");
    q.Execute();
    EXPECT_EQ(Scalar("select a || '/' || b from t"), ":not/abab");
    EXPECT_THROW(q.ParamByName("missing"), Error);
}

TEST_P(DataAccess, TransactionRollsBackUnlessCommitted) {
    Exec("create table t (id integer)");
    {
        // Committed inside the block, so row 1 survives the rollback of the next block.
        TDBTransaction tx(*conn);
        Exec("insert into t values (1)");
        tx.Commit();
    }
    try {
        // The failing insert throws while tx is alive, so tx's destructor rolls back row 2. The
        // checks that follow show no transaction is left open and that Commit outside a
        // transaction throws.
        TDBTransaction tx(*conn);
        Exec("insert into t values (2)");
        Exec("insert into nowhere values (3)");
        FAIL() << "the insert into a missing table must fail";
    } catch (const DatabaseError& e) {
        // The error that left the scope is the statement's, not the rollback's.
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(Scalar("select count(1) from t"), "1");
    EXPECT_THROW(conn->Commit(), DatabaseError);
}

TEST_P(DataAccess, ErrorsCarryTheDatabaseMessage) {
    TDBQuery q(conn.get());
    q.SetSQL("select * from missing_table");
    try {
        q.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("missing_table"), std::string::npos) << msg;
        if (GetParam() == Backend::Odbc) {
            // Through ODBC the message also starts with the SQLSTATE, and SqlState is filled.
            EXPECT_EQ(msg.front(), '[') << msg;  // [SQLSTATE]message(native)
            EXPECT_FALSE(e.SqlState.empty());
        }
    }
}

TEST_P(DataAccess, ReconnectInvalidatesPreparedStatements) {
    Exec("create table t (id integer)");
    TDBQuery q(conn.get());
    q.SetSQL("insert into t values (:id)");
    q.Prepare();
    // Connect on an open connection reconnects, which drops the query's prepared state, while a
    // later Execute still runs. After Disconnect, Execute throws.
    conn->Connect();
    EXPECT_FALSE(q.Prepared());
    q.ParamByName("id").SetAsInteger(7);
    EXPECT_EQ(q.Execute(), 1);
    conn->Disconnect();
    EXPECT_FALSE(conn->Connected());
    EXPECT_THROW(q.Execute(), DatabaseError);
}

TEST_P(DataAccess, CatalogueListsTablesColumnsIndexesAndKeys) {
    Exec("create table people (id integer not null, name varchar(50) default 'x', amount decimal(10,2), "
         "born date, primary key (id))");
    Exec("create table pairs (a integer not null, b integer not null, note char(3), primary key (a, b))");
    Exec("create view vp as select name from people");
    Exec("create unique index ux_name on people (name)");
    Exec("create index ix_two on people (born, amount)");
    TDBMetaData meta(*conn);
    // Tables and views come from separate calls, selected by the type text.
    EXPECT_EQ(meta.GetTables("", "TABLE"), (std::vector<std::string>{"people", "pairs"}));
    EXPECT_EQ(meta.GetTables("", "VIEW"), (std::vector<std::string>{"vp"}));
    auto cols = meta.GetColumns("", "people");
    // Columns come back in declaration order with nullability, type name, length, precision and
    // scale.
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(cols[0].Name, "id");
    EXPECT_FALSE(cols[0].Nullable);
    EXPECT_TRUE(cols[1].Nullable);
    EXPECT_TRUE(SameText(cols[1].TypeName, "varchar"));
    EXPECT_EQ(cols[1].Length, 50);
    EXPECT_NE(cols[1].Default.find('x'), std::string::npos);  // 'x' natively, x through the driver
    EXPECT_EQ(cols[2].Precision, 10);
    EXPECT_EQ(cols[2].Scale, 2);
    EXPECT_EQ(meta.GetPrimaryKey("", "pairs"), (std::vector<std::string>{"a", "b"}));
    auto idx = meta.GetIndexes("", "people");
    std::map<std::string, TIndexMeta> byName;
    for (auto& i : idx) byName[i.Name] = i;
    ASSERT_TRUE(byName.count("ux_name"));
    EXPECT_TRUE(byName["ux_name"].Unique);
    // Index columns keep their order in the index, born before amount.
    EXPECT_EQ(byName["ix_two"].Columns, (std::vector<std::string>{"born", "amount"}));
    EXPECT_FALSE(byName["ix_two"].Unique);
    EXPECT_THROW(meta.GetColumns("", "nothing_here"), DatabaseError);
    // Names with pattern characters match exactly.
    Exec("create table a_b (x integer)");
    Exec("create table axb (y integer)");
    auto ab = meta.GetColumns("", "a_b");
    ASSERT_EQ(ab.size(), 1u);
    EXPECT_EQ(ab[0].Name, "x");
}

TEST_P(DataAccess, ScriptRunsStatementsAndStopsAtTheFirstError) {
    TDBScript script(conn.get());
    script.SetSQL("create table s (v varchar(40));\n"
                  "insert into s values ('a;\nb');  -- a ; in a literal\n"
                  "insert into s values ('it''s');\n");
    // The ';' and line break inside the literal and the comment after a ';' do not split
    // statements, and '' stays a quote inside a literal. Execute returns 3, the number of
    // statements run.
    EXPECT_EQ(script.Execute(), 3);
    EXPECT_EQ(Scalar("select count(1) from s"), "2");
    EXPECT_EQ(Scalar("select v from s where v like 'a%'"), "a;\nb");

    script.SetSQL("insert into s values ('1');\ninsert into nowhere values (2);\ninsert into s values ('3');");
    int errors = 0;
    script.SetOnError([&](const DatabaseError&, const TScriptStatement& st, TErrorAction& action) {
        ++errors;
        EXPECT_EQ(st.Line, 2);
        action = TErrorAction::Fail;
    });
    EXPECT_THROW(script.Execute(), DatabaseError);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Scalar("select count(1) from s"), "3");  // the first ran, the third did not
}

// The SQL window's Stop: Interrupt from another thread ends a long statement
// with an error (through ODBC by SQLCancel), and the connection stays usable.
TEST_P(DataAccess, InterruptFromAnotherThreadEndsALongStatement) {
    std::atomic<bool> done{false};
    std::string error;
    // The recursive count to two billion runs on its own thread against the same connection. If it
    // finishes without an error, error stays empty and the expectation below fails.
    std::thread query([&] {
        try {
            Scalar("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000000000) "
                   "select count(1) from n");
        } catch (const DatabaseError& e) {
            error = e.what();
        }
        done = true;
    });
    // Asked until the statement is running and ends.
    while (!done) {
        conn->Interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    query.join();
    EXPECT_NE(error, "") << "the statement ran to its end";
    // The same connection still answers a plain query after the interrupt.
    EXPECT_EQ(Scalar("select 1"), "1");
}

// Each parameterised test runs twice, once natively and once through ODBC, named by
// test::BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DataAccess, testing::Values(Backend::Native, Backend::Odbc), test::BackendName);

TEST(SqlParams, FindsNamesOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* positional;
        std::vector<std::string> names;
    } cases[] = {
        {"select :a, :b", "select ?, ?", {"a", "b"}},
        {"select ':a', \":b\", x::int", "select ':a', \":b\", x::int", {}},
        {"-- :c\nselect /* :d */ :e", "-- :c\nselect /* :d */ ?", {"e"}},
        {"values(:p1,:p1)", "values(?,?)", {"p1", "p1"}},
        {"select 'it''s :x' , :y", "select 'it''s :x' , ?", {"y"}},
        {"select 12:30", "select 12:30", {}},
    };
    // ParseSqlParams turns each :name into ? and lists the names in order, keeping repeats such as
    // p1 twice. It leaves alone quoted strings, double-quoted names, "::" casts, comments and
    // "12:30".
    for (const auto& c : cases) {
        auto parsed = ParseSqlParams(c.sql);
        EXPECT_EQ(parsed.Positional, c.positional) << c.sql;
        EXPECT_EQ(parsed.Names, c.names) << c.sql;
    }
}

TEST(DBScript, SplitsOnSemicolonsOutsideLiteralsAndFindsMacros) {
    // Splitting is on ';' outside quotes and comments, and trailing text without a ';' is still a
    // statement. Line is the line where the statement's own text starts: 4 for "c".
    auto st = TDBScript::SplitStatements("a 'x;y';\n\"q;\" b;\n-- only a comment;\n c");
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].Sql, "a 'x;y'");
    EXPECT_EQ(st[1].Sql, "\"q;\" b");
    EXPECT_EQ(st[2].Sql, "c");  // a ";" in a comment ends nothing; leading comments are left out
    EXPECT_EQ(st[2].Line, 4);

    TDBScript s;
    s.SetSQL("select &&a, &&B, &&a from t where x = '&&'");
    // Macros are listed once each, in order of first use and with their case kept; "&&" inside a
    // literal is not one.
    EXPECT_EQ(s.FindMacros(), (std::vector<std::string>{"a", "B"}));
    // Whitespace, comments and empty ';' give no statements.
    EXPECT_TRUE(TDBScript::SplitStatements("  \n -- nothing\n ; ;").empty());
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// A connection's lock names its holder, lets the holder take it again, and
// keeps a second thread waiting until the holder lets go.
TEST(ConnectionLock, NamesItsHolderAndKeepsOthersWaiting) {
    TDBConnection connection;
    EXPECT_EQ(TConnectionLock::Holder(&connection), "");
    auto outer = std::make_unique<TConnectionLock>(&connection, "import");
    {
        // The same thread takes the lock again without waiting, and the outer holder's name stays.
        // After the nested lock ends the outer one still holds, so ending a nested lock does not
        // release the connection.
        TConnectionLock again(&connection, "nested");
        EXPECT_EQ(TConnectionLock::Holder(&connection), "import");
    }
    EXPECT_EQ(TConnectionLock::Holder(&connection), "import");
    std::atomic<bool> got{false};
    std::thread other([&] {
        TConnectionLock lock(&connection, "SQL window");
        got = true;
        EXPECT_EQ(TConnectionLock::Holder(&connection), "SQL window");
    });
    // The pause gives the other thread time to reach the lock. The check would also pass if that
    // thread had not started yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got) << "the other thread waits for the holder";
    outer.reset();
    other.join();
    EXPECT_TRUE(got);
    // Once the other thread's lock ends, nobody holds the connection and Holder returns an empty
    // name.
    EXPECT_EQ(TConnectionLock::Holder(&connection), "");
}

}  // namespace
}  // namespace lw
