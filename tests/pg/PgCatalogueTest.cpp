// The PostgreSQL backend in process against a real server: logons with the
// password from libpq's own sources (never in a log line, an error or a
// description), the catalogue, the table creator's text run on the server,
// typed queries, and the rows refused inside a batch.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Log.h"
#include "db/BulkLoad.h"
#include "db/ClassInit.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/LogonDialog.h"
#include "db/LogonOption.h"
#include "db/SqlExecutor.h"
#include "db/TableCreator.h"
#include "tests/pg/PgServer.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

class PgCatalogueTest : public ::testing::Test {
protected:
    // A test skips when the server gave a reason for being unavailable. Clearing PGPASSWORD makes
    // each test choose its own password source.
    void SetUp() override {
        if (!server_.Why().empty()) GTEST_SKIP() << server_.Why();
        RegisterDBClasses();
        ::unsetenv("PGPASSWORD");
        log_.Threshold = 0;
    }
    // The environment is shared by the whole process, so a password left in it would leak into
    // later tests.
    void TearDown() override { ::unsetenv("PGPASSWORD"); }

    // A logon from a session section holding the given keys.
    std::unique_ptr<TDBObjectFactory> LogonWith(const std::string& keys) {
        // Each call overwrites s.rif with a [TargetDB] section and logs on from it. The
        // wrong-password case relies on a failed logon throwing out of this call.
        test::WriteBytes(dir_.File("s.rif"), "[TargetDB]\nDBType=PostgreSQL\n" + keys);
        auto factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
        factory->GetDBLogon()->LogonFromFile(dir_.File("s.rif"), "TargetDB");
        return factory;
    }

    // Fields are joined by "|", a null is shown as "<null>", and each row ends with "\n". For
    // example, count(*) over an empty table gives "0\n".
    std::string Rows(TDBConnection& c, const std::string& sql) {
        TDBQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        std::string out;
        for (; !q.Eof(); q.Next()) {
            for (size_t i = 0; i < q.FieldCount(); ++i)
                out += (i ? "|" : "") + (q.Field(i).IsNull() ? std::string("<null>") : q.Field(i).AsString());
            out += "\n";
        }
        return out;
    }

    test::TempDir dir_;
    test::PgServer server_;
    TMemoryLogAppender log_;
    // Declared after log_, the scoped appender is built after the appender it attaches and
    // destroyed before it.
    ScopedAppender attached_{TLog::Global(), log_};
};

TEST_F(PgCatalogueTest, PasswordFromLibpqsOwnSourcesIsNeverShown) {
    const std::string port = std::to_string(server_.Port());
    const std::string secret = server_.Password();
    struct Case {
        const char* name;
        std::string database;
        bool environment, pgpass;
    } cases[] = {
        {"PGPASSWORD", server_.ConnInfo(), true, false},
        {"~/.pgpass", server_.ConnInfo(), false, true},
        {"URI", "postgresql://lwtest:" + secret + "@127.0.0.1:" + port + "/postgres", false, false},
        {"connection string", server_.ConnInfo() + " password=" + secret, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no password file and no PGPASSWORD, so only its own source
        // supplies the password.
        fs::remove(dir_.File("home/.pgpass"));
        ::unsetenv("PGPASSWORD");
        if (c.environment) ::setenv("PGPASSWORD", secret.c_str(), 1);
        if (c.pgpass) {
            test::WriteBytes(dir_.File("home/.pgpass"), "127.0.0.1:" + port + ":*:lwtest:" + secret + "\n");
            // libpq ignores a password file that group or others may read, hence owner read and
            // write only.
            fs::permissions(dir_.File("home/.pgpass"), fs::perms::owner_read | fs::perms::owner_write);
        }
        auto factory = LogonWith("Database=" + c.database + "\n");
        TDBLogon& logon = *factory->GetDBLogon();
        ASSERT_TRUE(logon.IsConnected());
        EXPECT_EQ(logon.ConnectionDesc(), "lwtest@127.0.0.1:" + port + "/postgres");
        EXPECT_TRUE(logon.EnsureConnected());
        logon.RememberLogon();
        logon.LogonOption().SaveToFile(dir_.File("saved.rif"), "TargetDB");
        // Every text that could show the logon is searched: the log, the descriptions, the masked
        // connection text, the parameters, the saved session and the registry.
        for (const std::string& shown :
             {log_.GetText(), logon.Connection().Description(), logon.Connection().MaskedConnectionText(),
              logon.LogonOption().Description(), logon.LogonOption().ToParams(), test::ReadBytes(dir_.File("saved.rif")),
              test::ReadBytes(dir_.File("home/.config/loamwick/registry.ini"))})
            EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
        // Not even enciphered: a replay reads libpq's own sources.
        EXPECT_EQ(TIniFile(dir_.File("saved.rif")).ReadString("TargetDB", "Password", "?"), "");
    }
    // What the logon window offers and shows.
    auto types = LogonDBTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), "PostgreSQL"), types.end());
    EXPECT_EQ(TPostgresDBLogonOption::FieldCaptions(),
              (std::vector<std::string>{"Host", "Port", "Database", "User", "Password"}));
    // A wrong password: the server's reason, and still not the password.
    ::unsetenv("PGPASSWORD");
    fs::remove(dir_.File("home/.pgpass"));
    try {
        // The password in the connection string is wrong, so the logon must throw, and its message
        // carries the server's reason but not the password.
        LogonWith("Database=" + server_.ConnInfo() + " password=wrong-secret\n");
        FAIL();
    } catch (const Error& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("password authentication failed for user \"lwtest\""), std::string::npos) << text;
        EXPECT_EQ(text.find("wrong-secret"), std::string::npos) << text;
    }
}

// psql prints nothing for these statements, so any output means the setup failed. The inserted
// qty, 9007199254740993, is 2^53 + 1, which a double cannot hold exactly, so its text below checks
// that a bigint is read without loss.
TEST_F(PgCatalogueTest, CatalogueAndTypedQueries) {
    ASSERT_EQ(server_.Psql("create schema \"Sales\"; "
                           "create table \"Sales\".\"Order\" (id serial primary key, code varchar(12) not null "
                           "default 'n/a', amount numeric(10,2), placed timestamp, paid boolean, note text, "
                           "picture bytea, qty bigint); "
                           "create unique index order_code on \"Sales\".\"Order\" (code); "
                           "create index order_placed on \"Sales\".\"Order\" (placed, id); "
                           "create view \"Sales\".open_orders as select * from \"Sales\".\"Order\" where not paid; "
                           "create table public.t (a int generated by default as identity primary key); "
                           "insert into \"Sales\".\"Order\" (code, amount, placed, paid, note, picture, qty) values "
                           "('A''1', 12.5, '2024-02-29 10:11:12', true, E'two\\nlines', '\\x00ff', 9007199254740993)"),
              "");
    ::setenv("PGPASSWORD", server_.Password().c_str(), 1);
    auto factory = LogonWith("Database=" + server_.ConnInfo() + "\n");
    TDBDictionary& d = *factory->GetDBDictionary();
    EXPECT_STREQ(d.ClassName(), "TPostgresDBDictionary");
    EXPECT_TRUE(d.HasSchemas());
    EXPECT_EQ(d.GetDefaultSchema(), "public");
    EXPECT_EQ(d.GetSchemas(), (std::vector<std::string>{"Sales", "public"}));
    EXPECT_EQ(d.GetTables("Sales"), (std::vector<std::string>{"Order"}));
    EXPECT_EQ(d.GetViews("Sales"), (std::vector<std::string>{"open_orders"}));
    // An empty schema name stands for the default schema, public.
    EXPECT_EQ(d.GetTables(""), (std::vector<std::string>{"t"}));

    auto info = d.GetTableInfo("Sales", "Order");
    EXPECT_EQ(info->Columns, (std::vector<std::string>{"id", "code", "amount", "placed", "paid", "note", "picture", "qty"}));
    EXPECT_EQ(info->ColumnTypes.Value("code"), "varchar(12)");
    EXPECT_EQ(info->ColumnTypes.Value("amount"), "numeric(10,2)");
    EXPECT_EQ(info->ColumnTypes.Value("placed"), "timestamp");
    // Flags read back as "-1" for true and "0" for false.
    EXPECT_EQ(info->NotNull.Value("code"), "-1");
    EXPECT_EQ(info->Defaults.Value("code"), "'n/a'::character varying");
    EXPECT_EQ(info->PrimaryKey.Value("id"), "-1");
    EXPECT_EQ(info->PrimaryKey.Value("code"), "0");
    EXPECT_EQ(info->Generated.Value("id"), "-1");
    EXPECT_EQ(info->IndexKinds.Value("order_code"), "UNIQUE");
    EXPECT_EQ(info->IndexColumns.Value("order_placed"), "placed,id");
    // The primary key column comes first, then the column of the unique index.
    EXPECT_EQ(d.GetUniqueKeyColumns("Sales", "Order"), (std::vector<std::string>{"id", "code"}));
    EXPECT_EQ(d.GetTableInfo("", "t")->Generated.Value("a"), "-1");
    EXPECT_THROW(d.GetTableInfo("Sales", "missing"), DatabaseError);

    TDBConnection& c = *factory->UnlockedConnection();
    TDBQuery q(&c);
    // The bound value carries a quote that needs no escaping in the SQL text. The stored code is
    // the same A'1, from the doubled quote in the insert.
    q.SetSQL("select * from \"Sales\".\"Order\" where code = :code");
    q.ParamByName("code").SetAsString("A'1");
    q.Open();
    ASSERT_FALSE(q.Eof());
    struct Field {
        const char* name;
        TFieldType type;
        const char* text;
    } fields[] = {{"id", ftInteger, "1"},          {"code", ftString, "A'1"},
                  {"amount", ftFloat, "12.50"},     {"placed", ftTimeStamp, "2024-02-29 10:11:12"},
                  {"paid", ftBoolean, "True"},      {"note", ftMemo, "two\nlines"},
                  {"picture", ftBlob, ""},          {"qty", ftLargeint, "9007199254740993"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(q.FieldByName(f.name).DataType(), f.type);
        if (std::string(f.name) != "picture") {
            // Amount shows two decimals from the column's scale: 12.5 reads as "12.50".
            EXPECT_EQ(q.FieldByName(f.name).AsString(), f.text);
        }
    }
    // The bytea comes back as its two raw bytes. The length argument keeps the leading NUL in the
    // expected string.
    EXPECT_EQ(q.FieldByName("picture").AsString(), std::string("\0\xff", 2));
    q.Close();

    // A failed statement inside a transaction: the commit does not pretend.
    c.StartTransaction();
    EXPECT_THROW(Rows(c, "select 1/0"), DatabaseError);
    try {
        c.Commit();
        FAIL();
    } catch (const DatabaseError& e) {
        // 25P02 is PostgreSQL's in_failed_sql_transaction: after the error, the commit is refused
        // instead of reporting success.
        EXPECT_EQ(e.SqlState, "25P02");
    }
}

TEST_F(PgCatalogueTest, TableCreatorTextRunsOnTheServer) {
    ::setenv("PGPASSWORD", server_.Password().c_str(), 1);
    auto factory = LogonWith("Database=" + server_.ConnInfo() + "\n");
    auto creator = TDBObjectFactory::CreateTableCreator("PostgreSQL");
    // The table name holds a space, so the expected text quotes it. The constraint and index names
    // drop it: pk_ImportedRows.
    TTableInfo info("", "Imported Rows");
    info.Columns = {"id", "name", "when", "flag"};
    info.ColumnTypes.SetValue("id", "bigint");
    info.ColumnTypes.SetValue("when", "timestamp");
    info.ColumnTypes.SetValue("flag", "boolean");
    info.PrimaryKey.SetValue("id", "-1");
    info.Generated.SetValue("id", "-1");
    info.Defaults.SetValue("flag", "true");
    info.Defaults.SetValue("name", "it's");
    info.IndexColumns.SetValue("by_name", "name");
    info.IndexKinds.SetValue("by_name", "UNIQUE");
    creator->SetTableInfo(&info);
    creator->SetExecutor(factory->GetSqlExecutor());
    ASSERT_TRUE(creator->Execute());
    // "name" has no type set and is written as text. Its default's quote is doubled to 'it''s'.
    EXPECT_EQ(creator->GetSqlText(),
              "create table \"Imported Rows\" (\r\n"
              "\"id\" bigint not null  generated by default as identity,\r\n"
              "\"name\" text DEFAULT 'it''s'  not null ,\r\n"
              "\"when\" timestamp,\r\n"
              "\"flag\" boolean DEFAULT true ,\r\n"
              "CONSTRAINT pk_ImportedRows PRIMARY KEY(\"id\")\r\n"
              ")\r\n"
              "create unique index by_name_ImportedRows on \"Imported Rows\" (\"name\")\r\n");
    // Reading the table back through the dictionary checks that the generated id and the default
    // survived on the server.
    auto back = factory->GetDBDictionary()->GetTableInfo("", "Imported Rows");
    EXPECT_EQ(back->Columns, info.Columns);
    EXPECT_EQ(back->Generated.Value("id"), "-1");
    EXPECT_EQ(back->Defaults.Value("flag"), "true");
}

TEST_F(PgCatalogueTest, BatchStopsAtTheFirstRefusedRowAndCopyIsAllOrNothing) {
    ::setenv("PGPASSWORD", server_.Password().c_str(), 1);
    auto factory = LogonWith("Database=" + server_.ConnInfo() + "\n");
    TDBConnection& c = *factory->UnlockedConnection();
    ASSERT_TRUE(HasBulkLoad(c));
    ExecDirect(c, "create table n (id int primary key, v text)");
    // The third row repeats id 1 and breaks the primary key.
    std::vector<TTextRow> rows = {{"1", "a"}, {"2", std::nullopt}, {"1", "dup"}, {"4", "d"}};
    // Starting at 99 shows that the call sets the index of the refused row (2, counted from 0),
    // while the return value, 2, counts the rows before it.
    size_t failed = 99;
    std::optional<DatabaseError> error;
    EXPECT_EQ(ExecuteBatch(c, "insert into n values (:id, :v)", rows, failed, error), 2u);
    ASSERT_TRUE(error);
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(error->SqlState, "23505");
    EXPECT_EQ(Rows(c, "select count(*) from n"), "0\n") << "outside a transaction the batch is one transaction";

    // Each row is built as COPY text: values separated by a tab, rows ending in a newline. The
    // round trip below checks that a tab, a backslash, a newline and a null all come back
    // unchanged.
    std::string data;
    for (const auto& r : std::vector<TTextRow>{{"10", "tab\there"}, {"11", "back\\slash\nnew line"}, {"12", std::nullopt}}) {
        AppendCopyValue(data, r[0]);
        data += '\t';
        AppendCopyValue(data, r[1]);
        data += '\n';
    }
    EXPECT_EQ(CopyIn(c, "COPY n (id, v) FROM STDIN", data), 3);
    EXPECT_EQ(Rows(c, "select v from n where id >= 10 order by id"), "tab\there\nback\\slash\nnew line\n<null>\n");
    try {
        // Id 10 already exists, so the whole COPY is refused, and row 20, which came before it, is
        // not kept either.
        CopyIn(c, "COPY n (id, v) FROM STDIN", "20\tok\n10\tdup\n");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.SqlState, "23505");
    }
    EXPECT_EQ(Rows(c, "select count(*) from n where id = 20"), "0\n");
    EXPECT_TRUE(ConnectionAlive(c));

    // In steps: the data may be split anywhere; a cancelled COPY leaves
    // nothing behind and the connection ready for the next command.
    CopyStart(c, "COPY n (id, v) FROM STDIN");
    // The split falls in the middle of a value, "split here".
    CopySend(c, "30\tsplit ");
    CopySend(c, "here\n31\tnext\n");
    EXPECT_EQ(CopyFinish(c), 2);
    EXPECT_EQ(Rows(c, "select v from n where id >= 30 order by id"), "split here\nnext\n");
    CopyStart(c, "COPY n (id, v) FROM STDIN");
    CopySend(c, "40\tgone\n");
    CopyCancel(c);
    EXPECT_EQ(Rows(c, "select count(*) from n where id = 40"), "0\n");
    EXPECT_TRUE(ConnectionAlive(c));
}

}  // namespace
}  // namespace lw
