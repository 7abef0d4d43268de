// Logon options and their three stores: an entry of the recent-database list
// in the settings store, the logon section of a session file, and the
// command-line parameters. TLogonOption holds the password, TDBLogonOption
// the Unicode and SSH switches; one subclass per database type is registered
// as type + "DBLogonOption" (TDB2DBLogonOption, TSqliteDBLogonOption,
// TPostgresDBLogonOption).
// Passwords are stored enciphered (PasswordCipher.h) and never described.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "db/SSHTunnel.h"

namespace lw {

class TDBConnection;

// Command-line parameters: "name=value" texts; names compare without regard
// to case, values are trimmed. Empty when the name is missing.
std::string ParamValue(const std::vector<std::string>& params, const std::string& name);

class TLogonOption : public TObject {
    LW_CLASS(TLogonOption)
public:
    std::string Password;
    bool SavePassword = false;
    bool PasswordEnciphered = false;  // as read
    std::string Message;              // the reason of the last failed Validate
};

class TDBLogonOption : public TLogonOption {
    LW_CLASS(TDBLogonOption)
public:
    TDBLogonOption();
    std::string UseUnicode = "False";
    bool UseSSH = false;
    TSSHConnectionOption& SSH() { return *ssh_; }
    const TSSHConnectionOption& SSH() const { return *ssh_; }

    // "Software\Kestrova\" + the type name + "List" ("PostgreSQL" becomes
    // "Postgres", "SQL Server" "SqlServer").
    virtual std::string RegistryRoot() const;
    virtual bool Validate() = 0;
    // The entry's key: RegistryRoot + "\" + entry with every "\" as "//".
    virtual void LoadFromRegistry(const std::string& entry);
    virtual void SaveToRegistry(const std::string& entry) const;
    virtual void LoadFromFile(const std::string& fileName, const std::string& section);
    virtual void SaveToFile(const std::string& fileName, const std::string& section) const;
    // The database type name ("DB2", "SQLite", "PostgreSQL").
    virtual std::string LogonType() const { return DBType(); }
    virtual void LoadFromParams(const std::vector<std::string>& params) = 0;
    // The logon parameters as a command-line text (with the password).
    virtual std::string ToParams() const = 0;
    // "DBType: %s, UseSSH: %s, UseUnicode: %s"; never the password.
    virtual std::string Description() const;
    virtual void ReadFromConnection(const TDBConnection& connection) = 0;
    virtual void ApplyToConnection(TDBConnection& connection) const = 0;
    virtual std::string DBType() const = 0;
    // The SSH values from the tunnel (when there is one), then ReadFromConnection.
    virtual void ReadFrom(const TDBConnection& connection, const TSSHTunnel* tunnel);
    // The SSH values into the tunnel (when there is one), then ApplyToConnection.
    virtual void ApplyTo(TDBConnection& connection, TSSHTunnel* tunnel) const;
    virtual void ConnectionCreated(TDBConnection&) {}
    virtual void AfterConnect(TDBConnection&) {}
    // The name of the recent-database entry and of the destination.
    virtual std::string ConnectionDesc(const TDBConnection& connection) const = 0;
    // The ODBC driver the options name ("" for none or a type without the choice).
    virtual std::string OdbcDriverChoice() const { return {}; }

    // The entries of the recent-database list ("LastTime" left out, "//" and
    // "_$slash$_" turned back into "\").
    std::vector<std::string> RegistryEntries() const;
    // The value "Last" + kind + "Server" of the root key (kind "" in this product).
    std::string LastEntry(const std::string& kind = "") const;
    void SetLastEntry(const std::string& entry, const std::string& kind = "") const;

protected:
    std::string EntryKey(const std::string& entry) const;
    // Whether SaveToFile writes the (enciphered) password into the session
    // section: only when the user ticked "Save Password".
    virtual bool SessionFileKeepsPassword() const { return SavePassword; }

private:
    std::unique_ptr<TSSHConnectionOption> ssh_;
};

class TDB2DBLogonOption : public TDBLogonOption {
    LW_CLASS(TDB2DBLogonOption)
public:
    std::string UserName;
    std::string Database;  // database name or cataloged alias
    std::string Protocol;  // "TCPIP" or "Standard"
    std::string HostName;
    std::string Port;

    bool Validate() override;
    void LoadFromRegistry(const std::string& entry) override;
    void SaveToRegistry(const std::string& entry) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromParams(const std::vector<std::string>& params) override;
    std::string ToParams() const override;
    void ReadFromConnection(const TDBConnection& connection) override;
    void ApplyToConnection(TDBConnection& connection) const override;
    std::string DBType() const override { return "DB2"; }
    // user@host:port:database, or user@database for the protocol "Standard".
    std::string ConnectionDesc(const TDBConnection& connection) const override;
};

// The embedded destination: the database is a file path; no user, password
// or host. The session section writes "DBType" = "SQLite".
class TSqliteDBLogonOption : public TDBLogonOption {
    LW_CLASS(TSqliteDBLogonOption)
public:
    std::string Database;  // the database file
    // An ODBC driver (a registered name or the driver library's path): when
    // set, the database file is reached through ODBC with this driver
    // instead of the native library. Key "OdbcDriver", parameter "odbcdriver".
    std::string OdbcDriver;
    // Seconds a run waits for another program's lock on the file before it
    // fails; empty for the default (60). Key "LockTimeout", parameter
    // "locktimeout".
    std::string LockTimeout;

    bool Validate() override;
    void LoadFromRegistry(const std::string& entry) override;
    void SaveToRegistry(const std::string& entry) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // "database" (or "db2_server"/"server") names the file; "odbcdriver" the ODBC driver.
    void LoadFromParams(const std::vector<std::string>& params) override;
    std::string ToParams() const override;
    void ReadFromConnection(const TDBConnection& connection) override;
    void ApplyToConnection(TDBConnection& connection) const override;
    std::string DBType() const override { return "SQLite"; }
    std::string ConnectionDesc(const TDBConnection& connection) const override;
    std::string OdbcDriverChoice() const override { return OdbcDriver; }
};

// A PostgreSQL server through libpq. Database holds a database name, a
// libpq connection string ("host=... dbname=...") or a URI
// ("postgresql://user@host:5432/db"); HostName, Port and UserName, when set,
// override what it gives. A password written into the connection text is
// taken out of it into Password, so that the text can be shown and logged.
// Without a password libpq's own sources apply (PGPASSWORD, ~/.pgpass).
// LockTimeout (seconds, default 60) bounds every wait for a lock held by
// another session. StallTimeout (seconds, default 300, 0 for none) bounds
// how long a write to the table (a COPY, a batch of statements, a commit)
// may go without a word from the server before the connection is given up
// as silent. With OdbcDriver set (a registered driver name such as
// "PostgreSQL Unicode", or the driver library's path) the server is reached
// through that ODBC driver instead of libpq: the same fields, rows written
// one statement at a time. Keys "Database", "Hostname", "Port", "Username",
// "LockTimeout", "StallTimeout", "OdbcDriver"; parameters "database",
// "hostname", "port", "username", "locktimeout", "stalltimeout", "odbcdriver". The session section writes
// "DBType" = "PostgreSQL".
class TPostgresDBLogonOption : public TDBLogonOption {
    LW_CLASS(TPostgresDBLogonOption)
public:
    static constexpr const char* kDefaultLockTimeout = "60";
    static constexpr const char* kDefaultStallTimeout = "300";

    std::string Database;
    std::string HostName;
    std::string Port;
    std::string UserName;
    std::string LockTimeout = kDefaultLockTimeout;
    std::string StallTimeout = kDefaultStallTimeout;
    std::string OdbcDriver;

    // The fields the logon window shows, in order: "Host", "Port",
    // "Database", "User", "Password" (a connection string or URI goes into
    // "Database").
    static const std::vector<std::string>& FieldCaptions();

    bool Validate() override;
    void LoadFromRegistry(const std::string& entry) override;
    void SaveToRegistry(const std::string& entry) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromParams(const std::vector<std::string>& params) override;
    // Without the password: a batch run takes it from libpq's own sources.
    std::string ToParams() const override;
    void ReadFromConnection(const TDBConnection& connection) override;
    void ApplyToConnection(TDBConnection& connection) const override;
    std::string DBType() const override { return "PostgreSQL"; }
    // user@host:port/database of the connection text and fields, never the password.
    std::string ConnectionDesc(const TDBConnection& connection) const override;

    // The ODBC connection text of the fields for the driver (without user
    // and password, which the connection adds).
    std::string OdbcDriverChoice() const override { return OdbcDriver; }
    std::string OdbcConnectionText() const;

protected:
    // Never: a batch run takes the password from PGPASSWORD or ~/.pgpass.
    bool SessionFileKeepsPassword() const override { return false; }

private:
    // Moves a password out of Database into Password.
    void TakePasswordOutOfDatabase();
};

}  // namespace lw
