// The database writer over real SQLite databases, natively and through the
// SQLite ODBC driver: load types, typed binding with the null rules, the
// commit rhythm, rejected rows and rows left by an unfinished run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/Error.h"
#include "base/Log.h"
#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "dbwrite/ArrayExecutor.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DBWriteExecutor.h"
#include "dbwrite/DBWriter.h"
#include "tests/db/DbTestUtil.h"
#include "tests/dbwrite/DbWriteTestUtil.h"

namespace lw {
namespace {

using test::Backend;
using test::FieldSpec;

std::vector<std::string> Rows(TDBConnection& c, const std::string& sql) {
    TDBQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> out;
    for (; !q.Eof(); q.Next()) {
        std::string line;
        for (size_t i = 0; i < q.FieldCount(); ++i) {
            if (i) line += "|";
            line += q.Field(i).IsNull() ? "<null>" : q.Field(i).AsString();
        }
        out.push_back(line);
    }
    return out;
}

void Exec(TDBConnection& c, const std::string& sql) {
    TDBQuery q(&c);
    q.SetSQL(sql);
    q.Execute();
}

class DBWriterTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        test::RegisterWriteTestClasses();
        file_ = home_.Path("dest.db");
        connection_ = test::OpenSqlite(GetParam(), file_);
        Exec(*connection_,
             "create table people (id integer primary key, name text, born date, score real, active boolean, "
             "big integer)");
    }

    // The SQLite writer, made by the factory for the connection's type.
    std::unique_ptr<TDBWriter> NewWriter(const std::string& loadType = "Append", const std::string& key = "",
                                         std::vector<FieldSpec> fields = {}) {
        if (fields.empty())
            fields = {{"id", ftInteger}, {"name", ftString}, {"born", ftDate, "date", "yyyy-mm-dd"},
                      {"score", ftFloat}, {"active", ftBoolean}, {"big", ftInteger}};
        test::FillStruct(table_, "Sqlite", "", "people", fields, loadType, key);
        TDBConvertObjectFactory factory(connection_.get());
        auto writer = factory.CreateWriter();
        writer->SetTableStruct(&table_);
        return writer;
    }

    static void WriteRow(TDataWriter& w, const std::vector<std::string>& values) {
        w.BeginRow();
        for (int i = 0; i < static_cast<int>(values.size()); ++i) w.SetValue(i, values[i]);
        w.Write();
    }

    std::vector<std::string> All() { return Rows(*connection_, "select * from people order by id"); }

    // The rows the database refused, by their 1-based place among rows, with
    // the message: refused at once (one row per execution) or when their
    // batch went out (parameter arrays) alike. Rows sent in batches are
    // flushed at the end.
    static std::map<int64_t, std::string> WriteRows(TDataWriter& w, const std::vector<std::vector<std::string>>& rows) {
        std::map<int64_t, std::string> refused;
        auto take = [&] {
            for (auto& r : w.TakeRejectedRows()) refused[r.Row] = r.Text();
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            try {
                WriteRow(w, rows[i]);
            } catch (const DatabaseError& e) {
                refused[static_cast<int64_t>(i) + 1] = e.what();
            }
            take();
        }
        w.FlushRows();
        take();
        return refused;
    }

    test::TempHome home_;
    std::string file_;
    std::unique_ptr<TDBConnection> connection_;
    TTableStruct table_;
};

TEST_P(DBWriterTest, FactoryGivesTheWriterOfTheConnectionsType) {
    auto writer = NewWriter();
    EXPECT_STREQ(writer->ClassName(), "TSqliteWriter");
    EXPECT_EQ(writer->WriterDesc(), "To Table: \"people\"");
}

TEST_P(DBWriterTest, AppendBindsEachTypeWithItsNullRules) {
    table_.NullIfs.SetValue("name", "none");
    auto w = NewWriter();
    table_.NullIfs.SetValue("name", "none");
    w->BeforeWork();
    WriteRow(*w, {"1", "O'Brien", "1990-05-17", "2.5", "True", "12345678901"});
    WriteRow(*w, {"2", "(null)", "0000-00-00 00:00:00.0", " N/A ", "N/A", "NumberLong(42)"});
    WriteRow(*w, {"3", "NULL", "1900-01-01", "-", "yes", "--"});
    WriteRow(*w, {"4", "None", "", "", "", ""});
    WriteRow(*w, {"5", "null", "2001-02-03", "1e3", "7", "123456789"});
    w->AfterWork();
    EXPECT_EQ(All(), (std::vector<std::string>{
                         "1|O'Brien|1990-05-17|2.5|1|12345678901",
                         "2|<null>|<null>|<null>|<null>|42",
                         "3|NULL|<null>|<null>|1|<null>",
                         "4|<null>|<null>|<null>|<null>|<null>",
                         "5|<null>|2001-02-03|1000.0|1|123456789",
                     }));
}

TEST_P(DBWriterTest, ReplaceEmptiesTheTableFirst) {
    Exec(*connection_, "insert into people (id, name) values (9, 'old')");
    auto w = NewWriter("Replace", "", {{"id", ftInteger}, {"name", ftString}});
    w->BeforeWork();
    WriteRow(*w, {"1", "new"});
    w->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select id, name from people"), (std::vector<std::string>{"1|new"}));
}

TEST_P(DBWriterTest, UpdateAndUpsertByKey) {
    Exec(*connection_, "insert into people (id, name) values (1, 'a'), (2, 'b')");
    auto w = NewWriter("Update", "ID", {{"name", ftString}, {"id", ftInteger}});
    w->BeforeWork();
    WriteRow(*w, {"A", "1"});
    WriteRow(*w, {"C", "3"});  // no such row: nothing changes
    w->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select id, name from people order by id"), (std::vector<std::string>{"1|A", "2|b"}));

    auto u = NewWriter("Upsert", "id", {{"id", ftInteger}, {"name", ftString}});
    u->BeforeWork();
    WriteRow(*u, {"2", "B"});
    WriteRow(*u, {"3", "C"});
    u->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select id, name from people order by id"),
              (std::vector<std::string>{"1|A", "2|B", "3|C"}));
}

TEST_P(DBWriterTest, UpdateWithoutItsKeyIsRefusedBeforeAnythingRuns) {
    Exec(*connection_, "insert into people (id, name) values (1, 'a')");
    auto w = NewWriter("Update", "code", {{"id", ftInteger}, {"name", ftString}});
    try {
        w->BeforeWork();
        FAIL() << "the update was prepared";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"code\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(Rows(*connection_, "select id, name from people"), (std::vector<std::string>{"1|a"}));
    EXPECT_FALSE(connection_->InTransaction());
}

TEST_P(DBWriterTest, WriterWithoutFieldsRaises) {
    auto w = NewWriter();
    table_.SelectedFields.clear();
    try {
        w->BeforeWork();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "FieldNames is not init.");
    }
}

TEST_P(DBWriterTest, StatementThatCannotBePreparedNamesItself) {
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"nosuchcolumn", ftString}});
    std::string m;
    try {
        // The native library reports it when preparing; the ODBC driver
        // defers it to the first execution, where it refuses the row.
        w->BeforeWork();
        auto refused = WriteRows(*w, {{"1", "x"}});
        ASSERT_EQ(refused.size(), 1u);
        m = refused.begin()->second;
    } catch (const DatabaseError& e) {
        m = e.what();
    }
    EXPECT_EQ(m.rfind("insert into \"people\" (\"id\",\"nosuchcolumn\") \r\n  values (:p_id_0,:p_nosuchcolumn_0) \r\n", 0), 0u) << m;
    EXPECT_NE(m.find("nosuchcolumn"), std::string::npos);
}

TEST_P(DBWriterTest, RejectedRowLosesNothingElse) {
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
    w->BeforeWork();
    auto refused = WriteRows(*w, {{"1", "a"}, {"1", "duplicate"}});
    ASSERT_EQ(refused.size(), 1u) << "the duplicate key was accepted";
    EXPECT_EQ(refused.begin()->first, 2);
    EXPECT_EQ(refused.begin()->second.rfind("insert into \"people\"", 0), 0u) << refused.begin()->second;
    EXPECT_THROW(WriteRow(*w, {"x", "not a number"}), ConversionError);
    WriteRow(*w, {"2", "b"});
    if (GetParam() == Backend::Native) {
        EXPECT_EQ(static_cast<TUniDBWriter&>(*w).RowNumber(), 2);
    }
    w->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select id, name from people order by id"), (std::vector<std::string>{"1|a", "2|b"}));
}

TEST_P(DBWriterTest, CommitsEveryThousandWrittenRows) {
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
    w->BeforeWork();
    for (int i = 1; i <= 1500; ++i) WriteRow(*w, {std::to_string(i), "n"});
    // A second connection sees what was committed so far.
    auto reader = test::OpenSqlite(Backend::Native, file_);
    EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"1000"}));
    w->AfterWork();
    EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"1500"}));
}

TEST_P(DBWriterTest, RowsOfAnUnfinishedRunAreCommitted) {
    {
        auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
        w->BeforeWork();
        WriteRow(*w, {"1", "a"});
        WriteRow(*w, {"2", "b"});
        // The item ends with an exception: AfterWork never runs.
    }
    EXPECT_FALSE(connection_->InTransaction());
    EXPECT_EQ(Rows(*connection_, "select count(*) from people"), (std::vector<std::string>{"2"}));
}

TEST_P(DBWriterTest, SavepointUndoesOnlyTheRejectedRow) {
    // The generic writer undoes each rejected row with a savepoint.
    test::FillStruct(table_, "Sqlite", "", "people", {{"id", ftInteger}, {"name", ftString}});
    TUniDBWriter w;
    w.SetConnection(connection_.get());
    w.SetTableStruct(&table_);
    w.BeforeWork();
    EXPECT_EQ(WriteRows(w, {{"1", "a"}, {"1", "again"}, {"2", "b"}}).size(), 1u);
    w.AfterWork();
    EXPECT_EQ(Rows(*connection_, "select id, name from people order by id"), (std::vector<std::string>{"1|a", "2|b"}));
}

TEST_P(DBWriterTest, FailedRowWithDatesIsLoggedWhileFewRowsAreWritten) {
    TMemoryLogAppender log;
    ScopedAppender attach(TLog::Global(), log);
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"born", ftDate, "date", "yyyy-mm-dd"}});
    w->BeforeWork();
    EXPECT_EQ(WriteRows(*w, {{"1", "2000-01-02"}, {"1", " 2000-01-03 "}}).size(), 1u);
    EXPECT_NE(log.GetText().find("In TUniDBWriter.Write, All Date: born=>\"2000-01-03\"    "), std::string::npos)
        << log.GetText();
    std::vector<std::vector<std::string>> rows;
    for (int i = 2; i <= 21; ++i) rows.push_back({std::to_string(i), "2000-01-01"});
    WriteRows(*w, rows);
    log.Clear();
    EXPECT_EQ(WriteRows(*w, {{"1", "2000-01-04"}}).size(), 1u);
    EXPECT_EQ(log.GetText().find("All Date"), std::string::npos) << "21 rows are written: no more date lines";
    w->AfterWork();
}

TEST_P(DBWriterTest, ColumnsWithNamesBeyondPlainLetters) {
    Exec(*connection_, "create table \"straße\" (\"größe\" integer, \"a,b\" text)");
    test::FillStruct(table_, "Sqlite", "", "straße", {{"größe", ftInteger}, {"a,b", ftString}});
    TDBConvertObjectFactory factory(connection_.get());
    auto w = factory.CreateWriter();
    w->SetTableStruct(&table_);
    w->BeforeWork();
    WriteRow(*w, {"42", "x"});
    w->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select * from \"straße\""), (std::vector<std::string>{"42|x"}));
}

TEST_P(DBWriterTest, UnicodeConnectionBindsWideTexts) {
    connection_->SetOption("UseUnicode", "True");
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
    w->BeforeWork();
    auto* executor = dynamic_cast<TOneByOneExecutor*>(static_cast<TUniDBWriter&>(*w).Executor());
    ASSERT_NE(executor, nullptr);
    EXPECT_TRUE(executor->UseUnicode());
    WriteRow(*w, {"1", "Zoë Œuvre 東京"});
    w->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select name from people"), (std::vector<std::string>{"Zoë Œuvre 東京"}));
}

// The form in which batches go through the ODBC driver while it lives:
// "insert" (multi-row INSERTs) or "arrays" (parameter arrays).
class ScopedRowsForm {
public:
    explicit ScopedRowsForm(const char* form) { setenv("LOAMWICK_ODBC_ROWS_FORM", form, 1); }
    ~ScopedRowsForm() { unsetenv("LOAMWICK_ODBC_ROWS_FORM"); }
    ScopedRowsForm(const ScopedRowsForm&) = delete;
    ScopedRowsForm& operator=(const ScopedRowsForm&) = delete;
};

// Rows refused inside a batch: exactly those rows come back, and every
// neighbour is written, wherever the refused rows sit among the batches,
// whether a batch goes as one multi-row INSERT or as a parameter array.
TEST_P(DBWriterTest, RefusedRowsAmongBatchesLeaveTheirNeighboursWritten) {
    struct Case {
        const char* name;
        std::vector<int64_t> refused;  // rows that repeat the key of row 1
    };
    const Case cases[] = {
        {"middle of a batch", {500}},
        {"last row of a batch and first of the next", {1000, 1001}},
        {"second and last row", {2, 2500}},
        {"a run of refused rows", {10, 11, 12, 13}},
        {"none", {}},
    };
    for (const char* form : {"insert", "arrays"})
    for (const auto& c : cases) {
        if (GetParam() == Backend::Native && std::string(form) == "arrays") continue;
        SCOPED_TRACE(std::string(c.name) + ", " + form);
        ScopedRowsForm chosen(form);
        Exec(*connection_, "delete from people");
        auto w = NewWriter("Append", "",
                           {{"id", ftInteger}, {"name", ftString}, {"born", ftDate, "date", "yyyy-mm-dd"}});
        w->BeforeWork();
        std::vector<std::vector<std::string>> rows;
        for (int64_t i = 1; i <= 2500; ++i) {
            bool repeat = std::find(c.refused.begin(), c.refused.end(), i) != c.refused.end();
            rows.push_back({repeat ? "1" : std::to_string(i), i % 7 == 0 ? "(null)" : "n" + std::to_string(i),
                            i % 5 == 0 ? "" : "2024-01-02"});
        }
        auto refused = WriteRows(*w, rows);
        auto& uni = static_cast<TUniDBWriter&>(*w);
        if (GetParam() == Backend::Odbc) {
            auto* array = dynamic_cast<TArrayExecutor*>(uni.Executor());
            ASSERT_NE(array, nullptr) << uni.ExecutorName();
            EXPECT_EQ(array->StatementRows(), std::string(form) == "insert" ? 1000u : 0u);
            EXPECT_LT(array->Executions(), 60) << "the rows went in batches";
        }
        w->AfterWork();
        std::vector<int64_t> rowsRefused;
        for (const auto& [row, message] : refused) {
            rowsRefused.push_back(row);
            EXPECT_NE(message.find("UNIQUE"), std::string::npos) << message;
        }
        EXPECT_EQ(rowsRefused, c.refused);
        // NULLs and dates went in with their rows: every seventh name is
        // null, every fifth date empty.
        int64_t written = 0, names = 0, dates = 0;
        for (int64_t i = 1; i <= 2500; ++i) {
            if (std::find(c.refused.begin(), c.refused.end(), i) != c.refused.end()) continue;
            ++written;
            names += i % 7 != 0;
            dates += i % 5 != 0;
        }
        EXPECT_EQ(Rows(*connection_, "select count(*), count(name), count(born), min(born) from people"),
                  (std::vector<std::string>{std::to_string(written) + "|" + std::to_string(names) + "|" +
                                            std::to_string(dates) + "|2024-01-02"}));
        EXPECT_EQ(uni.CommittedRows(), 2500 - static_cast<int64_t>(c.refused.size()));
    }
}

// With refused rows among the first thousand, the first commit comes after
// the thousandth row written, not the thousandth row sent.
TEST_P(DBWriterTest, RefusedRowsMoveTheCommitToTheThousandthWrittenRow) {
    for (const char* form : {"insert", "arrays"}) {
        if (GetParam() == Backend::Native && std::string(form) == "arrays") continue;
        SCOPED_TRACE(form);
        ScopedRowsForm chosen(form);
        Exec(*connection_, "delete from people");
        auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
        w->BeforeWork();
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= 1009; ++i) rows.push_back({i % 100 == 50 ? "1" : std::to_string(i), "n"});
        EXPECT_EQ(WriteRows(*w, rows).size(), 10u);
        auto reader = test::OpenSqlite(Backend::Native, file_);
        EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"0"}));
        WriteRows(*w, {{"1010", "n"}});
        EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"1000"}));
        w->AfterWork();
        EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"1000"}));
    }
}

// A column whose values bind as two kinds (whole numbers and fractions of a
// 64-bit column) keeps each value as it is; an array holds one kind a column.
TEST_P(DBWriterTest, ColumnOfWholeNumbersAndFractions) {
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"big", ftLargeint}});
    w->BeforeWork();
    EXPECT_TRUE(WriteRows(*w, {{"1", "12"}, {"2", "(null)"}, {"3", "1.5"}, {"4", "99999999999999999"}, {"5", "2.25"}})
                    .empty());
    w->AfterWork();
    EXPECT_EQ(Rows(*connection_, "select id, big from people order by id"),
              (std::vector<std::string>{"1|12", "2|<null>", "3|1.5", "4|99999999999999999", "5|2.25"}));
}

// A DB2 "Upsert" whose session gives no database type for a field takes the
// column's declared type from the catalogue, so its marker in the MERGE
// VALUES row gets a CAST; a type the session gives stays.
// "Replace", and any load type run atomically, keep the old rows until the
// new ones are complete: another connection sees the table as it was during
// the run; a run that ends early (abandoned, or never finished) leaves it so.
TEST_P(DBWriterTest, AllOrNothingRunKeepsTheOldRowsUntilItsEnd) {
    struct Case {
        const char* loadType;
        bool atomic;
        const char* end;  // "finish", "abandon" or "drop" (the item ended with an exception)
        std::vector<std::string> after;
    };
    const std::vector<std::string> old = {"1500"};
    const std::vector<Case> cases = {
        {"Replace", false, "finish", {"1500"}},
        {"Replace", false, "abandon", {"1"}},
        {"Replace", false, "drop", {"1"}},
        {"Append", true, "finish", {"1501"}},
        {"Append", true, "abandon", {"1"}},
        {"Append", true, "drop", {"1"}},
        {"Upsert", true, "abandon", {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.loadType) + (c.atomic ? " atomic, " : ", ") + c.end);
        Exec(*connection_, "delete from people");
        Exec(*connection_, "insert into people (id, name) values (1000000, 'old')");
        auto reader = test::OpenSqlite(Backend::Native, file_);
        {
            auto w = NewWriter(c.loadType, "id", {{"id", ftInteger}, {"name", ftString}});
            table_.Atomic = c.atomic;
            w->BeforeWork();
            EXPECT_TRUE(w->AllOrNothing());
            for (int i = 1; i <= 1500; ++i) WriteRow(*w, {std::to_string(i), "new"});
            EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"1"}))
                << "nothing is committed before the run ends";
            EXPECT_EQ(w->CommittedRows(), 0);
            if (std::string(c.end) == "finish") {
                w->AfterWork();
                EXPECT_FALSE(w->RolledBack());
                EXPECT_EQ(w->CommittedRows(), 1500);
            } else if (std::string(c.end) == "abandon") {
                w->AbandonWork();
                EXPECT_TRUE(w->RolledBack());
                EXPECT_EQ(w->CommittedRows(), 0);
            }
        }
        EXPECT_FALSE(connection_->InUnit());
        EXPECT_EQ(Rows(*reader, "select count(*) from people"), c.after);
    }
}

TEST_P(DBWriterTest, AppendIsNotAllOrNothingUnlessAsked) {
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
    w->BeforeWork();
    EXPECT_FALSE(w->AllOrNothing());
    WriteRow(*w, {"1", "a"});
    w->AbandonWork();  // keeps what was written, as before
    w->AfterWork();
    EXPECT_FALSE(w->RolledBack());
    EXPECT_EQ(Rows(*connection_, "select count(*) from people"), (std::vector<std::string>{"1"}));
}

// Regression: a reader that keeps a transaction open when an import ends
// left the file in write-ahead logging without a word.
TEST(SqliteJournalTest, ReaderHoldingATransactionAtTheEndLeavesWalWithAWarning) {
    test::RegisterWriteTestClasses();
    test::TempHome home;
    const std::string file = home.Path("dest.db");
    auto connection = test::OpenSqlite(Backend::Native, file);
    Exec(*connection, "create table people (id integer, name text)");
    TTableStruct table;
    test::FillStruct(table, "Sqlite", "", "people", {{"id", ftInteger}, {"name", ftString}});
    TDBConvertObjectFactory factory(connection.get());
    auto w = factory.CreateWriter();
    w->SetTableStruct(&table);
    w->BeforeWork();
    EXPECT_EQ(Rows(*connection, "pragma journal_mode"), (std::vector<std::string>{"wal"}));
    TDataWriter& writer = *w;
    writer.BeginRow();
    writer.SetValue(0, "1");
    writer.SetValue(1, "a");
    writer.Write();
    auto reader = test::OpenSqlite(Backend::Native, file);
    Exec(*reader, "begin");  // a read transaction, as a report tool keeps it open
    EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"0"}));
    TMemoryLogAppender log;
    ScopedAppender attach(TLog::GetLogger(kCommitsLogger), log);
    w->AfterWork();
    EXPECT_NE(log.GetText().find("is left in journal mode \"wal\""), std::string::npos) << log.GetText();
    EXPECT_NE(log.GetText().find("another program kept a read transaction open"), std::string::npos) << log.GetText();
    Exec(*reader, "rollback");
    EXPECT_EQ(Rows(*reader, "select count(*) from people"), (std::vector<std::string>{"1"}));
}

TEST_P(DBWriterTest, Db2UpsertTypesItsMarkersFromTheCatalogue) {
    struct Probe : TDB2Writer {
        using TDB2Writer::BeforeClearTable;
    } writer;
    writer.SetConnection(connection_.get());
    test::FillStruct(table_, "DB2", "", "people", {{"id", ftInteger}, {"name", ftString, "varchar(20)"}, {"gone"}},
                     "Upsert", "id");
    writer.SetTableStruct(&table_);
    writer.BeforeClearTable();
    EXPECT_EQ(table_.DBTypes.Value("id"), "integer");
    EXPECT_EQ(table_.DBTypes.Value("name"), "varchar(20)");
    EXPECT_EQ(table_.DBTypes.Value("gone"), "");
    writer.SqlCreator().Prepare();
    const std::string sql = writer.SqlCreator().GetUpsertSql();
    EXPECT_NE(sql.find("CAST(:p_id_0 AS integer)"), std::string::npos) << sql;
    EXPECT_NE(sql.find("CAST(:p_name_0 AS varchar(20))"), std::string::npos) << sql;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DBWriterTest, ::testing::Values(Backend::Native, Backend::Odbc), test::BackendName);

// A row the database refuses keeps the database's own codes next to the
// statement that failed.
TEST_P(DBWriterTest, RefusedRowKeepsTheDatabasesCodes) {
    auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}});
    w->BeforeWork();
    WriteRow(*w, {"1", "a"});
    if (GetParam() == Backend::Odbc) {
        // Sent in a batch: the refused row comes back with the message,
        // which keeps the codes as "[SQLSTATE]message(native code)".
        auto refused = WriteRows(*w, {{"1", "b"}});
        ASSERT_EQ(refused.size(), 1u) << "a duplicate key was written";
        const std::string& m = refused.begin()->second;
        EXPECT_EQ(m.rfind("insert into", 0), 0u) << m;
        EXPECT_NE(m.find("]UNIQUE constraint failed: people.id (19)(19)"), std::string::npos) << m;
    } else {
        try {
            WriteRow(*w, {"1", "b"});
            FAIL() << "a duplicate key was written";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("insert into", 0), 0u) << e.what();
            EXPECT_TRUE(e.NativeCode != 0 || !e.SqlState.empty()) << e.what();
            EXPECT_FALSE(e.StopsRun);
        }
    }
    w->AfterWork();
}

// Values that do not convert to their column are bad rows naming the value,
// never stored as text or as a different value; the table writer and the
// SQL file writer read each of them the same way.
struct ConversionCase {
    const char* column;
    const char* value;
    const char* stored;  // nullptr: the row is refused
};

TEST_P(DBWriterTest, ValuesThatDoNotConvertAreRefusedNamingTheValue) {
    const ConversionCase cases[] = {
        {"big", "hello world", nullptr},
        {"big", "99999999999999999999", nullptr},
        {"big", "12345678901", "12345678901"},
        {"big", "(12)", "-12"},
        {"score", "(1.5)", "-1.5"},
        {"score", "1,5", "1.5"},
        {"score", "1,234.5", "1234.5"},
        {"score", "1,5", "1.5"},  // after a thousands-comma value: read on its own
        {"born", "garbage", nullptr},
        {"born", "2021/01/01", nullptr},
        {"born", "99999-01-01", nullptr},
        {"born", "2021-02-30", nullptr},
        {"born", "2021-02-03", "2021-02-03"},
        {"active", "yes", "1"},
        {"active", "Y", "1"},
        {"active", "on", "1"},
        {"active", "off", "0"},
        {"active", "maybe", nullptr},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.value);
        auto w = NewWriter("Append", "", {{"id", ftInteger}, {"name", ftString}, {"born", ftDate, "date", "yyyy-mm-dd"},
                                          {"score", ftFloat}, {"active", ftBoolean}, {"big", ftInteger}});
        w->BeforeWork();
        std::vector<std::string> row = {std::to_string(++id), "", "", "", "", ""};
        const std::string column = c.column;
        size_t at = column == "born" ? 2 : column == "score" ? 3 : column == "active" ? 4 : 5;
        row[at] = c.value;
        if (c.stored) {
            WriteRow(*w, row);
            w->AfterWork();
            EXPECT_EQ(Rows(*connection_, "select " + column + " from people where id = " + std::to_string(id)),
                      (std::vector<std::string>{c.stored}));
        } else {
            try {
                WriteRow(*w, row);
                ADD_FAILURE() << "stored";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.value), std::string::npos) << e.what();
            }
            w->AfterWork();
            EXPECT_TRUE(Rows(*connection_, "select id from people where id = " + std::to_string(id)).empty());
        }
    }
}

}  // namespace
}  // namespace lw
