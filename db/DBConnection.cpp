#include "db/DBConnection.h"

#include <filesystem>

#include "base/Error.h"
#include "base/SettingsStore.h"
#include "db/DB2ConnectionText.h"
#include "db/DBBackend.h"

namespace lw {

TDBConnection::TDBConnection() = default;

TDBConnection::~TDBConnection() { Disconnect(); }

std::string TDBConnection::Option(const std::string& name, const std::string& def) const {
    auto it = options_.find(name);
    return it == options_.end() ? def : it->second;
}

bool TDBConnection::OptionBool(const std::string& name, bool def) const {
    auto it = options_.find(name);
    if (it == options_.end()) return def;
    bool value = def;
    return TSettingsStore::TextToBool(it->second, value) ? value : def;
}

bool TDBConnection::UsesOdbc() const {
    return !Trim(Option("ConnectionString")).empty() ||
           !(SameText(providerName_, "SQLite") || SameText(providerName_, "PostgreSQL"));
}

std::string TDBConnection::OdbcDriverName() { return session_ && UsesOdbc() ? session_->DriverName() : std::string(); }

bool TDBConnection::IsNativePostgres() const { return SameText(providerName_, "PostgreSQL") && !UsesOdbc(); }

std::vector<std::pair<std::string, std::string>> TDBConnection::PostgresKeywords() const {
    // The database text first: a connection string or URI in it is expanded,
    // and the fields set one by one after it override what it gives.
    std::vector<std::pair<std::string, std::string>> k;
    k.emplace_back("dbname", database_);
    if (!Trim(server_).empty()) k.emplace_back("host", Trim(server_));
    if (port_ > 0) k.emplace_back("port", std::to_string(port_));
    if (!Trim(username_).empty()) k.emplace_back("user", Trim(username_));
    // Without a password here libpq looks in PGPASSWORD and ~/.pgpass.
    if (!password_.empty()) k.emplace_back("password", password_);
    k.emplace_back("fallback_application_name", "loamwick");
    return k;
}

std::string TDBConnection::OdbcConnectionText(bool maskPassword) const {
    std::string text = Trim(Option("ConnectionString"));
    if (!text.empty()) {
        if (!text.empty() && text.back() != ';') text += ';';
        if (!username_.empty() && !ContainsText(text, "UID=")) text += "UID=" + OdbcValue(username_) + ";";
        if (!password_.empty() && !ContainsText(text, "PWD=")) text += "PWD=" + (maskPassword ? std::string("***") : OdbcValue(password_)) + ";";
        return text;
    }
    if (SameText(providerName_, "DB2")) return DB2ConnectionText(*this, maskPassword);
    throw DatabaseError("No database access for the provider \"" + providerName_ +
                        "\": give an ODBC connection text in the option \"ConnectionString\".");
}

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
    Disconnect();
    if (UsesOdbc()) {
        try {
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
            if (!viaAlias || e.SqlState != "IM002") throw;
            throw DatabaseError(std::string(e.what()) + "\nThe database \"" + database_ +
                                    "\" is taken as a cataloged alias because no host name is given: define it as an "
                                    "ODBC data source (odbc.ini) for IBM's DB2 CLI driver, or give the host name and port.",
                                e.SqlState, e.NativeCode);
        }
    } else if (IsNativePostgres()) {
        std::vector<std::string> setup;
        long long seconds = 0;
        if (TryStrToInt64(Trim(Option("LockTimeout")), seconds) && seconds >= 0)
            setup.push_back("SET lock_timeout = " + std::to_string(seconds * 1000));
        session_ = dbi::OpenPostgresSession(PostgresKeywords(), setup);
    } else {
        if (Trim(database_).empty()) throw DatabaseError("No SQLite database file is given.");
        std::error_code ec;
        const bool existed = std::filesystem::exists(database_, ec);
        session_ = dbi::OpenSqliteSession(database_);
        createdFile_ = !existed;
    }
    ++generation_;
}

void TDBConnection::Disconnect() noexcept {
    if (!session_) return;
    if (inTransaction_) {
        try {
            session_->Rollback();
        } catch (...) {
        }
        inTransaction_ = false;
    }
    session_.reset();
}

dbi::TSession& TDBConnection::Session() {
    if (!session_) throw DatabaseError("Connection is not open.");
    return *session_;
}

void TDBConnection::StartTransaction() {
    if (inTransaction_) throw DatabaseError("A transaction is already active.");
    Session().Begin();
    inTransaction_ = true;
}

void TDBConnection::Commit() {
    if (!inTransaction_) throw DatabaseError("No transaction is active.");
    Session().Commit();
    inTransaction_ = false;
}

void TDBConnection::Rollback() {
    if (!inTransaction_) throw DatabaseError("No transaction is active.");
    inTransaction_ = false;
    Session().Rollback();
}

TDBTransaction::TDBTransaction(TDBConnection& connection) : connection_(connection) {
    connection_.StartTransaction();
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
    active_ = false;
    connection_.Commit();
}

void TDBTransaction::Rollback() {
    if (!active_) throw DatabaseError("No transaction is active.");
    active_ = false;
    connection_.Rollback();
}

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
        out += "***";
    }
    return out;
}

std::string OdbcValue(const std::string& value) {
    bool plain = value.find_first_of(";{}=") == std::string::npos && value == Trim(value);
    if (plain) return value;
    return "{" + ReplaceAll(value, "}", "}}") + "}";
}

void TDBConnection::Interrupt() noexcept {
    if (session_) session_->Interrupt();
}

}  // namespace lw
