// A database connection of the data-access layer. The provider name picks the
// dialect and the backend: "SQLite" opens the database file named by
// Database with the native library (the file is created when missing);
// "DB2" goes through ODBC to IBM's CLI driver (see DB2ConnectionText);
// "PostgreSQL" opens a libpq connection (see IsNativePostgres). The
// option "ConnectionString" (an ODBC connection text) sends any provider
// through ODBC with that text, the provider still choosing the dialect.
// The password never appears in a description, a log line or an error text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/StrUtil.h"

namespace lw {

namespace dbi {
class TSession;
}

// Seconds a PostgreSQL logon waits for the server unless the connection
// text or PGCONNECT_TIMEOUT says otherwise.
inline constexpr const char* kPostgresConnectTimeout = "30";

class TDBConnection {
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    const std::string& ProviderName() const { return providerName_; }
    void SetProviderName(std::string v) { providerName_ = std::move(v); }
    const std::string& Server() const { return server_; }
    void SetServer(std::string v) { server_ = std::move(v); }
    int Port() const { return port_; }
    void SetPort(int v) { port_ = v; }
    const std::string& Database() const { return database_; }
    void SetDatabase(std::string v) { database_ = std::move(v); }
    const std::string& Username() const { return username_; }
    void SetUsername(std::string v) { username_ = std::move(v); }
    const std::string& Password() const { return password_; }
    void SetPassword(std::string v) { password_ = std::move(v); }
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool v) { loginPrompt_ = v; }

    // Provider options such as "UseUnicode" ("True"/"False"); names compare
    // without regard to case.
    void SetOption(const std::string& name, const std::string& value) { options_[name] = value; }
    std::string Option(const std::string& name, const std::string& def = "") const;
    bool HasOption(const std::string& name) const { return options_.count(name) != 0; }
    // The option read as a boolean ("True", "-1", "1"...); def when absent.
    bool OptionBool(const std::string& name, bool def = false) const;

    // Opens the connection (closing it first when open). Raises DatabaseError.
    void Connect();
    void Disconnect() noexcept;
    bool Connected() const { return session_ != nullptr; }
    // Increases on every Connect: prepared queries of an older session re-prepare.
    uint64_t Generation() const { return generation_; }

    // Transactions: one at a time. Commit and Rollback without one raise.
    // Inside a unit of work they are steps of it (see BeginUnit).
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // A unit of work: one database transaction around a whole run, so that
    // nothing of the run is kept unless all of it is. While it is open, the
    // transactions above are its steps: on SQLite and PostgreSQL savepoints
    // (Commit keeps the step's work inside the unit, Rollback takes back the
    // step alone); through ODBC they are not marked at all, and a Rollback
    // takes back the whole unit, which CommitUnit then refuses to commit.
    void BeginUnit();
    // Commits the unit (and a step still open). Raises when a step's
    // Rollback took the unit back, or when the commit fails.
    void CommitUnit();
    // Takes back everything since BeginUnit; nothing when no unit is open.
    void RollbackUnit();
    bool InUnit() const { return unitOpen_; }

    // The option "LockTimeout": the seconds a statement waits for a lock
    // another session holds before it fails (default 60).
    static constexpr long long kDefaultLockTimeoutSeconds = 60;
    long long LockTimeoutSeconds() const;

    // True when the connection goes through ODBC.
    bool UsesOdbc() const;
    // True when the last Connect created the (native SQLite) database file.
    bool CreatedDatabaseFile() const { return createdFile_; }
    // The ODBC driver's own name (SQLGetInfo SQL_DRIVER_NAME); empty when
    // the connection is closed or does not go through ODBC.
    std::string OdbcDriverName();
    // The provider "PostgreSQL" without an ODBC connection text: libpq. The
    // database holds a connection string or URI (the password never kept in
    // it, see TPostgresDBLogonOption); server, port, user and password
    // override its values; the option "LockTimeout" (seconds) bounds every
    // wait for a lock.
    bool IsNativePostgres() const;
    // The ODBC connection text with the password replaced by "***".
    std::string MaskedConnectionText() const;
    // user@server:port:database without a password, for logs.
    std::string Description() const;

    // Asks the statement another thread is running on this connection to
    // stop (SQLite; other backends finish the statement). Safe from any
    // thread while the connection stays open.
    void Interrupt() noexcept;

    // The open session; raises DatabaseError "Connection is not open." when closed.
    dbi::TSession& Session();

private:
    std::string OdbcConnectionText(bool maskPassword) const;
    void RunControl(const char* sql);
    std::vector<std::pair<std::string, std::string>> PostgresKeywords() const;

    std::string providerName_;
    std::string server_;
    int port_ = 0;
    std::string database_;
    std::string username_;
    std::string password_;
    bool loginPrompt_ = false;
    std::map<std::string, std::string, TextLess> options_;
    std::unique_ptr<dbi::TSession> session_;
    uint64_t generation_ = 0;
    bool inTransaction_ = false;
    bool unitOpen_ = false;
    bool unitLost_ = false;
    bool createdFile_ = false;
};

// A transaction that rolls back unless committed. A failing rollback in the
// destructor is swallowed, so it never hides the error that unwound the scope.
class TDBTransaction {
public:
    explicit TDBTransaction(TDBConnection& connection);
    ~TDBTransaction();
    TDBTransaction(const TDBTransaction&) = delete;
    TDBTransaction& operator=(const TDBTransaction&) = delete;
    void Commit();
    void Rollback();
    bool Active() const { return active_; }

private:
    TDBConnection& connection_;
    bool active_ = false;
};

// The message of a wait for a lock on table (its name as written in SQL)
// that outlasted the connection's lock time-out (SQLSTATE 55P03), with the
// database's own words (cause) after it.
std::string LockTimeoutMessage(const TDBConnection& connection, const std::string& table, const std::string& cause);

// An ODBC connection-text value, wrapped in braces when it holds ";", "{",
// "}", "=" or blanks at its ends ("}" doubled inside), so that no value can
// add keywords of its own.
std::string OdbcValue(const std::string& value);

// The text with the value of every "PWD=" and "PASSWORD=" field (any case,
// braced values with doubled "}" included) replaced by "***". Masks by field,
// never by searching for the password's text, so a short password does not
// blank other words and an escaped one is still masked.
std::string MaskPasswordFields(const std::string& text);

// The text (a PostgreSQL connection text, or a message that may hold one)
// with every password in it replaced by "***", also where libpq cannot read
// the text: the value of every key=value field whose key names a password
// ("password", "sslpassword", a misspelt "pasword", "pwd"; quoted or not,
// an unbalanced quote masking the rest of the text), the password of a
// URI's user-info ("postgresql://user:***@host") and of its "password="
// query parameter, and the token libpq names when a percent-escape in such
// a password is bad (in text, or in connectionText, the connection text a
// message of libpq's is about). Masks by field, never by searching for a
// known text.
std::string MaskConnectionPasswords(const std::string& text, const std::string& connectionText = {});

}  // namespace lw
