// Sessions replayed by the built program into a real PostgreSQL server:
// every load type, refused rows in the middle of a COPY batch, and the
// faults a server brings (stopped mid-import, a backend killed, a table
// locked by another session). In every case the rows in the table are the
// rows the log reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/pg/LoopbackProxy.h"
#include "tests/pg/PgServer.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Outcome {
    int status = -1;
    std::string out;
};

// The people of a club: typed values, a NULLIF text, a score that is no
// number (refused before it is sent) and a duplicate key (refused by the
// server in the middle of the COPY batch).
constexpr const char* kPeople = R"(@prefix ex: <http://example.org/> .
ex:p1 a ex:Person ; ex:id 1 ; ex:name "Ann O'Brien" ; ex:born "1990-05-17" ; ex:score "1,5" ; ex:member "true" .
ex:p2 a ex:Person ; ex:id 2 ; ex:name "none" ; ex:born "0000-00-00 00:00:00.0" ; ex:score "N/A" ; ex:member "N/A" .
ex:p3 a ex:Person ; ex:id 3 ; ex:name "Cleo" ; ex:born "2001-01-30" ; ex:score "abc" ; ex:member "0" .
ex:p4 a ex:Person ; ex:id 1 ; ex:name "Duplicate" ; ex:born "1999-09-09" ; ex:score "2" ; ex:member "1" .
ex:p5 a ex:Person ; ex:id 5 ; ex:name "Eve" ; ex:born "1980-02-29" ; ex:score "7" ; ex:member "false" .
)";
constexpr const char* kColumns = "subject|ex_id|ex_name|ex_born|ex_score|ex_member";
constexpr const char* kFields = "DestFields=subject;;;|id;;;|name;;;none|born;;yyyy-mm-dd;|score;;;|member;;;\n";

class PgSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Why().empty()) GTEST_SKIP() << server_.Why();
        // The password comes from libpq's own file in the (temporary) home.
        server_.WritePgPass(dir_.File("home/.pgpass"));
        test::WriteBytes(dir_.File("people.ttl"), kPeople);
        ASSERT_EQ(server_.Psql("create table person (id integer primary key, name text, born date, score real, "
                               "member boolean, subject text)"),
                  "");
    }

    std::string Target(const std::string& extra = "") const {
        return "\n[TargetDB]\nDBType=PostgreSQL\nDatabase=" + (connInfo_.empty() ? server_.ConnInfo() : connInfo_) +
               "\n" + extra;
    }

    std::string Session(const std::string& name, const std::string& load, int errors = 50) {
        std::string path = dir_.File(name);
        test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                               "SelectedColumnNames=" + std::string(kColumns) +
                               "\nSourceFile=people.ttl\nRdfDataMode=Relational\nRdfClassType=ex:Person\n"
                               "DestTable=person\n" + load + "ErrorsToAllow=" + std::to_string(errors) + "\n" +
                               (withTarget_ ? Target() : std::string()));
        return path;
    }

    Outcome Run(const std::string& session, const std::string& params = "") {
        Outcome o;
        o.out = test::Capture("cd " + test::Quote(dir_.Path()) + " && " + LOAMWICK_BINARY + " session=" +
                                  test::Quote(session) + " logfile=" + test::Quote(log_) + params + " 2>&1",
                              &o.status);
        return o;
    }

    std::string Log() const { return test::ReadBytes(log_); }

    test::TempDir dir_;
    test::PgServer server_;
    std::string log_ = dir_.File("run.log");
    bool withTarget_ = true;  // the session names its database
    std::string connInfo_;    // the session's connection text when not the server's own
};

TEST_F(PgSessionTest, AppendWritesTheNeighboursOfRefusedRowsAndCountsWhatIsThere) {
    Outcome r = Run(Session("append.rif", "LoadType=0\n" + std::string(kFields)));
    EXPECT_EQ(r.status, 1) << r.out;  // two rows failed: the item partly failed
    EXPECT_EQ(server_.Psql("select id, name, born, score, member from person order by id"),
              "1|Ann O'Brien|1990-05-17|1.5|t\n"
              "2||||\n"
              "5|Eve|1980-02-29|7|f\n");
    EXPECT_NE(Log().find("Total Convert Records: 3\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("3 records    Elapsed: "), std::string::npos) << Log();
    EXPECT_NE(Log().find("2 rows can not convert."), std::string::npos) << Log();
    EXPECT_NE(Log().find("duplicate key value violates unique constraint \"person_pkey\""), std::string::npos) << Log();
    std::string bad;
    for (auto& e : fs::directory_iterator(dir_.Path()))
        if (e.path().filename().string().find("people") == 0 && e.path().extension() != ".ttl")
            bad = test::ReadBytes(e.path().string());
    EXPECT_NE(bad.find("http://example.org/p3"), std::string::npos) << bad;
    EXPECT_NE(bad.find("http://example.org/p4"), std::string::npos) << bad;
    EXPECT_EQ(bad.find("http://example.org/p5"), std::string::npos) << bad;
    EXPECT_EQ(Log().find(server_.Password()), std::string::npos) << "the password is never logged";
}

TEST_F(PgSessionTest, ReplaceUpdateAndUpsert) {
    server_.Psql("insert into person (id, name) values (9, 'old'), (5, 'Eve before')");
    const std::string fields = "DestFields=subject;;;|id;;;|name;;;|born;;;|score;;;|member;;;\n";
    // Rows 3 and 4 fail (a score that is no number; the key 1 twice in one
    // statement batch for "Update" is fine, the duplicate fails only on insert).
    EXPECT_EQ(Run(Session("update.rif", "LoadType=2\nUpdateKey=id\n" + fields)).status, 1);
    EXPECT_EQ(server_.Psql("select id, name from person order by id"), "5|Eve\n9|old\n");
    EXPECT_EQ(Run(Session("upsert.rif", "LoadType=3\nUpdateKey=id\n" + fields)).status, 1);
    EXPECT_EQ(server_.Psql("select id, name from person order by id"), "1|Duplicate\n2|none\n5|Eve\n9|old\n");
    // The logon from the command line instead of the session.
    withTarget_ = false;
    EXPECT_EQ(Run(Session("replace.rif", "LoadType=1\n" + fields),
                  " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo()))
                  .status,
              1);
    EXPECT_EQ(server_.Psql("select id, name from person order by id"), "1|Ann O'Brien\n2|none\n5|Eve\n") << Log();
}

// Connection texts libpq cannot read: the program's messages (output and
// log) name the text without its password, whatever its form.
TEST(PgLogonMessages, ThePasswordOfAnUnreadableConnectionTextIsNeverShown) {
    test::TempDir dir;
    test::WriteBytes(dir.File("a.nt"), "<http://x/s> <http://x/p> \"v\" .\n");
    test::WriteBytes(dir.File("s.rif"), "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                                        "SourceFile=a.nt\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\n");
    const std::string texts[] = {
        "host=127.0.0.1 port=1 password=Sekr1t bogus",             // a stray word
        "host=127.0.0.1 password='Sekr1t dbname=x",                // an unbalanced quote
        "host=127.0.0.1 pasword=Sekr1t",                           // a misspelt key
        "postgresql://u:Sek%zzr1t@127.0.0.1/x",                    // a bad percent-escape
        "postgresql://u:Sekr1t@127.0.0.1/x?bogus=1",               // an unknown URI parameter
        "postgresql://127.0.0.1/x?password=Sekr1t&bogus=1",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const std::string log = dir.File("run.log");
        int status = 0;
        std::string out = test::Capture("cd " + test::Quote(dir.Path()) + " && " + LOAMWICK_BINARY +
                                            " session=s.rif logfile=run.log dbtype=PostgreSQL database=" +
                                            test::Quote(text) + " 2>&1",
                                        &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find("***"), std::string::npos) << out;
        EXPECT_EQ(out.find("Sek"), std::string::npos) << out;
        EXPECT_EQ(test::ReadBytes(log).find("Sek"), std::string::npos) << test::ReadBytes(log);
    }
}

TEST_F(PgSessionTest, UpsertOnAKeyWithoutAUniqueIndexMerges) {
    ASSERT_EQ(server_.Psql("drop table person; create table person (id integer, name varchar(20), born date, "
                           "score numeric(5,1), member boolean, subject text); "
                           "insert into person (id, name) values (5, 'Eve before'), (7, 'kept')"),
              "");
    const std::string fields = "DestFields=subject;;;|id;;;|name;;;|born;;;|score;;;|member;;;\n";
    Outcome r = Run(Session("merge.rif", "LoadType=3\nUpdateKey=id\n" + fields));
    EXPECT_EQ(r.status, 1) << r.out;  // the score "abc"
    EXPECT_EQ(server_.Psql("select id, name, born, score, member from person order by id, name"),
              "1|Duplicate|1999-09-09|2.0|t\n"
              "2|none|||\n"
              "5|Eve|1980-02-29|7.0|f\n"
              "7|kept|||\n")
        << Log();
}

TEST_F(PgSessionTest, AppendAndUpsertThroughTheOdbcDriver) {
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
    if (!fs::exists(driver)) GTEST_SKIP() << "no PostgreSQL ODBC driver (Debian odbc-postgresql)";
    withTarget_ = false;
    const std::string logon = " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo()) +
                              " odbcdriver=" + test::Quote(driver);
    // The same rows as through libpq: the value that is no number refused
    // before it is sent, the duplicate key refused by the server alone.
    Outcome r = Run(Session("append.rif", "LoadType=0\n" + std::string(kFields)), logon);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(server_.Psql("select id, name, born, score, member from person order by id"),
              "1|Ann O'Brien|1990-05-17|1.5|t\n"
              "2||||\n"
              "5|Eve|1980-02-29|7|f\n")
        << Log();
    EXPECT_NE(Log().find("Total Convert Records: 3\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("duplicate key value violates unique constraint"), std::string::npos) << Log();
    r = Run(Session("upsert.rif", "LoadType=3\nUpdateKey=id\n" + std::string(kFields)), logon);
    EXPECT_EQ(r.status, 1) << r.out;  // the score "abc"
    EXPECT_EQ(server_.Psql("select id, name, born from person order by id"),
              "1|Duplicate|1999-09-09\n2||\n5|Eve|1980-02-29\n")
        << Log();
    EXPECT_NE(Log().find("Total Convert Records: 4\n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find(server_.Password()), std::string::npos) << "the password is never logged";
}

// Many rows through the ODBC driver go in multi-row INSERTs that the driver
// undoes alone when the server refuses one: the refused rows, wherever they
// fall among the statements, are exactly the bad rows, and their
// neighbours are written.
TEST_F(PgSessionTest, RefusedRowsAmongManyThroughTheOdbcDriverAreExactlyTheBadRows) {
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
    if (!fs::exists(driver)) GTEST_SKIP() << "no PostgreSQL ODBC driver (Debian odbc-postgresql)";
    withTarget_ = false;
    const std::vector<int> repeats = {500, 1000, 1001, 2400};  // repeat the key of p1
    std::string ttl = "@prefix ex: <http://example.org/> .\n";
    for (int i = 1; i <= 2400; ++i) {
        const bool repeat = std::find(repeats.begin(), repeats.end(), i) != repeats.end();
        ttl += "ex:p" + std::to_string(i) + " a ex:Person ; ex:id " + std::to_string(repeat ? 1 : i) +
               " ; ex:name \"n" + std::to_string(i) + "\" ; ex:born \"" + (i % 5 ? "2020-01-02" : "") +
               "\" ; ex:score \"" + std::to_string(i % 10) + ".5\" ; ex:member \"" + (i % 2 ? "true" : "false") +
               "\" .\n";
    }
    test::WriteBytes(dir_.File("people.ttl"), ttl);
    Outcome r = Run(Session("many.rif", "LoadType=0\n" + std::string(kFields)),
                    " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo()) + " odbcdriver=" +
                        test::Quote(driver));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(server_.Psql("select count(*), count(born), sum(member::int) from person"), "2396|1919|1199\n") << Log();
    EXPECT_NE(Log().find("Total Convert Records: 2396\n"), std::string::npos) << Log();
    const std::string bad = test::BadFileText(dir_.Path(), "people", ".ttl");
    EXPECT_EQ(test::LocalNamesIn(bad, "http://example.org/p"), (std::vector<std::string>{"p1000", "p1001", "p2400", "p500"}))
        << bad;
}

// PostgreSQL's text types cannot hold U+0000: every route refuses the row
// that has it (the bad-row file holds it, the log says why) instead of storing the value cut
// short, and writes its neighbours.
TEST_F(PgSessionTest, NulInsideATextIsARefusedRowNotACutValue) {
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
    withTarget_ = false;
    test::WriteBytes(dir_.File("people.ttl"), "@prefix ex: <http://example.org/> .\n"
                                              "ex:p1 a ex:Person ; ex:id 1 ; ex:name \"nul\\u0000inside\" ; "
                                              "ex:born \"2000-01-01\" ; ex:score 1 ; ex:member true .\n"
                                              "ex:p2 a ex:Person ; ex:id 2 ; ex:name \"plain\" ; "
                                              "ex:born \"2000-01-01\" ; ex:score 1 ; ex:member true .\n");
    struct Route {
        const char* name;
        const char* load;
        bool odbc;
    };
    for (const Route& route : {Route{"copy", "LoadType=0\n", false}, Route{"pipeline", "LoadType=3\nUpdateKey=id\n", false},
                               Route{"odbc", "LoadType=0\n", true}, Route{"odbc upsert", "LoadType=3\nUpdateKey=id\n", true}}) {
        SCOPED_TRACE(route.name);
        if (route.odbc && !fs::exists(driver)) continue;
        server_.Psql("delete from person");
        for (auto& e : fs::directory_iterator(dir_.Path()))
            if (e.path().filename().string().rfind("people", 0) == 0 && e.path().extension() != ".ttl") fs::remove(e.path());
        std::string logon = " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo());
        if (route.odbc) logon += " odbcdriver=" + test::Quote(driver);
        Outcome r = Run(Session("nul.rif", std::string(route.load) + "DestFields=subject;;;|id;;;|name;;;|born;;;|score;;;|member;;;\n"),
                     logon);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(server_.Psql("select id, name from person order by id"), "2|plain\n") << Log();
        const std::string bad = test::BadFileText(dir_.Path(), "people", ".ttl");
        EXPECT_EQ(test::LocalNamesIn(bad, "http://example.org/p"), (std::vector<std::string>{"p1"})) << bad;
        EXPECT_NE(Log().find("U+0000 (NUL)"), std::string::npos) << Log();
    }
}

// Rows the server refuses among many: by the line the server names (a
// CHECK), or with no line at all (a foreign key, checked when the COPY
// ends), first, last and side by side. The bad rows are exactly those, the
// rest is written, on the COPY route and through the temporary table of an
// "Upsert" without a unique index.
TEST_F(PgSessionTest, RefusedRowsAmongManyAreExactlyTheBadRowsOnEveryBatchRoute) {
    withTarget_ = false;
    const std::vector<int> checked = {0, 1, 2, 700, 701, 1500, 2999}, foreign = {50, 702, 1234};
    std::string nt;
    for (int i = 0; i < 3000; ++i) {
        const bool bad = std::find(checked.begin(), checked.end(), i) != checked.end();
        const bool missing = std::find(foreign.begin(), foreign.end(), i) != foreign.end();
        nt += "<http://example.org/r" + std::to_string(i) + "> <http://x/p> \"" + (bad ? "bad " : missing ? "gone " : "value ") +
              std::to_string(i) + "\" .\n";
    }
    test::WriteBytes(dir_.File("rows.nt"), nt);
    ASSERT_EQ(server_.Psql("create table refs (o text primary key); "
                           "insert into refs select 'value ' || g from generate_series(0, 2999) g; "
                           "insert into refs select 'bad ' || g from generate_series(0, 2999) g; "
                           "create table spo (s text, p text, o text check (o not like 'bad%') references refs)"),
              "");
    for (const char* load : {"LoadType=0\n", "LoadType=3\nUpdateKey=o\n"}) {
        SCOPED_TRACE(load);
        server_.Psql("truncate spo");
        for (auto& e : fs::directory_iterator(dir_.Path()))
            if (e.path().filename().string().rfind("rows", 0) == 0 && e.path().extension() != ".nt") fs::remove(e.path());
        test::WriteBytes(dir_.File("rows.rif"), "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                                                "SourceFile=rows.nt\nRdfDataMode=S-P-O\nDestTable=spo\nErrorsToAllow=0\n" +
                                                    std::string(load));
        Outcome r = Run(dir_.File("rows.rif"), " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo()));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(server_.Psql("select count(*), count(distinct o) from spo"), "2990|2990\n") << Log();
        EXPECT_NE(Log().find("Total Convert Records: 2990\n"), std::string::npos) << Log();
        EXPECT_NE(Log().find("Committed 2990 rows to \"spo\"."), std::string::npos) << Log();
        EXPECT_EQ(test::LocalNamesIn(test::BadFileText(dir_.Path(), "rows", ".nt"), "http://example.org/r"),
                  (std::vector<std::string>{"r0", "r1", "r1234", "r1500", "r2", "r2999", "r50", "r700", "r701", "r702"}));
    }
}

// ErrorsToAllow=50 stops at the 51st refused row, as a SQLite destination
// does: the rows before it are written, none after it.
TEST_F(PgSessionTest, ErrorsToAllowStopsAfterExactlyThatManyErrors) {
    withTarget_ = false;
    std::string nt;
    for (int i = 0; i < 3000; ++i)
        nt += "<http://example.org/r" + std::to_string(i) + "> <http://x/p> \"" + (i % 10 == 9 ? "bad " : "value ") +
              std::to_string(i) + "\" .\n";
    test::WriteBytes(dir_.File("rows.nt"), nt);
    ASSERT_EQ(server_.Psql("create table spo (s text, p text, o text check (o not like 'bad%'))"), "");
    const std::string db = dir_.File("dest.db");
    test::Capture("sqlite3 " + test::Quote(db) + " \"create table spo (s text, p text, o text check (o not like 'bad%'))\"");
    test::WriteBytes(dir_.File("rows.rif"), "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                                            "SourceFile=rows.nt\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\n"
                                            "ErrorsToAllow=50\n");
    Outcome lite = Run(dir_.File("rows.rif"), " dbtype=SQLite database=" + test::Quote(db));
    EXPECT_EQ(lite.status, 1) << lite.out;
    const std::string written = test::Capture("sqlite3 " + test::Quote(db) + " \"select count(*) from spo\"");
    EXPECT_EQ(written, "459\n");
    Outcome pg = Run(dir_.File("rows.rif"), " dbtype=PostgreSQL database=" + test::Quote(server_.ConnInfo()));
    EXPECT_EQ(pg.status, 1) << pg.out;
    EXPECT_EQ(server_.Psql("select count(*) from spo"), written) << Log();
    EXPECT_NE(Log().find("Maxinum error count (50) exceeded."), std::string::npos) << Log();
    EXPECT_NE(Log().find("Total Convert Records: 459\n"), std::string::npos) << Log();
}

// ---- faults ----

// Enough triples for many COPY batches; a statement trigger makes every
// batch take a while, so that the test acts while the import runs.
class PgFaultTest : public PgSessionTest {
protected:
    static constexpr int kTriples = 200000;

    void SetUp() override {
        PgSessionTest::SetUp();
        if (IsSkipped()) return;
        std::string nt;
        nt.reserve(kTriples * 50);
        for (int i = 0; i < kTriples; ++i)
            nt += "<http://x/s" + std::to_string(i) + "> <http://x/p> \"value " + std::to_string(i) + "\" .\n";
        test::WriteBytes(dir_.File("big.nt"), nt);
        ASSERT_EQ(server_.Psql("create table spo (s text, p text, o text); "
                               "create function slow() returns trigger language plpgsql as "
                               "$$ begin perform pg_sleep(0.4); return null; end $$; "
                               "create trigger slow after insert on spo for each statement execute function slow()"),
                  "");
    }

    std::string BigSession(const std::string& extra = "") {
        std::string path = dir_.File("big.rif");
        test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=big.nt\n"
                               "RdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\nErrorsToAllow=50\n" +
                                   Target(extra));
        return path;
    }

    // Waits until the import has committed rows.
    bool WaitForRows() {
        auto until = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < until) {
            std::string n = server_.Psql("select count(*) from spo");
            if (!n.empty() && n != "0\n" && std::isdigit(static_cast<unsigned char>(n[0]))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The committed count the log reports.
    long long ReportedRows() {
        std::smatch m;
        std::string log = Log();
        if (!std::regex_search(log, m, std::regex("Total Convert Records: (\\d+)"))) return -1;
        return std::stoll(m[1]);
    }
};

TEST_F(PgFaultTest, ServerStoppedMidImport) {
    auto run = std::async(std::launch::async, [&] { return Run(BigSession()); });
    ASSERT_TRUE(WaitForRows());
    server_.Crash();
    Outcome r = run.get();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(Log().find("The connection to the PostgreSQL server is lost"), std::string::npos) << Log();
    server_.Restart();
    long long inTable = std::stoll(server_.Psql("select count(*) from spo"));
    EXPECT_GT(inTable, 0);
    EXPECT_LT(inTable, kTriples);
    EXPECT_EQ(ReportedRows(), inTable) << Log();
    EXPECT_NE(Log().find(std::to_string(inTable) + " rows were committed to \"spo\" before the failure"),
              std::string::npos)
        << Log();
}

TEST_F(PgFaultTest, BackendTerminated) {
    auto run = std::async(std::launch::async, [&] { return Run(BigSession()); });
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(server_.Psql("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                           "where application_name = 'loamwick'"),
              "1\n");
    Outcome r = run.get();
    EXPECT_EQ(r.status, 1) << r.out;
    // The server's own reason when it arrived before the socket closed.
    EXPECT_NE(Log().find("The connection to the PostgreSQL server is lost"), std::string::npos) << Log();
    long long inTable = std::stoll(server_.Psql("select count(*) from spo"));
    EXPECT_LT(inTable, kTriples);
    EXPECT_EQ(ReportedRows(), inTable) << Log();
}

TEST_F(PgFaultTest, TableLockedByAnotherSessionFailsAfterTheLockTimeOut) {
    // Another session holds a lock that lets readers in and keeps writers out.
    auto holder = std::async(std::launch::async, [&] {
        return server_.Psql("begin; lock table spo in exclusive mode; select pg_sleep(20); commit;");
    });
    auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until &&
           server_.Psql("select count(*) from pg_locks where relation = 'spo'::regclass and mode = 'ExclusiveLock'") !=
               "1\n")
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = Clock::now();
    Outcome r = Run(BigSession("LockTimeout=2\n"));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(Log().find("The table \"spo\" stayed locked by another session for longer than the lock time-out of 2 "
                         "seconds"),
              std::string::npos)
        << Log();
    EXPECT_LT(seconds, 18) << "the run gave up at its time-out, not when the lock went";
    EXPECT_EQ(ReportedRows(), 0) << Log();
    server_.Psql("select pg_cancel_backend(pid) from pg_stat_activity where query like '%pg_sleep(20)%' and pid <> "
                 "pg_backend_pid()");
    holder.get();
    EXPECT_EQ(server_.Psql("select count(*) from spo"), "0\n");
}

// MultiValues=Table: each value of a multi-valued predicate is a row of the
// child table club_n, read back in file order; "Replace" empties it in the
// run's transaction, so a child row the server refuses takes back the run.
TEST_F(PgSessionTest, MultiValuesTableWritesChildRowsInTheRunsTransaction) {
    test::WriteBytes(dir_.File("club.ttl"), "@prefix e: <http://e/> .\n"
                                            "e:a a e:P ; e:name \"Ann\" ; e:n \"x,1\" , \"y\" , \"\" , \"say \\\"hi\\\"\" , "
                                            "\"two\\nlines\" .\n"
                                            "e:b a e:P ; e:name \"Bob\" ; e:n \"solo\" .\n");
    ASSERT_EQ(server_.Psql("create table club (subject text, name text, n text)"), "");
    const std::string session = dir_.File("club.rif");
    test::WriteBytes(session, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=club.ttl\n"
                              "RdfDataMode=Relational\nRdfClassType=e:P\nMultiValues=Table\nDestTable=club\n"
                              "SelectedColumnNames=subject|e_name|e_n\nDestFields=subject;;;|name;;;|n;;;\n"
                              "LoadType=1\n" + Target());
    const std::string children =
        "select subject || '|' || replace(value, chr(10), '\\n') || '|' || position from club_n order by subject, position";
    const std::string expected = "http://e/a|x,1|1\nhttp://e/a|y|2\nhttp://e/a||3\nhttp://e/a|say \"hi\"|4\n"
                                 "http://e/a|two\\nlines|5\nhttp://e/b|solo|1\n";
    for (int run = 0; run < 2; ++run) {
        Outcome r = Run(session);
        ASSERT_EQ(r.status, 0) << r.out << Log();
        EXPECT_EQ(server_.Psql("select subject, name, n is null from club order by subject"),
                  "http://e/a|Ann|t\nhttp://e/b|Bob|t\n");
        EXPECT_EQ(server_.Psql(children), expected);
    }
    // A child table whose position takes no number: nothing of the run stays.
    ASSERT_EQ(server_.Psql("drop table club_n; create table club_n (subject text, value text, position date); "
                           "update club set name = 'kept'"),
              "");
    Outcome r = Run(session);
    EXPECT_NE(r.status, 0) << r.out << Log();
    EXPECT_NE(Log().find("club_n"), std::string::npos) << Log();
    EXPECT_EQ(server_.Psql("select name from club order by subject"), "kept\nkept\n");
    EXPECT_EQ(server_.Psql("select count(*) from club_n"), "0\n");
}

// A table locked before the run (no reader may look at it): the run waits
// once for the lock time-out, not once per look at the table, and says why.
TEST_F(PgFaultTest, TableLockedBeforeTheRunWaitsOnceAndSaysWhy) {
    auto holder = std::async(std::launch::async, [&] {
        return server_.Psql("begin; lock table spo in access exclusive mode; select pg_sleep(20); commit;");
    });
    auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until &&
           server_.Psql("select count(*) from pg_locks where relation = 'spo'::regclass and mode = "
                        "'AccessExclusiveLock' and granted") != "1\n")
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = Clock::now();
    Outcome r = Run(BigSession("LockTimeout=3\n"));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_GE(seconds, 3);
    // One wait: the server refused the table to this run once.
    const std::string serverLog = test::ReadBytes(server_.Dir() + "/server.log");
    size_t waits = 0;
    for (size_t at = serverLog.find("canceling statement due to lock timeout"); at != std::string::npos;
         at = serverLog.find("canceling statement due to lock timeout", at + 1))
        ++waits;
    EXPECT_EQ(waits, 1u) << serverLog;
    EXPECT_NE(r.out.find("The table \"spo\" stayed locked by another session for longer than the lock time-out of 3 "
                         "seconds"),
              std::string::npos)
        << r.out;
    server_.Psql("select pg_cancel_backend(pid) from pg_stat_activity where query like '%pg_sleep(20)%' and pid <> "
                 "pg_backend_pid()");
    holder.get();
}

// ---- hangs ----

// Starts the program on a session in the test's folder; its process id.
pid_t Spawn(const std::string& folder, const std::string& session, const std::string& log) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(99);
        std::string s = "session=" + session, l = "logfile=" + log;
        ::execl(LOAMWICK_BINARY, LOAMWICK_BINARY, s.c_str(), l.c_str(), static_cast<char*>(nullptr));
        ::_exit(98);
    }
    return child;
}

TEST_F(PgSessionTest, LogonToAServerThatNeverAnswersTimesOut) {
    test::MuteServer mute;
    withTarget_ = false;
    auto start = Clock::now();
    Outcome r = Run(Session("mute.rif", "LoadType=0\n" + std::string(kFields)),
                    " dbtype=PostgreSQL database=" +
                        test::Quote("host=127.0.0.1 port=" + std::to_string(mute.Port()) +
                                    " user=lwtest dbname=postgres connect_timeout=2"));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_LT(seconds, 15) << r.out;
    EXPECT_NE(r.out.find("did not answer the logon within 2 seconds"), std::string::npos) << r.out;
}

TEST_F(PgFaultTest, ConnectionGoingSilentDuringCopyEndsWithinTheStallTimeOut) {
    test::LoopbackProxy proxy(server_.Port());
    test::WriteBytes(dir_.File("home/.pgpass"), "127.0.0.1:*:*:lwtest:" + server_.Password() + "\n");
    connInfo_ = "host=127.0.0.1 port=" + std::to_string(proxy.Port()) + " user=lwtest dbname=postgres";
    auto run = std::async(std::launch::async, [&] { return Run(BigSession("StallTimeout=3\n")); });
    ASSERT_TRUE(WaitForRows());
    proxy.GoSilent();
    auto silentSince = Clock::now();
    Outcome r = run.get();
    double seconds = std::chrono::duration<double>(Clock::now() - silentSince).count();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_LT(seconds, 15) << Log();
    EXPECT_NE(Log().find("the server sent nothing for 3 seconds (StallTimeout)"), std::string::npos) << Log();
    // A commit under way when the link went silent may have been made
    // without its answer arriving; nothing reported is missing.
    EXPECT_LE(ReportedRows(), std::stoll(server_.Psql("select count(*) from spo"))) << Log();
}

TEST_F(PgFaultTest, SigtermWhileTheServerWorksCancelsTheStatementAndStops) {
    // The second COPY batch keeps the server busy for a minute.
    ASSERT_EQ(server_.Psql("create or replace function slow() returns trigger language plpgsql as $$ begin "
                           "if (select count(*) from spo) > 50000 then perform pg_sleep(60); end if; "
                           "return null; end $$"),
              "");
    pid_t child = Spawn(dir_.Path(), BigSession(), log_);
    ASSERT_GT(child, 0);
    auto until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until && server_.Psql("select count(*) from pg_stat_activity where application_name = "
                                                "'loamwick' and wait_event = 'PgSleep'") != "1\n")
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = Clock::now();
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(seconds, 10) << Log();
    long long inTable = std::stoll(server_.Psql("select count(*) from spo"));
    EXPECT_EQ(inTable, 50000);
    EXPECT_NE(Log().find("Stopped by SIGTERM: " + std::to_string(inTable) + " records committed."), std::string::npos)
        << Log();
}

}  // namespace
}  // namespace lw
