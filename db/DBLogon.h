// The logon of one database side: it owns the connection, the logon options
// of the database type and, when the options ask for one, the SSH tunnel. It
// opens the connection from a session file's logon section or from
// command-line parameters, keeps it alive, and closes it.
//
// The database type can change with a logon: the section key "DBType"
// (missing means "DB2") and the parameter "dbtype" (default "DB2") choose it;
// "SQLite" selects the embedded destination, whose database is a file
// (created when missing); "PostgreSQL" a server reached through libpq.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/DBConnection.h"
#include "db/LogonOption.h"
#include "db/SSHTunnel.h"

namespace lw {

class TDBLogon {
public:
    explicit TDBLogon(const std::string& dbType);
    ~TDBLogon();
    TDBLogon(const TDBLogon&) = delete;
    TDBLogon& operator=(const TDBLogon&) = delete;

    // The current database type, normalised ("DB2", "Sqlite").
    const std::string& DBType() const { return dbType_; }
    // Recreates the logon options for another type (the connection is closed
    // first); nothing happens when the type is the current one. A type
    // without registered logon options raises "Unknown database type: "<type>".".
    void SetDBType(const std::string& dbType);

    // Reads the options from the section (errors while reading, such as a
    // corrupt enciphered password, are raised as they are), applies them,
    // opens the tunnel when asked, connects. Failures raise
    // "Can not via ini login database <database>. " + the reason (with
    // "At SSH connect: " before a tunnel failure). Returns Connected.
    // A DB2 section without a saved password takes db2PasswordWhenNone.
    bool LogonFromFile(const std::string& fileName, const std::string& section,
                       const std::string& db2PasswordWhenNone = {});
    // The same from "name=value" parameters, without a tunnel; failures raise
    // "Can not via cmd login database <database>. " + the reason.
    bool LogonFromParams(const std::vector<std::string>& params);
    // The options as they stand (from a dialog or a settings entry).
    bool LogonWithOptions(bool useTunnel = true);
    // Loads a recent-database entry and logs on with it; on success the entry
    // becomes the last one used.
    bool LogonFromRegistry(const std::string& entry);

    // After a successful logon from the logon window: the options become the
    // recent-database entry named ConnectionDesc, which becomes the last one
    // used; a debug line with the options' Description is logged.
    void RememberLogon();

    // Shows the logon window (the registered "TDBLogonForm") in single-logon
    // mode; true when the connection is open afterwards (then AfterConnect).
    bool LogonByDialog();

    // Disconnects, then closes the tunnel.
    void Logoff();
    bool IsConnected() const { return connection_->Connected(); }
    // Pings with the dialect's ping query (or trusts the connected state when
    // there is none); reconnects once when the ping fails, showing the error
    // through the prompter. Returns the connected state afterwards.
    bool EnsureConnected();
    std::string ConnectionDesc() const { return options_->ConnectionDesc(*connection_); }

    TDBLogonOption& LogonOption() { return *options_; }
    TDBConnection& Connection() { return *connection_; }
    TSSHTunnel* Tunnel() { return tunnel_.get(); }
    // Hands in a tunnel (the tunnel library's, or a test's); owned.
    void SetTunnel(std::unique_ptr<TSSHTunnel> tunnel);

private:
    bool Connect(const std::string& failurePrefix, bool useTunnel);
    void OpenTunnel();

    std::string dbType_;
    std::unique_ptr<TDBConnection> connection_;
    std::unique_ptr<TDBLogonOption> options_;
    std::unique_ptr<TSSHTunnel> tunnel_;
};

}  // namespace lw
