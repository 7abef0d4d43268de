// Runs that would load nothing, or load raw text, fail with a reason and
// exit 1 instead of succeeding: a class the file lacks (command line and
// session), a date format no parser knows (when the session loads).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

using ::testing::HasSubstr;

// Exit status of a shell command, with -1 when it did not exit normally (for example when a signal
// ended it), and everything it printed.
struct Outcome {
    int status = -1;
    std::string out;  // standard output and error
};

// Wraps the text in single quotes for the shell, turning each embedded quote into '\'' so the
// shell reads it literally; for example it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the command through the shell after changing to cwd; "2>&1" sends standard error into the
// same pipe, so out holds both streams in the order they were written.
Outcome RunIn(const std::string& cwd, const std::string& command) {
    Outcome o;
    FILE* p = ::popen(("cd " + Quote(cwd) + " && " + command + " 2>&1").c_str(), "r");
    char buf[4096];
    // Reads until fread returns 0 at end of output; pclose then waits for the command and gives
    // its raw wait status.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
    const int st = ::pclose(p);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

const std::string kProgram = LOAMWICK_BINARY;

class NoSilentSuccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteBytes(dir_.File("people.ttl"), "@prefix ex: <http://example.org/> .\n"
                                                  "ex:a a ex:Person ; ex:name \"Ann\" ; ex:born \"1990-05-17\" .\n"
                                                  "ex:r a ex:Pet ; ex:name \"Rex\" .\n");
        // Each test starts from an empty person table made by the sqlite3 tool, so a count of 0
        // means the run wrote nothing.
        Sql("create table person (subject text, name text, born date)");
    }
    std::string Sql(const std::string& sql) { return RunIn(dir_.Path(), "sqlite3 " + Quote(db_) + " " + Quote(sql)).out; }
    // Writes s.rif with the given class and date format, and runs the program from the test folder
    // so that the relative SourceFile people.ttl is found. Append mode (LoadType=0) adds rows
    // without deleting any.
    Outcome RunSession(const std::string& classType, const std::string& bornFormat) {
        test::WriteBytes(dir_.File("s.rif"),
                         "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=people.ttl\n"
                         "SelectedColumnNames=subject|ex_name|ex_born\nRdfDataMode=Relational\nRdfClassType=" +
                             classType + "\nDestTable=person\nLoadType=0\nDestFields=subject;;;|name;;;|born;;" +
                             bornFormat + ";\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n");
        return RunIn(dir_.Path(), kProgram + " session=s.rif logfile=" + Quote(log_));
    }
    test::TempDir dir_;
    std::string db_ = dir_.File("dest.db");
    std::string log_ = dir_.File("run.log");
};

TEST_F(NoSilentSuccessTest, AClassTheFileLacksFailsNamingItAndTheFilesClasses) {
    const std::string expected =
        "RdfClassType: \"ex:Persn\" not exists. The classes of \"people.ttl\": ex:Person, ex:Pet.";
    // Both commands must exit 1 and print only the message, prefixed with the program name and
    // followed by one newline.
    for (const char* command : {"--preview", "--count"}) {
        Outcome r = RunIn(dir_.Path(), kProgram + " " + command + " people.ttl --class ex:Persn");
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, "loamwick: " + expected + "\n") << command;
    }
    // The session run: nothing written, the reason in the log, exit 1.
    Outcome r = RunSession("ex:Persn", "yyyy-mm-dd");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(test::ReadBytes(log_), HasSubstr(expected));
    EXPECT_EQ(Sql("select count(*) from person"), "0\n");
    // The class as written loads its rows.
    r = RunSession("ex:Person", "yyyy-mm-dd");
    EXPECT_EQ(r.status, 0) << r.out << test::ReadBytes(log_);
    EXPECT_EQ(Sql("select subject, name, born from person"), "http://example.org/a|Ann|1990-05-17\n");
}

TEST_F(NoSilentSuccessTest, AnUnknownDateFormatIsRefusedWhenTheSessionLoads) {
    // With nothing written on refusal, the count stays "0\n" across both formats even though the
    // load appends.
    for (const char* format : {"bogus-format", "yyyy-mmm-dd"}) {
        Outcome r = RunSession("ex:Person", format);
        EXPECT_EQ(r.status, 1) << format << r.out;
        EXPECT_THAT(test::ReadBytes(log_),
                    HasSubstr("DestFields: the column \"born\" has the unknown date format \"" + std::string(format) + "\"."))
            << format;
        EXPECT_EQ(Sql("select count(*) from person"), "0\n") << format;
    }
    // Known ones of every kind load.
    for (const char* format : {"auto detect", "Auto Detect", "detect per record", "yyyy-mm-dd"}) {
        // The table is emptied first because Append would otherwise keep the previous format's row
        // and the expected single line would fail.
        Sql("delete from person");
        Outcome r = RunSession("ex:Person", format);
        EXPECT_EQ(r.status, 0) << format << r.out << test::ReadBytes(log_);
        EXPECT_EQ(Sql("select born from person"), "1990-05-17\n") << format;
    }
}

}  // namespace
}  // namespace lw
