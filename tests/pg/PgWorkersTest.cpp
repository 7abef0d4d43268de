// Folders of files loaded into one PostgreSQL table by several workers and
// by several loader processes that share the folder: a bad file fails alone,
// a stop leaves exactly the rows the log counts, and files claimed by a
// loader that was killed are loaded by the next run, each file exactly once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

class PgWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Why().empty()) GTEST_SKIP() << server_.Why();
        server_.WritePgPass(dir_.File("home/.pgpass"));
        fs::create_directories(dir_.File("in"));
        ASSERT_EQ(server_.Psql("create table spo (s text, p text, o text)"), "");
    }

    // File f of the folder: triples whose subjects name the file and the row.
    void PutFile(int f, int triples, const std::string& extra = "") {
        std::string nt;
        for (int i = 0; i < triples; ++i)
            nt += "<http://x/f" + std::to_string(f) + "/s" + std::to_string(i) + "> <http://x/p> \"" +
                  std::to_string(i) + "\" .\n";
        test::WriteBytes(dir_.File("in/" + FileName(f)), nt + extra);
    }
    static std::string FileName(int f) {
        char name[32];
        std::snprintf(name, sizeof name, "part-%02d.nt", f);
        return name;
    }

    std::string Folder(const std::string& keys) {
        std::string path = dir_.File("folder.rin");
        test::WriteBytes(path, "[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=in\n"
                               "Filter=*.nt\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\n" + keys +
                               "\n[TargetDB]\nDBType=PostgreSQL\nDatabase=" + server_.ConnInfo() + "\n");
        return path;
    }

    // The program on the session, in the test folder, logging to log.
    pid_t Spawn(const std::string& session, const std::string& log, const std::string& extra = "") {
        pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir_.Path().c_str()) != 0) ::_exit(99);
            std::string s = "session=" + session, l = "logfile=" + log;
            if (extra.empty())
                ::execl(LOAMWICK_BINARY, LOAMWICK_BINARY, s.c_str(), l.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(LOAMWICK_BINARY, LOAMWICK_BINARY, s.c_str(), l.c_str(), extra.c_str(), static_cast<char*>(nullptr));
            ::_exit(98);
        }
        return child;
    }
    static int Wait(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    long long Rows() { return std::stoll(server_.Psql("select count(*) from spo")); }
    // Every number the log gives after the text (and before the next space).
    static std::vector<long long> Numbers(const std::string& log, const std::string& pattern) {
        std::vector<long long> out;
        std::regex re(pattern);
        for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) out.push_back(std::stoll((*it)[1]));
        return out;
    }
    static long long Sum(const std::vector<long long>& v) {
        long long s = 0;
        for (long long n : v) s += n;
        return s;
    }
    std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir_.File(folder), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir_.File(folder)).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Makes every statement on the table take a while, so that tests act mid-file.
    void SlowInserts(const std::string& seconds) {
        ASSERT_EQ(server_.Psql("create or replace function slow() returns trigger language plpgsql as "
                               "$$ begin perform pg_sleep(" + seconds + "); return null; end $$; "
                               "create trigger slow after insert on spo for each statement execute function slow()"),
                  "");
    }
    bool WaitFor(const std::string& sql, const std::string& until) {
        auto end = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < end) {
            if (server_.Psql(sql) == until) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    test::TempDir dir_;
    test::PgServer server_;
    std::string log_ = dir_.File("run.log");
};

TEST_F(PgWorkersTest, ABadFileFailsAloneAndTheOthersLoadAndMoveOn) {
    for (int f = 0; f < 6; ++f) PutFile(f, 500, f == 3 ? "<http://x/bad> broken .\nnot rdf\n<x> <y> .\n" : "");
    pid_t run = Spawn(Folder("Workers=3\nErrorsToAllow=2\nMoveFiles=1\nMoveToFolder=done\n"), log_);
    EXPECT_EQ(Wait(run), 1) << test::ReadBytes(log_);
    const std::string log = test::ReadBytes(log_);
    EXPECT_EQ(Rows(), 5 * 500) << "the bad file keeps none of its rows: " << log;
    EXPECT_EQ(server_.Psql("select count(*) from spo where s like 'http://x/f3/%'"), "0\n");
    // Back for the next run, with its bad-row file beside it.
    EXPECT_EQ(Files("in"), (std::vector<std::string>{"part-03.nt", "part-03_bad.txt"}));
    EXPECT_NE(test::ReadBytes(dir_.File("in/part-03_bad.txt")).find("not rdf"), std::string::npos);
    EXPECT_EQ(Files("done").size(), 5u);
    EXPECT_NE(log.find("Workers: 3 files at a time"), std::string::npos) << log;
    EXPECT_NE(log.find("Total Convert Records: 2500\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Succeeded 5 files\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed (partly) 1 files\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Rolled back: " + dir_.File("in/" + FileName(3))), std::string::npos) << log;
    EXPECT_NE(log.find("Maxinum error count (2) exceeded."), std::string::npos) << log;
}

TEST_F(PgWorkersTest, SigtermStopsEveryWorkerAndTheLogCountsExactlyWhatIsCommitted) {
    // Files of several COPY batches, each committed: a stop leaves part of a file.
    constexpr int kFiles = 4, kTriples = 120000;
    for (int f = 0; f < kFiles; ++f) PutFile(f, kTriples);
    // Once a batch is committed, every later statement keeps the server busy
    // for a minute: both workers end up inside a statement, each in its own file.
    SlowInserts("60");
    ASSERT_EQ(server_.Psql("create or replace function slow() returns trigger language plpgsql as $$ begin "
                           "if (select count(*) from spo) > 60000 then perform pg_sleep(60); end if; "
                           "return null; end $$"),
              "");
    pid_t run = Spawn(Folder("Workers=2\n"), log_);
    ASSERT_TRUE(WaitFor("select count(*) >= 2 from pg_stat_activity where application_name = 'loamwick' and "
                        "wait_event = 'PgSleep'",
                        "t\n"));
    ::kill(run, SIGTERM);
    EXPECT_EQ(Wait(run), 1);
    const std::string log = test::ReadBytes(log_);
    const long long rows = Rows();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, kFiles * kTriples);
    EXPECT_NE(log.find("Stopped by SIGTERM: " + std::to_string(rows) + " records committed."), std::string::npos)
        << rows << "\n" << log;
    EXPECT_NE(log.find("Total Convert Records: " + std::to_string(rows) + "\n"), std::string::npos) << log;
    // Each file's own line says what of it stays (a file stopped in the
    // middle of a statement ends as a failure that says so).
    std::vector<long long> perFile = Numbers(log, "\\] (\\d+) records(?:    Elapsed| written before the failure)");
    EXPECT_GE(perFile.size(), 2u) << log;
    EXPECT_EQ(Sum(perFile), rows) << log;
    for (int f = 0; f < kFiles; ++f) {
        long long n = std::stoll(server_.Psql("select count(*) from spo where s like 'http://x/f" + std::to_string(f) + "/%'"));
        EXPECT_TRUE(n == 0 || std::find(perFile.begin(), perFile.end(), n) != perFile.end()) << f << ": " << n << "\n" << log;
    }
}

TEST_F(PgWorkersTest, ThreeLoadersShareAFolderAndAKilledLoadersFileIsLoadedByTheNextRun) {
    constexpr int kFiles = 30, kTriples = 2000;
    for (int f = 0; f < kFiles; ++f) PutFile(f, kTriples);
    const std::string session = Folder("MoveFiles=1\nMoveToFolder=done\n");
    // A loader killed in the middle of a file: the file stays claimed.
    SlowInserts("0.5");
    pid_t killed = Spawn(session, dir_.File("killed.log"));
    ASSERT_TRUE(WaitFor("select count(*) from pg_stat_activity where application_name = 'loamwick' and "
                        "wait_event = 'PgSleep'",
                        "1\n"));
    ::kill(killed, SIGKILL);
    EXPECT_EQ(Wait(killed), 128 + SIGKILL);
    std::vector<std::string> claimed = Files("in/.claimed");
    ASSERT_EQ(claimed.size(), 1u);
    const std::string killedFile = fs::path(claimed[0]).filename().string();
    ASSERT_EQ(server_.Psql("drop trigger slow on spo"), "");
    // What it committed before the file it was killed in stays, counted in its log.
    const long long before = Rows();
    EXPECT_EQ(before, Sum(Numbers(test::ReadBytes(dir_.File("killed.log")), "\\] (\\d+) records    Elapsed")));

    // Three loaders (one of them with two workers) on what is left.
    std::vector<pid_t> loaders;
    for (int p = 0; p < 3; ++p)
        loaders.push_back(Spawn(session, dir_.File("run" + std::to_string(p) + ".log"), p == 2 ? "workers=2" : ""));
    std::string logs;
    long long reported = 0;
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(Wait(loaders[p]), 0) << test::ReadBytes(dir_.File("run" + std::to_string(p) + ".log"));
        std::string log = test::ReadBytes(dir_.File("run" + std::to_string(p) + ".log"));
        reported += Sum(Numbers(log, "Total Convert Records: (\\d+)"));
        logs += log;
    }
    // Every file once: in the done folder under its own name, its rows once.
    std::vector<std::string> all;
    for (int f = 0; f < kFiles; ++f) all.push_back(FileName(f));
    EXPECT_EQ(Files("done"), all) << logs;
    EXPECT_EQ(Files("in"), std::vector<std::string>{}) << logs;
    EXPECT_EQ(Rows(), kFiles * kTriples) << logs;
    EXPECT_EQ(server_.Psql("select count(distinct s) from spo"), std::to_string(kFiles * kTriples) + "\n");
    EXPECT_EQ(before + reported, Rows()) << logs;
    EXPECT_NE(logs.find("Returned to the folder: " + killedFile), std::string::npos) << logs;
}

}  // namespace
}  // namespace lw
