// The dialect helpers, the catalogue readers (DB2's catalogue queries run
// against a catalogue laid out in attached SQLite databases) and the script
// executor.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Error.h"
#include "base/Log.h"
#include "db/ClassInit.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBQuery.h"
#include "db/SqlExecutor.h"
#include "DbTestUtil.h"

namespace lw {
namespace {

using test::Backend;

// The DB2 helper's text builders are pinned to exact strings, so any change to quoting, spacing or
// line ends in them shows up here.
TEST(DB2DBHelper, Texts) {
    TDB2DBHelper h;
    EXPECT_EQ(h.QuoteName("PEOPLE"), "\"PEOPLE\"");
    // A quote inside a name is doubled; a name quoted by hand stays when it
    // is one well-formed quoted identifier, and only then.
    EXPECT_EQ(h.QuoteName("A\"B"), "\"A\"\"B\"");
    EXPECT_EQ(h.QuoteName("\"My Col\""), "\"My Col\"");
    EXPECT_EQ(h.QuoteName("\"A\"\"B\""), "\"A\"\"B\"");
    // A name that holds a quote and then more SQL text is not one well-formed quoted identifier,
    // so its quote is doubled and the whole text becomes a single identifier.
    EXPECT_EQ(h.QuoteName("x\") VALUES (1); DROP TABLE t; --"), "\"x\"\") VALUES (1); DROP TABLE t; --\"");
    // Two quoted names joined by a comma are not one identifier either: every quote in them is
    // doubled, which gives three quotes at each outer end.
    EXPECT_EQ(h.QuoteName("\"a\" , \"b\""), "\"\"\"a\"\" , \"\"b\"\"\"");
    // An empty name still yields a pair of quotes, not empty text.
    EXPECT_EQ(h.QuoteName(""), "\"\"");
    // Schema and table are trimmed first, so a blank schema counts as none and only the quoted
    // table is returned.
    EXPECT_EQ(h.GetQualifiedName("  ", " T "), "\"T\"");
    EXPECT_EQ(h.GetQualifiedName("APP", "T"), "\"APP\".\"T\"");
    EXPECT_EQ(h.QuoteNameList({"A", "B"}), "\"A\",\"B\"");
    EXPECT_EQ(h.EscapeString("O'Brien"), "O''Brien");
    // DB2 limits rows with a trailing fetch first clause; the SQLite helper later in this file
    // appends limit instead.
    EXPECT_EQ(h.AddRowLimit("select * from T", 100), "select * from T fetch first 100 rows only");
    EXPECT_EQ(h.GetPingSql(), "select current time from (values 1) as test");
    EXPECT_EQ(h.GetStringToDateFunction(ftDate), "TIMESTAMP_FORMAT");
    // The second argument is the provider name; for DB2 a parameter is written as a colon before
    // its name.
    EXPECT_EQ(h.GetParamExpression("P1", "DB2"), ":P1");
    EXPECT_EQ(h.GetCommitCount(), 1000);
    EXPECT_EQ(h.BlobTypeName(), "BLOB");
    EXPECT_EQ(h.ClobTypeName(), "CLOB");
    // The MERGE joins the one-row source to the table on the key column only; its UPDATE sets
    // every column, the key included, and lines end in CRLF with tab indents.
    EXPECT_EQ(h.GetUpsertSql("APP", "T", {":P0", ":P1"}, {"ID", "NAME"}, "ID"),
              "MERGE INTO \"APP\".\"T\" AS tab\r\n"
              "USING (VALUES\r\n"
              "\t(:P0,:P1)\r\n"
              ") AS merge (\"ID\",\"NAME\")\r\n"
              "ON tab.\"ID\" = merge.\"ID\"\r\n"
              "WHEN MATCHED THEN\r\n"
              "\tUPDATE SET tab.\"ID\"=merge.\"ID\",tab.\"NAME\"=merge.\"NAME\"\r\n"
              "WHEN NOT MATCHED THEN\r\n"
              "\tINSERT (\"ID\",\"NAME\")\r\n"
              "\tVALUES (merge.\"ID\",merge.\"NAME\")");
}

// A subclass that claims a date function but names none makes the base helper raise with its class
// name, while a plain base helper, which claims none, returns empty text.
TEST(DBHelper, BaseHelperRaisesForAMissingDateFunction) {
    struct WithFunction : TDBHelper {
        bool HasStringToDateFunction() const override { return true; }
    } h;
    try {
        h.GetStringToDateFunction(ftDate);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Class: TDBHelper Should implement GetStringToDateFunction");
    }
    EXPECT_EQ(TDBHelper().GetStringToDateFunction(ftDate), "");
}

// Each test here runs twice, natively and through the SQLite ODBC driver, on a fresh database file
// inside its own temporary home.
class SqliteDialect : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // The class registry must be filled before anything is created by class name, as the
        // catalogue reader is below.
        RegisterDBClasses();
        conn = test::OpenSqlite(GetParam(), home.Path("d.db"));
    }
    void Exec(const std::string& sql) {
        TDBQuery q(conn.get());
        q.SetSQL(sql);
        q.Execute();
    }
    test::TempHome home;
    std::unique_ptr<TDBConnection> conn;
};

// The table name holds a quote, which the upsert must double; its update part sets only the
// non-key column, from SQLite's excluded row.
TEST_P(SqliteDialect, UpsertInsertsThenUpdates) {
    Exec("create table \"we\"\"ird\" (id integer primary key, name text)");
    TSqliteDBHelper h;
    std::string sql = h.GetUpsertSql("", "we\"ird", {":P0", ":P1"}, {"id", "name"}, "id");
    EXPECT_EQ(sql, "INSERT INTO \"we\"\"ird\" (\"id\",\"name\")\r\nVALUES (:P0,:P1)\r\nON CONFLICT (\"id\")\r\n"
                   "DO UPDATE SET \"name\"=excluded.\"name\"");
    TDBQuery q(conn.get());
    q.SetSQL(sql);
    // The first run inserts id 1; the second meets the conflict on id and updates the name, so one
    // row remains with name "second".
    for (const char* name : {"first", "second"}) {
        q.ParamByName("P0").SetAsInteger(1);
        q.ParamByName("P1").SetAsString(name);
        q.Execute();
    }
    q.SetSQL("select count(1), max(name) from \"we\"\"ird\"");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "1");
    EXPECT_EQ(q.Field(1).AsString(), "second");
    EXPECT_EQ(h.AddRowLimit("select 1", 5), "select 1 limit 5");
}

TEST_P(SqliteDialect, CatalogueReader) {
    Exec("create table people (id integer primary key autoincrement, name varchar(50) not null default 'n/a', "
         "amount decimal(10,2), code char(3), born date)");
    Exec("create unique index ux_code on people (code)");
    Exec("create unique index ux_two on people (name, born)");
    Exec("create view v_people as select name from people");
    // The created object is released into a reference and then owned again by owner, so it is
    // freed when the test ends.
    TDBDictionary& d = *TRttiUtil::CreateInstanceAs<TDBDictionary>(DBClassName(conn->ProviderName(), "DBDictionary")).release();
    std::unique_ptr<TDBDictionary> owner(&d);
    d.SetConnection(conn.get());
    EXPECT_FALSE(d.HasSchemas());
    // Only the table is listed here; the view comes back from GetViews and the indexes from
    // neither.
    EXPECT_EQ(d.GetTables(""), (std::vector<std::string>{"people"}));
    EXPECT_EQ(d.GetViews(""), (std::vector<std::string>{"v_people"}));
    // Types are the declared column types in column order, one name=type pair per CRLF-ended line.
    EXPECT_EQ(d.GetDBFieldTypes("", "people").Text(),
              "id=integer\r\nname=varchar(50)\r\namount=decimal(10,2)\r\ncode=char(3)\r\nborn=date\r\n");
    // The ODBC driver also reports the key's own index.
    auto unique = d.GetUniqueKeyColumns("", "people");
    // Only the single-column unique index makes its column a unique key: code is found, while
    // name, which belongs to the two-column index ux_two, is not.
    EXPECT_NE(std::find(unique.begin(), unique.end(), "code"), unique.end());
    EXPECT_EQ(std::find(unique.begin(), unique.end(), "name"), unique.end());
    auto info = d.GetTableInfo("", "people");
    EXPECT_EQ(info->Columns.size(), 5u);
    // Flags are text: "-1" means true and "0" false.
    EXPECT_EQ(info->NotNull.Value("name"), "-1");
    EXPECT_EQ(info->NotNull.Value("amount"), "0");
    EXPECT_EQ(info->PrimaryKey.Value("id"), "-1");
    EXPECT_EQ(info->PrimaryKey.Value("name"), "0");
    EXPECT_EQ(info->Generated.Value("id"), "-1");
    EXPECT_NE(info->Defaults.Value("name").find("n/a"), std::string::npos);
    EXPECT_EQ(info->IndexKinds.Value("ux_two"), "UNIQUE");
    EXPECT_EQ(info->IndexColumns.Value("ux_two"), "name,born");
    // A name that is not an index, here a column, yields "No".
    EXPECT_EQ(info->IndexKinds.Value("born"), "No");
    EXPECT_EQ(d.GetFieldNames("", "people"), (std::vector<std::string>{"id", "name", "amount", "code", "born"}));
    EXPECT_TRUE(d.GetFieldNames("", "missing").empty());
    // For a missing table the field names come back empty, yet asking its types raises a
    // DatabaseError.
    EXPECT_THROW(d.GetDBFieldTypes("", "missing"), DatabaseError);
    EXPECT_EQ(d.GetDropTableSql("", "people"), "drop table \"people\"");
    EXPECT_EQ(d.GetCountSql("", "people"), "select count(1) from \"people\"");
    // For SQLite the description is the database file's path.
    EXPECT_EQ(d.DatabaseDesc(), home.Path("d.db"));
}

// The executor runs a script's statements in order and an empty script succeeds; when one
// statement fails, the ones before it stay done and the ones after it are not run.
TEST_P(SqliteDialect, ScriptExecutor) {
    TUniSqlExecutor ex;
    ex.SetConnection(conn.get());
    EXPECT_TRUE(ex.Execute(""));
    EXPECT_TRUE(ex.Execute("create table a (x integer);\ninsert into a values (1);\n"));
    try {
        ex.Execute("insert into a values (2);\ninsert into nowhere values (3);\ninsert into a values (4);\n");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos);
    }
    TDBQuery q(conn.get());
    q.SetSQL("select group_concat(x) from a");
    q.Open();
    // "1,2": the row 2 before the failing statement was kept and the row 4 after it was never
    // inserted.
    EXPECT_EQ(q.Field(0).AsString(), "1,2");
}

// BackendName turns each parameter into the NativeSqlite or OdbcSqlite suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Backends, SqliteDialect, testing::Values(Backend::Native, Backend::Odbc), test::BackendName);

// The DB2 catalogue reader runs its queries on a catalogue laid out in
// SQLite databases attached as "syscat" and "sysibm", reached through ODBC
// with the DB2 dialect.
class DB2Catalogue : public testing::Test {
protected:
    // The provider is DB2 but the connection text points the SQLite ODBC driver at a file, so the
    // DB2 dictionary's own SQL runs against SQLite tables.
    void SetUp() override {
        RegisterDBClasses();
        conn.SetProviderName("DB2");
        conn.SetOption("ConnectionString",
                       std::string("DRIVER=") + test::kSqliteOdbcDriver + ";Database=" + home.Path("main.db"));
        conn.Connect();
        dict.SetConnection(&conn);
    }
    void Exec(const std::string& sql) {
        TDBQuery q(&conn);
        q.SetSQL(sql);
        q.Execute();
    }
    // Each catalogue is its own attached file so that names such as syscat.COLUMNS resolve; the
    // rows cover two key columns, a null KEYSEQ, a quote in a table name and a same-named table in
    // another schema. Without schemata, SYSSCHEMATA is absent and schema listing must fall back.
    void AttachCatalogue(bool withSchemata) {
        Exec("attach database '" + home.Path("syscat.db") + "' as syscat");
        Exec("attach database '" + home.Path("sysibm.db") + "' as sysibm");
        Exec("create table syscat.COLUMNS (TABSCHEMA varchar(128), TABNAME varchar(128), COLNAME varchar(128), "
             "COLNO integer, KEYSEQ smallint, GENERATED char(1))");
        Exec("insert into syscat.COLUMNS values ('APP','T','ID',0,1,'D'), ('APP','T','CODE',1,2,' '), "
             "('APP','T','NAME',2,null,''), ('APP','O''Neil','X',0,1,'A'), ('OTHER','T','Z',0,0,'D')");
        if (withSchemata) {
            Exec("create table sysibm.SYSSCHEMATA (NAME varchar(128))");
            // The trailing blanks in 'APP  ' must be trimmed by GetSchemas.
            Exec("insert into sysibm.SYSSCHEMATA values ('APP  '), ('SYSIBM')");
        }
        Exec("create table sysibm.sysversions (VERSIONNUMBER varchar(20))");
        Exec("insert into sysibm.sysversions values ('11050800')");
    }
    test::TempHome home;
    TDBConnection conn;
    TDB2DBDictionary dict;
};

TEST_F(DB2Catalogue, QueryTexts) {
    EXPECT_STREQ(TDB2DBDictionary::kSchemasSql, "select name from sysibm.SYSSCHEMATA");
    EXPECT_STREQ(TDB2DBDictionary::kSchemasFallbackSql, "select distinct table_schema from systables");
    EXPECT_STREQ(TDB2DBDictionary::kDefaultSchemaSql, "select CURRENT schema from sysibm.sysdummy1");
    EXPECT_EQ(TDB2DBDictionary::ConstraintsSql(true),
              "SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE tabschema=:schema and tabname=:table "
              "ORDER BY COLNO");
    EXPECT_EQ(TDB2DBDictionary::ConstraintsSql(false),
              "SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE tabname=:table ORDER BY COLNO");
    EXPECT_EQ(dict.PrepareName("APP"), "\"APP\"");
    EXPECT_EQ(dict.GetSelectSql("APP", "T"), "select * from \"APP\".\"T\"");
    EXPECT_TRUE(dict.HasSchemas());
}

// KEYSEQ 1 and 2 make ID and CODE key columns and the null makes NAME not one; GENERATED 'D' marks
// ID as generated while the blank and the empty value give 0. The schema OTHER row is not read.
TEST_F(DB2Catalogue, ConstraintsSchemasAndVersion) {
    AttachCatalogue(true);
    TTableInfo info("APP", "T");
    dict.GetConstraints("APP", "T", info);
    EXPECT_EQ(info.PrimaryKey.Text(), "ID=-1\r\nCODE=-1\r\nNAME=0\r\n");
    EXPECT_EQ(info.Generated.Text(), "ID=-1\r\nCODE=0\r\nNAME=0\r\n");
    // The stored 'APP  ' comes back trimmed to "APP".
    EXPECT_EQ(dict.GetSchemas(), (std::vector<std::string>{"APP", "SYSIBM"}));
    EXPECT_EQ(dict.GetDefaultSchema(), "");  // the query fails here: the empty text

    TDB2RecordCounter counter;
    counter.SetConnection(&conn);
    EXPECT_EQ(counter.Version(), "11050800");
    EXPECT_FALSE(counter.IsVersion6());
    // The count is the number of rows the given select returns, five in COLUMNS; a select on a
    // missing table yields 0 rather than raising.
    EXPECT_EQ(counter.CountRows("select * from syscat.COLUMNS"), 5);
    EXPECT_EQ(counter.CountRows("select * from nowhere"), 0);
    EXPECT_TRUE(TDB2DBHelper().SupportsRecordCount(conn, "select 1"));
}

// Schema and table names are bound, so a quote in a name is just a character.
TEST_F(DB2Catalogue, RegressionConstraintsQueryTakesQuotesInNames) {
    AttachCatalogue(true);
    TTableInfo info("APP", "O'Neil");
    dict.GetConstraints("APP", "O'Neil", info);
    // Only the one row of table O'Neil is read: X with KEYSEQ 1 is its single key column.
    EXPECT_EQ(info.PrimaryKey.Text(), "X=-1\r\n");
}

// Without SYSSCHEMATA the schema query fails and the fallback reads systables instead, trimming '
// APP ' as it goes.
TEST_F(DB2Catalogue, SchemasFallBackAndVersionFailuresAreQuiet) {
    AttachCatalogue(false);
    Exec("create table systables (table_schema varchar(128))");
    Exec("insert into systables values (' APP '), ('DATA')");
    EXPECT_EQ(dict.GetSchemas(), (std::vector<std::string>{"APP", "DATA"}));
    Exec("drop table sysibm.sysversions");
    Exec("create table sysibm.sysversions (VERSIONNUMBER varchar(20))");
    // With the version text "6.1" the counter reports version 6, and record counts are then not
    // supported.
    Exec("insert into sysibm.sysversions values ('6.1')");
    TDB2RecordCounter counter;
    counter.SetConnection(&conn);
    EXPECT_TRUE(counter.IsVersion6());
    EXPECT_FALSE(TDB2DBHelper().SupportsRecordCount(conn, ""));
    Exec("drop table sysibm.sysversions");
    // Once sysversions is gone the version query fails quietly: a counter created afterwards gives
    // an empty version and is not version 6.
    TDB2RecordCounter failing;
    failing.SetConnection(&conn);
    EXPECT_EQ(failing.Version(), "");
    EXPECT_FALSE(failing.IsVersion6());
}

}  // namespace
}  // namespace lw
