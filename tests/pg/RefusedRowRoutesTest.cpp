// One row the database refuses, sent by every route a row can take to a
// table: SQLite one statement a row, SQLite through its ODBC driver as
// parameter arrays and as multi-row INSERTs, PostgreSQL by COPY and by a
// pipeline of statements ("Upsert"). Each route writes the same bad-row line
// and logs the refusal the same way: the statement that writes the row,
// a line break, the database's own reason (for PostgreSQL the same reason
// whether the row went by COPY or by its own statement).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "tests/db/DbTestUtil.h"
#include "tests/pg/PgServer.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRows =
    "<http://example.org/r1> <http://x/p> \"value 1\" .\n"
    "<http://example.org/r2> <http://x/p> \"bad 2\" .\n"
    "<http://example.org/r3> <http://x/p> \"value 3\" .\n";
constexpr const char* kTable = "create table spo (s text primary key, p text, o text check (o not like 'bad%'))";

struct Route {
    const char* name;
    bool postgres;
    const char* rowsForm;   // the ODBC route's rows form, nullptr for a native connection
    const char* load;       // the session's load keys
    const char* statement;  // the statement that writes the row alone
    const char* reason;     // the database's own words
};

constexpr const char* kInsert = "insert into \"spo\" (\"s\",\"p\",\"o\") \r\n  values (:p_s_0,:p_p_0,:p_o_0) ";
constexpr const char* kUpsert =
    "INSERT INTO \"spo\" (\"s\",\"p\",\"o\")\r\nVALUES (:p_s_0,:p_p_0,:p_o_0)\r\nON CONFLICT (\"s\")\r\n"
    "DO UPDATE SET \"p\"=excluded.\"p\",\"o\"=excluded.\"o\"";
constexpr const char* kSqliteReason = "CHECK constraint failed: o not like 'bad%'";
constexpr const char* kOdbcReason = "[HY000][SQLite]CHECK constraint failed: o not like 'bad%' (19)(19)";
constexpr const char* kPgReason =
    "ERROR:  new row for relation \"spo\" violates check constraint \"spo_o_check\"\n"
    "DETAIL:  Failing row contains (http://example.org/r2, p, bad 2).";

const Route kRoutes[] = {
    {"SQLite, a statement a row", false, nullptr, "LoadType=0\n", kInsert, kSqliteReason},
    {"SQLite ODBC, parameter arrays", false, "arrays", "LoadType=0\n", kInsert, kOdbcReason},
    {"SQLite ODBC, multi-row INSERT", false, "insert", "LoadType=0\n", kInsert, kOdbcReason},
    {"PostgreSQL COPY", true, nullptr, "LoadType=0\n", kInsert, kPgReason},
    {"PostgreSQL pipeline", true, nullptr, "LoadType=3\nUpdateKey=s\n", kUpsert, kPgReason},
};

// How the log tells the refused row, before the statement.
constexpr const char* kRefusal =
    "Write Data Error, at:  Row 2\r\n"
    "Col: 0  Value: http://example.org/r2  Length: 21\r\n"
    "Col: 1  Value: p  Length: 1\r\n"
    "Col: 2  Value: bad 2  Length: 5\r\n"
    "\r\n";
constexpr const char* kBadRows = "\xEF\xBB\xBF\"subject\",\"predicate\",\"object\"\r\n\"http://example.org/r2\",\"p\",\"bad 2\"\r\n";

// The log's entries without their "[timestamp] " prefix (an entry may hold
// lines that start with "[", as ODBC messages do).
std::vector<std::string> LogEntries(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = text.find("\n[20", at);
        std::string entry = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const size_t start = entry.find("] ");
        if (start != std::string::npos) out.push_back(entry.substr(start + 2));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return out;
}

class RefusedRowRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Why().empty()) GTEST_SKIP() << server_.Why();
        if (!fs::exists(test::kSqliteOdbcDriver)) GTEST_SKIP() << "no SQLite ODBC driver (Debian libsqliteodbc)";
        server_.WritePgPass(dir_.File("home/.pgpass"));
        test::WriteBytes(dir_.File("rows.nt"), kRows);
    }

    struct Outcome {
        std::string badRows;
        std::vector<std::string> refusals;  // logged entries that name the statement
        std::string table;
    };

    Outcome Run(const Route& route, int n) {
        const std::string folder = dir_.File("run" + std::to_string(n));
        fs::create_directories(folder);
        fs::copy_file(dir_.File("rows.nt"), folder + "/rows.nt");
        std::string target;
        const std::string db = folder + "/dest.db";
        if (route.postgres) {
            server_.Psql("drop table if exists spo");
            EXPECT_EQ(server_.Psql(kTable), "");
            target = " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo());
        } else {
            auto c = test::OpenSqlite(test::Backend::Native, db);
            TDBQuery q(c.get());
            q.SetSQL(kTable);
            q.Execute();
            target = " dbtype=SQLite database=" + test::Quote(db);
            if (route.rowsForm) target += " odbcdriver=" + test::Quote(test::kSqliteOdbcDriver);
        }
        test::WriteBytes(folder + "/rows.rif", std::string("[Load]\nConvertType=RdfToTable\nSourceType=Rdf\n"
                                                           "DestType=Table\nSourceFile=rows.nt\nRdfDataMode=S-P-O\n"
                                                           "DestTable=spo\nErrorsToAllow=5\n") +
                                                   route.load);
        const std::string log = folder + "/run.log";
        int status = -1;
        const std::string out = test::Capture(
            "cd " + test::Quote(folder) + " && " +
                (route.rowsForm ? "LOAMWICK_ODBC_ROWS_FORM=" + std::string(route.rowsForm) + " " : std::string()) +
                LOAMWICK_BINARY + " session=rows.rif logfile=run.log" + target + " 2>&1",
            &status);
        EXPECT_EQ(status, 1) << out;  // one row failed: the item partly failed
        Outcome o;
        o.badRows = test::BadFileText(folder, "rows", ".nt");
        for (std::string entry : LogEntries(test::ReadBytes(log))) {
            if (!entry.empty() && entry.back() == '\n') entry.pop_back();
            if (entry.rfind("Write Data Error", 0) == 0) o.refusals.push_back(entry);
        }
        if (route.postgres) {
            o.table = server_.Psql("select s, o from spo order by s");
        } else {
            auto c = test::OpenSqlite(test::Backend::Native, db);
            TDBQuery q(c.get());
            q.SetSQL("select s, o from spo order by s");
            q.Open();
            for (; !q.Eof(); q.Next()) o.table += q.Field(0).AsString() + "|" + q.Field(1).AsString() + "\n";
        }
        return o;
    }

    test::TempDir dir_;
    test::PgServer server_;
};

TEST_F(RefusedRowRoutes, EveryRouteGivesTheSameBadRowLineAndLogsTheStatementAndTheReason) {
    int n = 0;
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        const Outcome o = Run(route, ++n);
        EXPECT_EQ(o.table, "http://example.org/r1|value 1\nhttp://example.org/r3|value 3\n");
        EXPECT_EQ(o.badRows, kBadRows);
        EXPECT_EQ(o.refusals,
                  std::vector<std::string>{std::string(kRefusal) + route.statement + "\r\n" + route.reason});
    }
}

}  // namespace
}  // namespace lw
