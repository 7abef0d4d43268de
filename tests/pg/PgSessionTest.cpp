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
        test::WriteBytes(dir_.File("home/.pgpass"),
                         "127.0.0.1:" + std::to_string(server_.Port()) + ":*:lwtest:" + server_.Password() + "\n");
        fs::permissions(dir_.File("home/.pgpass"), fs::perms::owner_read | fs::perms::owner_write);
        test::WriteBytes(dir_.File("people.ttl"), kPeople);
        ASSERT_EQ(server_.Psql("create table person (id integer primary key, name text, born date, score real, "
                               "member boolean, subject text)"),
                  "");
    }

    std::string Target(const std::string& extra = "") const {
        return "\n[TargetDB]\nDBType=PostgreSQL\nDatabase=" + server_.ConnInfo() + "\n" + extra;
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

}  // namespace
}  // namespace lw
