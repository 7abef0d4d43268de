// Dumps as they arrive, run by the built program: compressed files (named
// so, or not) through the RDF commands, standard input, a session and a
// folder; a dump with bad lines loads the rest, with each bad line in the
// bad-row file and counted against the error budget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/rdfsource/ServerFixture.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line in the folder; "loamwick" in it is the built program.
Outcome Shell(const std::string& cwd, std::string line) {
    const std::string errFile = cwd + "/stderr.txt";
    const std::string program(LOAMWICK_BINARY);
    for (size_t at = 0; (at = line.find("loamwick ", at)) != std::string::npos; at += program.size()) {
        line.replace(at, 8, program);
    }
    Outcome o;
    FILE* p = ::popen(("cd " + Quote(cwd) + " && { " + line + " ; } 2> " + Quote(errFile)).c_str(), "r");
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
    const int st = ::pclose(p);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    o.err = test::ReadBytes(errFile);
    return o;
}

std::string Triple(int i) {
    return "<http://example.org/s" + std::to_string(i) + "> <http://example.org/name> \"n" + std::to_string(i) + "\" .\n";
}

class DumpsTest : public ::testing::Test {
protected:
    std::string Sql(const std::string& sql) { return Shell(dir_.Path(), "sqlite3 " + Quote(db_) + " " + Quote(sql)).out; }
    std::string FolderSession(const std::string& filter, int errors) {
        return "[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=in\nFilter=" + filter +
               "\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\nErrorsToAllow=" + std::to_string(errors) +
               "\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n";
    }
    test::TempDir dir_;
    std::string db_ = dir_.File("dest.db");
    std::string log_ = dir_.File("run.log");
};

// Every command reads every compression, by the name or by the content
// (no suffix, or no name at all on standard input).
TEST_F(DumpsTest, CommandsReadCompressedFilesByNameContentAndFromStandardInput) {
    test::WriteBytes(dir_.File("people.ttl"),
                     "@prefix ex: <http://example.org/> .\nex:a a ex:Person ; ex:name \"Ann\" .\n"
                     "ex:b a ex:Person ; ex:name \"Bob\" .\nex:c a ex:Pet ; ex:name \"Rex\" .\n");
    const struct {
        const char* tool;
        const char* suffix;
    } tools[] = {{"gzip -c", ".gz"}, {"bzip2 -c", ".bz2"}, {"xz -c", ".xz"}, {"zstd -q -c", ".zst"}};
    for (const auto& t : tools) {
        const std::string named = std::string("people.ttl") + t.suffix;
        ASSERT_EQ(Shell(dir_.Path(), std::string(t.tool) + " people.ttl > " + named + " && cp " + named + " nameless").status, 0)
            << t.tool;
        for (const std::string& file : {named, std::string("nameless")}) {
            Outcome count = Shell(dir_.Path(), "loamwick --count " + file);
            EXPECT_EQ(count.status, 0) << file << count.err;
            EXPECT_EQ(count.out, "6\n") << file;
            Outcome classes = Shell(dir_.Path(), "loamwick --classes " + file);
            EXPECT_EQ(classes.out, "ex:Person\nex:Pet\n") << file << classes.err;
            Outcome preview = Shell(dir_.Path(), "loamwick --preview " + file + " --class ex:Person");
            EXPECT_EQ(preview.out, "subject,a,ex_name\r\nhttp://example.org/a,ex:Person,Ann\r\n"
                                   "http://example.org/b,ex:Person,Bob\r\n")
                << file << preview.err;
        }
        Outcome piped = Shell(dir_.Path(), "cat " + named + " | loamwick --nquads -");
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_THAT(piped.out, HasSubstr("<http://example.org/b> <http://example.org/name> \"Bob\" .\n")) << t.tool;
    }
    // A cut file fails with its name, and exit 1.
    ASSERT_EQ(Shell(dir_.Path(), "head -c 40 people.ttl.xz > cut.ttl.xz").status, 0);
    Outcome cut = Shell(dir_.Path(), "loamwick --count cut.ttl.xz");
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.err, HasSubstr("\"cut.ttl.xz\": the xz data ends early")) << cut.err;
}

// A folder of compressed dumps (the mask the wizard offers) and a session
// with a compressed source load like plain ones.
TEST_F(DumpsTest, FolderOfCompressedDumpsAndACompressedSessionSource) {
    fs::create_directories(dir_.File("in"));
    std::string a, b;
    for (int i = 0; i < 3; ++i) a += Triple(i);
    for (int i = 3; i < 5; ++i) b += Triple(i);
    test::WriteBytes(dir_.File("in/a.nt"), a);
    test::WriteBytes(dir_.File("in/b.nt"), b);
    ASSERT_EQ(Shell(dir_.Path(), "gzip in/a.nt && zstd -q --rm -o in/b.nt.gz in/b.nt").status, 0);
    Sql("create table spo (s text, p text, o text)");
    test::WriteBytes(dir_.File("folder.rin"), FolderSession("*.nt.gz", 0));
    Outcome r = Shell(dir_.Path(), "loamwick session=folder.rin logfile=" + log_);
    EXPECT_EQ(r.status, 0) << r.out << test::ReadBytes(log_);
    EXPECT_EQ(Sql("select count(*), min(o), max(o) from spo"), "5|n0|n4\n");

    test::WriteBytes(dir_.File("one.rif"),
                     "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=in/a.nt.gz\n"
                     "RdfDataMode=S-P-O\nDestTable=spo\nLoadType=1\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n");
    r = Shell(dir_.Path(), "loamwick session=one.rif logfile=" + log_);
    EXPECT_EQ(r.status, 0) << r.out << test::ReadBytes(log_);
    EXPECT_EQ(Sql("select s, o from spo order by s"),
              "http://example.org/s0|n0\nhttp://example.org/s1|n1\nhttp://example.org/s2|n2\n");
}

// A compressed dump downloaded by a session (SourceUrl) is read as it came.
TEST_F(DumpsTest, DownloadedCompressedDumpLoads) {
    fs::create_directories(dir_.File("www"));
    test::WriteBytes(dir_.File("www/people.nt"), Triple(1) + Triple(2));
    ASSERT_EQ(Shell(dir_.Path(), "xz www/people.nt").status, 0);
    test::FixtureServer server(dir_.File("www"));
    Sql("create table spo (s text, p text, o text)");
    test::WriteBytes(dir_.File("url.rif"),
                     "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=" +
                         dir_.File("people.nt.xz") + "\nSourceUrl=" + server.Url("/files/people.nt.xz") +
                         "\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ +
                         "\n");
    Outcome r = Shell(dir_.Path(), "loamwick session=url.rif logfile=" + log_);
    EXPECT_EQ(r.status, 0) << r.out << r.err << test::ReadBytes(log_);
    EXPECT_EQ(Sql("select s, o from spo order by s"), "http://example.org/s1|n1\nhttp://example.org/s2|n2\n");
}

// One bad line in 10,000: the other 9,999 load, the bad line is in the
// bad-row file with its line number and the parser's message, and the run
// reports one error. Compressed, the same.
TEST_F(DumpsTest, ABadLineInTenThousandGoesToTheBadRowFileAndTheRestLoads) {
    fs::create_directories(dir_.File("in"));
    std::string text;
    for (int i = 1; i <= 10000; ++i) text += i == 5000 ? "<http://example.org/s5000> <name> \"relative\" .\n" : Triple(i);
    test::WriteBytes(dir_.File("in/dump.nt"), text);
    ASSERT_EQ(Shell(dir_.Path(), "gzip in/dump.nt").status, 0);
    Sql("create table spo (s text, p text, o text)");
    test::WriteBytes(dir_.File("folder.rin"), FolderSession("*.nt.gz", 10));
    Outcome r = Shell(dir_.Path(), "loamwick session=folder.rin logfile=" + log_);
    EXPECT_EQ(r.status, 1) << "an item with an error partly failed";
    EXPECT_EQ(Sql("select count(*) from spo"), "9999\n");
    EXPECT_EQ(Sql("select count(*) from spo where s = 'http://example.org/s5000'"), "0\n");
    const std::string log = test::ReadBytes(log_);
    EXPECT_THAT(log, HasSubstr("Cannot parse \"")) << log;
    EXPECT_THAT(log, HasSubstr("dump.nt.gz\" at line 5000, column 28: relative IRI <name>")) << log;
    EXPECT_THAT(log, HasSubstr("9999 records")) << log;
    EXPECT_THAT(log, HasSubstr("1 rows can not convert.")) << log;
    const std::string bad = test::ReadBytes(dir_.File("in/dump.nt_bad.txt"));
    EXPECT_THAT(bad, HasSubstr("\r\n# Cannot parse \"in/dump.nt.gz\" at line 5000, column 28: relative IRI <name> "
                               "(N-Triples and N-Quads need absolute IRIs)\r\n"
                               "<http://example.org/s5000> <name> \"relative\" .\r\n"))
        << bad;

    // --count says what an import loads, and on stderr what it passes over.
    Outcome count = Shell(dir_.Path(), "loamwick --count in/dump.nt.gz");
    EXPECT_EQ(count.status, 0);
    EXPECT_EQ(count.out, "9999\n");
    EXPECT_EQ(count.err,
              "loamwick: Cannot parse \"in/dump.nt.gz\" at line 5000, column 28: relative IRI <name> (N-Triples and "
              "N-Quads need absolute IRIs) (statement skipped)\n"
              "loamwick: 1 bad statement skipped in \"in/dump.nt.gz\"\n");
}

// More bad statements than the budget allows fail the item as any other
// errors do; Turtle goes on at the next statement's end.
TEST_F(DumpsTest, BadStatementsCountAgainstTheErrorBudget) {
    fs::create_directories(dir_.File("in"));
    test::WriteBytes(dir_.File("in/t.ttl"),
                     "@prefix ex: <http://example.org/> .\n"
                     "ex:a ex:name \"A\" .\n"
                     "ex:b ex:name \"B . with a dot\" ex:oops \"x\" .\n"
                     "ex:c ex:name <http://example.org/bad iri> .\n"
                     "ex:d ex:name \"D\" .\n");
    Sql("create table spo (s text, p text, o text)");
    test::WriteBytes(dir_.File("ok.rin"), FolderSession("*.ttl", 2));
    Outcome r = Shell(dir_.Path(), "loamwick session=ok.rin logfile=" + log_);
    EXPECT_EQ(r.status, 1);
    // The triple of ex:b read before its fault stays; ex:c is passed over.
    EXPECT_EQ(Sql("select s, o from spo order by s"),
              "http://example.org/a|A\nhttp://example.org/b|B . with a dot\nhttp://example.org/d|D\n");
    EXPECT_THAT(test::ReadBytes(log_), Not(HasSubstr("exceeded")));

    Sql("delete from spo");
    test::WriteBytes(dir_.File("strict.rin"), FolderSession("*.ttl", 1));
    r = Shell(dir_.Path(), "loamwick session=strict.rin logfile=" + log_);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(test::ReadBytes(log_), HasSubstr("Maxinum error count (1) exceeded. "));
}

}  // namespace
}  // namespace lw
