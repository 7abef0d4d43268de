// Unattended runs end to end: session files replayed into real SQLite
// databases under every load type, SQL files, folders, workspaces, the log
// texts of the command line and the exit status. Each run is the built
// loamwick program, started in a folder of the test's choosing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "main/CmdLineProcessor.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

// The result of one child run. status holds the exit code only when the child exited normally and
// -1 otherwise, so the codes 0, 1 and 2 that the tests check can't be confused with a run killed
// by a signal.
struct Outcome {
    int status = -1;
    std::string out;  // standard output and error
};

// Wraps the text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen). For example, Ann O'Brien becomes 'Ann O'\''Brien', so names and paths
// with spaces or quotes reach the program as one argument.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Builds one shell line: change into cwd, then start the built program with every argument quoted.
// Because of the &&, the program never starts if the folder can't be entered.
Outcome RunLoamwickArgs(const std::vector<std::string>& args, const std::string& cwd) {
    std::string line = "cd " + ShellQuote(cwd) + " && " + std::string(LOAMWICK_BINARY);
    for (const auto& a : args) line += " " + ShellQuote(a);
    Outcome o;
    // The 2>&1 joins standard error into the pipe, so out holds both streams in the order the
    // shell delivered them. The loop below reads until end of file.
    FILE* p = ::popen((line + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
    int st = ::pclose(p);
    // pclose returns a wait status, not an exit code, so the exit code is taken out with the wait
    // macros.
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

// The log file's lines without their timestamps.
std::vector<std::string> LogLines(const std::string& file) {
    // The text is split on '\n'. A last line without a newline is still kept. A trailing newline
    // adds no empty line, because the loop stops once start reaches the size: "a\nb\n" gives
    // {"a","b"}.
    std::vector<std::string> out;
    std::string text = test::ReadBytes(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only a line that begins with '[' loses its prefix, and it loses everything up to and
        // including the first "] ". So "[t] Total Convert Records: 3" becomes "Total Convert
        // Records: 3", and "[t] [error]\tx" becomes "[error]\tx". A line like "[error]\tx" with no
        // "] " stays whole.
        size_t close = line.find("] ");
        if (line.rfind("[", 0) == 0 && close != std::string::npos) line = line.substr(close + 2);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// Compares whole lines exactly, so each expected text must carry every character of the logged
// line, trailing spaces included.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The people of a club as Turtle: typed values, a NULLIF text, and rows
// that the table refuses.
constexpr const char* kPeople = R"(@prefix ex: <http://example.org/> .
ex:p1 a ex:Person ; ex:id 1 ; ex:name "Ann O'Brien" ; ex:born "1990-05-17" ; ex:score "1,5" ; ex:member "true" .
ex:p2 a ex:Person ; ex:id 2 ; ex:name "none" ; ex:born "0000-00-00 00:00:00.0" ; ex:score "N/A" ; ex:member "N/A" .
ex:p3 a ex:Person ; ex:id 3 ; ex:name "Cleo" ; ex:born "2001-01-30" ; ex:score "abc" ; ex:member "0" .
ex:p4 a ex:Person ; ex:id 1 ; ex:name "Duplicate" ; ex:born "1999-09-09" ; ex:score "2" ; ex:member "1" .
ex:p5 a ex:Person ; ex:id 5 ; ex:name "Eve" ; ex:born "1980-02-29" ; ex:score "7" ; ex:member "false" .
)";

// The reader's column names, separated by '|'. Their order (subject, id, name, born, score,
// member) is the same order the DestFields entries of kFields use.
constexpr const char* kColumns = "subject|ex_id|ex_name|ex_born|ex_score|ex_member";

// Each test gets its own temporary folder holding people.ttl, an SQLite file dest.db with an empty
// person table, and a log path. Nothing is shared between tests.
class SessionCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that need other rows overwrite this file before they write their session.
        test::WriteBytes(dir_.File("people.ttl"), kPeople);
        // Because id is the integer primary key, p4 (id 1 again) is refused by the table itself,
        // not by the converter.
        Sql("create table person (id integer primary key, name text, born date, score real, member boolean, "
            "subject text)");
    }

    // Runs the sqlite3 shell on db_ and returns what it printed, error messages included. Its exit
    // status is ignored. Rows come out in the shell's default list mode, with columns joined by
    // '|' and each row ending in '\n', which is the form the expected strings use.
    std::string Sql(const std::string& sql) {
        std::string out;
        FILE* p = ::popen(("sqlite3 " + ShellQuote(db_) + " " + ShellQuote(sql) + " 2>&1").c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
        return out;
    }

    // Writes a session file with a Load and a TargetDB section and returns its absolute path. The
    // load text is pasted directly before ErrorsToAllow, so each caller must end it with "\n".
    // targetExtra_ is appended to the TargetDB section, so it must be set before this is called.
    std::string Session(const std::string& name, const std::string& load, int errors = 50) {
        std::string path = dir_.File(name);
        test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                               "SelectedColumnNames=" + std::string(kColumns) +
                               "\nSourceFile=people.ttl\nRdfDataMode=Relational\nRdfClassType=ex:Person\n"
                               "DestTable=person\n" + load + "ErrorsToAllow=" + std::to_string(errors) +
                               "\n\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n" + targetExtra_);
        return path;
    }

    Outcome RunSession(const std::string& session) {
        // The session path is absolute, and the run starts in the test folder, so the relative
        // SourceFile resolves either way.
        return RunLoamwickArgs({"session=" + session, "logfile=" + log_}, dir_.Path());
    }

    // Members are initialised in the order they are declared. dir_ must stay above db_ and log_,
    // because both are built from dir_.File.
    test::TempDir dir_;
    std::string db_ = dir_.File("dest.db");
    std::string log_ = dir_.File("run.log");
    std::string targetExtra_;  // more keys of the logon section
};

// The load types run against both database backends: the native SQLite
// library, and the same file through Debian's SQLite ODBC driver.
constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The bool parameter picks the backend: false loads through the native library, and true adds the
// ODBC driver to the logon section.
class SessionLoadTypes : public SessionCommandLineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SessionCommandLineTest::SetUp();
        // The skip happens in SetUp, so the test body never runs with an ODBC session that names a
        // missing driver.
        if (GetParam()) {
            if (!fs::exists(kSqliteOdbcDriver)) GTEST_SKIP() << "no SQLite ODBC driver (Debian libsqliteodbc)";
            targetExtra_ = "OdbcDriver=" + std::string(kSqliteOdbcDriver) + "\n";
        }
    }
};

// The name generator turns the parameter into the suffixes NativeSqlite and OdbcSqlite in the test
// names.
INSTANTIATE_TEST_SUITE_P(Backends, SessionLoadTypes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OdbcSqlite" : "NativeSqlite"; });

// One entry per destination column, separated by '|', with the parts of each entry separated by
// ';'. In the expected table, p2's name "none" is stored empty, which matches the fourth part of
// the name entry. The born entry carries a date format in its third part.
constexpr const char* kFields =
    "DestFields=subject;;;|id;;;|name;;;none|born;;yyyy-mm-dd;|score;;;|member;;;\n";

TEST_P(SessionLoadTypes, AppendWithTypedValuesBadRowsAndTheirFile) {
    // With kPeople, p1 loads "1,5" as 1.5 and "true" as 1. p2's values all come out empty. p3
    // ("abc" score) and p4 (id 1 again) are refused, and p5 loads, giving 3 records and 2 errors.
    Outcome r = RunSession(Session("append.rif", "LoadType=0\n" + std::string(kFields)));
    EXPECT_EQ(r.status, 1) << r.out;  // two rows failed: the item partly failed
    EXPECT_EQ(Sql("select id, name, born, score, member from person order by id"),
              "1|Ann O'Brien|1990-05-17|1.5|1\n"
              "2||||\n"
              "5|Eve|1980-02-29|7.0|0\n");
    auto lines = LogLines(log_);
    EXPECT_TRUE(Has(lines, "Total Convert Records: 3")) << test::ReadBytes(log_);
    EXPECT_TRUE(Has(lines, "3 records    Elapsed: 00:00:00.  2 rows can not convert.")) << test::ReadBytes(log_);
    EXPECT_NE(r.out.find("append.rif: 1 item, 3 records, 2 errors"), std::string::npos) << r.out;
    // The two refused rows are in the bad-row file next to the source.
    std::string bad;
    // The bad-row file is taken to be any file whose name starts with "people" and whose extension
    // is not .ttl. If several match, the last one listed wins.
    for (auto& e : fs::directory_iterator(dir_.Path()))
        if (e.path().filename().string().find("people") == 0 && e.path().extension() != ".ttl")
            bad = test::ReadBytes(e.path().string());
    EXPECT_NE(bad.find("http://example.org/p3"), std::string::npos) << bad;
    EXPECT_NE(bad.find("http://example.org/p4"), std::string::npos) << bad;
}

// Many rows (through ODBC they go in batches of a thousand): the rows the
// table refuses, wherever they fall among the batches, are exactly the bad
// rows, and the log, the summary and the table agree on the others.
TEST_P(SessionLoadTypes, RefusedRowsAmongManyAreExactlyTheBadRows) {
    // These rows reuse id 1, so the table refuses them. With batches of a thousand counted from
    // row 1, 500 falls mid-batch, 1000 ends the first batch, 1001 starts the second, and 2400 is
    // the last row of the final, partial batch.
    const std::vector<int> repeats = {500, 1000, 1001, 2400};  // repeat the key of p1
    std::string ttl = "@prefix ex: <http://example.org/> .\n";
    // born is empty when i is a multiple of 5, score is (i mod 10).5, and member is true for odd
    // i.
    for (int i = 1; i <= 2400; ++i) {
        bool repeat = std::find(repeats.begin(), repeats.end(), i) != repeats.end();
        ttl += "ex:p" + std::to_string(i) + " a ex:Person ; ex:id " + std::to_string(repeat ? 1 : i) + " ; ex:name \"n" +
               std::to_string(i) + "\" ; ex:born \"" + (i % 5 ? "2020-01-02" : "") + "\" ; ex:score \"" +
               std::to_string(i % 10) + ".5\" ; ex:member \"" + (i % 2 ? "true" : "false") + "\" .\n";
    }
    test::WriteBytes(dir_.File("people.ttl"), ttl);
    Outcome r = RunSession(Session("many.rif", "LoadType=0\n" + std::string(kFields)));
    EXPECT_EQ(r.status, 1) << r.out;
    // 2400 rows minus the 4 refused gives 2396. born is empty for 480 rows and so filled for 1920;
    // 500, 1000 and 2400 are already among the empty ones, so only 1001 removes a filled born,
    // giving 1919, which shows empty born is stored as NULL. Odd rows give 1200 members, and 1001
    // is odd, giving 1199.
    EXPECT_EQ(Sql("select count(*), count(born), sum(member) from person"), "2396|1919|1199\n");
    auto lines = LogLines(log_);
    EXPECT_TRUE(Has(lines, "Total Convert Records: 2396")) << test::ReadBytes(log_);
    EXPECT_NE(r.out.find("many.rif: 1 item, 2396 records, 4 errors"), std::string::npos) << r.out;
    const std::string bad = test::BadFileText(dir_.Path(), "people", ".ttl");
    // The expected names are in string order, not numeric order, which is why "p500" comes last.
    EXPECT_EQ(test::LocalNamesIn(bad, "http://example.org/p"), (std::vector<std::string>{"p1000", "p1001", "p2400", "p500"}))
        << bad;
}

// A folder of files into one table (one writer for every file): a row the
// table refuses counts in the file it comes from and goes to that file's
// bad-row file, though through ODBC it was still waiting in a batch when
// its file ended.
TEST_P(SessionLoadTypes, RefusedRowOfAFolderBelongsToItsOwnFile) {
    fs::create_directories(dir_.File("in"));
    test::WriteBytes(dir_.File("in/a.nt"), "<http://x/1> <http://x/v> \"one\" .\n<http://x/1> <http://x/v> \"again\" .\n");
    test::WriteBytes(dir_.File("in/b.nt"), "<http://x/2> <http://x/v> \"two\" .\n");
    Sql("create table spo (s text primary key, p text, o text)");
    test::WriteBytes(dir_.File("folder.rin"),
                     "[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=in\n"
                     "Filter=*.nt\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\n"
                     "\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n" + targetExtra_);
    Outcome r = RunLoamwickArgs({"session=folder.rin", "logfile=" + log_}, dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(Sql("select s, o from spo order by s"), "http://x/1|one\nhttp://x/2|two\n");
    std::vector<std::string> badFiles;
    // Any file in the input folder that is not .nt counts as a bad-row file. There must be exactly
    // one, it must be named after a.nt, and it must hold the refused value.
    for (auto& e : fs::directory_iterator(dir_.File("in")))
        if (e.path().extension() != ".nt") badFiles.push_back(e.path().filename().string());
    ASSERT_EQ(badFiles.size(), 1u) << test::ReadBytes(log_);
    EXPECT_EQ(badFiles[0].rfind("a", 0), 0u) << badFiles[0];
    EXPECT_NE(test::ReadBytes(dir_.File("in/" + badFiles[0])).find("again"), std::string::npos);
}

TEST_P(SessionLoadTypes, ErrorBudgetStopsTheRun) {
    // With one error allowed, p3 is the first refusal and p4 the second, which exceeds the budget.
    // p1 and p2 are already in, and p5 is never loaded.
    Outcome r = RunSession(Session("budget.rif", "LoadType=0\n" + std::string(kFields), 1));
    EXPECT_EQ(r.status, 1);
    // The expected text, including its spelling and trailing space, must match the logged line
    // exactly, because Has compares whole lines.
    EXPECT_TRUE(Has(LogLines(log_), "Maxinum error count (1) exceeded. ")) << test::ReadBytes(log_);
    EXPECT_EQ(Sql("select id from person order by id"), "1\n2\n") << "rows before the stop are kept";
}

TEST_P(SessionLoadTypes, ReplaceUpdateAndUpsert) {
    // Row 9 has no match in the source, and row 5 is the only one an update by id can reach.
    Sql("insert into person (id, name) values (9, 'old'), (5, 'Eve before')");
    const std::string fields = "DestFields=subject;;;|id;;;|name;;;|born;;;|score;;;|member;;;\n";
    // Rows 3 and 4 fail (a score that is no number, a duplicate key): 1 each.
    EXPECT_EQ(RunSession(Session("update.rif", "LoadType=2\nUpdateKey=id\n" + fields)).status, 1);
    // The update only touches the existing id 5. Id 9 is untouched, and source ids 1 and 2 are not
    // inserted.
    EXPECT_EQ(Sql("select id, name from person order by id"), "5|Eve\n9|old\n");
    EXPECT_EQ(RunSession(Session("upsert.rif", "LoadType=3\nUpdateKey=id\n" + fields)).status, 1);
    // The upsert inserts 1 and 2, and p4 then overwrites the name of id 1 with "Duplicate". There
    // is no "none" rule in these fields, so p2 keeps the text "none".
    EXPECT_EQ(Sql("select id, name from person order by id"), "1|Duplicate\n2|none\n5|Eve\n9|old\n");
    EXPECT_EQ(RunSession(Session("replace.rif", "LoadType=1\n" + fields)).status, 1);
    // Replace empties the table first, so 9 disappears. p4's duplicate id is refused this time,
    // leaving p1's name.
    EXPECT_EQ(Sql("select id, name from person order by id"), "1|Ann O'Brien\n2|none\n5|Eve\n");
}

TEST_F(SessionCommandLineTest, UpdateWithoutItsKeyChangesNothingAndFails) {
    Sql("insert into person (id, name) values (1, 'kept')");
    // The update key names a column the table doesn't have. The table must keep its row, and the
    // log must quote the column name.
    Outcome r = RunSession(Session("nokey.rif", "LoadType=2\nUpdateKey=code\n" + std::string(kFields)));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Sql("select id, name from person"), "1|kept\n");
    EXPECT_NE(test::ReadBytes(log_).find("\"code\""), std::string::npos) << test::ReadBytes(log_);
}

TEST_F(SessionCommandLineTest, SqlFileThenRunAsScript) {
    std::string sqlFile = dir_.File("out/people.sql");
    Outcome r = RunSession(Session("tofile.rif", "LoadType=1\nSaveToSqlFile=" + sqlFile +
                                                     "\nSqlToSqlEncoding=UTF-8\n"
                                                     "DestFields=id;;;|name;;;\n"));
    // Only two columns are written: the reader's six do not fit.
    EXPECT_EQ(r.status, 1);
    // This run is kept only so its output can be shown if the later check fails. The file it
    // writes is what the script step runs.
    Outcome ok = RunSession(Session("tofile2.rif", "LoadType=1\nSaveToSqlFile=" + sqlFile +
                                                       "\nSqlToSqlEncoding=UTF-8\n" + std::string(kFields)));
    std::string text = test::ReadBytes(sqlFile);
    // The first "insert" starts at offset 23, just after the 23 characters of the delete line.
    // Searching from 30 finds the second insert, so the compared prefix is the delete plus the
    // first statement. Lines end in CRLF, and the embedded quote is doubled.
    EXPECT_EQ(text.substr(0, text.find("insert", 30)),
              "delete from \"person\";\r\n"
              "insert into \"person\" (\"subject\",\"id\",\"name\",\"born\",\"score\",\"member\") \r\n"
              "  values ('http://example.org/p1',1,'Ann O''Brien','1990-05-17',1.5,1) ;\r\n")
        << text;
    // Writing to a SQL file leaves the database untouched.
    EXPECT_EQ(Sql("select count(*) from person"), "0\n") << "nothing was written to the table";
    // The script runs with the logon given on the command line and no session. It runs the delete
    // and the inserts in order until the duplicate key of p4 stops it.
    Outcome script = RunLoamwickArgs({"sql=" + sqlFile, "dbtype=SQLite", "database=" + db_, "logfile=" + log_}, dir_.Path());
    EXPECT_EQ(script.status, 1) << "the duplicate key stops the script";
    EXPECT_EQ(Sql("select id, name from person order by id"), "1|Ann O'Brien\n2|\n") << ok.out;
}

TEST_F(SessionCommandLineTest, FolderWithMovedFilesAndAWorkspace) {
    fs::create_directories(dir_.File("in"));
    fs::create_directories(dir_.File("done"));
    test::WriteBytes(dir_.File("in/a.nt"), "<http://x/1> <http://x/v> \"one\" .\n");
    test::WriteBytes(dir_.File("in/b.nt"), "<http://x/2> <http://x/v> \"two\" .\n<http://x/3> <http://x/v> \"3\" .\n");
    Sql("create table spo (s text, p text, o text); insert into spo values ('old', 'old', 'old')");
    test::WriteBytes(dir_.File("folder.rin"),
                     "[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=in\n"
                     "Filter=*.nt\nMoveFiles=1\nMoveToFolder=done\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=1\n"
                     "\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n");
    // A workspace lists one session file per line. Here the third entry doesn't exist, which makes
    // the whole run fail while the first still loads.
    test::WriteBytes(dir_.File("work.txt"), "folder.rin\n\nmissing.rif\n");
    Outcome r = RunLoamwickArgs({"workspace=work.txt", "session=folder.rin", "logfile=" + log_}, dir_.Path());
    EXPECT_EQ(r.status, 1) << r.out;  // the second session does not exist
    // "Replace" empties the table once, before the first file.
    EXPECT_EQ(Sql("select s, o from spo order by s"), "http://x/1|one\nhttp://x/2|two\nhttp://x/3|3\n");
    // MoveFiles moves each loaded file into MoveToFolder.
    EXPECT_TRUE(fs::exists(dir_.File("done/a.nt")));
    EXPECT_TRUE(fs::exists(dir_.File("done/b.nt")));
    auto lines = LogLines(log_);
    EXPECT_TRUE(Has(lines, "Total 2 files")) << test::ReadBytes(log_);
    EXPECT_TRUE(Has(lines, "Succeeded 2 files"));
    EXPECT_TRUE(Has(lines, "[error]\tsession file: missing.rif not exists.")) << test::ReadBytes(log_);
}

// Workers on a destination or a session they cannot serve: refused before
// anything is written, or (one writer at a time) the files load in turn.
TEST_F(SessionCommandLineTest, WorkersWhereTheyCannotWork) {
    fs::create_directories(dir_.File("in"));
    test::WriteBytes(dir_.File("in/a.nt"), "<http://x/1> <http://x/v> \"one\" .\n");
    test::WriteBytes(dir_.File("in/b.nt"), "<http://x/2> <http://x/v> \"two\" .\n");
    Sql("create table spo (s text, p text, o text); insert into spo values ('old', 'old', 'old')");
    // Rewrites the session file with the given load keys and returns its command-line argument, so
    // each case runs against a fresh session file.
    auto folder = [&](const std::string& load) {
        test::WriteBytes(dir_.File("folder.rin"),
                         "[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=in\n"
                         "Filter=*.nt\nRdfDataMode=S-P-O\nDestTable=spo\n" + load +
                         "\n[TargetDB]\nDBType=SQLite\nDatabase=" + db_ + "\n");
        return std::string("session=folder.rin");
    };
    struct Case {
        std::string load, param, says;
        int status;
        std::string rows;
    };
    // The table isn't reset between cases, so their order matters. The three refused cases come
    // first and must leave only the 'old' row. Only the last case, which loads one file at a time,
    // appends the two files and exits 0.
    const Case cases[] = {
        {"LoadType=1\nWorkers=2\n", "", "Workers=2 loads the files of a folder into a table with \"Append\"", 1,
         "old|old\n"},
        {"LoadType=0\n", "workers=two", "workers=two: give the number of files to load at once", 1, "old|old\n"},
        {"LoadType=0\nAtomic=1\n", "workers=2", "this session runs as one unit", 1, "old|old\n"},
        {"LoadType=0\nWorkers=3\n", "",
         "Workers=3: the destination takes one writer at a time: the next file is read while one is written.", 0,
         "http://x/1|one\nhttp://x/2|two\nold|old\n"},
    };
    for (const Case& c : cases) {
        // The log is removed so that each case's expected text can only come from its own run.
        fs::remove(log_);
        std::vector<std::string> args = {folder(c.load), "logfile=" + log_};
        if (!c.param.empty()) args.push_back(c.param);
        Outcome r = RunLoamwickArgs(args, dir_.Path());
        EXPECT_EQ(r.status, c.status) << c.load << c.param << r.out;
        // The message may reach either the console or the log, so both are searched.
        std::string said = r.out + test::ReadBytes(log_);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.load << c.param << said;
        EXPECT_EQ(Sql("select s, o from spo order by s"), c.rows) << c.load << c.param;
    }
}

TEST_F(SessionCommandLineTest, CommandLineLogTexts) {
    // Only the log file: the logon has nothing to go on.
    Outcome r = RunLoamwickArgs({"logfile=" + log_}, dir_.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LogLines(log_),
              (std::vector<std::string>{"[error]\tCan not logon Target DB, no cmd params, no ini values."}));

    // A session file with another extension, logon from parameters; names in capitals.
    fs::remove(log_);
    test::WriteBytes(dir_.File("notes.txt"), "[Load]\n");
    // Parameter names are accepted in capitals. A session file with another extension is read, but
    // a Load section without keys is rejected as invalid.
    r = RunLoamwickArgs({"SESSION=notes.txt", "DBTYPE=SQLite", "DATABASE=" + db_, "LOGFILE=" + log_}, dir_.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LogLines(log_), (std::vector<std::string>{"[info]\tnotes.txt", "[error]\tinvalid session file: notes.txt"}));

    fs::remove(log_);
    // source_sql names a file that is not in the test folder, so there is no SQL to execute.
    r = RunLoamwickArgs({"source_sql=x.sql", "dbtype=SQLite", "database=" + db_, "logfile=" + log_}, dir_.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LogLines(log_),
              (std::vector<std::string>{"[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."}));

    // Without "logfile" the outcome still reaches the user.
    r = RunLoamwickArgs({"session=missing.rif", "dbtype=SQLite", "database=" + db_}, dir_.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("session file: missing.rif not exists."), std::string::npos) << r.out;
}

TEST_F(SessionCommandLineTest, UnusableParameters) {
    // Exit status 2 marks parameters the program can't use: here a name without '=', and below a
    // log file in a folder that doesn't exist.
    EXPECT_EQ(RunLoamwickArgs({"session"}, dir_.Path()).status, 2);
    Outcome r = RunLoamwickArgs({"session=x.rif", "logfile=" + dir_.File("no/such/folder/run.log")}, dir_.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("cannot write the log file"), std::string::npos) << r.out;
}

// Captures the logon parameters instead of logging on.
class ParamsProbe : public TDBConvertCmdLineProcessor {
public:
    // Execute ends in the overridden Process here, so no database connection is made.
    ParamsProbe() : TDBConvertCmdLineProcessor(nullptr, nullptr, nullptr) {}
    std::vector<std::string> Seen;

protected:
    bool Process() override {
        // Records the parameters that a logon would receive, and then reports success.
        Seen = LogonParams();
        return true;
    }
};

TEST(SessionCommandLinePassword, ComesFromTheEnvironmentWhenNotGiven) {
    ::setenv(kPasswordEnvironment, "from-env", 1);
    ParamsProbe probe;
    probe.Execute({"db2_server=SAMPLE"});
    // The server key is db2_server, and the password from the environment is added under
    // db2_password.
    EXPECT_EQ(probe.Seen, (std::vector<std::string>{"db2_server=SAMPLE", "db2_password=from-env"}));
    probe.Execute({"db2_server=SAMPLE", "password=given"});
    // A password given on the command line is kept as is, and the environment value is not added.
    EXPECT_EQ(probe.Seen, (std::vector<std::string>{"db2_server=SAMPLE", "password=given"}));
    ::unsetenv(kPasswordEnvironment);
    probe.Execute({"db2_server=SAMPLE"});
    // Each Execute replaces Seen, so with the variable unset, only the given parameter remains.
    EXPECT_EQ(probe.Seen, (std::vector<std::string>{"db2_server=SAMPLE"}));
}

TEST(SessionCommandLineOutputer, ItemEndingWithAnExceptionStillCountsWhatItWrote) {
    test::TempDir dir;
    const std::string log = dir.File("run.log");
    TConvertStatus status;
    TCmdConvertOutputer outputer(log);
    // The status must be bound before Start and the row count are set, so the outputer reads the
    // same object the item updates.
    outputer.BindStatus(status);
    status.Start();
    status.ConvertedRows = 7;
    outputer.Output("Convert Failed");
    outputer.Output("Converting the rows stopped with an error:");
    outputer.Output("the reader broke");
    outputer.OnItemFailed("the reader broke");
    EXPECT_EQ(outputer.Records(), 7);
    auto lines = LogLines(log);
    // The log holds the three Output texts in order, followed by one line that OnItemFailed adds
    // with the count taken from ConvertedRows.
    ASSERT_EQ(lines.size(), 4u) << test::ReadBytes(log);
    EXPECT_EQ(lines[2], "the reader broke");
    EXPECT_EQ(lines[3], "7 records written before the failure.");
    // A failure before the item started (its source could not be set up)
    // has nothing of its own to count.
    outputer.OnItemFailed("no source");
    // The second failure comes without a new Start, and Records stays at 7, so the rows counted
    // earlier are not added a second time.
    EXPECT_EQ(outputer.Records(), 7);
}

TEST_F(SessionCommandLineTest, SuccessfulRunExitsZero) {
    // Here score and member are plain Turtle literals rather than quoted texts. The only row is
    // valid, so no error is counted.
    test::WriteBytes(dir_.File("people.ttl"), "@prefix ex: <http://example.org/> .\n"
                                              "ex:p1 a ex:Person ; ex:id 1 ; ex:name \"A\" ; ex:born \"2000-01-01\" ; "
                                              "ex:score 1 ; ex:member true .\n");
    Outcome r = RunSession(Session("ok.rif", "LoadType=0\n" + std::string(kFields)));
    EXPECT_EQ(r.status, 0) << r.out << test::ReadBytes(log_);
    EXPECT_EQ(Sql("select id, name, born, member from person"), "1|A|2000-01-01|1\n");
}

// A scheduled run starts in another folder (cron starts in the home folder):
// the source file named relative to the session file is still found.
TEST_F(SessionCommandLineTest, RelativeSourceFileIsFoundBesideTheSessionFile) {
    test::WriteBytes(dir_.File("people.ttl"), "@prefix ex: <http://example.org/> .\n"
                                              "ex:p1 a ex:Person ; ex:id 7 ; ex:name \"A\" .\n");
    std::string elsewhere = dir_.File("elsewhere");
    fs::create_directories(elsewhere);
    // The run starts in a subfolder, while the session file and people.ttl lie in the test folder,
    // so the source can only be found by resolving it beside the session file.
    Outcome r = RunLoamwickArgs({"session=" + Session("cron.rif", "LoadType=0\n" + std::string(kFields)),
                                 "logfile=" + log_},
                                elsewhere);
    EXPECT_EQ(r.status, 0) << r.out << test::ReadBytes(log_);
    // Only id and name are given for this person, and both reach the table.
    EXPECT_EQ(Sql("select id, name from person"), "7|A\n");
}

}  // namespace
}  // namespace lw
