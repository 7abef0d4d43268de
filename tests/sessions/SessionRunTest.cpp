// Saved ".rif" and ".rin" sessions over real RDF files run through the
// executor into the text writer: rows, bad-row files, log lines, summaries
// and moved files.
#include <gtest/gtest.h>

#include "SessionSupport.h"
#include "engine/ConvertSessionExecutor.h"
#include "rdf/source/RdfSourceOptions.h"

namespace lw::test {
namespace {

class SessionRun : public ::testing::Test {
protected:
    // Loads the session and makes an executor and an outputer that logs to run.log, then executes.
    // The members keep all three alive for checks made afterwards.
    bool Run(const std::string& sessionFile) {
        session = factory.LoadSession(sessionFile);
        executor = factory.CreateExecutor();
        outputer = factory.CreateCmdOutputer(sessionFile, log);
        executor->SetSession(session.get());
        executor->SetConvertOutputer(outputer.get());
        return executor->Execute();
    }
    TempDir dir;
    TTestLoamframeFactory factory;
    std::unique_ptr<TConvertSession> session;
    std::unique_ptr<TConvertSessionExecutor> executor;
    std::unique_ptr<TLogConvertOutputer> outputer;
    // It can use dir because members are built in declaration order and dir is declared first.
    std::string log = dir.File("run.log");
};

TEST_F(SessionRun, OneToOneOldLayoutWithABadRow) {
    std::string shop = CopyFixture(dir, "shop.nt");
    std::string rif = dir.File("shop.rif");
    // Written by hand in an old layout: "DataFile", no "ConvertType".
    WriteBytes(rif, "[Load]\nDataFile=" + shop + "\nRdfDataMode=S-P-O\nDestFile=" + dir.File("out.csv") + "\n");
    // Execute returns true even though a row is refused.
    ASSERT_TRUE(Run(rif));
    EXPECT_EQ(session->TypeOptions().ConvertType, "RdfToTable");
    // The output is quoted CSV with CRLF line ends and no BOM. The bad-row file starts with a
    // UTF-8 BOM, and inner quotes are doubled.
    EXPECT_EQ(ReadBytes(dir.File("out.csv")),
              "\"subject\",\"predicate\",\"object\"\r\n"
              "\"http://example.org/p1\",\"name\",\"Pen\"\r\n"
              "\"http://example.org/p3\",\"price\",\"3.5\"\r\n");
    EXPECT_EQ(ReadBytes(dir.File("shop_bad.txt")),
              "\xEF\xBB\xBF\"subject\",\"predicate\",\"object\"\r\n"
              "\"http://example.org/bad2\",\"name\",\"Broken \"\"quote\"\"\"\r\n");
    // The summary counts 2 inserted rows and 1 refused, out of 3 rows in total.
    std::vector<std::string> expected = {
        "Start Convert",
        "Write Data Error, at:  Row 2\r\nCol: 0  Value: http://example.org/bad2  Length: 23\r\n"
        "Col: 1  Value: name  Length: 4\r\nCol: 2  Value: Broken \"quote\"  Length: 14\r\n\r\n"
        "rejected http://example.org/bad2",
        "On record index 4, Please see the Bad File: " + dir.File("shop_bad.txt") + ".",
        "From File: " + shop,
        "To File: " + dir.File("out.csv"),
        "2 records    Elapsed: 00:00:00.  1 rows can not convert.",
        "Rows: 2 inserted, 0 updated, 0 not matched, 1 refused.",
        "Total Convert Records: 2",
        "Total: 3 rows: 2 inserted, 0 updated, 0 not matched, 1 refused.",
        "End Convert"};
    EXPECT_EQ(LogLines(log), expected);
}

TEST_F(SessionRun, NToOneFolderWithABadLineMovesOnlyTheFilesWithoutFaults) {
    CopyFixture(dir, "a.nt", "folder/a.nt");
    std::string broken = CopyFixture(dir, "b-not-ntriples.nt", "folder/b-not-ntriples.nt");
    CopyFixture(dir, "c.nt", "folder/c.nt");
    std::filesystem::create_directories(dir.File("done"));
    std::string rin = dir.File("folder.rin");
    // ErrorsToAllow=0, yet the run goes on. A line that cannot be parsed goes into that file's own
    // bad-row file, and the other files are still read.
    WriteBytes(rin, "[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=" +
                        dir.File("folder") + "\nExt=nt\nMoveFiles=1\nMoveToFolder=" + dir.File("done") +
                        "\nRdfDataMode=S-P-O\nDestFile=" + dir.File("out.csv") + "\nErrorsToAllow=0\n");
    ASSERT_TRUE(Run(rin));
    // The bad line of b is passed over (into b's bad-row file); its good line loads.
    EXPECT_EQ(ReadBytes(dir.File("out.csv")),
              "\"subject\",\"predicate\",\"object\"\r\n"
              "\"http://example.org/a1\",\"name\",\"A one\"\r\n"
              "\"http://example.org/a2\",\"name\",\"A two\"\r\n"
              "\"http://example.org/b1\",\"name\",\"B one\"\r\n"
              "\"http://example.org/c1\",\"name\",\"C one\"\r\n");
    // Files are read in name order a, b, c, each with its own From, To and Rows lines, followed by
    // one overall total and a file count.
    std::vector<std::string> expected = {
        "Start Convert",
        "From File: " + dir.File("folder/a.nt"),
        "To File: " + dir.File("out.csv"),
        "2 records    Elapsed: 00:00:00",
        "Rows: 2 inserted, 0 updated, 0 not matched, 0 refused.",
        "Read Data Error, at: b-not-ntriples.nt line 2\r\nCannot parse \"" + broken +
            "\" at line 2, column 1: the subject must be an IRI or a blank node, not \"t\"",
        "On record index 2, Please see the Bad File: " + dir.File("folder/b-not-ntriples_bad.txt") + ".",
        "From File: " + broken,
        "To File: " + dir.File("out.csv"),
        "1 records    Elapsed: 00:00:00.  1 rows can not convert.",
        "Rows: 1 inserted, 0 updated, 0 not matched, 1 refused.",
        "From File: " + dir.File("folder/c.nt"),
        "To File: " + dir.File("out.csv"),
        "1 records    Elapsed: 00:00:00",
        "Rows: 1 inserted, 0 updated, 0 not matched, 0 refused.",
        "Total Convert Records: 4",
        "Total: 5 rows: 4 inserted, 0 updated, 0 not matched, 1 refused.",
        "End Convert",
        "Total 3 files",
        "Converted 3 files",
        "Succeeded 2 files",
        "Failed (partly) 1 files",
        "Failed (partly) files:",
        broken + " DataMode: S-P-O"};
    EXPECT_EQ(LogLines(log), expected);
    EXPECT_TRUE(FileExists(dir.File("done/a.nt")));
    EXPECT_TRUE(FileExists(dir.File("done/c.nt")));
    // Only files read without faults are moved. The broken file stays in the data folder.
    EXPECT_TRUE(FileExists(broken));
    EXPECT_FALSE(FileExists(dir.File("folder/a.nt")));
}

TEST_F(SessionRun, SavedRelationalSessionRunsAfterLoading) {
    std::string people = dir.File("people.ttl");
    std::filesystem::copy_file(std::string(LOAMWICK_SOURCE_TESTS) + "/rdfsource/data/people.ttl", people);
    auto made = factory.NewSession(TConvertTypeOptions::FromKind("RdfToTable"));
    auto& source = static_cast<TRdfSourceOptions&>(made->SourceSet().SourceOptions());
    source.SetSourceFile(people);
    source.RdfDataMode = "Relational";
    source.SetRdfClassType("foaf:Person");
    // Only the selected columns are written, in this order.
    source.SelectedColumnNames = {"subject", "foaf_name"};
    static_cast<TTxtDestOptions&>(made->DestSet().DestOptions()).DestFile = dir.File("people.csv");
    std::string rif = dir.File("people.rif");
    made->SaveToFile(rif);

    ASSERT_TRUE(Run(rif));
    EXPECT_EQ(ReadBytes(dir.File("people.csv")),
              "\"subject\",\"foaf_name\"\r\n\"http://example.org/alice\",\"Alice\"\r\n\"http://example.org/bob\",\"Bob\"\r\n");
    auto lines = LogLines(log);
    // The log has 8 lines, and the total record count is the sixth.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "Total Convert Records: 2");
    EXPECT_EQ(session->SourceSet().SourceOptions().SourceDesc(),
              people + " DataMode: Relational ClassType: foaf:Person");
}

TEST_F(SessionRun, LogFileNamingTheSourceFailsTheItem) {
    std::string shop = CopyFixture(dir, "shop.nt");
    std::string rif = dir.File("self.rif");
    WriteBytes(rif, "[Load]\nSourceFile=" + shop + "\nRdfDataMode=S-P-O\nDestFile=" + dir.File("out.csv") +
                        "\nLogFile=" + dir.Path() + "/./shop.nt\n");
    // The item fails, but Run still returns true.
    ASSERT_TRUE(Run(rif));
    auto lines = LogLines(log);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Convert Failed");
    EXPECT_EQ(lines[3], "Log File can not set to Source Data File.");
    // The source still matches the fixture, so it was never written to as a log.
    EXPECT_EQ(ReadBytes(shop), ReadBytes(std::string(LOAMWICK_SOURCE_TESTS) + "/sessions/data/shop.nt"));
}

}  // namespace
}  // namespace lw::test
