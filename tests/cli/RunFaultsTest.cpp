// Regression tests for runs that lost or miscounted data: full disks (a real
// small tmpfs the test mounts), signals sent to a real child process, a
// "Replace" whose statement cannot work, a log file that names one of the
// run's own files. Each runs the built loamwick program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome Shell(const std::string& line) {
    Outcome o;
    FILE* p = ::popen((line + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
    int st = ::pclose(p);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

Outcome RunLoamwick(const std::vector<std::string>& args, const std::string& cwd) {
    std::string line = "cd " + ShellQuote(cwd) + " && " + std::string(LOAMWICK_BINARY);
    for (const auto& a : args) line += " " + ShellQuote(a);
    return Shell(line);
}

std::string Sql(const std::string& db, const std::string& sql) {
    return Shell("sqlite3 " + ShellQuote(db) + " " + ShellQuote(sql)).out;
}

// A small tmpfs mounted for the test, so "disk full" is the real thing.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const std::string& size) : path_(path) {
        fs::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Fills the disk with a file until the write fails.
    void Fill() {
        FILE* f = std::fopen((path_ + "/filler").c_str(), "wb");
        std::string block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        if (f) std::fclose(f);
    }

private:
    std::string path_;
    bool mounted_ = false;
};

#define REQUIRE_MOUNT(disk) \
    if (!(disk).Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN)"

// Persons as Turtle: every row carries a 100-character name so that a few
// hundred kilobytes of disk hold a few thousand rows.
std::string People(int count, const std::string& badEvery = "") {
    std::string out = "@prefix ex: <http://example.org/> .\n";
    for (int i = 0; i < count; ++i) {
        std::string id = std::to_string(i);
        if (!badEvery.empty() && i % 10 == 3) id = "\"" + badEvery + "\"";
        out += "ex:p" + std::to_string(i) + " a ex:Person ; ex:id " + id + " ; ex:name \"" + std::string(100, 'n') +
               "\" .\n";
    }
    return out;
}

class RunFaultsTest : public ::testing::Test {
protected:
    std::string Session(const std::string& name, const std::string& source, const std::string& db,
                        const std::string& extra = "") {
        std::string path = dir_.File(name);
        test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                               "SelectedColumnNames=subject|ex_id|ex_name\nSourceFile=" + source +
                               "\nRdfDataMode=Relational\nRdfClassType=ex:Person\nDestTable=person\n"
                               "DestFields=subject;;;|id;;;|name;;;\n" + extra +
                               "\n[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
        return path;
    }
    void MakeTable(const std::string& db) {
        Sql(db, "create table person (subject text, id integer, name text)");
    }
    std::string Log() const { return test::ReadBytes(log_); }

    test::TempDir dir_;
    std::string log_ = dir_.File("run.log");
};

TEST_F(RunFaultsTest, DiskFullStopsAtTheFirstFailedCommitAndCountsOnlyCommittedRows) {
    SmallDisk disk(dir_.File("disk"), "512k");
    REQUIRE_MOUNT(disk);
    std::string db = dir_.File("disk/dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(20000));
    Outcome r = RunLoamwick({"session=" + Session("full.rif", "people.ttl", db, "LoadType=Append\n"), "logfile=" + log_},
                    dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    std::string count = Sql(db, "select count(*) from person");
    ASSERT_FALSE(count.empty());
    int64_t kept = std::stoll(count);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 20000);
    EXPECT_EQ(kept % 1000, 0) << "only whole committed blocks stay";
    std::string log = Log();
    // One failure, not one per row afterwards.
    EXPECT_NE(log.find("database or disk is full"), std::string::npos) << log;
    EXPECT_EQ(log.find("Write Data Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("no transaction is active"), std::string::npos) << log;
    EXPECT_NE(log.find(std::to_string(kept) + " records written before the failure."), std::string::npos) << log;
    EXPECT_NE(log.find("Total Convert Records: " + std::to_string(kept)), std::string::npos) << log;
    EXPECT_NE(r.out.find("1 item, " + std::to_string(kept) + " records, 0 errors"), std::string::npos) << r.out;
}

TEST_F(RunFaultsTest, BadRowFileOnAFullDiskStopsTheRun) {
    SmallDisk disk(dir_.File("disk"), "64k");
    REQUIRE_MOUNT(disk);
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    // The source sits on the full disk, and so does its bad-row file.
    test::WriteBytes(dir_.File("disk/people.ttl"), People(200, "abc"));
    disk.Fill();
    Outcome r = RunLoamwick({"session=" + Session("bad.rif", "disk/people.ttl", db, "LoadType=Append\n"), "logfile=" + log_},
                    dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    std::string log = Log();
    EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
    EXPECT_EQ(log.find("Please see the Bad File"), std::string::npos) << log;
    // The rows before the stop are the rows counted.
    std::string count = Sql(db, "select count(*) from person");
    EXPECT_NE(log.find(std::to_string(std::stoll(count)) + " records written before the failure."), std::string::npos)
        << log;
}

TEST_F(RunFaultsTest, LogOnAFullDiskStopsTheRunAndSaysSoOnStandardError) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(50));
    // /dev/full opens for appending and fails every write with ENOSPC.
    Outcome r = RunLoamwick({"session=" + Session("log.rif", "people.ttl", db, "LoadType=Append\n"), "logfile=/dev/full"},
                    dir_.Path());
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
}

TEST_F(RunFaultsTest, SqlFileOnAFullDiskStopsTheRun) {
    SmallDisk disk(dir_.File("disk"), "64k");
    REQUIRE_MOUNT(disk);
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(2000));
    Outcome r = RunLoamwick({"session=" + Session("sql.rif", "people.ttl", db,
                                          "LoadType=Append\nSaveToSqlFile=" + dir_.File("disk/out.sql") +
                                              "\nSqlToSqlEncoding=UTF-8\n"),
                     "logfile=" + log_},
                    dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    std::string log = Log();
    EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
    EXPECT_EQ(log.find("Write Data Error"), std::string::npos) << "one failure, not one per row: " << log;
}

TEST_F(RunFaultsTest, ReplaceChecksTheStatementBeforeEmptyingTheTable) {
    std::string db = dir_.File("dest.db");
    Sql(db, "create table person (subject text, id integer)");
    Sql(db, "insert into person values ('kept', 1)");
    test::WriteBytes(dir_.File("people.ttl"), People(5));
    Outcome r = RunLoamwick({"session=" + Session("replace.rif", "people.ttl", db, "LoadType=Replace\n"), "logfile=" + log_},
                    dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(Sql(db, "select subject, id from person"), "kept|1\n");
    EXPECT_NE(Log().find("has no column named name"), std::string::npos) << Log();
}

TEST_F(RunFaultsTest, LogFileNamingOneOfTheRunsOwnFilesIsRefused) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(5));
    std::string session = Session("own.rif", "people.ttl", db, "LoadType=Append\n");
    fs::create_directories(dir_.File("sub"));
    struct Case {
        std::string log;
        std::string what;
    } cases[] = {
        {session, "session file"},
        {dir_.File("people.ttl"), "source file"},
        {dir_.File("sub/../people.ttl"), "source file"},  // another spelling of the same file
        {db, "database file"},
    };
    for (const auto& c : cases) {
        std::string before = test::ReadBytes(c.log);
        Outcome r = RunLoamwick({"session=" + session, "logfile=" + c.log}, dir_.Path());
        EXPECT_NE(r.status, 0) << c.log;
        EXPECT_NE(r.out.find("is the " + c.what), std::string::npos) << r.out;
        EXPECT_EQ(test::ReadBytes(c.log), before) << c.log << " was written to";
    }
    EXPECT_EQ(Sql(db, "select count(*) from person"), "0\n");
}

// A bad line is passed over the same way whether the file is parsed whole
// or streamed in chunks (above 20 MiB): every other row is written, the
// message names the file, line and column, the line counts as one failed
// row, and the item partly failed.
TEST_F(RunFaultsTest, SyntaxErrorIsPassedOverAtEverySize) {
    const std::string valueText(60, 'v');
    for (int lines : {100, 300000}) {
        SCOPED_TRACE(lines);
        std::string db = dir_.File("spo" + std::to_string(lines) + ".db");
        Sql(db, "create table t (subject text, predicate text, object text)");
        std::string text;
        for (int i = 0; i < lines; ++i) {
            if (i == (lines > 1000 ? 2500 : 50)) text += "<http://example.org/broken> <http://example.org/p> \"open .\n";
            text += "<http://example.org/s" + std::to_string(i) + "> <http://example.org/p> \"" + valueText + "\" .\n";
        }
        const std::string source = "spo" + std::to_string(lines) + ".nt";
        test::WriteBytes(dir_.File(source), text);
        const std::string session = dir_.File("spo.rif");
        test::WriteBytes(session, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                                  "SelectedColumnNames=Subject|Predicate|Object\nSourceFile=" + source +
                                  "\nRdfDataMode=S-P-O\nDestTable=t\nLoadType=Append\n\n[TargetDB]\nDBType=SQLite\n"
                                  "Database=" + db + "\n");
        fs::remove(log_);
        Outcome r = RunLoamwick({"session=" + session, "logfile=" + log_}, dir_.Path());
        EXPECT_EQ(r.status, 1) << r.out;
        std::string log = Log();
        const int errorLine = lines > 1000 ? 2501 : 51;
        EXPECT_NE(log.find(source + "\" at line " + std::to_string(errorLine) + ", column 52: literal without closing quote"),
                  std::string::npos) << log;
        EXPECT_EQ(Sql(db, "select count(*), count(distinct subject) from t"),
                  std::to_string(lines) + "|" + std::to_string(lines) + "\n");
        EXPECT_EQ(Sql(db, "select count(*) from t where subject like '%broken'"), "0\n");
        EXPECT_NE(log.find(std::to_string(lines) + " records    Elapsed: "), std::string::npos) << log;
        EXPECT_NE(log.find(".  1 rows can not convert."), std::string::npos) << log;
    }
}

// A subject without one of the class's predicates gets NULL there, not an
// empty text; a rejected row keeps the line breaks of its values in the
// bad-row file, so it reads back whole.
TEST_F(RunFaultsTest, MissingPredicateIsNullAndBadRowKeepsLineBreaks) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), "@prefix ex: <http://example.org/> .\n"
                                              "ex:p1 a ex:Person ; ex:id 1 .\n"
                                              "ex:p2 a ex:Person ; ex:id \"abc\" ; ex:name \"line1\\nline2\" .\n"
                                              "ex:p3 a ex:Person ; ex:id 3 ; ex:name \"\" .\n");
    Outcome r = RunLoamwick({"session=" + Session("null.rif", "people.ttl", db, "LoadType=Append\n"),
                             "logfile=" + log_},
                            dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;  // the "abc" row
    EXPECT_EQ(Sql(db, "select id, name is null, quote(name) from person order by id"), "1|1|NULL\n3|0|''\n");
    std::string bad;
    for (auto& e : fs::directory_iterator(dir_.Path()))
        if (e.path().filename().string().rfind("people_bad", 0) == 0) bad = test::ReadBytes(e.path().string());
    EXPECT_NE(bad.find("\"line1\nline2\""), std::string::npos) << bad;
}

// Session values that are not what a key takes stop the run before anything
// is written, with a message naming the key and the value.
TEST_F(RunFaultsTest, BadSessionValuesAreRefusedBeforeAnythingIsWritten) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    Sql(db, "insert into person values ('kept', 0, 'old')");
    test::WriteBytes(dir_.File("people.ttl"), People(3));
    struct Case {
        std::string keys;
        std::string message;
    } cases[] = {
        {"LoadType=l\n", "The value \"l\" of LoadType in [Load] is not one of 0 (Append), 1 (Replace)"},
        {"LoadType=abc\n", "The value \"abc\" of LoadType"},
        {"LoadType=99\n", "The value \"99\" of LoadType"},
        {"LoadType=-1\n", "The value \"-1\" of LoadType"},
        {"LoadType=1\nErrorsToAllow=abc\n", "The value \"abc\" of ErrorsToAllow in [Load] is not a whole number"},
        {"LoadType=1\nErrorsToAllow=-5\n", "The value \"-5\" of ErrorsToAllow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Outcome r = RunLoamwick({"session=" + Session("values.rif", "people.ttl", db, c.keys)}, dir_.Path());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(Sql(db, "select subject from person"), "kept\n");
    }
    // A data mode that is no data mode, no table, no [Load] section.
    std::string bogus = dir_.File("bogus.rif");
    test::WriteBytes(bogus, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=people.ttl\n"
                            "RdfDataMode=Bogus\nDestTable=person\nLoadType=1\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
    Outcome rb = RunLoamwick({"session=" + bogus}, dir_.Path());
    EXPECT_EQ(rb.status, 1) << rb.out;
    EXPECT_NE(rb.out.find("The value \"Bogus\" of RdfDataMode in [Load] is not S-P-O or Relational."), std::string::npos)
        << rb.out;
    std::string noTable = dir_.File("notable.rif");
    test::WriteBytes(noTable, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=people.ttl\n"
                              "RdfDataMode=S-P-O\nDestTable=\nLoadType=1\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
    Outcome r0 = RunLoamwick({"session=" + noTable}, dir_.Path());
    EXPECT_NE(r0.out.find("The destination has no columns to write to"), std::string::npos) << r0.out;
    EXPECT_NE(r0.out.find("is the destination table named (DestTable)"), std::string::npos) << r0.out;
    std::string noLoad = dir_.File("noload.rif");
    test::WriteBytes(noLoad, "[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
    Outcome r1 = RunLoamwick({"session=" + noLoad}, dir_.Path());
    EXPECT_EQ(r1.status, 1) << r1.out;
    EXPECT_NE(r1.out.find("No source file is given: the session names none (is its [Load] section"), std::string::npos)
        << r1.out;
    EXPECT_EQ(Sql(db, "select subject from person"), "kept\n");

    // One column named three times.
    std::string session = dir_.File("twice.rif");
    test::WriteBytes(session, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                              "SelectedColumnNames=subject|ex_id|ex_name\nSourceFile=people.ttl\n"
                              "RdfDataMode=Relational\nRdfClassType=ex:Person\nDestTable=person\nLoadType=1\n"
                              "DestFields=name;;;|name;;;|name;;;\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
    Outcome r = RunLoamwick({"session=" + session}, dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("DestFields in [Load] names the column \"name\" more than once."), std::string::npos) << r.out;
    EXPECT_EQ(Sql(db, "select subject from person"), "kept\n");
}

// A data folder that cannot be made (HOME is a file) never aborts: commands
// that do not need it work, the others exit 1 with the message.
TEST_F(RunFaultsTest, DataFolderThatCannotBeMadeDoesNotCrash) {
    const std::string home = dir_.File("home-is-a-file");
    test::WriteBytes(home, "x");
    const std::string env = "cd " + ShellQuote(dir_.Path()) + " && env HOME=" + ShellQuote(home) +
                            " XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR= " + LOAMWICK_BINARY;
    EXPECT_EQ(Shell(env + " --version").status, 0);
    EXPECT_EQ(Shell(env + " --help").status, 0);
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(3));
    Outcome r = Shell(env + " session=" + ShellQuote(Session("home.rif", "people.ttl", db, "LoadType=1\n")));
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << r.out;
    EXPECT_EQ(r.out.find("unhandled exception"), std::string::npos) << r.out;
    if (r.status == 1) {
        EXPECT_NE(r.out.find("Cannot create"), std::string::npos) << r.out;
    }
}

// Output that cannot be written is a failure, not a silent success.
TEST_F(RunFaultsTest, PreviewAndCountToAFullDeviceExitOne) {
    test::WriteBytes(dir_.File("people.ttl"), People(3));
    const std::string bin = "cd " + ShellQuote(dir_.Path()) + " && " + LOAMWICK_BINARY;
    for (const char* command : {" --preview people.ttl", " --count people.ttl", " --version", " --help"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Shell(bin + command + " > /dev/null").status, 0);
        Outcome r = Shell("(" + bin + command + " > /dev/full)");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("cannot write the standard output"), std::string::npos) << r.out;
    }
}

// An SQL file is UTF-8 unless the session names another encoding; a UTF-16
// one starts with its byte-order mark and runs back through sql=.
TEST_F(RunFaultsTest, SqlFileInUtf16HasAByteOrderMarkAndReadsBack) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(3));
    for (const std::string encoding : {"", "Unicode"}) {
        SCOPED_TRACE(encoding);
        const std::string sqlFile = dir_.File("out" + encoding + ".sql");
        Outcome r = RunLoamwick({"session=" + Session("sqlfile.rif", "people.ttl", db,
                                                      "LoadType=0\nSaveToSqlFile=" + sqlFile +
                                                          "\nSqlToSqlEncoding=" + encoding + "\n")},
                                dir_.Path());
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string bytes = test::ReadBytes(sqlFile);
        EXPECT_EQ(bytes.substr(0, 2), encoding.empty() ? std::string("in") : std::string("\xFF\xFE"));
        Sql(db, "delete from person");
        Outcome script = RunLoamwick({"sql=" + sqlFile, "dbtype=SQLite", "database=" + db}, dir_.Path());
        EXPECT_EQ(script.status, 0) << script.out;
        EXPECT_EQ(Sql(db, "select count(*) from person"), "3\n");
    }
}

// A class with more predicates than a row can hold is refused before any
// output: no CSV header from --preview, and "Replace" leaves the table as it was.
TEST_F(RunFaultsTest, TooManyPredicatesForRelationalIsSaidBeforeAnyOutput) {
    std::string ttl = "@prefix ex: <http://example.org/> .\nex:p0 a ex:Person";
    for (int p = 0; p < 2000; ++p) ttl += " ;\n ex:q" + std::to_string(p) + " \"v\"";
    test::WriteBytes(dir_.File("wide.ttl"), ttl + " .\n");
    const std::string expected = "Too many predicates for Relational mode";

    Outcome preview = Shell("cd " + ShellQuote(dir_.Path()) + " && { " + LOAMWICK_BINARY +
                            " --preview wide.ttl --class ex:Person 2>/dev/null; }");
    EXPECT_EQ(preview.status, 1);
    EXPECT_EQ(preview.out, "");
    Outcome said = RunLoamwick({"--preview", "wide.ttl", "--class", "ex:Person"}, dir_.Path());
    EXPECT_NE(said.out.find(expected + ": the subjects of class \"ex:Person\" have 2001 different predicates"),
              std::string::npos) << said.out;

    std::string db = dir_.File("dest.db");
    Sql(db, "create table person (subject text, id integer, name text)");
    Sql(db, "insert into person values ('kept', 1, 'n')");
    Outcome run = RunLoamwick({"session=" + Session("wide.rif", "wide.ttl", db, "LoadType=Replace\n"),
                               "logfile=" + log_}, dir_.Path());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(Log().find(expected), std::string::npos) << Log();
    EXPECT_EQ(Sql(db, "select subject from person"), "kept\n");
}

// A date format given in DestFields holds for the SQL file as it does for the
// table: "01/02/2020" in "dd/mm/yyyy" is the first of February in both, and a
// value that does not fit the format is a bad row in both.
TEST_F(RunFaultsTest, SqlFileKeepsTheGivenDateFormat) {
    test::WriteBytes(dir_.File("born.ttl"), "@prefix ex: <http://example.org/> .\n"
                                            "ex:a a ex:Person ; ex:born \"13/12/2026\" .\n"
                                            "ex:b a ex:Person ; ex:born \"01/02/2020\" .\n"
                                            "ex:c a ex:Person ; ex:born \"2020-02-30\" .\n");
    auto session = [&](const std::string& name, const std::string& db, const std::string& extra) {
        std::string path = dir_.File(name);
        test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                               "SelectedColumnNames=subject|ex_born\nSourceFile=born.ttl\nRdfDataMode=Relational\n"
                               "RdfClassType=ex:Person\nDestTable=person\nDestFields=subject;;;|born;date;dd/mm/yyyy;\n"
                               "LoadType=Append\nErrorsToAllow=5\n" + extra + "[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
        return path;
    };
    const std::string direct = dir_.File("direct.db"), replayed = dir_.File("replayed.db");
    for (const std::string& db : {direct, replayed}) Sql(db, "create table person (subject text, born date)");
    const std::string sqlFile = dir_.File("out.sql");
    EXPECT_EQ(RunLoamwick({"session=" + session("direct.rif", direct, "")}, dir_.Path()).status, 1);
    EXPECT_EQ(RunLoamwick({"session=" + session("file.rif", replayed, "SaveToSqlFile=" + sqlFile + "\n")}, dir_.Path()).status, 1);
    Outcome replay = RunLoamwick({"sql=" + sqlFile, "dbtype=SQLite", "database=" + replayed}, dir_.Path());
    EXPECT_EQ(replay.status, 0) << replay.out;
    const std::string expected = "http://example.org/a|2026-12-13\nhttp://example.org/b|2020-02-01\n";
    EXPECT_EQ(Sql(direct, "select subject, born from person order by 1"), expected);
    EXPECT_EQ(Sql(replayed, "select subject, born from person order by 1"), expected);
}

// A device given as the RDF file is refused at once with a clear message
// (it would be read forever); a named pipe and "-" (standard input) are read
// once, so the rows, the count and the errors are those of the same data in
// a file.
TEST_F(RunFaultsTest, PipesAndStandardInputAreReadOnceAndDevicesRefused) {
    ::symlink("/dev/zero", dir_.File("zero.nt").c_str());
    ::symlink("/dev/null", dir_.File("null.nt").c_str());
    const std::string cd = "cd " + ShellQuote(dir_.Path()) + " && ";
    for (const char* name : {"zero.nt", "null.nt"}) {
        SCOPED_TRACE(name);
        Outcome r = Shell(cd + "timeout 20 " + LOAMWICK_BINARY + " --count " + name);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("is not a regular file (a pipe or a device)"), std::string::npos) << r.out;
    }

    test::WriteBytes(dir_.File("people.ttl"), People(4));
    ASSERT_EQ(::mkfifo(dir_.File("pipe.ttl").c_str(), 0600), 0);
    Outcome piped = Shell(cd + "{ cat people.ttl > pipe.ttl & } && timeout 20 " + LOAMWICK_BINARY +
                          " --count pipe.ttl --class ex:Person");
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(piped.out, "4\n");

    struct Case {
        std::string input, command, expected;
        int status;
    } cases[] = {
        {"people.ttl", "--count - --class ex:Person", "4\n", 0},
        {"people.ttl", "--preview - --class ex:Person --limit 1",
         "subject,a,ex_id,ex_name\r\nhttp://example.org/p0,ex:Person,0," + std::string(100, 'n') + "\r\n", 0},
        // Relative IRIs on standard input resolve against the current folder.
        {"rel.ttl", "--nquads -", "<" + std::string("file://") + fs::canonical(dir_.Path()).string() + "/a> <http://e/p> \"v\" .\n", 0},
        {"rel.ttl", "--preview - --mode S-P-O",
         "subject,predicate,object\r\n" + std::string("file://") + fs::canonical(dir_.Path()).string() + "/a,e_p,v\r\n", 0},
        {"rel.ttl", "--preview - --mode S-P-O --base http://ex.org/x/", "subject,predicate,object\r\nhttp://ex.org/x/a,e_p,v\r\n", 0},
        // --nquads shows the statements as parsed: it stops at the first error.
        {"bad.ttl", "--nquads -", "loamwick: Cannot parse standard input at line 2, column 8: unexpected end of the file\n", 1},
    };
    test::WriteBytes(dir_.File("rel.ttl"), "@prefix e: <http://e/> .\n<a> e:p \"v\" .\n");
    test::WriteBytes(dir_.File("bad.ttl"), "@prefix e: <http://e/> .\ne:a e:p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = Shell(cd + "timeout 20 " + LOAMWICK_BINARY + " " + c.command + " < " + c.input);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out, c.expected);
    }
    // The temporary copies are gone.
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("loamwick-input-", 0), std::string::npos) << entry.path();
}

// A relative source name means the file beside the session, even when the
// current folder (under cron: $HOME) holds a file of the same name.
TEST_F(RunFaultsTest, RelativeNamesResolveBesideTheSessionFirst) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    fs::create_directories(dir_.File("jobs"));
    test::WriteBytes(dir_.File("people.ttl"), People(7));       // the current folder's
    test::WriteBytes(dir_.File("jobs/people.ttl"), People(2));  // the session's
    std::string session = dir_.File("jobs/job.rif");
    fs::rename(Session("job.rif", "people.ttl", db, "LoadType=1\n"), session);
    Outcome r = RunLoamwick({"session=" + session}, dir_.Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Sql(db, "select count(*) from person"), "2\n");
}

// "Auto Detect" reads the sample of the column that is written, also when the
// column selection skips source columns before it.
TEST_F(RunFaultsTest, AutoDetectReadsTheWrittenColumnsSample) {
    std::string db = dir_.File("dest.db");
    Sql(db, "create table person (subject text, born date)");
    test::WriteBytes(dir_.File("born.ttl"), "@prefix ex: <http://example.org/> .\n"
                                            "ex:p1 a ex:Person ; ex:id 1 ; ex:name \"A\" ; ex:born \"17/05/1990\" .\n"
                                            "ex:p2 a ex:Person ; ex:id 2 ; ex:name \"B\" ; ex:born \"28/02/2001\" .\n");
    std::string session = dir_.File("born.rif");
    test::WriteBytes(session, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                              "SelectedColumnNames=subject|ex_born\nSourceFile=born.ttl\nRdfDataMode=Relational\n"
                              "RdfClassType=ex:Person\nDestTable=person\nLoadType=1\n"
                              "DestFields=subject;;;|born;;auto detect;\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db + "\n");
    Outcome r = RunLoamwick({"session=" + session}, dir_.Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Sql(db, "select born from person order by subject"), "1990-05-17\n2001-02-28\n");
}

// A run sent a signal in the middle stops like the Stop button: what was
// written is committed, the log says how much, and the exit status says it
// did not finish.
class SignalStopTest : public RunFaultsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalStopTest, SignalStopsTheRunLikeStop) {
    std::string db = dir_.File("dest.db");
    MakeTable(db);
    test::WriteBytes(dir_.File("people.ttl"), People(400000));
    std::string session = Session("signal.rif", "people.ttl", db, "LoadType=Append\n");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(dir_.Path().c_str()) != 0) ::_exit(99);
        std::string s = "session=" + session, l = "logfile=" + log_;
        ::execl(LOAMWICK_BINARY, LOAMWICK_BINARY, s.c_str(), l.c_str(), static_cast<char*>(nullptr));
        ::_exit(98);
    }
    // Wait for the first commit of the conversion, then signal it at once:
    // the whole import takes well under a second on a fast machine.
    for (int i = 0; i < 6000 && Log().find("Committed ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, GetParam());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    int64_t kept = std::stoll(Sql(db, "select count(*) from person"));
    EXPECT_LT(kept, 400000) << "the run finished before the signal arrived";
    std::string name = GetParam() == SIGTERM ? "SIGTERM" : GetParam() == SIGINT ? "SIGINT" : "SIGHUP";
    EXPECT_NE(Log().find("Stopped by " + name + ": " + std::to_string(kept) + " records committed."), std::string::npos)
        << Log();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalStopTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup";
                         });

}  // namespace
}  // namespace lw
