// A logon from a session file whose "TargetDB" section asks for the SSH
// tunnel reaches a real database through a real sshd: the tunnel opens
// first, and the connection goes to its local port. The database is a real
// PostgreSQL server reached through its ODBC driver, which stands in for the
// DB2 CLI driver (both are ODBC drivers named by the driver folder setting).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/IniFile.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/SettingsStore.h"
#include "db/ClassInit.h"
#include "db/DB2ConnectionText.h"
#include "db/DBConnection.h"
#include "db/DBLogon.h"
#include "db/DBQuery.h"
#include "db/ssh/ClassInit.h"
#include "tests/ssh/TestPostgres.h"
#include "tests/ssh/TestSshd.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

constexpr const char* kOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

TEST(LogonThroughTunnel, SessionFileWithUseSSHReachesTheDatabaseThroughTheTunnel) {
    if (!std::filesystem::exists(kOdbcDriver)) GTEST_SKIP() << "no PostgreSQL ODBC driver (Debian odbc-postgresql)";
    test::TempDir temp;
    const std::string password = "Tunnel-logon-9";
    test::TestAccount account;
    std::string why;
    if (!account.Create(password, why)) GTEST_SKIP() << why;
    test::TestPostgres pg;
    if (!pg.Start(why)) GTEST_SKIP() << why;
    std::string sshdDir = temp.File("sshd");
    std::filesystem::create_directories(sshdDir);
    test::TestSshd sshd(sshdDir);
    if (!sshd.Start(why)) GTEST_SKIP() << "no SSH server: " << why;

    // The server's key is known, as after an earlier "OK".
    std::filesystem::create_directories(AppDataDir("Loamwick") + "ssh");
    test::WriteBytes(AppDataDir("Loamwick") + "ssh/known_hosts",
                     "[127.0.0.1]:" + std::to_string(sshd.Port()) + " " + sshd.HostKeyField() + "\n");
    // The driver folder setting points at a folder whose lib/libdb2o.so is the ODBC driver.
    std::string driverFolder = temp.File("clidriver");
    std::filesystem::create_directories(driverFolder + "/lib");
    std::filesystem::create_symlink(kOdbcDriver, driverFolder + "/lib/libdb2o.so");
    TSettingsStore::WriteRegString(kDB2SettingsKey, "CLIDriverFolder", driverFolder);
    // The PostgreSQL driver reads the server from the environment, not from HOSTNAME.
    ::setenv("PGHOST", "127.0.0.1", 1);

    std::string session = temp.File("import.rif");
    TIniFile ini(session);
    ini.WriteString("TargetDB", "DBType", "DB2");
    ini.WriteString("TargetDB", "Database", "postgres");
    ini.WriteString("TargetDB", "Username", "lwtest");
    ini.WriteString("TargetDB", "Hostname", "db.behind.the.ssh.host");
    ini.WriteString("TargetDB", "Port", std::to_string(pg.Port()));
    ini.WriteString("TargetDB", "Protocol", "TCPIP");
    ini.WriteBool("TargetDB", "UseSSH", true);
    ini.WriteString("TargetDB", "SSHHost", "127.0.0.1");
    ini.WriteInteger("TargetDB", "SSHPort", sshd.Port());
    ini.WriteString("TargetDB", "SSHUserName", account.Name());
    ini.WriteString("TargetDB", "SSHPassword", password);

    RegisterTunnelClasses();
    RegisterDBClasses();
    TMemoryLogAppender log;
    ScopedAppender attach(TLog::Global(), log);
    TDBLogon logon("DB2");
    ASSERT_TRUE(logon.LogonFromFile(session, "TargetDB")) << test::Slurp(sshd.Log());
    ASSERT_NE(logon.Tunnel(), nullptr);
    EXPECT_EQ(logon.Connection().Server(), "127.0.0.1");
    EXPECT_EQ(logon.Connection().Port(), logon.Tunnel()->ListenPort);
    EXPECT_NE(logon.Tunnel()->ListenPort, pg.Port());

    TDBQuery q(&logon.Connection());
    q.SetSQL("select 6*7 as answer, current_database() as db");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("answer").AsString(), "42");
    EXPECT_EQ(q.FieldByName("db").AsString(), "postgres");
    q.Close();
    EXPECT_NE(test::Slurp(sshd.Log()).find("Accepted password for " + account.Name()), std::string::npos);

    logon.Logoff();
    EXPECT_FALSE(logon.Tunnel()->Connected());
    EXPECT_EQ(log.GetText().find(password), std::string::npos) << "the SSH password reached the log";
    ::unsetenv("PGHOST");
}

}  // namespace
}  // namespace lw
