// The command line as a user runs it: the built program, its output and
// its exit status.
#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

using lw::test::RunLoamwick;

TEST(CommandLine, HelpVersionAndUsage) {
    lw::test::TempDir tmp;
    auto help = RunLoamwick("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: loamwick"), std::string::npos);
    auto version = RunLoamwick("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("loamwick ", 0), 0u);
    auto bad = RunLoamwick("--frobnicate");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("Try 'loamwick --help'"), std::string::npos);
}

TEST(CommandLine, AnyParameterRunsWithoutAWindowAndLogs) {
    lw::test::TempDir tmp;
    auto r = RunLoamwick("logfile=" + tmp.File("run.log"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(lw::test::ReadBytes(tmp.File("run.log")).find("] [error]\t"), std::string::npos);
}

}  // namespace
