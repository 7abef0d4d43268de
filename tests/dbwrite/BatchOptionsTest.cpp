// Batch files: validation messages, the logon section written into the
// session file, and a script that really starts a program with the two
// parameters, quoted paths and all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/IniFile.h"
#include "db/ClassInit.h"
#include "db/LogonOption.h"
#include "sessions/BatchOptions.h"
#include "sessions/LogonBatchOptions.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

// The quoted value of the password parameter becomes six asterisks, whatever its length, even when
// empty. The backslash inside the quotes counts as part of the value, and text without a password
// is returned unchanged.
TEST(BatchOptionsTest, MasksTheFirstPassword) {
    EXPECT_EQ(MaskPasswordParams(" db2_username=\"u\" db2_password=\"s3cr\\et\" db2_server=\"D\""),
              " db2_username=\"u\" db2_password=\"******\" db2_server=\"D\"");
    EXPECT_EQ(MaskPasswordParams("password=\"\""), "password=\"******\"");
    EXPECT_EQ(MaskPasswordParams("no secret here"), "no secret here");
}

// Validate stops at the first failing check and leaves its text in Message. The order is user
// name, session file, log file, then batch file.
TEST(BatchOptionsTest, ValidationMessagesInOrder) {
    TDB2DBLogonOption logon;
    TLogonBatchOptions o;
    o.DestLogon = &logon;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.Message, "Please enter Username.");
    logon.UserName = "u";
    logon.Password = "p";
    logon.Database = "D";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.Message, "Please enter sessoin file name.");
    // The log and batch names are made by swapping the session file's extension, in the same
    // folder.
    o.PresetFromSessionFile("/x/my session.rif");
    EXPECT_EQ(o.LogFile, "/x/my session.log");
    EXPECT_EQ(o.BatchFile, "/x/my session.sh");
    o.LogFile.clear();
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.Message, "Please enter log file name.");
    o.LogFile = "l";
    // A batch name of blanks only fails like an empty one.
    o.BatchFile = " ";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.Message, "Please enter batch file name.");
    o.BatchFile = "/x/run $it.sh";
    EXPECT_TRUE(o.Validate());
    // The crontab line runs the script daily at 03:00. The path is double-quoted and "$" is
    // escaped so the shell does not expand it.
    EXPECT_EQ(o.CrontabLine(), "0 3 * * * \"/x/run \\$it.sh\"");
    EXPECT_EQ(o.LogonDescriptions(),
              (std::vector<std::string>{"DB2 (Target DB)",
                                        " db2_username=\"u\" db2_password=\"******\" db2_server=\"D\" db2_protocol=\"\" "
                                        "db2_hostname=\"\" db2_port=\"\" db2_unicode=\"False\""}));
}

TEST(BatchOptionsTest, CreateWritesTheLogonSectionAndARunnableScript) {
    test::TempDir dir;
    RegisterDBClasses();
    // The folder name holds blanks, "$" and backticks, which the script's quoting must pass
    // through untouched.
    const std::string folder = dir.File("my sessions $HOME `x`");
    std::filesystem::create_directories(folder);
    const std::string session = folder + "/a \"quoted\" session.rif";
    // The session file already has a [Load] section, which Create must keep while adding the
    // TargetDB section.
    test::WriteBytes(session, "[Load]\nDestTable=T\n");

    TDB2DBLogonOption logon;
    logon.UserName = "u";
    logon.Password = "p";
    logon.Database = "D";
    TLogonBatchOptions o;
    o.DestLogon = &logon;
    o.PresetFromSessionFile(session);
    // The script starts a stand-in program that prints its arguments.
    o.ProgramPath = dir.File("print args");
    test::WriteBytes(o.ProgramPath, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
    ::chmod(o.ProgramPath.c_str(), 0755);
    ASSERT_TRUE(o.Validate()) << o.Message;
    o.Create();

    TIniFile file(session);
    EXPECT_EQ(file.ReadString("Load", "DestTable"), "T");
    EXPECT_EQ(file.ReadString("TargetDB", "Username"), "u");
    EXPECT_EQ(file.ReadString("TargetDB", "DBType"), "DB2");
    EXPECT_NE(file.ReadString("TargetDB", "Password"), "p") << "the password is stored enciphered";

    struct stat st {};
    ASSERT_EQ(::stat(o.BatchFile.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    std::string out;
    // The script path holds blanks and shell characters, so it is quoted before popen hands it to
    // the shell.
    FILE* p = ::popen(ShellDoubleQuoted(o.BatchFile).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    // Each argument is printed in brackets. The output therefore proves exactly two arguments
    // arrived, each whole, with its blanks and quotes intact.
    EXPECT_EQ(out, "[session=" + session + "]\n[logfile=" + folder + "/a \"quoted\" session.log]\n");
}

}  // namespace
}  // namespace lw
