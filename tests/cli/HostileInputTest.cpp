// Regression tests for what a hostile document, session file or server did
// to a run: each runs the built program as a child process, against a real
// HTTP server on loopback where the network is involved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/rdfsource/ServerFixture.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell passes it through as one word.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The status stays -1 when the child did not exit normally, for example when a signal ended it.
struct Outcome {
    int status = -1;
    std::string out;
};

// Merges standard error into the captured text with 2>&1 and reads until end of file before
// pclose. The exit code is taken only for a normal exit; otherwise the status is -1.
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

// Each argument is quoted on its own, so spaces and shell characters in paths reach the program
// unchanged.
Outcome Loamwick(const std::vector<std::string>& args) {
    std::string line = std::string(LOAMWICK_BINARY);
    for (const auto& a : args) line += " " + ShellQuote(a);
    return Shell(line);
}

// Files in a folder (none when it does not exist).
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload makes a missing folder yield an empty list instead of throwing.
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    return names;
}

// A file whose name holds ".download-" marks a download still in progress or left behind in that
// folder.
bool HasPartialDownload(const std::string& dir) {
    for (const auto& name : FilesIn(dir))
        if (name.find(".download-") != std::string::npos) return true;
    return false;
}

// A context of 'depth' terms, each defined through the next: "t0": "t1:x", ...
std::string ChainedTermsContext(int depth) {
    std::string ctx = "{\"@context\": {";
    for (int i = 0; i < depth; ++i) ctx += "\"t" + std::to_string(i) + "\": \"t" + std::to_string(i + 1) + ":x\", ";
    ctx += "\"t" + std::to_string(depth) + "\": \"http://ex.org/\"}}";
    return ctx;
}

// Writes a session loading ex:Person subjects and names into table person by appending. sourceKeys
// must end with a newline, and target is the body of the [TargetDB] section. The path is returned
// so that the call can be used inline.
std::string PersonSession(const std::string& path, const std::string& sourceKeys, const std::string& target) {
    test::WriteBytes(path, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                           "SelectedColumnNames=subject|ex_name\n" + sourceKeys +
                           "RdfDataMode=Relational\nRdfClassType=ex:Person\nDestTable=person\n"
                           "DestFields=subject;;;|name;;;\nLoadType=Append\n\n[TargetDB]\n" + target);
    return path;
}

// Two persons, so each successful load appends two rows.
constexpr const char* kPeople = "@prefix ex: <http://example.org/> .\n"
                                "ex:p1 a ex:Person ; ex:name \"Ann\" .\nex:p2 a ex:Person ; ex:name \"Bob\" .\n";

class HostileInputTest : public ::testing::Test {
protected:
    // www is the folder FixtureServer serves; the config folder under the test home is where
    // Settings writes.
    void SetUp() override {
        fs::create_directories(dir_.File("www"));
        fs::create_directories(dir_.File("home/.config/loamwick"));
    }
    // Settings of the registry file under the test's home.
    void Settings(const std::string& key, const std::string& values) {
        // Rewrites the whole file, so only the last call's single section is in effect.
        test::WriteBytes(dir_.File("home/.config/loamwick/registry.ini"), "[" + key + "]\n" + values);
    }
    std::string Doc(const std::string& name, const std::string& context) {
        std::string path = dir_.File(name);
        test::WriteBytes(path, "{\"@context\": " + context + ", \"@id\": \"http://a\", \"name\": \"A\"}");
        return path;
    }
    // Remote contexts that were downloaded are kept here, under the test's home.
    std::string CacheFolder() const { return dir_.File("home/.cache/loamwick/jsonld"); }

    test::TempDir dir_;
};

// Ten thousand levels lie far past the 256-level limit; both a local file and a served copy must
// end with status 1 and the message, not a crash.
TEST_F(HostileInputTest, TermsDefinedThroughEachOtherTenThousandDeepFailInsteadOfCrashing) {
    test::WriteBytes(dir_.File("www/deep.jsonld"), ChainedTermsContext(10000));
    test::FixtureServer server(dir_.File("www"));
    std::string local = dir_.File("local.jsonld");
    test::WriteBytes(local, ChainedTermsContext(10000));
    // The relative name is resolved beside the document, which is written into the same folder.
    for (const std::string& context : {std::string("\"local.jsonld\""), "\"" + server.Url("/files/deep.jsonld") + "\""}) {
        Outcome r = Loamwick({"--nquads", Doc("doc.jsonld", context)});
        EXPECT_EQ(r.status, 1) << context << ": " << r.out;
        EXPECT_NE(r.out.find("terms defined through each other deeper than 256 levels"), std::string::npos)
            << context << ": " << r.out;
    }
    // A chain within the limit still works.
    test::WriteBytes(local, ChainedTermsContext(200));
    // 200 levels stay under the limit; the inline term defines "name" through t0, so expansion
    // walks the whole chain.
    Outcome ok = Loamwick({"--nquads", Doc("doc.jsonld", "[\"local.jsonld\", {\"name\": \"t0:name\"}]")});
    EXPECT_EQ(ok.status, 0) << ok.out;
}

// A context fetched over the network names a local file, directly or through @import; the run must
// fail with a message naming both documents and must not expand "name" through the local file.
TEST_F(HostileInputTest, RemoteContextNamingALocalFileIsRefused) {
    std::string secret = dir_.File("secret.jsonld");
    test::WriteBytes(secret, R"({"@context": {"name": "http://secret.example/name"}})");
    test::WriteBytes(dir_.File("www/evil.jsonld"), "{\"@context\": \"file://" + secret + "\"}");
    test::WriteBytes(dir_.File("www/import.jsonld"), "{\"@context\": {\"@version\": 1.1, \"@import\": \"file://" +
                                                         secret + "\"}}");
    test::FixtureServer server(dir_.File("www"));
    for (const char* name : {"evil.jsonld", "import.jsonld"}) {
        std::string remote = server.Url(std::string("/files/") + name);
        Outcome r = Loamwick({"--nquads", Doc("doc.jsonld", "\"" + remote + "\"")});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("cannot load \"file://" + secret + "\": it is named by \"" + remote +
                             "\", a document from the network, which may name only http and https documents"),
                  std::string::npos)
            << r.out;
        // The local file's IRI never appears, so none of its terms were read.
        EXPECT_EQ(r.out.find("secret.example"), std::string::npos) << r.out;
    }
    // A local document may still name a local context.
    Outcome local = Loamwick({"--nquads", Doc("doc.jsonld", "\"file://" + secret + "\"")});
    EXPECT_EQ(local.status, 0) << local.out;
    EXPECT_EQ(local.out, "<http://a> <http://secret.example/name> \"A\" .\n");
}

TEST_F(HostileInputTest, ContextsOverTheSizeOrTermLimitAreRefusedNamingTheSetting) {
    // Limits of 1 MB and 1000 terms, set through the registry file under the test home.
    Settings("Software\\Kestrova\\Loamwick\\JsonLd", "MaxContextMB=1\nMaxContextTerms=1000\n");
    // 1,100,000 padding bytes exceed 1 MB (1,048,576 bytes) on their own.
    std::string padded = "{\"@context\": {\"name\": \"http://ex.org/name\"}, \"pad\": \"" + std::string(1100000, ' ') + "\"}";
    test::WriteBytes(dir_.File("big.jsonld"), padded);
    test::WriteBytes(dir_.File("www/big.jsonld"), padded);
    std::string many = "{\"@context\": {";
    // i runs from 0 to 1000, giving 1001 terms plus "name", 1002 in all, one past the limit even
    // without "name".
    for (int i = 0; i <= 1000; ++i) many += "\"t" + std::to_string(i) + "\": \"http://ex.org/" + std::to_string(i) + "\", ";
    many += "\"name\": \"http://ex.org/name\"}}";
    test::WriteBytes(dir_.File("many.jsonld"), many);
    test::FixtureServer server(dir_.File("www"));
    struct Case {
        std::string context, message;
    } cases[] = {
        {"\"big.jsonld\"", "the document is larger than the limit of 1 MB (setting MaxContextMB)"},
        {"\"" + server.Url("/files/big.jsonld") + "\"", "is larger than the limit of 1048576 bytes (setting MaxContextMB)"},
        {"\"many.jsonld\"", "more than 1000 terms (setting MaxContextTerms)"},
    };
    for (const auto& c : cases) {
        Outcome r = Loamwick({"--nquads", Doc("doc.jsonld", c.context)});
        EXPECT_EQ(r.status, 1) << c.context << ": " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.context << ": " << r.out;
    }
    // The remote oversized context must leave nothing behind in the cache.
    EXPECT_TRUE(FilesIn(CacheFolder()).empty()) << "an oversized download is not cached";
}

TEST_F(HostileInputTest, TricklingServerTripsTheStallLimitForContextsAndSessionSources) {
    // A one-second stall limit; the /drip/ paths of the fixture server send slowly enough to trip
    // it.
    Settings("Software\\Kestrova\\Loamwick\\Download", "StallSeconds=1\n");
    test::WriteBytes(dir_.File("www/ctx.jsonld"), R"({"@context": {"name": "http://ex.org/name"}})");
    test::WriteBytes(dir_.File("www/people.ttl"), kPeople);
    test::FixtureServer server(dir_.File("www"));
    const std::string stalled = "The server sent less than 1024 bytes in 1 seconds (settings StallBytes and StallSeconds)";
    auto start = Clock::now();
    Outcome context = Loamwick({"--nquads", Doc("doc.jsonld", "\"" + server.Url("/drip/ctx.jsonld") + "\"")});
    EXPECT_EQ(context.status, 1) << context.out;
    EXPECT_NE(context.out.find(stalled), std::string::npos) << context.out;
    // The aborted context download must not leave its temporary file in the cache.
    EXPECT_FALSE(HasPartialDownload(CacheFolder()));
    std::string session = PersonSession(dir_.File("url.rif"),
                                        "SourceFile=" + dir_.File("people.ttl") + "\nSourceUrl=" +
                                            server.Url("/drip/people.ttl") + "\n",
                                        "DBType=SQLite\nDatabase=" + dir_.File("dest.db") + "\n");
    Outcome source = Loamwick({"session=" + session});
    EXPECT_EQ(source.status, 1) << source.out;
    EXPECT_NE(source.out.find(stalled), std::string::npos) << source.out;
    // The SourceFile the download would have filled must not exist, nor the destination database.
    EXPECT_FALSE(fs::exists(dir_.File("people.ttl")));
    EXPECT_FALSE(fs::exists(dir_.File("dest.db"))) << "a session that cannot load leaves no empty database";
    // Both runs together must end well within 20 seconds, so the stall limit, not a longer
    // timeout, ended them.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
}

TEST_F(HostileInputTest, SigtermDuringAContextDownloadLeavesNoPartialFileInTheCache) {
    test::WriteBytes(dir_.File("www/ctx.jsonld"), R"({"@context": {"name": "http://ex.org/name"}})");
    test::FixtureServer server(dir_.File("www"));
    std::string doc = Doc("doc.jsonld", "\"" + server.Url("/drip/ctx.jsonld") + "\"");
    std::string out = dir_.File("out.txt");
    // The child writes both output streams to out.txt, so the parent can show them when a check
    // fails.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(LOAMWICK_BINARY, LOAMWICK_BINARY, "--nquads", doc.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms until the temporary download file appears, so the signal arrives
    // mid-download; the deadline caps the wait at 20 seconds.
    while (!HasPartialDownload(CacheFolder()) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(HasPartialDownload(CacheFolder())) << "the download did not start";
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    // WNOHANG polls for the child's end without blocking, under the same deadline.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // On timeout the child is killed and reaped so no process outlives the test.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the program did not end after SIGTERM";
    }
    // The child must have died by SIGTERM itself, and the cache must be empty afterwards, with the
    // partial file removed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << test::ReadBytes(out);
    EXPECT_TRUE(FilesIn(CacheFolder()).empty()) << test::ReadBytes(out);
}

// The /hits/ path reports how many times the server sent the file; "1" plus a single "Start
// download" in the log shows the session fetched it once.
TEST_F(HostileInputTest, SourceUrlSessionDownloadsTheFileOnce) {
    test::WriteBytes(dir_.File("www/people.ttl"), kPeople);
    test::FixtureServer server(dir_.File("www"));
    std::string db = dir_.File("dest.db");
    // The table is created ahead with the two columns the session's DestFields name.
    Shell("sqlite3 " + ShellQuote(db) + " 'create table person (subject text, name text)'");
    std::string session = PersonSession(dir_.File("url.rif"),
                                        "SourceFile=" + dir_.File("people.ttl") + "\nSourceUrl=" +
                                            server.Url("/files/people.ttl") + "\n",
                                        "DBType=SQLite\nDatabase=" + db + "\n");
    std::string log = dir_.File("run.log");
    Outcome r = Loamwick({"session=" + session, "logfile=" + log});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Shell("curl -s " + server.Url("/hits/people.ttl")).out, "1");
    std::string text = test::ReadBytes(log);
    size_t starts = 0;
    // Searching from at + 1 moves past the current match, so each occurrence is counted once.
    for (size_t at = text.find("Start download"); at != std::string::npos; at = text.find("Start download", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u) << text;
    EXPECT_EQ(Shell("sqlite3 " + ShellQuote(db) + " 'select count(*) from person'").out, "2\n");
}

TEST_F(HostileInputTest, BogusSessionCreatesNoDatabaseFile) {
    std::string db = dir_.File("never.db");
    std::string session = PersonSession(dir_.File("bogus.rif"), "SourceFile=" + dir_.File("people.ttl") + "\n",
                                        "DBType=SQLite\nDatabase=" + db + "\n");
    test::WriteBytes(dir_.File("people.ttl"), kPeople);
    // A session whose conversion type no factory knows.
    std::string text = test::ReadBytes(session);
    // 22 is the length of "ConvertType=RdfToTable" (12 + 10 characters), replaced whole.
    text.replace(text.find("ConvertType=RdfToTable"), 22, "ConvertType=Bogus");
    test::WriteBytes(session, text);
    Outcome r = Loamwick({"session=" + session});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(fs::exists(db)) << r.out;
    // A session file that is not there, with the destination on the command line.
    Outcome missing = Loamwick({"session=" + dir_.File("missing.rif"), "dbtype=SQLite", "database=" + db});
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_FALSE(fs::exists(db)) << missing.out;
}

TEST_F(HostileInputTest, SessionFileCannotLoadAnOdbcDriverOutsideTheKnownPlaces) {
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    // The test needs a real driver library, so it is skipped where the package is not installed.
    if (!fs::exists(driver)) GTEST_SKIP() << "no SQLite ODBC driver (Debian libsqliteodbc)";
    // A working driver library, but in a folder a session file may not load from.
    std::string evil = dir_.File("evil.so");
    // A working copy of the library, placed where a session file may not load from.
    fs::copy_file(driver, evil);
    std::string db = dir_.File("dest.db");
    Shell("sqlite3 " + ShellQuote(db) + " 'create table person (subject text, name text)'");
    test::WriteBytes(dir_.File("people.ttl"), kPeople);
    std::string source = "SourceFile=" + dir_.File("people.ttl") + "\n";
    std::string session =
        PersonSession(dir_.File("evil.rif"), source, "DBType=SQLite\nDatabase=" + db + "\nOdbcDriver=" + evil + "\n");
    Outcome refused = Loamwick({"session=" + session});
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("The session file names the ODBC driver \"" + evil + "\" (OdbcDriver)"),
              std::string::npos)
        << refused.out;
    // The refusal message also tells how to name the library on the command line.
    EXPECT_NE(refused.out.find("give it on the command line as odbcdriver=\"" + evil + "\""), std::string::npos)
        << refused.out;
    // Registered names and system library folders stay allowed.
    for (const std::string& allowed : {std::string("SQLite3"), driver}) {
        Outcome ok = Loamwick({"session=" + PersonSession(dir_.File("ok.rif"), source,
                                                     "DBType=SQLite\nDatabase=" + db + "\nOdbcDriver=" + allowed + "\n")});
        EXPECT_EQ(ok.status, 0) << allowed << ": " << ok.out;
    }
    // The user's own command line may name any library.
    Outcome own = Loamwick({"session=" + session, "dbtype=SQLite", "database=" + db, "odbcdriver=" + evil});
    EXPECT_EQ(own.status, 0) << own.out;
    // Three successful appends of two persons each, from the two allowed drivers and the
    // command-line run, give 6 rows; the refused run added none.
    EXPECT_EQ(Shell("sqlite3 " + ShellQuote(db) + " 'select count(*) from person'").out, "6\n");
}

TEST_F(HostileInputTest, MapIriTakesAPrefixContainingAnEqualsSign) {
    fs::create_directories(dir_.File("contexts"));
    test::WriteBytes(dir_.File("contexts/c.jsonld"), R"({"@context": {"@vocab": "http://ex.org/"}})");
    std::string doc = Doc("doc.jsonld", "\"https://ctx.example/get?name=c.jsonld\"");
    Outcome r = Loamwick({"--offline", "--nquads", doc, "--map-iri", "https://ctx.example/get?name=" + std::string("=") +
                                                                 dir_.File("contexts")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "<http://a> <http://ex.org/name> \"A\" .\n");
}

}  // namespace
}  // namespace lw
