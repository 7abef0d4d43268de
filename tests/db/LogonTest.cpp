// The saved-password cipher, the logon options in their three stores, the
// DB2 connection text, and logons that open real SQLite databases.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/SettingsStore.h"
#include "db/ClassInit.h"
#include "db/DB2ConnectionText.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/SqlExecutor.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/LogonOption.h"
#include "db/PasswordCipher.h"
#include "db/TableCreator.h"
#include "DbTestUtil.h"

namespace lw {
namespace {

// Each test gets registered classes and its own temporary home, so settings and session files
// written by one test never reach the next.
class Logon : public testing::Test {
protected:
    void SetUp() override { RegisterDBClasses(); }
    test::TempHome home;
};

// Vectors computed independently (MD5 of the key text's first five UTF-16
// bytes, DES-ECB by OpenSSL), so files written by older versions load.
TEST(PasswordCipher, MatchesTheHistoricalCipher) {
    // The temporary home keeps the settings store empty, so the default key text is used.
    test::TempHome home;
    struct Case {
        std::string plain, hex;
    } cases[] = {
        {"secret12", "0e0879acfc9d9032"},                   // 8 characters: 16 digits
        {"secret123", "0e1a10aa638631a68cc23afebe454b21"},  // 9 characters: 32 digits
        {"p\xC3\xA9", "ce2486ac54b68e57"},                  // é is one character, byte 0xE9
        {"", ""},
    };
    // Each case must round-trip: encryption gives lowercase hex, sixteen digits per block, and
    // decryption gives the plain text back.
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptPassword(c.plain), c.hex) << c.plain;
        EXPECT_EQ(DecryptPassword(c.hex), c.plain) << c.hex;
    }
    EXPECT_EQ(DecryptPassword("0EA5C80D8A2ED568"), "secret12");  // either case reads
    EXPECT_EQ(DecryptPassword("0e5a67f064f6c8ba994c"), "secret12");  // a short rest is ignored
}

// A NUL as the last character and non-hex cipher text each raise Error with a fixed message; a
// PasswordKey written to the settings store then replaces the key text.
TEST(PasswordCipher, ErrorsAndTheKeySetting) {
    test::TempHome home;
    try {
        EncryptPassword(std::string("ab\0", 3));
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
    }
    try {
        DecryptPassword("0e5c60bwae1f47bf");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
    EXPECT_EQ(PasswordKeyText(), "80926");
    TSettingsStore::WriteRegString("Software\\Kestrova\\Loamwick", "PasswordKey", "other key");
    EXPECT_EQ(PasswordKeyText(), "other key");
    // Under the new key the same password encrypts differently yet still round-trips.
    EXPECT_NE(EncryptPassword("secret12"), "0e0879acfc9d9032");
    EXPECT_EQ(DecryptPassword(EncryptPassword("secret12")), "secret12");
}

// A full DB2 option set shared by several tests; the password holds a semicolon, so connection
// texts must brace it.
TDB2DBLogonOption SampleDB2() {
    TDB2DBLogonOption o;
    o.UserName = "db2inst1";
    o.Password = "pa;ss";
    o.Database = "SAMPLE";
    o.Protocol = "TCPIP";
    o.HostName = "db.example";
    o.Port = "50000";
    o.UseUnicode = "True";
    return o;
}

// The options are stored under the DB2 list root plus the entry name, in which each backslash
// becomes "//".
TEST_F(Logon, DB2OptionsRoundTripThroughTheSettingsStore) {
    TDB2DBLogonOption o = SampleDB2();
    TDBConnection c;
    EXPECT_EQ(o.RegistryRoot(), "Software\\Kestrova\\DB2List");
    EXPECT_EQ(o.ConnectionDesc(c), "db2inst1@db.example:50000:SAMPLE");
    std::string entry = "me@host\\inst:1:DB";
    o.SavePassword = true;
    o.UseSSH = true;
    o.SSH().SSHHost = "jump";
    o.SSH().SSHPort = 2222;
    o.SSH().SSHUserName = "tunnel";
    o.SSH().SSHSavePassword = false;
    o.SSH().SSHPassword = "sshpw";
    o.SaveToRegistry(entry);
    std::string key = "Software\\Kestrova\\DB2List\\me@host//inst:1:DB";
    // With SavePassword set the password is stored encrypted with PasswordEncrypted "-1", while
    // SSHSavePassword false keeps the SSH password out.
    EXPECT_EQ(TSettingsStore::ReadValue(key, "Password"), EncryptPassword("pa;ss"));
    EXPECT_EQ(TSettingsStore::ReadValue(key, "PasswordEncrypted"), "-1");
    EXPECT_EQ(TSettingsStore::ReadValue(key, "SSHPassword"), "");  // not saved
    EXPECT_EQ(o.RegistryEntries(), (std::vector<std::string>{entry}));

    // Loading decrypts the password and restores the SSH settings.
    TDB2DBLogonOption back;
    back.LoadFromRegistry(entry);
    EXPECT_EQ(back.Password, "pa;ss");
    EXPECT_EQ(back.HostName, "db.example");
    EXPECT_EQ(back.UseUnicode, "True");
    EXPECT_TRUE(back.UseSSH);
    EXPECT_EQ(back.SSH().SSHPort, 2222);
    EXPECT_EQ(back.SSH().SSHUserName, "tunnel");

    // Saving again with SavePassword off clears the stored password.
    o.SavePassword = false;
    o.SaveToRegistry(entry);
    EXPECT_EQ(TSettingsStore::ReadValue(key, "Password"), "");
    // "Database" falls back to the older value "Server".
    TSettingsStore::WriteRegString(key, "Database", "");
    TSettingsStore::WriteRegString(key, "Server", "OLDDB");
    back.LoadFromRegistry(entry);
    EXPECT_EQ(back.Database, "OLDDB");
}

// A session file holds the options as one INI section named by the caller.
TEST_F(Logon, DB2OptionsInASessionFile) {
    std::string file = home.Path("s.rif");
    TDB2DBLogonOption o = SampleDB2();
    o.SavePassword = false;
    o.SaveToFile(file, "TargetDB");
    TIniFile ini(file);
    // The keys are written in this order; DBType names the destination type.
    EXPECT_EQ(ini.ReadSection("TargetDB"),
              (std::vector<std::string>{"SavePassword", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "DBType",
                                        "Hostname", "Port", "Username", "Database", "Protocol"}));
    // A session file keeps the password only when the user asked it saved.
    EXPECT_EQ(ini.ReadString("TargetDB", "Password"), "");
    EXPECT_EQ(ini.ReadString("TargetDB", "DBType"), "DB2");
    TDB2DBLogonOption back;
    back.LoadFromFile(file, "TargetDB");
    EXPECT_EQ(back.Password, "");
    // With SavePassword set the file holds the encrypted password, and loading decrypts it.
    o.SavePassword = true;
    o.SaveToFile(file, "TargetDB");
    EXPECT_EQ(TIniFile(file).ReadString("TargetDB", "Password"), EncryptPassword("pa;ss"));
    back.LoadFromFile(file, "TargetDB");
    EXPECT_EQ(back.Password, "pa;ss");
    EXPECT_EQ(back.Database, "SAMPLE");

    // An older file: no "PasswordEncrypted", a plain password, no port.
    std::ofstream(home.Path("old.rif")) << "[TargetDB]\nPassword=plain\nUsername=u\nDatabase=D\n";
    // Without PasswordEncrypted the password is read as plain text, and a missing port defaults to
    // 50000.
    back.LoadFromFile(home.Path("old.rif"), "TargetDB");
    EXPECT_EQ(back.Password, "plain");
    EXPECT_EQ(back.Port, "50000");
    EXPECT_FALSE(back.UseSSH);

    // PasswordEncrypted=1 marks the password as hex cipher text, and "xyz" is not hex, so loading
    // raises.
    std::ofstream(home.Path("bad.rif")) << "[TargetDB]\nPasswordEncrypted=1\nPassword=xyz\n";
    EXPECT_THROW(back.LoadFromFile(home.Path("bad.rif"), "TargetDB"), Error);
}

// Names match in any case and values are trimmed; plain server and username work as well as the
// db2_ forms, and protocol and unicode left unset become Standard and False.
TEST_F(Logon, DB2OptionsFromParameters) {
    TDB2DBLogonOption o;
    o.LoadFromParams({"server= SAMPLE ", "USERNAME=u", "db2_password=p", "db2_hostname=h", "db2_port=1"});
    EXPECT_EQ(o.Database, "SAMPLE");
    EXPECT_EQ(o.UserName, "u");
    EXPECT_EQ(o.Protocol, "Standard");
    EXPECT_EQ(o.UseUnicode, "False");
    // With db2_server=A and server=B both given, Database is A; the unicode value is stored
    // lowercased.
    o.LoadFromParams({"db2_server=A", "server=B", "db2_unicode=TRUE", "db2_protocol=TCPIP"});
    EXPECT_EQ(o.Database, "A");
    EXPECT_EQ(o.UseUnicode, "true");
    // ToParams writes each field as a db2_ name with a double-quoted value, each pair led by a
    // space, the password in plain text.
    EXPECT_EQ(SampleDB2().ToParams(),
              " db2_username=\"db2inst1\" db2_password=\"pa;ss\" db2_server=\"SAMPLE\" db2_protocol=\"TCPIP\" "
              "db2_hostname=\"db.example\" db2_port=\"50000\" db2_unicode=\"True\"");
}

// Each missing field gives its own message and Validate returns false; a complete set passes and
// leaves Message empty.
TEST_F(Logon, DB2ValidationDescriptionAndConnectionDesc) {
    struct Case {
        std::string user, password, database, message;
    } cases[] = {
        {"", "p", "D", "Please enter Username."},
        {"u", "", "D", "Please enter Password."},
        {"u", "p", "", "Please choose/enter Server."},
        {"u", "p", "D", ""},
    };
    for (const auto& c : cases) {
        TDB2DBLogonOption o;
        o.UserName = c.user;
        o.Password = c.password;
        o.Database = c.database;
        EXPECT_EQ(o.Validate(), c.message.empty());
        EXPECT_EQ(o.Message, c.message);
    }
    TDB2DBLogonOption o = SampleDB2();
    // UseSSH is printed as a number.
    EXPECT_EQ(o.Description(), "DBType: DB2, UseSSH: 0, UseUnicode: True");
    // With protocol Standard, host and port drop out of the description, leaving user@database.
    o.Protocol = "Standard";
    TDBConnection c;
    EXPECT_EQ(o.ConnectionDesc(c), "db2inst1@SAMPLE");
}

// The password field is masked as a field: an escaped "}" inside it, a
// password that is a substring of other words, and a connection text given
// whole with its own password.
TEST(PasswordMasking, MasksThePasswordFieldItselfNeverItsText) {
    // A braced value ends at a single closing brace, doubled braces included, so all of {pa}}ss;x}
    // is replaced; the key may have spaces and any case, while a longer key such as NOPWD is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"UID=u;PWD={pa}}ss;x};", "UID=u;PWD=***;"},
        {"UID=u;PWD=s;", "UID=u;PWD=***;"},
        {"[08001] Login unspecified for user s (PWD=s)", "[08001] Login unspecified for user s (PWD=***"},
        {"DSN=x;pwd = secret;DATABASE=y", "DSN=x;pwd =***;DATABASE=y"},
        {"DRIVER=d;Password={a;b};UID=u", "DRIVER=d;Password=***;UID=u"},
        {"NOPWD=1;UID=u", "NOPWD=1;UID=u"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskPasswordFields(text), masked) << text;

    // The password is also set on its own, yet only the braced field in the connection string is
    // replaced.
    TDBConnection c;
    c.SetProviderName("DB2");
    c.SetOption("ConnectionString", "DSN=SAMPLE;UID=me;PWD={s}};x}");
    c.SetPassword("s};x");
    EXPECT_EQ(c.MaskedConnectionText(), "DSN=SAMPLE;UID=me;PWD=***;");
}

// Every form a PostgreSQL password takes in a connection text, also in the
// texts libpq cannot read (and so quotes back in its messages).
TEST(MaskConnectionPasswords, EveryPasswordFormIsMasked) {
    // Quoted, escaped, unbalanced or followed by stray words, a value is masked; sslpassword and a
    // misspelt key too. In URIs the password runs to the last @ before the host, and a bad
    // percent-escape is masked wherever a message quotes it.
    const std::pair<std::string, std::string> cases[] = {
        {"host=db password=s3cret dbname=x", "host=db password=*** dbname=x"},
        {"host=db password = 's3 cr\\'et' dbname=x", "host=db password = *** dbname=x"},
        {"host=db password=s3cret bogus", "host=db password=*** bogus"},                  // a stray word
        {"host=db password='s3cret dbname=x", "host=db password=***"},                     // an unbalanced quote
        {"host=db pasword=s3cret", "host=db pasword=***"},                                 // a misspelt key
        {"host=db PASSWORD=s3cret sslpassword=k3y", "host=db PASSWORD=*** sslpassword=***"},
        {"postgresql://ann:s3cret@db:5432/x", "postgresql://ann:***@db:5432/x"},
        {"postgresql://ann:s3%zzcret@db/x", "postgresql://ann:***@db/x"},                 // a bad percent-escape
        {"postgres://ann:p@ss@db/x?sslmode=disable", "postgres://ann:***@db/x?sslmode=disable"},
        {"postgresql://db/x?user=ann&password=s3cret&bogus=1", "postgresql://db/x?user=ann&password=***&bogus=1"},
        {"postgresql://db/x?password=s3cret", "postgresql://db/x?password=***"},
        {"Can not logon postgresql://ann@db/x. invalid URI query parameter: \"bogus\"",
         "Can not logon postgresql://ann@db/x. invalid URI query parameter: \"bogus\""},
        {"postgresql://ann:s3%zz@db/x. invalid percent-encoded token: \"s3%zz\"",
         "postgresql://ann:***@db/x. invalid percent-encoded token: \"***\""},
        {"host=db user=pascal dbname=passages", "host=db user=pascal dbname=passages"},  // no password
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskConnectionPasswords(text), masked) << text;
    // libpq's message alone, about a connection text that holds the token.
    EXPECT_EQ(MaskConnectionPasswords("invalid percent-encoded token: \"s3%zz\"", "postgresql://ann:s3%zz@db/x"),
              "invalid percent-encoded token: \"***\"");
    // Here d%zz lies in the database path, not in the password, so the message keeps it.
    EXPECT_EQ(MaskConnectionPasswords("invalid percent-encoded token: \"d%zz\"", "postgresql://ann:s3@db/d%zz"),
              "invalid percent-encoded token: \"d%zz\"");
}

// ApplyToConnection turns the port into a number and keeps UseUnicode as a connection option.
TEST_F(Logon, DB2ConnectionTexts) {
    TDBConnection c;
    SampleDB2().ApplyToConnection(c);
    EXPECT_EQ(c.ProviderName(), "DB2");
    EXPECT_EQ(c.Port(), 50000);
    EXPECT_EQ(c.Option("UseUnicode"), "True");
    // The driver library must exist; a fake one stands in for it.
    std::string folder = home.Path("clidriver");
    ForceDirectories(folder + "/lib");
    std::ofstream(folder + "/lib/libdb2o.so") << "";
    // With a driver folder the text names lib/libdb2o.so and the server fields; the password is
    // braced for its semicolon, or becomes *** when masking is asked for.
    EXPECT_EQ(DB2ConnectionText(c, folder, false),
              "DRIVER=" + folder + "/lib/libdb2o.so;DATABASE=SAMPLE;HOSTNAME=db.example;PORT=50000;PROTOCOL=TCPIP;"
              "UID=db2inst1;PWD={pa;ss};");
    EXPECT_EQ(DB2ConnectionText(c, folder, true),
              "DRIVER=" + folder + "/lib/libdb2o.so;DATABASE=SAMPLE;HOSTNAME=db.example;PORT=50000;PROTOCOL=TCPIP;"
              "UID=db2inst1;PWD=***;");
    // With no server the database is taken as a data source name and no driver folder is looked
    // at.
    c.SetServer("");
    EXPECT_EQ(DB2ConnectionText(c, "", false), "DSN=SAMPLE;UID=db2inst1;PWD={pa;ss};");
    // OdbcValue wraps a value in braces and doubles each closing brace inside it.
    EXPECT_EQ(OdbcValue("a}b"), "{a}}b}");

    c.SetServer("db.example");
    // A folder without the library raises a DatabaseError naming the path that was looked for.
    try {
        DB2ConnectionText(c, home.Path("nowhere"), false);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The DB2 CLI driver was not found: \"" + home.Path("nowhere") +
                      "/lib/libdb2o.so\" does not exist. Install IBM's DB2 CLI driver (the Data Server Driver for "
                      "ODBC and CLI) in that folder or set \"CLIDriverFolder\" to the folder it is installed in.");
    }
}

// The memory appender collects every log line during the logon, so the password can be looked for
// in the log as well as in the message.
TEST_F(Logon, DB2LogonWithoutTheDriverFailsClearlyAndHidesThePassword) {
    TMemoryLogAppender memory;
    ScopedAppender attach(TLog::Global(), memory);
    TDBLogon logon("DB2");
    try {
        logon.LogonFromParams({"db2_server=SAMPLE", "db2_username=u", "db2_password=TopSecret9", "db2_hostname=h",
                               "db2_port=50000"});
        FAIL();
    } catch (const Error& e) {
        std::string msg = e.what();
        // rfind at position 0 checks that the message starts with this text: a host is given but
        // no driver folder is set.
        EXPECT_EQ(msg.rfind("Can not via cmd login database SAMPLE. The DB2 CLI driver folder is not set.", 0), 0u)
            << msg;
        EXPECT_EQ(msg.find("TopSecret9"), std::string::npos);
    }
    EXPECT_EQ(memory.GetText().find("TopSecret9"), std::string::npos);
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(Logon, DB2AliasWithoutADataSourceSaysWhatToConfigure) {
    // ODBCINI points at a file that does not exist, so no data source NOSUCHALIAS is found; it is
    // unset at the end so later tests see the usual environment.
    setenv("ODBCINI", home.Path("odbc.ini").c_str(), 1);
    TDBLogon logon("DB2");
    try {
        logon.LogonFromParams({"db2_server=NOSUCHALIAS", "db2_username=u", "db2_password=p"});
        FAIL();
    } catch (const Error& e) {
        std::string msg = e.what();
        EXPECT_EQ(msg.rfind("Can not via cmd login database NOSUCHALIAS. [IM002]", 0), 0u) << msg;
        EXPECT_NE(msg.find("define it as an ODBC data source (odbc.ini) for IBM's DB2 CLI driver"), std::string::npos);
    }
    unsetenv("ODBCINI");
}

// The factory hands its connection out only held: while an import holds it,
// the SQL window cannot have it (a try says who has it, a use waits), and
// gets it, with the import's rows, once the import lets go.
TEST_F(Logon, TwoPartiesCannotUseOneConnectionAtOnce) {
    // The factory starts as DB2, but the parameters switch its logon to SQLite.
    TDBObjectFactory factory("DB2");
    ASSERT_TRUE(factory.GetDBLogon()->LogonFromParams({"dbtype=SQLite", "database=" + home.Path("held.db")}));
    // Three flags order the threads: the import reports that it holds the connection, waits for
    // leave to finish, and the window reports when it gets its turn.
    std::atomic<bool> importHolds{false}, importMayEnd{false}, windowGotIt{false};
    std::thread import([&] {
        // The use holds the connection until it goes out of scope at the end of this thread.
        TConnectionUse use = factory.Use("import");
        TDBQuery q(use.Get());
        q.SetSQL("create table t (x integer)");
        q.Execute();
        importHolds = true;
        while (!importMayEnd) std::this_thread::yield();
        q.SetSQL("insert into t values (1)");
        q.Execute();
    });
    while (!importHolds) std::this_thread::yield();
    {
        // TryUse does not wait: while another party holds the connection it returns an empty use
        // with a null connection.
        TConnectionUse tried = factory.TryUse("SQL window");
        EXPECT_FALSE(tried.Held());
        EXPECT_EQ(tried.Get(), nullptr);
    }
    // The lock is looked up by the factory's settings connection and gives the holder's name.
    EXPECT_EQ(TConnectionLock::Holder(&factory.Settings()), "import");
    std::thread window([&] {
        TConnectionUse use = factory.Use("SQL window");
        windowGotIt = true;
        EXPECT_EQ(TConnectionLock::Holder(&factory.Settings()), "SQL window");
        TDBQuery q(use.Get());
        q.SetSQL("select count(*) from t");
        q.Open();
        EXPECT_EQ(q.Field(0).AsInteger(), 1) << "the window sees the import's row, never half a run";
    });
    // The sleep gives the window time to reach Use; had it not waited, windowGotIt would already
    // be true.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(windowGotIt) << "the window waits while the import holds the connection";
    // The import then inserts its row and lets go when its use ends; only after that can the
    // window take the connection and count the row.
    importMayEnd = true;
    import.join();
    window.join();
    EXPECT_TRUE(windowGotIt);
    // With both uses ended no one holds the connection, so a third party's try succeeds.
    EXPECT_EQ(TConnectionLock::Holder(&factory.Settings()), "");
    EXPECT_TRUE(factory.TryUse("About").Held());
}

TEST_F(Logon, SqliteLogonFromSessionFileParametersAndSettingsEntry) {
    // A session file that chooses the embedded destination; the file is created.
    std::string db = home.Path("dest.db");
    // The session file gives only a relative database name; it ends up as dest.db in the temporary
    // home, and logging on creates the file.
    std::ofstream(home.Path("s.rif")) << "[TargetDB]\nDBType=SQLite\nDatabase=dest.db\n";
    TDBObjectFactory factory("DB2");
    TDBLogon& logon = *factory.GetDBLogon();
    EXPECT_TRUE(logon.LogonFromFile(home.Path("s.rif"), "TargetDB"));
    EXPECT_TRUE(FileExists(db));
    // The factory's type is spelled Sqlite while the connection's provider name is SQLite.
    EXPECT_EQ(factory.GetDBType(), "Sqlite");
    EXPECT_EQ(factory.Settings().ProviderName(), "SQLite");
    EXPECT_STREQ(factory.GetDBDictionary()->ClassName(), "TSqliteDBDictionary");
    EXPECT_EQ(logon.ConnectionDesc(), db);
    EXPECT_TRUE(logon.EnsureConnected());
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());

    EXPECT_TRUE(logon.LogonFromParams({"dbtype=SQLite", "database=" + db}));
    EXPECT_TRUE(factory.GetSqlExecutor()->Execute("create table t (x integer)"));
    logon.Logoff();

    // RememberLogon records the database in the SQLite list of the settings store, so the next
    // logon can name that entry.
    logon.RememberLogon();
    EXPECT_EQ(logon.LogonOption().RegistryEntries(), (std::vector<std::string>{db}));
    EXPECT_EQ(logon.LogonOption().RegistryRoot(), "Software\\Kestrova\\SQLiteList");
    logon.Logoff();
    EXPECT_TRUE(logon.LogonFromRegistry(db));
    EXPECT_EQ(logon.LogonOption().LastEntry(), db);

    std::ofstream(home.Path("ora.rif")) << "[TargetDB]\nDBType=Oracle\n";
    try {
        logon.LogonFromFile(home.Path("ora.rif"), "TargetDB");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Unknown database type: \"Oracle\".");
    }
    // The error names the key, the section and the file of the saved password that could not be
    // read.
    std::ofstream(home.Path("bad.rif")) << "[TargetDB]\nDBType=SQLite\nPasswordEncrypted=1\nPassword=zz\n";
    try {
        logon.LogonFromFile(home.Path("bad.rif"), "TargetDB");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Error: not a Hex String in the saved password \"Password\" in [TargetDB] of \"" +
                                             home.Path("bad.rif") + "\".");
    }

    // A session file without "DBType" is a DB2 logon again.
    std::ofstream(home.Path("db2.rif")) << "[TargetDB]\nDatabase=SAMPLE\nUsername=u\nHostname=h\n";
    // With no DBType the logon is a DB2 one and fails for want of a driver, but by then the
    // factory has switched back to DB2.
    EXPECT_THROW(logon.LogonFromFile(home.Path("db2.rif"), "TargetDB"), Error);
    EXPECT_EQ(factory.GetDBType(), "DB2");
}

// The tunnel the logon opens before connecting when the options ask for SSH.
class RecordingTunnel : public TSSHTunnel {
public:
    // Open raises the failure set by the test, if any; otherwise it records the port it was asked
    // to reach and claims a fixed local port.
    void Open() override {
        if (!Failure.empty()) throw Error(Failure);
        OpenedWithDestPort = DestPort;
        ListenPort = 4218;
        open = true;
    }
    void Close() noexcept override { open = false; }
    bool Connected() const override { return open; }
    std::string Failure;
    int OpenedWithDestPort = 0;
    bool open = false;
};

// For each case the session is saved and a logon is made with a password given from outside, which
// is used only when the file keeps none.
TEST_F(Logon, ADB2SessionWithoutASavedPasswordTakesTheGivenOne) {
    std::string file = home.Path("env.rif");
    TDB2DBLogonOption o = SampleDB2();
    struct Case {
        bool savePassword;
        std::string expected;
    } cases[] = {{false, "from-env"}, {true, "pa;ss"}};
    for (const auto& c : cases) {
        o.SavePassword = c.savePassword;
        o.SaveToFile(file, "TargetDB");
        TDBLogon logon("DB2");
        // The SQLite ODBC driver stands in for the DB2 server.
        logon.Connection().SetOption("ConnectionString",
                                     std::string("DRIVER=") + test::kSqliteOdbcDriver + ";Database=" + home.Path("t.db"));
        // The third argument is that password from outside.
        ASSERT_TRUE(logon.LogonFromFile(file, "TargetDB", "from-env"));
        EXPECT_EQ(logon.LogonOption().Password, c.expected) << c.savePassword;
    }
}

TEST_F(Logon, SessionWithSSHOpensTheTunnelBeforeConnecting) {
    std::string file = home.Path("ssh.rif");
    TDB2DBLogonOption o = SampleDB2();
    o.UseSSH = true;
    o.SSH().SSHHost = "jump.example";
    o.SSH().SSHUserName = "me";
    o.SSH().SSHPassword = "sshsecret";
    o.SSH().SSHSavePassword = true;  // else the session file keeps no SSH password
    o.SaveToFile(file, "TargetDB");

    TDBLogon logon("DB2");
    // The SQLite ODBC driver stands in for the DB2 server behind the tunnel.
    logon.Connection().SetOption("ConnectionString",
                                 std::string("DRIVER=") + test::kSqliteOdbcDriver + ";Database=" + home.Path("t.db"));
    // With no tunnel set, this build cannot tunnel, so the logon fails at the SSH step, before any
    // connection is made.
    try {
        logon.LogonFromFile(file, "TargetDB");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Can not via ini login database SAMPLE. At SSH connect: SSH tunnelling is not available in this build.");
    }
    // A raw pointer is kept because ownership of the tunnel moves into the logon.
    auto tunnel = std::make_unique<RecordingTunnel>();
    RecordingTunnel* t = tunnel.get();
    logon.SetTunnel(std::move(tunnel));
    t->Failure = "Connection refused";
    try {
        logon.LogonFromFile(file, "TargetDB");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not via ini login database SAMPLE. At SSH connect: Connection refused");
    }
    t->Failure.clear();
    // On success the tunnel carries the SSH settings from the file and was opened towards port
    // 50000, while the connection is sent to the tunnel's local end.
    EXPECT_TRUE(logon.LogonFromFile(file, "TargetDB"));
    EXPECT_EQ(t->SSHHost, "jump.example");
    EXPECT_EQ(t->SSHUser, "me");
    EXPECT_EQ(t->SSHPassword, "sshsecret");
    EXPECT_EQ(t->OpenedWithDestPort, 50000);
    EXPECT_EQ(logon.Connection().Server(), "127.0.0.1");
    EXPECT_EQ(logon.Connection().Port(), 4218);
    // Logging off closes the tunnel too.
    logon.Logoff();
    EXPECT_FALSE(t->Connected());
    // Parameters never open a tunnel.
    EXPECT_TRUE(logon.LogonFromParams({"db2_server=SAMPLE", "db2_username=u", "db2_password=p", "db2_hostname=h"}));
    EXPECT_FALSE(t->Connected());
}

TEST_F(Logon, EnsureConnectedReconnectsALostConnection) {
    TDBLogon logon("SQLite");
    ASSERT_TRUE(logon.LogonFromParams({"dbtype=sqlite", "database=" + home.Path("x.db")}));
    // The connection is dropped behind the logon's back; EnsureConnected sees this and connects
    // again.
    logon.Connection().Disconnect();
    EXPECT_TRUE(logon.EnsureConnected());
    EXPECT_TRUE(logon.IsConnected());
}

// Class names are built as T, then the type, then the role, with the type's case normalised; an
// unknown type raises naming the unit-qualified class it sought.
TEST_F(Logon, FactoryCreatorsComposeNamesFromTheType) {
    EXPECT_STREQ(TDBObjectFactory::CreateDBHelper("DB2")->ClassName(), "TDB2DBHelper");
    EXPECT_STREQ(TDBObjectFactory::CreateDBHelper("sqlite")->ClassName(), "TSqliteDBHelper");
    EXPECT_STREQ(TDBObjectFactory::CreateDBLogonOption("DB2")->ClassName(), "TDB2DBLogonOption");
    EXPECT_STREQ(TDBObjectFactory::CreateTableCreator("SQLite")->ClassName(), "TSqliteTableCreator");
    EXPECT_EQ(TDBObjectFactory::CreateConnection("sqlite")->ProviderName(), "SQLite");
    EXPECT_FALSE(TDBObjectFactory::CreateConnection("DB2")->LoginPrompt());
    try {
        TDBObjectFactory::CreateDBHelper("Oracle");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not find class type: UOracleDBHelper.TOracleDBHelper");
    }
    // A helper registered under a logon option's name is found but fails the cast, and the error
    // names its real type.
    TRttiUtil::RegisterClass<TDB2DBHelper>();  // registered under a role it does not fill
    TRttiUtil::RegisterClass("TCastDBLogonOption", [] { return std::unique_ptr<TObject>(new TDB2DBHelper()); });
    try {
        TDBObjectFactory::CreateDBLogonOption("Cast");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Cast Error: TObject to TDBLogonOption, Real type: TDB2DBHelper");
    }
    // A new factory starts with the DB2 type and dictionary and is not connected.
    TDBObjectFactory factory("DB2");
    EXPECT_EQ(factory.GetDBType(), "DB2");
    EXPECT_STREQ(factory.GetDBDictionary()->ClassName(), "TDB2DBDictionary");
    EXPECT_FALSE(factory.Settings().Connected());
}

}  // namespace
}  // namespace lw
