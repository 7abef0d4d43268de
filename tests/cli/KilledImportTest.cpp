// An import into a SQLite file that is killed (SIGKILL, no chance to clean
// up) at random points leaves a consistent database holding at least every
// row the log reported committed, and only whole commit intervals; a run to
// its end leaves exactly its rows and the file's own journal mode. Each run
// is the built loamwick program in a child process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTriples = 40000;
constexpr int kCommitRows = 1000;

// A SQLite file opened with the library itself, as another program would.
class Db {
public:
    explicit Db(const std::string& file) { sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr); }
    ~Db() { sqlite3_close_v2(db_); }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else if (sqlite3_errcode(db_) != SQLITE_OK && sqlite3_errcode(db_) != SQLITE_DONE)
            out = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return out;
    }
    long long Count() { return std::stoll(Text("select count(*) from spo")); }

private:
    sqlite3* db_ = nullptr;
};

class KilledImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream nt(dir_.File("data.nt"));
        for (int i = 0; i < kTriples; ++i)
            nt << "<http://example.org/s" << i / 10 << "> <http://example.org/p" << i % 10 << "> \"value " << i << "\" .\n";
        std::ofstream(dir_.File("import.rif"))
            << "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=data.nt\n"
               "RdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\nErrorsToAllow=0\n\n[TargetDB]\nDBType=SQLite\n"
               "Database=" << db_ << "\n";
    }

    // A fresh database file in the rollback-journal mode files have by default.
    void FreshDatabase() {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(db_ + suffix);
        Db(db_).Text("create table spo (subject text, predicate text, object text)");
    }

    pid_t Start(const std::string& log, const std::string& sessionFile = "import.rif") {
        fs::remove(log);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.Path().c_str()) != 0) ::_exit(126);
            std::string session = "session=" + sessionFile, logArg = "logfile=" + log;
            ::execl(LOAMWICK_BINARY, LOAMWICK_BINARY, session.c_str(), logArg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // The highest count of the log's "Committed N rows to "spo"." lines.
    static long long ReportedCommitted(const std::string& log) {
        std::ifstream in(log);
        std::string line;
        std::smatch m;
        long long most = 0;
        static const std::regex kCommitted("Committed ([0-9]+) rows to \"spo\"\\.$");
        while (std::getline(in, line))
            if (std::regex_search(line, m, kCommitted)) most = std::max(most, std::stoll(m[1]));
        return most;
    }

    // A session of the same data with another load type and extra keys.
    void WriteSession(const std::string& name, const std::string& load, const std::string& target = "") {
        std::ofstream(dir_.File(name)) << "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                                          "SourceFile=data.nt\nRdfDataMode=S-P-O\nDestTable=spo\n"
                                       << load << "ErrorsToAllow=0\n\n[TargetDB]\nDBType=SQLite\nDatabase=" << db_
                                       << "\n" << target;
    }

    // The table holds the old rows or the new ones, whole: "old", "new" or
    // what it holds instead.
    std::string OldOrNew(long long oldRows) {
        Db db(db_);
        if (db.Text("pragma integrity_check") != "ok") return "a damaged file";
        const long long rows = db.Count();
        const long long old = std::stoll(db.Text("select count(*) from spo where object = 'old'"));
        if (rows == oldRows && old == oldRows) return "old";
        if (rows == kTriples && old == 0) return "new";
        return std::to_string(rows) + " rows, " + std::to_string(old) + " of them old";
    }

    test::TempDir dir_;
    std::string db_ = dir_.File("dest.db");
};

// Regression: "Replace" deleted first and committed every 1,000 rows, so a
// run that died half-way left half a load and none of the old rows.
TEST_F(KilledImportTest, ReplaceKilledAnywhereLeavesEveryOldRowOrEveryNewRow) {
    constexpr long long kOld = 500;
    WriteSession("replace.rif", "LoadType=1\n");
    auto fill = [&] {
        FreshDatabase();
        Db db(db_);
        db.Text("with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                "insert into spo select 'old' || i, 'p', 'old' from n");
    };
    fill();
    const std::string cleanLog = dir_.File("clean.log");
    auto start = Clock::now();
    int status = 0;
    ::waitpid(Start(cleanLog, "replace.rif"), &status, 0);
    const auto duration = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadBytes(cleanLog);
    EXPECT_EQ(OldOrNew(kOld), "new");
    EXPECT_NE(test::ReadBytes(cleanLog).find("Committed " + std::to_string(kTriples) + " rows to \"spo\"."),
              std::string::npos)
        << test::ReadBytes(cleanLog);
    EXPECT_EQ(test::ReadBytes(cleanLog).find("Committed 1000 rows"), std::string::npos)
        << "nothing is said to be committed before it is";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> when(0.05, 1.1);
    for (int round = 0; round < 5; ++round) {
        fill();
        const std::string log = dir_.File("killed" + std::to_string(round) + ".log");
        pid_t pid = Start(log, "replace.rif");
        const auto delay = std::chrono::duration_cast<Clock::duration>(duration * when(random));
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " +
                     std::to_string(std::chrono::duration<double>(delay).count()) + " s");
        const std::string outcome = OldOrNew(kOld);
        EXPECT_TRUE(outcome == "old" || outcome == "new") << outcome;
        const bool logSaysCommitted =
            test::ReadBytes(log).find("Committed " + std::to_string(kTriples) + " rows") != std::string::npos;
        if (logSaysCommitted) EXPECT_EQ(outcome, "new") << test::ReadBytes(log);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(outcome, "new");
        }
    }
}

// Regression: two runs of one "Replace" session at the same time both
// exited 0 and left both loads in the table.
TEST_F(KilledImportTest, TwoRunsOfOneReplaceSessionAtOnceLeaveOneLoad) {
    FreshDatabase();
    WriteSession("replace.rif", "LoadType=1\n");
    pid_t first = Start(dir_.File("first.log"), "replace.rif");
    pid_t second = Start(dir_.File("second.log"), "replace.rif");
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadBytes(dir_.File("first.log"));
    ::waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadBytes(dir_.File("second.log"));
    Db db(db_);
    EXPECT_EQ(db.Count(), kTriples);
}

// Regression: another program in BEGIN IMMEDIATE on a rollback-journal file
// failed the import at once ("database is locked"). The import waits for
// the lock up to LockTimeout, and a lock held longer fails it with a
// message that names the lock.
TEST_F(KilledImportTest, AnotherWriterInBeginImmediateMakesTheImportWait) {
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer ? "held longer than LockTimeout" : "released within LockTimeout");
        FreshDatabase();
        WriteSession("locked.rif", "LoadType=0\n", "LockTimeout=2\n");
        Db holder(db_);
        holder.Text("begin immediate");
        holder.Text("insert into spo values ('s', 'p', 'holder')");
        const std::string log = dir_.File(longer ? "long.log" : "short.log");
        auto start = Clock::now();
        pid_t pid = Start(log, "locked.rif");
        std::this_thread::sleep_for(std::chrono::milliseconds(longer ? 4000 : 800));
        holder.Text("commit");
        int status = 0;
        ::waitpid(pid, &status, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Db db(db_);
        if (!longer) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadBytes(log);
            EXPECT_EQ(db.Count(), kTriples + 1);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << test::ReadBytes(log);
            EXPECT_LT(seconds, 4.0 + 2.0);
            EXPECT_NE(test::ReadBytes(log).find("Another program is writing to the SQLite database"), std::string::npos)
                << test::ReadBytes(log);
            EXPECT_NE(test::ReadBytes(log).find("lock time-out of 2 seconds"), std::string::npos) << test::ReadBytes(log);
            EXPECT_EQ(db.Count(), 1);
        }
    }
}

TEST_F(KilledImportTest, CommittedRowsSurviveAKillAndACleanEndWritesExactlyItsRows) {
    // The run to its end first: it also tells how long a run takes.
    FreshDatabase();
    const std::string cleanLog = dir_.File("clean.log");
    auto start = Clock::now();
    int status = 0;
    ::waitpid(Start(cleanLog), &status, 0);
    const auto duration = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadBytes(cleanLog);
    {
        Db db(db_);
        EXPECT_EQ(db.Text("pragma integrity_check"), "ok");
        EXPECT_EQ(db.Count(), kTriples);
        EXPECT_EQ(db.Text("pragma journal_mode"), "delete") << "the file's own journal mode comes back";
    }
    EXPECT_FALSE(fs::exists(db_ + "-wal"));
    EXPECT_NE(test::ReadBytes(cleanLog).find("Total Convert Records: " + std::to_string(kTriples)), std::string::npos);
    EXPECT_NE(test::ReadBytes(cleanLog).find("Committed 1000 rows to \"spo\"."), std::string::npos)
        << "the first commit is always logged";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> when(0.05, 1.0);
    for (int round = 0; round < 4; ++round) {
        FreshDatabase();
        const std::string log = dir_.File("killed" + std::to_string(round) + ".log");
        pid_t pid = Start(log);
        const auto delay = std::chrono::duration_cast<Clock::duration>(duration * when(random));
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " +
                     std::to_string(std::chrono::duration<double>(delay).count()) + " s");
        const long long reported = ReportedCommitted(log);
        Db db(db_);
        EXPECT_EQ(db.Text("pragma integrity_check"), "ok");
        const long long rows = db.Count();
        EXPECT_GE(rows, reported) << test::ReadBytes(log);
        EXPECT_LE(rows, kTriples);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(rows % kCommitRows, 0) << "only whole commit intervals: " << rows;
        }
    }
}

}  // namespace
}  // namespace lw
