// The command line as a user runs it: the built program, its output and
// its exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

using lw::test::RunLoamwick;

// Help and version exit 0, and an unknown option exits 2 with a hint toward --help.
TEST(CommandLine, HelpVersionAndUsage) {
    lw::test::TempDir tmp;
    auto help = RunLoamwick("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: loamwick"), std::string::npos);
    auto version = RunLoamwick("--version");
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 matches only at the start, so this checks that the output begins with
    // the program name.
    EXPECT_EQ(version.out.rfind("loamwick ", 0), 0u);
    auto bad = RunLoamwick("--frobnicate");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("Try 'loamwick --help'"), std::string::npos);
}

// Any key=value parameter selects the windowless run; with nothing to convert it exits nonzero and
// writes an error entry to the named log.
TEST(CommandLine, AnyParameterRunsWithoutAWindowAndLogs) {
    lw::test::TempDir tmp;
    auto r = RunLoamwick("logfile=" + tmp.File("run.log"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(lw::test::ReadBytes(tmp.File("run.log")).find("] [error]\t"), std::string::npos);
}

TEST(CommandLine, JsonLdContextsComeFromMappedFoldersAndTheNetworkSwitchHolds) {
    lw::test::TempDir tmp;
    std::filesystem::create_directories(tmp.File("contexts"));
    lw::test::WriteBytes(tmp.File("contexts/c.jsonld"), R"({"@context": {"@vocab": "http://ex.org/"}})");
    std::string doc = tmp.File("doc.jsonld");
    lw::test::WriteBytes(doc, R"({"@context": "https://ctx.example/c.jsonld", "@id": "http://a", "name": "A"})");
    auto mapped = RunLoamwick("--nquads " + doc + " --map-iri https://ctx.example/=" + tmp.File("contexts"));
    EXPECT_EQ(mapped.status, 0) << mapped.out;
    EXPECT_EQ(mapped.out, "<http://a> <http://ex.org/name> \"A\" .\n");
    auto offline = RunLoamwick("--offline --preview " + doc);
    EXPECT_EQ(offline.status, 1);
    EXPECT_NE(offline.out.find("loading remote context failed (cannot load \"https://ctx.example/c.jsonld\": "
                               "network access is off"),
              std::string::npos)
        << offline.out;
    // --map-iri given last with no value is a usage error, exit 2.
    auto incomplete = RunLoamwick("--preview " + doc + " --map-iri");
    EXPECT_EQ(incomplete.status, 2);
    EXPECT_NE(incomplete.out.find("--map-iri needs PREFIX=FOLDER"), std::string::npos) << incomplete.out;
}

}  // namespace
