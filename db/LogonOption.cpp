/*
 * Reads and writes logon options in three stores: a settings-store key per recent-database entry,
 * an INI session section, and "name=value" command-line parameters. It also copies them to and
 * from a TDBConnection and an optional SSH tunnel. The base class handles the password, the
 * Unicode switch and the SSH values. Each subclass calls the base method first and then handles
 * its own fields, each in a new TIniFile or under the same EntryKey. Passwords are always written
 * enciphered or empty, so every writer stores the enciphered flag as true.
 */
#include "db/LogonOption.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/PasswordCipher.h"

namespace lw {

namespace {

bool RegBool(const std::string& key, const std::string& name) {
    // A missing or unparsable value reads as false.
    bool v = false;
    return TSettingsStore::TextToBool(TSettingsStore::ReadValue(key, name, ""), v) && v;
}

std::string RegText(const std::string& key, const std::string& name) {
    return TSettingsStore::ReadValue(key, name, "");
}

// UseUnicode is kept as text, so stored booleans are turned into "True" or "False".
std::string BoolText(bool v) { return v ? "True" : "False"; }

// A stored password: deciphered when marked enciphered and not empty. A
// stored text that does not decipher names the setting it came from.
std::string ReadPassword(const std::string& stored, bool enciphered, const std::string& where) {
    // A password not marked enciphered is returned as stored, and an empty one is not passed to
    // the cipher.
    if (!enciphered || stored.empty()) return stored;
    try {
        return DecryptPassword(stored);
    } catch (const Error& e) {
        // The cipher's message is kept and the location of the setting is added to it, so the user
        // can find the bad value.
        throw Error(std::string(e.what()) + " in the saved password " + where + ".");
    }
}

}  // namespace

std::string ParamValue(const std::vector<std::string>& params, const std::string& name) {
    for (const auto& p : params) {
        size_t eq = p.find('=');
        if (eq == std::string::npos) continue;
        // The first entry with a matching name wins; both sides are trimmed: "  Server = x " gives
        // "x" for "server".
        if (SameText(Trim(p.substr(0, eq)), name)) return Trim(p.substr(eq + 1));
    }
    return {};
}

// ssh_ is created here and never reset, so SSH() always has an object to return.
TDBLogonOption::TDBLogonOption() : ssh_(std::make_unique<TSSHConnectionOption>()) {}

std::string TDBLogonOption::RegistryRoot() const {
    std::string type = LogonType();
    if (type == "PostgreSQL") type = "Postgres";
    else if (type == "SQL Server") type = "SqlServer";
    // For example, "DB2" gives "Software\Kestrova\DB2List".
    return "Software\\Kestrova\\" + type + "List";
}

std::string TDBLogonOption::EntryKey(const std::string& entry) const {
    // "\" separates settings keys, so an entry "host\inst" is stored under the key
    // "...List\host//inst".
    return RegistryRoot() + "\\" + ReplaceAll(entry, "\\", "//");
}

std::vector<std::string> TDBLogonOption::RegistryEntries() const {
    std::vector<std::string> out;
    for (const auto& name : TSettingsStore::GetSubKeyNames(RegistryRoot())) {
        // "LastTime" is a subkey of the root that is not a database entry.
        if (name == "LastTime") continue;
        out.push_back(ReplaceAll(ReplaceAll(name, "//", "\\"), "_$slash$_", "\\"));
    }
    return out;
}

std::string TDBLogonOption::LastEntry(const std::string& kind) const {
    // With the default kind "" this reads the value "LastServer".
    return RegText(RegistryRoot(), "Last" + kind + "Server");
}

void TDBLogonOption::SetLastEntry(const std::string& entry, const std::string& kind) const {
    TSettingsStore::WriteRegString(RegistryRoot(), "Last" + kind + "Server", entry);
}

void TDBLogonOption::LoadFromRegistry(const std::string& entry) {
    std::string key = EntryKey(entry);
    SavePassword = RegBool(key, "Save Password");
    // The flag is read before the password because ReadPassword needs it to decide whether to
    // decipher.
    PasswordEnciphered = RegBool(key, "PasswordEncrypted");
    Password = ReadPassword(RegText(key, "Password"), PasswordEnciphered, "\"Password\" of the settings key \"" + key + "\"");
    UseUnicode = BoolText(RegBool(key, "UseUnicode"));
    UseSSH = RegBool(key, "UseSSH");
    // Without SSH the SSH() values keep whatever they held before the load.
    if (UseSSH) {
        auto& s = SSH();
        s.SSHHost = RegText(key, "SSHHost");
        long long port = 22;
        // A missing or non-numeric port becomes 22.
        s.SSHPort = TryStrToInt64(RegText(key, "SSHPort"), port) ? static_cast<int>(port) : 22;
        s.SSHUserName = RegText(key, "SSHUserName");
        s.SSHSavePassword = RegBool(key, "SSHSavePassword");
        s.SSHPasswordEnciphered = RegBool(key, "SSHPasswordEncrypted");
        s.SSHPassword =
            ReadPassword(RegText(key, "SSHPassword"), s.SSHPasswordEnciphered, "\"SSHPassword\" of the settings key \"" + key + "\"");
    }
}

void TDBLogonOption::SaveToRegistry(const std::string& entry) const {
    std::string key = EntryKey(entry);
    // The key is created first so that the writes below have a place to go.
    TSettingsStore::CreateKey(key);
    TSettingsStore::WriteRegBool(key, "Save Password", SavePassword);
    TSettingsStore::WriteRegBool(key, "PasswordEncrypted", true);
    // Without "Save Password" the value written is empty, which clears any password saved earlier.
    TSettingsStore::WriteRegString(key, "Password", SavePassword && !Password.empty() ? EncryptPassword(Password) : "");
    // Any text other than "True" (in any case) is saved as false.
    TSettingsStore::WriteRegBool(key, "UseUnicode", SameText(UseUnicode, "True"));
    TSettingsStore::WriteRegBool(key, "UseSSH", UseSSH);
    if (UseSSH) {
        const auto& s = SSH();
        TSettingsStore::WriteRegString(key, "SSHHost", s.SSHHost);
        TSettingsStore::WriteRegString(key, "SSHPort", std::to_string(s.SSHPort));
        TSettingsStore::WriteRegString(key, "SSHUserName", s.SSHUserName);
        TSettingsStore::WriteRegBool(key, "SSHSavePassword", s.SSHSavePassword);
        TSettingsStore::WriteRegBool(key, "SSHPasswordEncrypted", true);
        TSettingsStore::WriteRegString(key, "SSHPassword",
                                       s.SSHSavePassword && !s.SSHPassword.empty() ? EncryptPassword(s.SSHPassword) : "");
    }
}

void TDBLogonOption::LoadFromFile(const std::string& fileName, const std::string& section) {
    // The registry names differ from the file names here ("SavePassword" against "Save Password").
    TIniFile ini(fileName);
    SavePassword = ini.ReadBool(section, "SavePassword", false);
    PasswordEnciphered = ini.ReadBool(section, "PasswordEncrypted", false);
    Password = ReadPassword(ini.ReadString(section, "Password", ""), PasswordEnciphered,
                            "\"Password\" in [" + section + "] of \"" + ini.FileName() + "\"");
    UseUnicode = BoolText(ini.ReadBool(section, "UseUnicode", false));
    UseSSH = ini.ReadBool(section, "UseSSH", false);
    if (UseSSH) {
        auto& s = SSH();
        s.SSHHost = ini.ReadString(section, "SSHHost", "");
        // 22 is the default when the file has no port.
        s.SSHPort = static_cast<int>(ini.ReadInteger(section, "SSHPort", 22));
        s.SSHUserName = ini.ReadString(section, "SSHUserName", "");
        s.SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
        s.SSHPasswordEnciphered = ini.ReadBool(section, "SSHPasswordEncrypted", false);
        s.SSHPassword = ReadPassword(ini.ReadString(section, "SSHPassword", ""), s.SSHPasswordEnciphered,
                                     "\"SSHPassword\" in [" + section + "] of \"" + ini.FileName() + "\"");
    }
}

void TDBLogonOption::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteBool(section, "SavePassword", SavePassword);
    ini.WriteBool(section, "PasswordEncrypted", true);
    // A session file is read by whoever can read the file: the password goes
    // in only when the user asked for it to be saved.
    ini.WriteString(section, "Password",
                    SessionFileKeepsPassword() && !Password.empty() ? EncryptPassword(Password) : "");
    ini.WriteBool(section, "UseUnicode", SameText(UseUnicode, "True"));
    ini.WriteBool(section, "UseSSH", UseSSH);
    // The type name goes only into the file, where it records which option class the section
    // belongs to.
    ini.WriteString(section, "DBType", DBType());
    if (UseSSH) {
        const auto& s = SSH();
        ini.WriteString(section, "SSHHost", s.SSHHost);
        ini.WriteInteger(section, "SSHPort", s.SSHPort);
        ini.WriteString(section, "SSHUserName", s.SSHUserName);
        ini.WriteBool(section, "SSHSavePassword", s.SSHSavePassword);
        ini.WriteBool(section, "SSHPasswordEncrypted", true);
        ini.WriteString(section, "SSHPassword",
                        s.SSHSavePassword && !s.SSHPassword.empty() ? EncryptPassword(s.SSHPassword) : "");
    }
}

std::string TDBLogonOption::Description() const {
    // UseSSH appears as "-1" or "0"; the password is never part of the description.
    return "DBType: " + LogonType() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::ReadFrom(const TDBConnection& connection, const TSSHTunnel* tunnel) {
    if (tunnel) {
        // UseSSH follows whether the tunnel is connected; without a tunnel, UseSSH and the SSH
        // values stay unchanged.
        UseSSH = tunnel->Connected();
        auto& s = SSH();
        s.SSHHost = tunnel->SSHHost;
        s.SSHPort = tunnel->SSHPort;
        s.SSHUserName = tunnel->SSHUser;
        s.SSHPassword = tunnel->SSHPassword;
    }
    // The subclass reads its fields after the SSH values have been copied.
    ReadFromConnection(connection);
}

void TDBLogonOption::ApplyTo(TDBConnection& connection, TSSHTunnel* tunnel) const {
    if (tunnel) {
        const auto& s = SSH();
        tunnel->SSHHost = s.SSHHost;
        tunnel->SSHPort = s.SSHPort;
        tunnel->SSHUser = s.SSHUserName;
        tunnel->SSHPassword = s.SSHPassword;
    }
    // The subclass's fields go to the connection after the tunnel has been set up.
    ApplyToConnection(connection);
}

// ---- DB2 ----

bool TDB2DBLogonOption::Validate() {
    // Message is cleared first, so a passing check leaves it empty; only the first missing field
    // is reported.
    Message.clear();
    if (UserName.empty()) Message = "Please enter Username.";
    else if (Password.empty()) Message = "Please enter Password.";
    else if (Database.empty()) Message = "Please choose/enter Server.";
    return Message.empty();
}

void TDB2DBLogonOption::LoadFromRegistry(const std::string& entry) {
    // The base part loads first; the DB2 fields are then read from the same key.
    TDBLogonOption::LoadFromRegistry(entry);
    std::string key = EntryKey(entry);
    HostName = RegText(key, "Hostname");
    Port = RegText(key, "Port");
    UserName = RegText(key, "Username");
    Database = RegText(key, "Database");
    // An entry without "Database" takes the value from "Server".
    if (Database.empty()) Database = RegText(key, "Server");
    Protocol = RegText(key, "Protocol");
}

void TDB2DBLogonOption::SaveToRegistry(const std::string& entry) const {
    TDBLogonOption::SaveToRegistry(entry);
    std::string key = EntryKey(entry);
    TSettingsStore::WriteRegString(key, "Hostname", HostName);
    TSettingsStore::WriteRegString(key, "Port", Port);
    TSettingsStore::WriteRegString(key, "Username", UserName);
    TSettingsStore::WriteRegString(key, "Database", Database);
    TSettingsStore::WriteRegString(key, "Protocol", Protocol);
}

void TDB2DBLogonOption::LoadFromFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromFile(fileName, section);
    TIniFile ini(fileName);
    HostName = ini.ReadString(section, "Hostname", "");
    // Only a session file gets the default port "50000"; a settings entry without a port gives "".
    Port = ini.ReadString(section, "Port", "50000");
    UserName = ini.ReadString(section, "Username", "");
    Database = ini.ReadString(section, "Database", "");
    Protocol = ini.ReadString(section, "Protocol", "");
}

void TDB2DBLogonOption::SaveToFile(const std::string& fileName, const std::string& section) const {
    TDBLogonOption::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "Hostname", HostName);
    ini.WriteString(section, "Port", Port);
    ini.WriteString(section, "Username", UserName);
    ini.WriteString(section, "Database", Database);
    ini.WriteString(section, "Protocol", Protocol);
}

void TDB2DBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
    // The prefixed name comes first, then the plain one, then the default: with only
    // "server=SAMPLE" given, Database is "SAMPLE".
    auto value = [&](const std::string& name, const std::string& fallback, const std::string& def) {
        std::string v = ParamValue(params, name);
        if (v.empty() && !fallback.empty()) v = ParamValue(params, fallback);
        return v.empty() ? def : v;
    };
    UserName = value("db2_username", "username", "");
    Password = value("db2_password", "password", "");
    Database = value("db2_server", "server", "");
    Protocol = value("db2_protocol", "protocol", "Standard");
    HostName = value("db2_hostname", "hostname", "");
    Port = value("db2_port", "port", "");
    // "db2_unicode" has no plain fallback; its value is lower-cased, so "TRUE" is kept as "true".
    std::string unicode = value("db2_unicode", "", "");
    UseUnicode = unicode.empty() ? "False" : LowerCase(unicode);
}

std::string TDB2DBLogonOption::ToParams() const {
    // The text starts with a blank so it can be appended to a command line; every value is quoted.
    return " db2_username=\"" + UserName + "\" db2_password=\"" + Password + "\" db2_server=\"" + Database +
           "\" db2_protocol=\"" + Protocol + "\" db2_hostname=\"" + HostName + "\" db2_port=\"" + Port +
           "\" db2_unicode=\"" + UseUnicode + "\"";
}

void TDB2DBLogonOption::ReadFromConnection(const TDBConnection& connection) {
    UserName = connection.Username();
    Password = connection.Password();
    UseUnicode = connection.Option("UseUnicode", "False");
    Database = connection.Database();
    HostName = connection.Server();
    // A port of 0 or less is shown as empty.
    Port = connection.Port() > 0 ? std::to_string(connection.Port()) : "";
    // The protocol is derived from whether there is a host; a server text made of pairs can
    // override it below.
    Protocol = HostName.empty() ? "Standard" : "TCPIP";
    if (connection.Server().find('=') != std::string::npos) {
        // A server text of "Database=..;Protocol=..;Hostname=..;Port=.." pairs.
        HostName.clear();
        // "Database=SAMPLE;Protocol=TCPIP;Hostname=db1;Port=50000" gives those four fields; pairs
        // without '=' and unknown names are skipped.
        for (const auto& pair : Split(connection.Server(), ';')) {
            size_t eq = pair.find('=');
            if (eq == std::string::npos) continue;
            std::string name = Trim(pair.substr(0, eq)), v = Trim(pair.substr(eq + 1));
            if (SameText(name, "Database")) Database = v;
            else if (SameText(name, "Protocol")) Protocol = v;
            else if (SameText(name, "Hostname")) HostName = v;
            else if (SameText(name, "Port")) Port = v;
        }
    }
}

void TDB2DBLogonOption::ApplyToConnection(TDBConnection& connection) const {
    connection.SetProviderName("DB2");
    connection.SetServer(HostName);
    long long port = 0;
    // The port is trimmed first; text that is not a number becomes 0.
    connection.SetPort(TryStrToInt64(Trim(Port), port) ? static_cast<int>(port) : 0);
    connection.SetDatabase(Database);
    connection.SetUsername(UserName);
    connection.SetPassword(Password);
    connection.SetOption("UseUnicode", UseUnicode);
}

std::string TDB2DBLogonOption::ConnectionDesc(const TDBConnection&) const {
    // The match is case-sensitive, so only "Standard" gives the short form "user@SAMPLE".
    if (Protocol == "Standard") return UserName + "@" + Database;
    return UserName + "@" + HostName + ":" + Port + ":" + Database;
}

// ---- SQLite ----

bool TSqliteDBLogonOption::Validate() {
    Message.clear();
    // A name made only of blanks counts as missing.
    if (Trim(Database).empty()) Message = "Please choose/enter the database file.";
    return Message.empty();
}

void TSqliteDBLogonOption::LoadFromRegistry(const std::string& entry) {
    TDBLogonOption::LoadFromRegistry(entry);
    Database = RegText(EntryKey(entry), "Database");
    OdbcDriver = RegText(EntryKey(entry), "OdbcDriver");
}

void TSqliteDBLogonOption::SaveToRegistry(const std::string& entry) const {
    TDBLogonOption::SaveToRegistry(entry);
    TSettingsStore::WriteRegString(EntryKey(entry), "Database", Database);
    // The ODBC driver is written only when one is set.
    if (!OdbcDriver.empty()) TSettingsStore::WriteRegString(EntryKey(entry), "OdbcDriver", OdbcDriver);
}

void TSqliteDBLogonOption::LoadFromFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromFile(fileName, section);
    Database = TIniFile(fileName).ReadString(section, "Database", "");
    OdbcDriver = TIniFile(fileName).ReadString(section, "OdbcDriver", "");
    // LockTimeout is trimmed, so a value made of blanks counts as unset.
    LockTimeout = Trim(TIniFile(fileName).ReadString(section, "LockTimeout", ""));
    // A relative file name is taken from the session file's folder.
    if (!Database.empty() && Database[0] != '/') {
        std::string dir = ExtractFileDir(fileName);
        if (!dir.empty()) Database = dir + "/" + Database;
    }
}

void TSqliteDBLogonOption::SaveToFile(const std::string& fileName, const std::string& section) const {
    TDBLogonOption::SaveToFile(fileName, section);
    TIniFile(fileName).WriteString(section, "Database", Database);
    if (!OdbcDriver.empty()) TIniFile(fileName).WriteString(section, "OdbcDriver", OdbcDriver);
    if (!LockTimeout.empty()) TIniFile(fileName).WriteString(section, "LockTimeout", LockTimeout);
}

void TSqliteDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
    // The file name is looked up under "database", then "db2_server", then "server".
    Database = ParamValue(params, "database");
    if (Database.empty()) Database = ParamValue(params, "db2_server");
    if (Database.empty()) Database = ParamValue(params, "server");
    OdbcDriver = ParamValue(params, "odbcdriver");
    LockTimeout = Trim(ParamValue(params, "locktimeout"));
    // A database file takes no password, so any earlier one is dropped.
    Password.clear();
    std::string unicode = ParamValue(params, "db2_unicode");
    UseUnicode = unicode.empty() ? "False" : LowerCase(unicode);
}

std::string TSqliteDBLogonOption::ToParams() const {
    // Unlike the DB2 text, this one names its type, so a reader of the parameters can choose the
    // SQLite options.
    std::string text = " dbtype=\"SQLite\" database=\"" + Database + "\"";
    if (!OdbcDriver.empty()) text += " odbcdriver=\"" + OdbcDriver + "\"";
    if (!LockTimeout.empty()) text += " locktimeout=\"" + LockTimeout + "\"";
    return text;
}

void TSqliteDBLogonOption::ReadFromConnection(const TDBConnection& connection) {
    Database = connection.Database();
    UseUnicode = connection.Option("UseUnicode", "False");
    LockTimeout = connection.Option("LockTimeout");
}

void TSqliteDBLogonOption::ApplyToConnection(TDBConnection& connection) const {
    connection.SetProviderName("SQLite");
    // Server, port, user and password are cleared, so nothing from an earlier logon to another
    // type carries over.
    connection.SetServer("");
    connection.SetPort(0);
    connection.SetDatabase(Database);
    connection.SetUsername("");
    connection.SetPassword("");
    connection.SetOption("UseUnicode", UseUnicode);
    connection.SetOption("LockTimeout", LockTimeout);
    // The connection string is set in both cases, so one left from an earlier ODBC logon is
    // replaced by "".
    connection.SetOption("ConnectionString",
                         OdbcDriver.empty() ? "" : "DRIVER=" + OdbcValue(OdbcDriver) + ";Database=" + OdbcValue(Database) + ";");
}

// The file path alone names the recent-database entry.
std::string TSqliteDBLogonOption::ConnectionDesc(const TDBConnection&) const { return Database; }

}  // namespace lw
