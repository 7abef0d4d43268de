// "Replace" into a real PostgreSQL server is all-or-nothing and runs one at
// a time per table: a server stopped at any moment of the run leaves every
// old row or every new row, and the program's exit status and log agree with
// the table; two runs of one "Replace" or "Upsert" session at once leave one
// load; a run that cannot get the table's write lock in time names who holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <regex>
#include <string>
#include <thread>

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

class PgReplaceTest : public ::testing::Test {
protected:
    static constexpr int kTriples = 200000;
    static constexpr int kOld = 700;

    void SetUp() override {
        if (!server_.Why().empty()) GTEST_SKIP() << server_.Why();
        server_.WritePgPass(dir_.File("home/.pgpass"));
        std::string nt;
        nt.reserve(kTriples * 50);
        for (int i = 0; i < kTriples; ++i)
            nt += "<http://x/s" + std::to_string(i % 3000) + "> <http://x/p> \"value " + std::to_string(i) + "\" .\n";
        test::WriteBytes(dir_.File("big.nt"), nt);
        test::WriteBytes(dir_.File("small.nt"), nt.substr(0, nt.find("<http://x/s0> <http://x/p> \"value 3000\"")));
        ASSERT_EQ(server_.Psql("create table spo (s text, p text, o text)"), "");
    }

    std::string Session(const std::string& name, const std::string& load, const std::string& target = "",
                        const std::string& source = "big.nt") {
        std::string path = dir_.File(name);
        test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=" + source +
                               "\n"
                               "RdfDataMode=S-P-O\nDestTable=spo\n" + load + "ErrorsToAllow=50\n"
                               "\n[TargetDB]\nDBType=PostgreSQL\nDatabase=" + server_.ConnInfo() + "\n" + target);
        return path;
    }

    Outcome Run(const std::string& session, const std::string& log) {
        Outcome o;
        o.out = test::Capture("cd " + test::Quote(dir_.Path()) + " && HOME=" + test::Quote(dir_.File("home")) + " " +
                                  LOAMWICK_BINARY + " session=" + test::Quote(session) + " logfile=" +
                                  test::Quote(log) + " 2>&1",
                              &o.status);
        return o;
    }

    void FillOld() {
        ASSERT_EQ(server_.Psql("truncate spo; insert into spo select 'old' || i, 'p', 'old' from generate_series(1, " +
                               std::to_string(kOld) + ") i"),
                  "");
    }

    // "old", "new", or what the table holds instead.
    std::string OldOrNew() {
        const std::string counts = server_.Psql("select count(*) || ' ' || count(*) filter (where o = 'old') from spo");
        if (counts == std::to_string(kOld) + " " + std::to_string(kOld) + "\n") return "old";
        if (counts == std::to_string(kTriples) + " 0\n") return "new";
        return "rows, old rows: " + counts;
    }

    // Waits until a run holds the write lock of spo.
    bool WaitForWriteLock() {
        auto until = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < until) {
            if (server_.Psql("select count(*) from pg_locks where locktype = 'advisory' and granted") == "1\n") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    test::TempDir dir_;
    test::PgServer server_;
};

// Regression: "Replace" deleted first and committed every batch, so a
// server that went away half-way left part of the new rows and none of the
// old ones.
TEST_F(PgReplaceTest, ServerStoppedAnywhereInAReplaceLeavesEveryOldRowOrEveryNewRow) {
    const std::string session = Session("replace.rif", "LoadType=1\n");
    // Every COPY batch takes a while, so that most stops fall into the writing.
    ASSERT_EQ(server_.Psql("create function pause() returns trigger language plpgsql as "
                           "$$ begin perform pg_sleep(0.3); return null; end $$; "
                           "create trigger pause after insert on spo for each statement execute function pause()"),
              "");
    FillOld();
    auto start = Clock::now();
    Outcome clean = Run(session, dir_.File("clean.log"));
    const auto duration = Clock::now() - start;
    ASSERT_EQ(clean.status, 0) << clean.out << test::ReadBytes(dir_.File("clean.log"));
    EXPECT_EQ(OldOrNew(), "new");
    EXPECT_NE(test::ReadBytes(dir_.File("clean.log")).find("Committed " + std::to_string(kTriples) + " rows to \"spo\"."),
              std::string::npos);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> when(0.3, 1.1);
    for (int round = 0; round < 4; ++round) {
        FillOld();
        const std::string log = dir_.File("crash" + std::to_string(round) + ".log");
        auto run = std::async(std::launch::async, [&] { return Run(session, log); });
        const auto delay = std::chrono::duration_cast<Clock::duration>(duration * when(random));
        std::this_thread::sleep_for(delay);
        server_.Crash();
        Outcome r = run.get();
        server_.Restart();
        SCOPED_TRACE("round " + std::to_string(round) + ", server stopped after " +
                     std::to_string(std::chrono::duration<double>(delay).count()) + " s");
        const std::string outcome = OldOrNew();
        const std::string text = test::ReadBytes(log);
        ASSERT_TRUE(outcome == "old" || outcome == "new") << outcome << "\n" << text;
        if (r.status == 0) {
            EXPECT_EQ(outcome, "new") << text;
        } else if (outcome == "old") {
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_FALSE(std::regex_search(r.out, std::regex("[1-9][0-9]* records"))) << r.out;
            EXPECT_EQ(text.find("Committed " + std::to_string(kTriples)), std::string::npos) << text;
        } else {
            // The server went away while it answered the commit: the rows are
            // there though the program could not learn it.
            EXPECT_NE(text.find("COMMIT"), std::string::npos) << text;
        }
    }
}

// Regression: two runs of one "Replace" session at the same time both
// exited 0 and left both loads in the table; two "Upsert"s on a key without
// a unique index left more rows than keys.
TEST_F(PgReplaceTest, TwoRunsOfOneReplaceOrUpsertSessionAtOnceLeaveOneLoad) {
    for (const std::string load : {"LoadType=1\n", "LoadType=3\nUpdateKey=s\nDestFields=s;;;|p;;;|o;;;\n"}) {
        SCOPED_TRACE(load);
        ASSERT_EQ(server_.Psql("truncate spo"), "");
        const bool replace = load == "LoadType=1\n";
        // 3,000 rows of 3,000 keys for "Upsert" (without a unique index it goes row by row).
        const std::string session = Session("twice.rif", load, "", replace ? "big.nt" : "small.nt");
        auto first = std::async(std::launch::async, [&] { return Run(session, dir_.File("first.log")); });
        auto second = std::async(std::launch::async, [&] { return Run(session, dir_.File("second.log")); });
        Outcome a = first.get(), b = second.get();
        EXPECT_EQ(a.status, 0) << a.out;
        EXPECT_EQ(b.status, 0) << b.out;
        const std::string rows = replace ? std::to_string(kTriples) : "3000";
        EXPECT_EQ(server_.Psql("select count(*) from spo"), rows + "\n");
    }
}

TEST_F(PgReplaceTest, ReplaceThatCannotGetTheWriteLockInTimeNamesItsHolder) {
    FillOld();
    // The first run holds the lock for a while: every COPY batch waits.
    ASSERT_EQ(server_.Psql("create function slow() returns trigger language plpgsql as "
                           "$$ begin perform pg_sleep(1.5); return null; end $$; "
                           "create trigger slow after insert on spo for each statement execute function slow()"),
              "");
    auto first = std::async(std::launch::async,
                            [&] { return Run(Session("first.rif", "LoadType=1\n"), dir_.File("first.log")); });
    ASSERT_TRUE(WaitForWriteLock());
    Outcome second = Run(Session("second.rif", "LoadType=1\n", "LockTimeout=1\n"), dir_.File("second.log"));
    EXPECT_EQ(second.status, 1) << second.out;
    // It gave up at its time-out while the first run still held the lock,
    // not when the lock went.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the second run waited for the first one to end";
    const std::string text = test::ReadBytes(dir_.File("second.log"));
    EXPECT_NE(text.find("Another run is writing to \"spo\": it holds the table's write lock (PostgreSQL advisory lock "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("server process "), std::string::npos) << text;
    EXPECT_NE(text.find("lock time-out of 1 seconds (LockTimeout)"), std::string::npos) << text;
    EXPECT_EQ(first.get().status, 0);
    EXPECT_EQ(OldOrNew(), "new");
}

}  // namespace
}  // namespace lw
