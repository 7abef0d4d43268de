// The counts a user reconciles with the table, and the all-or-nothing runs
// asked for with Atomic=1 / atomic=1: each case runs the built program on a
// small SQLite file and compares the log's lines with the table.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Shell(const std::string& line, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen((line + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class RowCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sql("create table people (subject text, name text); insert into people values ('http://e/a', 'old a')");
        test::WriteBytes(dir_.File("people.nt"), "<http://e/a> <http://e/name> \"Ann\" .\n"
                                                 "<http://e/b> <http://e/name> \"Bob\" .\n");
    }

    std::string Sql(const std::string& sql) { return Shell("sqlite3 " + Quote(db_) + " " + Quote(sql)); }

    int Run(const std::string& load, const std::string& extra = "", const std::string& params = "") {
        test::WriteBytes(dir_.File("run.rif"),
                         "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=people.nt\n"
                         "RdfDataMode=Relational\nDestTable=people\nSelectedColumnNames=subject|name\n"
                         "DestFields=subject;;;|name;;;\n" + load + extra + "\n[TargetDB]\nDBType=SQLite\nDatabase=" +
                             db_ + "\n");
        int status = -1;
        out_ = Shell("cd " + Quote(dir_.Path()) + " && " + LOAMWICK_BINARY + " session=run.rif logfile=run.log" +
                         params,
                     &status);
        return status;
    }
    std::string Log() const { return test::ReadBytes(dir_.File("run.log")); }
    bool Logged(const std::string& line) const { return Log().find("] " + line + "\n") != std::string::npos; }

    test::TempDir dir_;
    std::string db_ = dir_.File("dest.db");
    std::string out_;
};

// Regression: an "Update" of 2 rows where 1 matched logged "2 records".
TEST_F(RowCountsTest, UpdateCountsTheRowsThatMatchedAndThoseThatDidNot) {
    EXPECT_EQ(Run("LoadType=2\nUpdateKey=subject\n"), 0) << out_ << Log();
    EXPECT_EQ(Sql("select subject, name from people"), "http://e/a|Ann\n");
    EXPECT_TRUE(Logged("1 records    Elapsed: 00:00:00")) << Log();
    EXPECT_TRUE(Logged("Rows: 0 inserted, 1 updated, 1 not matched, 0 refused.")) << Log();
    EXPECT_TRUE(Logged("Total: 2 rows: 0 inserted, 1 updated, 1 not matched, 0 refused.")) << Log();
    EXPECT_NE(out_.find("1 records"), std::string::npos) << out_;
}

TEST_F(RowCountsTest, UpsertSplitsInsertedFromUpdated) {
    Sql("create unique index people_subject on people (subject)");
    EXPECT_EQ(Run("LoadType=3\nUpdateKey=subject\n"), 0) << out_ << Log();
    EXPECT_EQ(Sql("select subject, name from people order by subject"), "http://e/a|Ann\nhttp://e/b|Bob\n");
    EXPECT_TRUE(Logged("Total: 2 rows: 1 inserted, 1 updated, 0 not matched, 0 refused.")) << Log();
}

// An atomic "Append" that uses up its error budget keeps nothing, and the
// log, the summary and the exit status say so; without Atomic the rows
// written before the stop stay, as before.
TEST_F(RowCountsTest, AtomicAppendOverItsBudgetKeepsNothing) {
    // a and c are refused (their keys are taken): one more than the budget.
    Sql("create unique index people_subject on people (subject)");
    test::WriteBytes(dir_.File("people.nt"), "<http://e/a> <http://e/name> \"Ann\" .\n"
                                             "<http://e/b> <http://e/name> \"Bob\" .\n"
                                             "<http://e/c> <http://e/name> \"Cleo\" .\n");
    struct Case {
        std::string extra, params;
        bool atomic;
    };
    for (const auto& c : std::vector<Case>{{"Atomic=1\n", "", true}, {"", " atomic=1", true}, {"", "", false}}) {
        SCOPED_TRACE(c.extra + c.params);
        Sql("delete from people; insert into people values ('http://e/a', 'old a'), ('http://e/c', 'old c')");
        EXPECT_EQ(Run("LoadType=0\nErrorsToAllow=1\n", c.extra, c.params), 1) << out_ << Log();
        if (c.atomic) {
            EXPECT_EQ(Sql("select count(*) from people"), "2\n");
            EXPECT_TRUE(Logged("Total Convert Records: 0")) << Log();
            EXPECT_TRUE(Logged("Total: 2 rows: 0 inserted, 0 updated, 0 not matched, 2 refused.")) << Log();
            EXPECT_NE(Log().find("Rolled back: nothing of this run is kept in \"people\""), std::string::npos) << Log();
            EXPECT_NE(out_.find("0 records, 2 errors"), std::string::npos) << out_;
        } else {
            EXPECT_EQ(Sql("select count(*) from people"), "3\n");
            EXPECT_TRUE(Logged("Total: 3 rows: 1 inserted, 0 updated, 0 not matched, 2 refused.")) << Log();
        }
    }
}

}  // namespace
}  // namespace lw
