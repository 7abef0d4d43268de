/*
 * Holds a connection's logon fields and options and turns them into an open backend session. That
 * session is a native SQLite file, a native PostgreSQL session built from libpq keywords, or ODBC
 * whenever a connection text is given or the provider is neither of those. On top of the session
 * it keeps two levels of transaction state: a unit of work begun with BeginUnit, and a transaction
 * inside it that becomes a savepoint on the native backends. TDBTransaction scopes the inner
 * level. The free functions build connection texts and put "***" in place of passwords found in
 * connection strings, URIs and driver messages.
 */
#include "db/DBConnection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Error.h"
#include "base/SettingsStore.h"
#include "db/DB2ConnectionText.h"
#include "db/DBBackend.h"

namespace lw {

TDBConnection::TDBConnection() = default;

// Destroying a connection rolls back any transaction or unit that is still open, through
// Disconnect.
TDBConnection::~TDBConnection() { Disconnect(); }

// An option set to an empty text returns that empty text, not def; only an absent option falls
// back to def.
std::string TDBConnection::Option(const std::string& name, const std::string& def) const {
    auto it = options_.find(name);
    return it == options_.end() ? def : it->second;
}

// A value the settings store cannot read as a boolean falls back to def, just as an absent one
// does.
bool TDBConnection::OptionBool(const std::string& name, bool def) const {
    auto it = options_.find(name);
    if (it == options_.end()) return def;
    bool value = def;
    return TSettingsStore::TextToBool(it->second, value) ? value : def;
}

// A non-blank "ConnectionString" option forces ODBC even for SQLite or PostgreSQL; every other
// provider, DB2 among them, goes through ODBC.
bool TDBConnection::UsesOdbc() const {
    return !Trim(Option("ConnectionString")).empty() ||
           !(SameText(providerName_, "SQLite") || SameText(providerName_, "PostgreSQL"));
}

// Empty when no session is open or when the session is native, so callers need not check either
// case.
std::string TDBConnection::OdbcDriverName() { return session_ && UsesOdbc() ? session_->DriverName() : std::string(); }

bool TDBConnection::IsNativePostgres() const { return SameText(providerName_, "PostgreSQL") && !UsesOdbc(); }

std::vector<std::pair<std::string, std::string>> TDBConnection::PostgresKeywords() const {
    // The database text first: a connection string or URI in it is expanded,
    // and the fields set one by one after it override what it gives.
    std::vector<std::pair<std::string, std::string>> k;
    // Defaults before the database text, so that the text (and libpq's
    // environment) may set them otherwise: a server that takes the TCP
    // connection and never answers ends the logon, and a peer that is gone
    // is noticed by the keepalives.
    if (!std::getenv("PGCONNECT_TIMEOUT")) k.emplace_back("connect_timeout", kPostgresConnectTimeout);
    k.emplace_back("keepalives", "1");
    k.emplace_back("keepalives_idle", "60");
    k.emplace_back("keepalives_interval", "10");
    k.emplace_back("keepalives_count", "6");
    // dbname is passed even when empty. Server and user are trimmed and left out when blank, a
    // port of 0 or less is left out, and the password is passed untrimmed.
    k.emplace_back("dbname", database_);
    if (!Trim(server_).empty()) k.emplace_back("host", Trim(server_));
    if (port_ > 0) k.emplace_back("port", std::to_string(port_));
    if (!Trim(username_).empty()) k.emplace_back("user", Trim(username_));
    // Without a password here libpq looks in PGPASSWORD and ~/.pgpass.
    if (!password_.empty()) k.emplace_back("password", password_);
    k.emplace_back("fallback_application_name", "loamwick");
    return k;
}

// A given connection text wins. Only without one does DB2 build its own text from the fields; any
// other provider raises.
std::string TDBConnection::OdbcConnectionText(bool maskPassword) const {
    std::string text = Trim(Option("ConnectionString"));
    if (!text.empty()) {
        if (!text.empty() && text.back() != ';') text += ';';
        // Example: "DSN=x" with user "a" and a password becomes "DSN=x;UID=a;PWD=<password>;". A
        // text that already holds "UID=" or "PWD=" keeps its own field.
        if (!username_.empty() && !ContainsText(text, "UID=")) text += "UID=" + OdbcValue(username_) + ";";
        if (!password_.empty() && !ContainsText(text, "PWD=")) text += "PWD=" + (maskPassword ? std::string("***") : OdbcValue(password_)) + ";";
        return text;
    }
    if (SameText(providerName_, "DB2")) return DB2ConnectionText(*this, maskPassword);
    throw DatabaseError("No database access for the provider \"" + providerName_ +
                        "\": give an ODBC connection text in the option \"ConnectionString\".");
}

// Text for showing the connection. The native backends describe themselves without a password, and
// a failure to build the ODBC text comes back as its message instead of raising.
std::string TDBConnection::MaskedConnectionText() const {
    if (IsNativePostgres()) return "PostgreSQL " + Description();
    if (!UsesOdbc()) return "SQLite file " + database_;
    try {
        // The given connection text may carry a password field of its own.
        return MaskPasswordFields(OdbcConnectionText(true));
    } catch (const Error& e) {
        return e.what();
    }
}

// Joins the set fields as user@server:port:database and drops a trailing ":" left by an empty
// database. For example, user "u", server "h", port 5432 and database "" give "u@h:5432".
std::string TDBConnection::Description() const {
    std::string desc;
    if (!username_.empty()) desc += username_ + "@";
    if (!server_.empty()) desc += server_ + ":";
    if (port_ > 0) desc += std::to_string(port_) + ":";
    desc += database_;
    if (!desc.empty() && desc.back() == ':') desc.pop_back();
    return desc;
}

void TDBConnection::Connect() {
    // Any open session is rolled back and closed first, so Connect also serves as a reconnect.
    Disconnect();
    if (UsesOdbc()) {
        try {
            // The new session is stored only after the lock time-out is set, so a failed setup
            // leaves the connection closed.
            auto session = dbi::OpenOdbcSession(OdbcConnectionText(false), password_);
            // A PostgreSQL server bounds its waits for locks as it does
            // through libpq.
            long long seconds = 0;
            if (SameText(providerName_, "PostgreSQL") && TryStrToInt64(Trim(Option("LockTimeout")), seconds) &&
                seconds >= 0)
                session->Prepare("SET lock_timeout = " + std::to_string(seconds * 1000))->Execute({});
            session_ = std::move(session);
        } catch (const DatabaseError& e) {
            // A DB2 alias that no ODBC data source names: say what to configure.
            bool viaAlias = SameText(providerName_, "DB2") && Trim(Option("ConnectionString")).empty() &&
                            Trim(server_).empty();
            // IM002 is ODBC's SQLSTATE for a data source name that was not found. Any other error,
            // or a logon that does not go by alias, is raised unchanged.
            if (!viaAlias || e.SqlState != "IM002") throw;
            throw DatabaseError(std::string(e.what()) + "\nThe database \"" + database_ +
                                    "\" is taken as a cataloged alias because no host name is given: define it as an "
                                    "ODBC data source (odbc.ini) for IBM's DB2 CLI driver, or give the host name and port.",
                                e.SqlState, e.NativeCode);
        }
    } else if (IsNativePostgres()) {
        std::vector<std::string> setup;
        long long seconds = 0;
        // The lock time-out becomes a setup statement that the PostgreSQL session runs once after
        // connecting.
        if (TryStrToInt64(Trim(Option("LockTimeout")), seconds) && seconds >= 0)
            setup.push_back("SET lock_timeout = " + std::to_string(seconds * 1000));
        try {
            long long stall = 0;
            // A negative or unreadable StallTimeout means the stall has no bound.
            if (!TryStrToInt64(Trim(Option("StallTimeout")), stall) || stall < 0) stall = 0;
            session_ = dbi::OpenPostgresSession(PostgresKeywords(), setup, static_cast<int>(stall));
        } catch (const DatabaseError& e) {
            // libpq quotes parts of a connection text it cannot read.
            DatabaseError masked(MaskConnectionPasswords(e.what(), database_), e.SqlState, e.NativeCode);
            // The masked copy keeps the SQLSTATE, the native code and the StopsRun flag of the
            // original error.
            masked.StopsRun = e.StopsRun;
            throw masked;
        }
    } else {
        if (Trim(database_).empty()) throw DatabaseError("No SQLite database file is given.");
        std::error_code ec;
        // An exists call that fails counts as a missing file, and createdFile_ then reports the
        // file as made by this open.
        const bool existed = std::filesystem::exists(database_, ec);
        session_ = dbi::OpenSqliteSession(database_,
                                          static_cast<int>(std::min<long long>(LockTimeoutSeconds(), 86400) * 1000));
        createdFile_ = !existed;
    }
    // The generation counts successful connects only, because a failure raises before it is
    // bumped.
    ++generation_;
}

// Returns the LockTimeout option in seconds when it reads as a number of zero or more, and
// kDefaultLockTimeoutSeconds otherwise.
long long TDBConnection::LockTimeoutSeconds() const {
    long long seconds = 0;
    if (TryStrToInt64(Trim(Option("LockTimeout")), seconds) && seconds >= 0) return seconds;
    return kDefaultLockTimeoutSeconds;
}

void TDBConnection::Disconnect() noexcept {
    if (!session_) return;
    // Disconnect is noexcept, so an error from this rollback is swallowed; the session is closed
    // right after it anyway.
    if (inTransaction_ || unitOpen_) {
        try {
            session_->Rollback();
        } catch (...) {
        }
        inTransaction_ = false;
    }
    unitOpen_ = false;
    unitLost_ = false;
    session_.reset();
}

// Every transaction and unit call goes through this, so calls on a closed connection raise instead
// of dereferencing null.
dbi::TSession& TDBConnection::Session() {
    if (!session_) throw DatabaseError("Connection is not open.");
    return *session_;
}

namespace {
// Inside a unit of work, a transaction on the native backends is this savepoint, so its commit and
// rollback touch only its own statements.
constexpr const char* kUnitSavepoint = "SAVEPOINT lw_unit";
constexpr const char* kUnitRelease = "RELEASE SAVEPOINT lw_unit";
constexpr const char* kUnitRollbackTo = "ROLLBACK TO SAVEPOINT lw_unit";
}  // namespace

// Prepares the control statement anew on each call and runs it without parameters.
void TDBConnection::RunControl(const char* sql) { Session().Prepare(sql)->Execute({}); }

void TDBConnection::StartTransaction() {
    if (inTransaction_) throw DatabaseError("A transaction is already active.");
    if (unitOpen_) {
        // On ODBC no savepoint is set; the transaction is only a flag inside the unit's own
        // transaction.
        if (!UsesOdbc()) RunControl(kUnitSavepoint);
        inTransaction_ = true;
        return;
    }
    Session().Begin();
    inTransaction_ = true;
}

void TDBConnection::Commit() {
    if (!inTransaction_) throw DatabaseError("No transaction is active.");
    if (unitOpen_) {
        // Releasing the savepoint keeps its work pending in the unit; nothing is committed until
        // CommitUnit.
        if (!UsesOdbc()) RunControl(kUnitRelease);
        inTransaction_ = false;
        return;
    }
    Session().Commit();
    inTransaction_ = false;
}

void TDBConnection::Rollback() {
    if (!inTransaction_) throw DatabaseError("No transaction is active.");
    // The flag is cleared before any server call, so a failing rollback still leaves no
    // transaction marked active.
    inTransaction_ = false;
    if (unitOpen_) {
        if (UsesOdbc()) {
            // No savepoint to go back to: the whole unit goes, and what
            // follows still runs in a transaction that CommitUnit refuses.
            unitLost_ = true;
            Session().Rollback();
            Session().Begin();
            return;
        }
        // ROLLBACK TO keeps the savepoint, so it is released too, which leaves the unit as it was
        // before StartTransaction.
        RunControl(kUnitRollbackTo);
        RunControl(kUnitRelease);
        return;
    }
    Session().Rollback();
}

void TDBConnection::BeginUnit() {
    // A unit can start only on a connection with no transaction and no unit open.
    if (inTransaction_ || unitOpen_) throw DatabaseError("A transaction is already active.");
    Session().Begin();
    unitOpen_ = true;
    unitLost_ = false;
}

void TDBConnection::CommitUnit() {
    if (!unitOpen_) throw DatabaseError("No unit of work is open.");
    // A transaction still open inside the unit is committed first; on the native backends that
    // releases its savepoint.
    if (inTransaction_) Commit();
    // The unit counts as closed from here on, even when the lost-unit check or the commit below
    // raises.
    unitOpen_ = false;
    if (unitLost_) {
        unitLost_ = false;
        Session().Rollback();
        throw DatabaseError("The unit of work was rolled back when a statement in it failed; nothing of it is committed.");
    }
    try {
        Session().Commit();
    } catch (...) {
        // A commit that failed may leave the transaction open: nothing of it stays.
        try {
            Session().Rollback();
        } catch (...) {
        }
        throw;
    }
}

void TDBConnection::RollbackUnit() {
    // Does nothing without an open unit. The flags are reset before the rollback, so they are
    // clear even if the rollback raises.
    if (!unitOpen_) return;
    inTransaction_ = false;
    unitOpen_ = false;
    unitLost_ = false;
    Session().Rollback();
}

TDBTransaction::TDBTransaction(TDBConnection& connection) : connection_(connection) {
    connection_.StartTransaction();
    // Set only after StartTransaction succeeds. When that call raises, the constructor fails and
    // the destructor never runs.
    active_ = true;
}

TDBTransaction::~TDBTransaction() {
    if (!active_) return;
    try {
        connection_.Rollback();
    } catch (...) {
        // The error that unwound the scope is the one that matters.
    }
}

void TDBTransaction::Commit() {
    if (!active_) throw DatabaseError("No transaction is active.");
    // Cleared before the connection call, so the destructor makes no further rollback whether or
    // not the commit raises.
    active_ = false;
    connection_.Commit();
}

void TDBTransaction::Rollback() {
    if (!active_) throw DatabaseError("No transaction is active.");
    active_ = false;
    connection_.Rollback();
}

// Puts "***" in place of the value of each PASSWORD= or PWD= field of an ODBC text. Example:
// "DSN=x;PWD={a;b}}c};UID=u" becomes "DSN=x;PWD=***;UID=u", because the braced value ends at the
// first "}" that is not doubled.
std::string MaskPasswordFields(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A key starts the text or follows ";", "{" or a blank.
        bool keyStart = i == 0 || std::string_view(";{( \t\n\"',").find(text[i - 1]) != std::string_view::npos;
        size_t keyLength = 0;
        if (keyStart) {
            for (const char* key : {"PASSWORD", "PWD"}) {
                size_t n = std::char_traits<char>::length(key);
                // PASSWORD is tried before PWD. The loop stops at the first key spelt at i even
                // when no "=" follows it, leaving keyLength at 0.
                if (text.size() - i >= n && SameText(text.substr(i, n), key)) {
                    size_t eq = i + n;
                    while (eq < text.size() && text[eq] == ' ') ++eq;
                    if (eq < text.size() && text[eq] == '=') keyLength = eq + 1 - i;
                    break;
                }
            }
        }
        if (keyLength == 0) {
            out += text[i++];
            continue;
        }
        out.append(text, i, keyLength);
        i += keyLength;
        if (i < text.size() && text[i] == '{') {
            // A braced value ends at a "}" that is not doubled.
            size_t j = i + 1;
            while (j < text.size()) {
                if (text[j] == '}') {
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            i = j;
        } else {
            while (i < text.size() && text[i] != ';' && text[i] != '\n') ++i;
        }
        // Whichever form the value had, it becomes "***". The ";" or line feed that ended an
        // unbraced value is copied on the next pass.
        out += "***";
    }
    return out;
}

namespace {

// Characters of a key name in a key=value pair: letters, digits, "_" and "-".
bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// A key that names a password, spelt right or nearly.
bool IsPasswordKey(std::string_view key) {
    // Any key holding "pas" or "pwd" counts, so "password", "passwd", "sslpassword" and "passfile"
    // are all masked.
    std::string k = LowerCase(std::string(key));
    return k.find("pas") != std::string::npos || k.find("pwd") != std::string::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of a value starting at i: a quoted one at its closing quote
// (backslash escapes, or the end of the text when it is unbalanced), an
// unquoted one at a blank or one of stops.
size_t ValueEnd(const std::string& text, size_t i, std::string_view stops) {
    // Example: from the opening quote of 'a\'b' x, the scan steps over the escaped quote and
    // returns the index just past the closing quote.
    if (i < text.size() && (text[i] == '\'' || text[i] == '"')) {
        const char quote = text[i];
        size_t j = i + 1;
        while (j < text.size() && text[j] != quote) j += text[j] == '\\' ? 2 : 1;
        return std::min(text.size(), j + 1);
    }
    size_t j = i;
    while (j < text.size() && !IsBlank(text[j]) && stops.find(text[j]) == std::string_view::npos) {
        if (text[j] == '\\') ++j;
        ++j;
    }
    return std::min(j, text.size());
}

// The password of a URI's user-info ("user:password@") when "://" is at
// scheme: where it starts and ends; npos when there is none.
std::pair<size_t, size_t> UriPassword(const std::string& text, size_t scheme) {
    const size_t start = scheme + 3;
    size_t end = start;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '/' && text[end] != '?' && text[end] != '\'' &&
           text[end] != '"')
        ++end;
    const size_t at = end > start ? text.rfind('@', end - 1) : std::string::npos;
    // An "@" found before the user-info belongs to earlier text, so there is no password.
    if (at == std::string::npos || at < start) return {std::string::npos, std::string::npos};
    const size_t colon = text.find(':', start);
    // User-info with no ":" before its "@" carries only a user name.
    if (colon == std::string::npos || colon > at) return {std::string::npos, std::string::npos};
    return {colon + 1, at};
}

}  // namespace

namespace {

// MaskConnectionPasswords without the tokens of libpq's messages; the raw
// password values found go to secrets.
std::string MaskFields(const std::string& text, std::vector<std::string>& secrets) {
    // Example: "host=h password = 'x y' port=1" gives "host=h password = *** port=1" and adds "'x
    // y'", quotes included, to secrets.
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    bool inQuery = false;  // after the "?" of a URI, before a blank
    while (i < text.size()) {
        const char c = text[i];
        if (c == ':' && text.compare(i, 3, "://") == 0) {
            auto [from, to] = UriPassword(text, i);
            if (from == std::string::npos) {
                out += "://";
                i += 3;
            } else {
                out.append(text, i, from - i);
                out += "***";
                secrets.push_back(text.substr(from, to - from));
                i = to;
            }
            inQuery = false;
            continue;
        }
        // Inside a URI query a value also ends at "&" or "#", and blanks after "=" are not
        // skipped, since a blank ends the query.
        if (c == '?') inQuery = true;
        if (IsBlank(c)) inQuery = false;
        // A key is matched only from the start of a run of key characters, so IsPasswordKey checks
        // the whole run.
        const bool keyStart = IsKeyChar(c) && (i == 0 || !IsKeyChar(text[i - 1]));
        if (!keyStart) {
            out += c;
            ++i;
            continue;
        }
        size_t keyEnd = i;
        while (keyEnd < text.size() && IsKeyChar(text[keyEnd])) ++keyEnd;
        size_t eq = keyEnd;
        while (eq < text.size() && (text[eq] == ' ' || text[eq] == '\t')) ++eq;
        // A word that is not followed by "=" or does not name a password is copied whole, and the
        // scan goes on after it.
        if (eq >= text.size() || text[eq] != '=' || !IsPasswordKey(std::string_view(text).substr(i, keyEnd - i))) {
            out.append(text, i, keyEnd - i);
            i = keyEnd;
            continue;
        }
        size_t value = eq + 1;
        while (!inQuery && value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
        const size_t end = ValueEnd(text, value, inQuery ? std::string_view("&#") : std::string_view());
        out.append(text, i, value - i);
        secrets.push_back(text.substr(value, end - value));
        out += "***";
        i = end;
    }
    return out;
}

}  // namespace

std::string MaskConnectionPasswords(const std::string& text, const std::string& connectionText) {
    std::vector<std::string> secrets;
    // The first pass over the connection text only gathers its raw password values; its masked
    // output is dropped.
    MaskFields(connectionText, secrets);
    std::string out = MaskFields(text, secrets);
    // libpq names the token whose percent-escape is bad: when that token is
    // a password, it is masked too.
    for (const char* lead : {"percent-encoded token: \"", "percent-encoded value: \""}) {
        for (size_t at = out.find(lead); at != std::string::npos; at = out.find(lead, at + 1)) {
            const size_t start = at + std::strlen(lead);
            const size_t close = out.find('"', start);
            // A lead without a closing quote is left as it is.
            if (close == std::string::npos) continue;
            const std::string token = out.substr(start, close - start);
            for (const auto& secret : secrets)
                if (!token.empty() && secret.find(token) != std::string::npos) {
                    out.replace(start, close - start, "***");
                    break;
                }
        }
    }
    return out;
}

std::string LockTimeoutMessage(const TDBConnection& connection, const std::string& table, const std::string& cause) {
    // The time-out is quoted as the option's raw text, or "60" when the option is not set.
    return "The table " + table + " stayed locked by another session for longer than the lock time-out of " +
           connection.Option("LockTimeout", "60") + " seconds: " + cause;
}

// Braces a value that holds ";", "{", "}" or "=", or has blanks at its edges, and doubles each
// "}". For example, "x}y " becomes "{x}}y }", while "abc" stays as it is.
std::string OdbcValue(const std::string& value) {
    bool plain = value.find_first_of(";{}=") == std::string::npos && value == Trim(value);
    if (plain) return value;
    return "{" + ReplaceAll(value, "}", "}}") + "}";
}

// Forwards to the session without taking the connection's lock, and does nothing when no session
// is open.
void TDBConnection::Interrupt() noexcept {
    if (session_) session_->Interrupt();
}

}  // namespace lw
