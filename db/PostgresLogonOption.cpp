// The logon options of a PostgreSQL server (see LogonOption.h).
#include <libpq-fe.h>

#include <map>

#include "base/IniFile.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/LogonOption.h"

namespace lw {

namespace {

// Only these two URI scheme prefixes count; callers pass trimmed text, so leading blanks in
// Database do not hide a URI.
bool IsUri(const std::string& text) {
    return StartsText("postgresql://", text) || StartsText("postgres://", text);
}

// The keywords a connection text sets; empty for a plain database name or
// a text libpq cannot read (libpq reports that when connecting).
std::vector<std::pair<std::string, std::string>> ParseConnectionText(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    // A plain name such as "sales" has neither a URI prefix nor an '=' and yields an empty list,
    // which callers take to mean "use the whole text as dbname"; "host=db dbname=sales" goes on to
    // libpq.
    if (!IsUri(Trim(text)) && text.find('=') == std::string::npos) return out;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    // A parse error text is freed and dropped here; an unreadable text gives null options and so
    // an empty list, and the error shows up when connecting.
    if (error) PQfreemem(error);
    if (!options) return out;
    // libpq returns every keyword it knows, ending with a null keyword; only those the text
    // actually set (non-null val) are kept.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val) out.emplace_back(o->keyword, o->val);
    PQconninfoFree(options);
    return out;
}

std::string QuoteConnValue(const std::string& value) {
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // before a quote would be doubled too. Example: it's becomes 'it\'s'.
    return "'" + ReplaceAll(ReplaceAll(value, "\\", "\\\\"), "'", "\\'") + "'";
}

}  // namespace

const std::vector<std::string>& TPostgresDBLogonOption::FieldCaptions() {
    static const std::vector<std::string> kCaptions = {"Host", "Port", "Database", "User", "Password"};
    return kCaptions;
}

// A password inside Database (keyword or URI form) is moved out so it is not stored or shown with
// the connection text; Password keeps its own value when already set, and the text's password is
// then just dropped.
void TPostgresDBLogonOption::TakePasswordOutOfDatabase() {
    auto keywords = ParseConnectionText(Database);
    bool hasPassword = false;
    for (const auto& [k, v] : keywords) hasPassword = hasPassword || k == "password";
    // Without a password keyword Database is left exactly as typed, URI form included.
    if (!hasPassword) return;
    std::string rebuilt;
    for (const auto& [k, v] : keywords) {
        if (k == "password") {
            if (Password.empty()) Password = v;
            continue;
        }
        if (!rebuilt.empty()) rebuilt += " ";
        rebuilt += k + "=" + QuoteConnValue(v);
    }
    Database = rebuilt;
}

bool TPostgresDBLogonOption::Validate() {
    // Only the first failing check sets Message; each later check runs only while Message is still
    // empty.
    Message.clear();
    if (Trim(Database).empty()) Message = "Please enter the database, a connection string or a URI.";
    long long n = 0;
    // A blank port is allowed (libpq default); otherwise it must parse and lie in 1..65535, so "0"
    // or "70000" fail.
    if (Message.empty() && !Trim(Port).empty() && (!TryStrToInt64(Trim(Port), n) || n <= 0 || n > 65535))
        Message = "The port must be a number from 1 to 65535.";
    // Zero is accepted for both time-outs, negatives and non-numbers are not.
    if (Message.empty() && !Trim(LockTimeout).empty() && (!TryStrToInt64(Trim(LockTimeout), n) || n < 0))
        Message = "The lock time-out must be a number of seconds.";
    if (Message.empty() && !Trim(StallTimeout).empty() && (!TryStrToInt64(Trim(StallTimeout), n) || n < 0))
        Message = "The stall time-out must be a number of seconds.";
    return Message.empty();
}

void TPostgresDBLogonOption::LoadFromRegistry(const std::string& entry) {
    TDBLogonOption::LoadFromRegistry(entry);
    std::string key = EntryKey(entry);
    Database = TSettingsStore::ReadValue(key, "Database", "");
    HostName = TSettingsStore::ReadValue(key, "Hostname", "");
    Port = TSettingsStore::ReadValue(key, "Port", "");
    UserName = TSettingsStore::ReadValue(key, "Username", "");
    LockTimeout = TSettingsStore::ReadValue(key, "LockTimeout", kDefaultLockTimeout);
    StallTimeout = TSettingsStore::ReadValue(key, "StallTimeout", kDefaultStallTimeout);
    OdbcDriver = TSettingsStore::ReadValue(key, "OdbcDriver", "");
    // Runs after every field is read, so a password saved inside the connection text fills
    // Password only if it is still empty then.
    TakePasswordOutOfDatabase();
}

void TPostgresDBLogonOption::SaveToRegistry(const std::string& entry) const {
    TDBLogonOption::SaveToRegistry(entry);
    std::string key = EntryKey(entry);
    TSettingsStore::WriteRegString(key, "Database", Database);
    TSettingsStore::WriteRegString(key, "Hostname", HostName);
    TSettingsStore::WriteRegString(key, "Port", Port);
    TSettingsStore::WriteRegString(key, "Username", UserName);
    TSettingsStore::WriteRegString(key, "LockTimeout", LockTimeout);
    // StallTimeout is written only when it differs from the default; a missing value reads back as
    // kDefaultStallTimeout, so nothing is lost.
    if (StallTimeout != kDefaultStallTimeout) TSettingsStore::WriteRegString(key, "StallTimeout", StallTimeout);
    TSettingsStore::WriteRegString(key, "OdbcDriver", OdbcDriver);
}

void TPostgresDBLogonOption::LoadFromFile(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromFile(fileName, section);
    TIniFile ini(fileName);
    Database = ini.ReadString(section, "Database", "");
    HostName = ini.ReadString(section, "Hostname", "");
    Port = ini.ReadString(section, "Port", "");
    UserName = ini.ReadString(section, "Username", "");
    LockTimeout = ini.ReadString(section, "LockTimeout", kDefaultLockTimeout);
    StallTimeout = ini.ReadString(section, "StallTimeout", kDefaultStallTimeout);
    OdbcDriver = ini.ReadString(section, "OdbcDriver", "");
    TakePasswordOutOfDatabase();
}

void TPostgresDBLogonOption::SaveToFile(const std::string& fileName, const std::string& section) const {
    TDBLogonOption::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "Database", Database);
    ini.WriteString(section, "Hostname", HostName);
    ini.WriteString(section, "Port", Port);
    ini.WriteString(section, "Username", UserName);
    ini.WriteString(section, "LockTimeout", LockTimeout);
    if (StallTimeout != kDefaultStallTimeout) ini.WriteString(section, "StallTimeout", StallTimeout);
    // Unlike the registry, the file gets no OdbcDriver key when it is empty; loading reads a
    // missing key as "".
    if (!OdbcDriver.empty()) ini.WriteString(section, "OdbcDriver", OdbcDriver);
}

void TPostgresDBLogonOption::LoadFromParams(const std::vector<std::string>& params) {
    // Looks up the first parameter name and falls back to the alias when the first is empty; a
    // null alias means no fallback, e.g. only server=x given sets Database to x.
    auto value = [&](const char* name, const char* other) {
        std::string v = ParamValue(params, name);
        return v.empty() && other ? ParamValue(params, other) : v;
    };
    Database = value("database", "server");
    HostName = value("hostname", "host");
    Port = value("port", nullptr);
    UserName = value("username", "user");
    LockTimeout = value("locktimeout", nullptr);
    // Blank time-outs fall back to the defaults, matching ToParams, which leaves default values
    // out.
    if (LockTimeout.empty()) LockTimeout = kDefaultLockTimeout;
    StallTimeout = value("stalltimeout", nullptr);
    if (StallTimeout.empty()) StallTimeout = kDefaultStallTimeout;
    OdbcDriver = value("odbcdriver", nullptr);
    // Cleared first so that a password in the database parameter always ends up in Password.
    Password.clear();
    TakePasswordOutOfDatabase();
}

std::string TPostgresDBLogonOption::ToParams() const {
    // The text starts with a space so it can be appended directly after other parameters.
    std::string text = " dbtype=\"PostgreSQL\" database=\"" + Database + "\"";
    if (!HostName.empty()) text += " hostname=\"" + HostName + "\"";
    if (!Port.empty()) text += " port=\"" + Port + "\"";
    if (!UserName.empty()) text += " username=\"" + UserName + "\"";
    if (LockTimeout != kDefaultLockTimeout) text += " locktimeout=\"" + LockTimeout + "\"";
    if (StallTimeout != kDefaultStallTimeout) text += " stalltimeout=\"" + StallTimeout + "\"";
    if (!OdbcDriver.empty()) text += " odbcdriver=\"" + OdbcDriver + "\"";
    return text;
}

void TPostgresDBLogonOption::ReadFromConnection(const TDBConnection& connection) {
    Database = connection.Database();
    HostName = connection.Server();
    // A port of zero or less is shown as blank, which Validate accepts as "use the default".
    Port = connection.Port() > 0 ? std::to_string(connection.Port()) : "";
    UserName = connection.Username();
    Password = connection.Password();
    LockTimeout = connection.Option("LockTimeout", kDefaultLockTimeout);
    StallTimeout = connection.Option("StallTimeout", kDefaultStallTimeout);
    OdbcDriver = connection.Option("OdbcDriver", "");
}

void TPostgresDBLogonOption::ApplyToConnection(TDBConnection& connection) const {
    connection.SetProviderName("PostgreSQL");
    connection.SetServer(Trim(HostName));
    long long port = 0;
    // An empty or unparsable port is passed on as 0.
    connection.SetPort(TryStrToInt64(Trim(Port), port) ? static_cast<int>(port) : 0);
    connection.SetDatabase(Database);
    connection.SetUsername(Trim(UserName));
    connection.SetPassword(Password);
    connection.SetOption("UseUnicode", "True");
    // Blank time-outs are replaced by the defaults, so the connection always gets a value.
    connection.SetOption("LockTimeout", Trim(LockTimeout).empty() ? std::string(kDefaultLockTimeout) : Trim(LockTimeout));
    connection.SetOption("StallTimeout",
                         Trim(StallTimeout).empty() ? std::string(kDefaultStallTimeout) : Trim(StallTimeout));
    connection.SetOption("OdbcDriver", Trim(OdbcDriver));
    // The ODBC connection string is built only when a driver is named; otherwise it is cleared.
    connection.SetOption("ConnectionString", Trim(OdbcDriver).empty() ? std::string() : OdbcConnectionText());
}

std::string TPostgresDBLogonOption::OdbcConnectionText() const {
    // The driver takes separate fields: a connection string or URI in
    // Database is taken apart, the fields set override it.
    std::map<std::string, std::string> k;
    // Keys come from libpq's keyword names (host, port, dbname, user); the host and port fields
    // then override them. Example: Database "host=a dbname=d" and HostName "b" give
    // Servername=b;Database=d.
    for (const auto& [name, v] : ParseConnectionText(Database)) k[name] = v;
    // Nothing parsed means Database is a plain name, taken whole as the database.
    if (k.empty()) k["dbname"] = Trim(Database);
    if (!Trim(HostName).empty()) k["host"] = Trim(HostName);
    if (!Trim(Port).empty()) k["port"] = Trim(Port);
    std::string text = "DRIVER=" + OdbcValue(Trim(OdbcDriver)) + ";";
    // Reading k["host"] and the like inserts an empty entry when absent, which simply skips that
    // part.
    if (!k["host"].empty()) text += "Servername=" + OdbcValue(k["host"]) + ";";
    if (!k["port"].empty()) text += "Port=" + OdbcValue(k["port"]) + ";";
    text += "Database=" + OdbcValue(k["dbname"]) + ";";
    // A user from the connection text, when the field leaves it open.
    if (Trim(UserName).empty() && !k["user"].empty()) text += "UID=" + OdbcValue(k["user"]) + ";";
    // A refused statement is undone alone, by the driver's savepoint around
    // each statement (the writer relies on it); booleans are booleans.
    text += "Protocol=7.4-2;BoolsAsChar=0;";
    return text;
}

std::string TPostgresDBLogonOption::ConnectionDesc(const TDBConnection&) const {
    // Same merge as OdbcConnectionText, except a user field also overrides the text's user.
    // Example: UserName "bob", no host, Port "5433", Database "sales" gives
    // bob@localhost:5433/sales.
    std::map<std::string, std::string> k;
    for (const auto& [name, v] : ParseConnectionText(Database)) k[name] = v;
    if (k.empty()) k["dbname"] = Trim(Database);
    if (!Trim(HostName).empty()) k["host"] = Trim(HostName);
    if (!Trim(Port).empty()) k["port"] = Trim(Port);
    if (!Trim(UserName).empty()) k["user"] = Trim(UserName);
    std::string desc;
    if (!k["user"].empty()) desc += k["user"] + "@";
    // With no host anywhere the description shows localhost.
    desc += k["host"].empty() ? std::string("localhost") : k["host"];
    if (!k["port"].empty()) desc += ":" + k["port"];
    desc += "/" + k["dbname"];
    return desc;
}

}  // namespace lw
