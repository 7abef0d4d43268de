// A session saved with a batch file replays unattended the way cron runs it:
// the created script started from the home folder with cron's bare
// environment, the real program, a real SQLite database.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "db/ClassInit.h"
#include "db/LogonOption.h"
#include "sessions/BatchOptions.h"
#include "sessions/LogonBatchOptions.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

std::string Capture(const std::string& line, int& status) {
    std::string out;
    FILE* p = ::popen((line + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

TEST(BatchFileRun, ReplaysTheSessionFromTheHomeFolderWithCronsEnvironment) {
    test::TempDir dir;
    RegisterDBClasses();
    const std::string jobs = dir.File("jobs"), home = dir.File("home");
    std::filesystem::create_directories(jobs);
    std::filesystem::create_directories(home);
    test::WriteBytes(jobs + "/people.ttl", "@prefix ex: <http://example.org/> .\n"
                                           "ex:ann a ex:Person ; ex:name \"Ann\" ; ex:born \"17.05.1990\" .\n"
                                           "ex:bob a ex:Person ; ex:name \"Bob\" ; ex:born \"02.11.1985\" .\n");
    // A same-named file in the home folder, where cron starts: not the one to import.
    test::WriteBytes(home + "/people.ttl", "@prefix ex: <http://example.org/> .\nex:eve a ex:Person .\n");
    const std::string db = jobs + "/club.db";
    int status = 0;
    Capture("sqlite3 '" + db + "' 'create table person (id text, name text, born date)'", status);
    ASSERT_EQ(status, 0);
    const std::string session = jobs + "/people import.rif";
    test::WriteBytes(session, "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\n"
                              "SelectedColumnNames=subject|ex_name|ex_born\nSourceFile=people.ttl\n"
                              "RdfDataMode=Relational\nRdfClassType=ex:Person\nDestTable=person\n"
                              "DestFields=id;text;;|name;text;;|born;date;dd.mm.yyyy;\nLoadType=Replace\n");

    TSqliteDBLogonOption logon;
    logon.Database = db;
    TLogonBatchOptions batch;
    batch.DestLogon = &logon;
    batch.PresetFromSessionFile(session);
    batch.ProgramPath = LOAMWICK_BINARY;
    ASSERT_TRUE(batch.Validate()) << batch.Message;
    batch.Create();

    // cron: the home folder, a minimal PATH, nothing else of the user's.
    const std::string out = Capture("cd '" + home + "' && env -i HOME='" + home + "' PATH=/usr/bin:/bin SHELL=/bin/sh " +
                                        ShellDoubleQuoted(batch.BatchFile),
                                    status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(Capture("sqlite3 '" + db + "' 'select id, name, born from person order by id'", status),
              "http://example.org/ann|Ann|1990-05-17\nhttp://example.org/bob|Bob|1985-11-02\n");
    const std::string log = test::ReadBytes(jobs + "/people import.log");
    EXPECT_NE(log.find("Total Convert Records: 2"), std::string::npos) << log;
}

}  // namespace
}  // namespace lw
