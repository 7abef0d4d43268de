/*
 * Runs the logon of one database side. The constructor builds the connection and the logon options
 * for the type. Each Logon entry point fills the options from its source and passes to Connect,
 * which applies the options and, when allowed, opens an SSH tunnel that points the connection at a
 * local port. Connect then connects and wraps any failure in a prefixed message with passwords
 * masked. SetDBType replaces the options after closing the connection, and Logoff and the
 * destructor disconnect under the connection lock before closing the tunnel.
 */
#include "db/DBLogon.h"

#include <algorithm>

#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Log.h"
#include "base/Prompter.h"
#include "base/StrUtil.h"
#include "db/ConnectionLock.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/LogonDialog.h"
#include "db/OdbcDriverPolicy.h"

namespace lw {

// dbType_ keeps the normalised form, while both factories are handed the type as given.
TDBLogon::TDBLogon(const std::string& dbType) {
    dbType_ = NormalizeDBType(dbType);
    connection_ = TDBObjectFactory::CreateConnection(dbType);
    options_ = TDBObjectFactory::CreateDBLogonOption(dbType);
}

TDBLogon::~TDBLogon() { Logoff(); }

void TDBLogon::SetDBType(const std::string& dbType) {
    // Types are compared in normalised form, so the same type spelled another way is a no-op and
    // the open connection stays up.
    if (NormalizeDBType(dbType) == NormalizeDBType(dbType_)) return;
    if (!TRttiUtil::IsRegistered(DBClassName(dbType, "DBLogonOption")))
        throw Error("Unknown database type: \"" + dbType + "\".");
    // The new options are created before Logoff, so a failing creation leaves the current
    // connection and options untouched.
    auto options = TDBObjectFactory::CreateDBLogonOption(dbType);
    Logoff();
    options_ = std::move(options);
    dbType_ = NormalizeDBType(dbType);
    // The connection object is kept and only its provider name changes, so the factory's
    // dictionary, chosen by provider, follows the new type.
    connection_->SetProviderName(ProviderName(NormalizeDBType(dbType)));
}

void TDBLogon::SetTunnel(std::unique_ptr<TSSHTunnel> tunnel) {
    // The old tunnel is closed before it is released by the assignment below.
    if (tunnel_) tunnel_->Close();
    tunnel_ = std::move(tunnel);
}

bool TDBLogon::LogonFromFile(const std::string& fileName, const std::string& section,
                             const std::string& db2PasswordWhenNone) {
    // Reading errors (a corrupt enciphered password) are raised as they are.
    std::string type = Trim(TIniFile(fileName).ReadString(section, "DBType", ""));
    // An empty or missing type means DB2. When that is already the current type, SetDBType does
    // nothing and LoadFromFile overwrites the existing options.
    SetDBType(type.empty() ? "DB2" : type);
    options_->LoadFromFile(fileName, section);
    // The fallback applies only to DB2 options whose password is still empty after loading.
    if (options_->Password.empty() && options_->DBType() == "DB2") options_->Password = db2PasswordWhenNone;
    // Naming a driver loads a library: a session file names only known ones.
    if (std::string refusal = SessionOdbcDriverRefusal(options_->OdbcDriverChoice()); !refusal.empty())
        throw Error(refusal);
    // File logons may open a tunnel, while parameter logons below pass false and never do.
    return Connect("Can not via ini login database ", true);
}

bool TDBLogon::LogonFromParams(const std::vector<std::string>& params) {
    std::string type = ParamValue(params, "dbtype");
    SetDBType(type.empty() ? "DB2" : type);
    options_->LoadFromParams(params);
    return Connect("Can not via cmd login database ", false);
}

bool TDBLogon::LogonWithOptions(bool useTunnel) { return Connect("Can not login database ", useTunnel); }

bool TDBLogon::LogonFromRegistry(const std::string& entry) {
    options_->LoadFromRegistry(entry);
    bool ok = Connect("Can not login database ", true);
    // A failed connect raises before this point, so the entry only becomes the last one after a
    // connect that left the connection open.
    if (ok) options_->SetLastEntry(entry);
    return ok;
}

void TDBLogon::OpenTunnel() {
    // The tunnel is created once from the registered class. The options are applied again so the
    // new tunnel receives its settings, and later calls reuse it.
    if (!tunnel_) {
        if (!TRttiUtil::IsRegistered(TRttiUtil::QualifiedName(kSSHTunnelClass)))
            throw Error("SSH tunnelling is not available in this build.");
        tunnel_ = TRttiUtil::CreateInstanceAs<TSSHTunnel>(TRttiUtil::QualifiedName(kSSHTunnelClass));
        options_->ApplyTo(*connection_, tunnel_.get());
    }
    // The destination port is read from the connection before the server and port are pointed at
    // the tunnel's local end.
    tunnel_->DestPort = connection_->Port();
    tunnel_->Open();
    connection_->SetServer("127.0.0.1");
    connection_->SetPort(tunnel_->ListenPort);
}

bool TDBLogon::Connect(const std::string& prefix, bool useTunnel) {
    // The options are applied again on every connect, with the current tunnel or null.
    options_->ApplyTo(*connection_, tunnel_.get());
    options_->ConnectionCreated(*connection_);
    // A tunnel is opened only when the caller allows it, the options ask for SSH, and the
    // connection goes through ODBC or native PostgreSQL.
    if (useTunnel && options_->UseSSH && (connection_->UsesOdbc() || connection_->IsNativePostgres())) {
        try {
            OpenTunnel();
        } catch (const std::exception& e) {
            // For a file logon this reads "Can not via ini login database <masked database>. At
            // SSH connect: <reason>".
            throw Error(prefix + MaskConnectionPasswords(connection_->Database()) + ". At SSH connect: " + e.what());
        }
    }
    try {
        connection_->Connect();
    } catch (const std::exception& e) {
        // The driver's message is also masked against the database string before it is appended.
        throw Error(prefix + MaskConnectionPasswords(connection_->Database()) + ". " +
                    MaskConnectionPasswords(e.what(), connection_->Database()));
    }
    TLog::Global().Debug("Logon: " + options_->Description() + ", " + options_->ConnectionDesc(*connection_));
    options_->AfterConnect(*connection_);
    // The result is the connected state rather than true, so a connect that raised nothing but
    // left the connection closed yields false.
    return connection_->Connected();
}

void TDBLogon::RememberLogon() {
    std::string entry = ConnectionDesc();
    options_->SaveToRegistry(entry);
    options_->SetLastEntry(entry);
    TLog::Global().Debug(options_->Description());
}

bool TDBLogon::LogonByDialog() {
    auto form = TRttiUtil::CreateInstanceAs<TLogonDialog>(TRttiUtil::QualifiedName(kLogonFormClass));
    form->SetLogon(*this);
    form->SetFormUseMode(TFormUseMode::fumSingleLogon);
    form->Execute();
    // The outcome is read from the connection state once the window closes, not from Execute.
    bool ok = IsConnected();
    if (ok) options_->AfterConnect(*connection_);
    return ok;
}

// Each registered class whose name ends in "DBLogonOption" and is longer than the suffix is
// instantiated and asked for its DBType. Classes whose creation raises Error are skipped.
std::vector<std::string> LogonDBTypes() {
    static const std::string suffix = "DBLogonOption";
    std::vector<std::string> types;
    for (const auto& name : TRttiUtil::RegisteredNames()) {
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        try {
            auto option = TRttiUtil::CreateInstanceAs<TDBLogonOption>(name);
            types.push_back(option->DBType());
        } catch (const Error&) {
            // an abstract or foreign class under the suffix: not a database type
        }
    }
    // The product's own destination first, then the others in name order.
    std::stable_partition(types.begin(), types.end(), [](const std::string& t) { return t == "DB2"; });
    // For example, PostgreSQL, DB2, Sqlite comes back as DB2, PostgreSQL, Sqlite, because the
    // stable partition keeps the others in their relative order.
    return types;
}

void TDBLogon::Logoff() {
    // Not while another party talks to the connection: it closes once free.
    TConnectionLock lock(connection_.get(), "logoff");
    connection_->Disconnect();
    // The lock is held through both steps, and the tunnel closes only after the disconnect.
    if (tunnel_) tunnel_->Close();
}

bool TDBLogon::EnsureConnected() {
    bool alive = false;
    std::string ping;
    try {
        // The helper is found by provider name. A provider without a registered helper raises
        // Error, which is treated as having no ping query.
        ping = TDBObjectFactory::CreateDBHelper(connection_->ProviderName())->GetPingSql();
    } catch (const Error&) {
        ping.clear();
    }
    // The ping is sent only while connected. Otherwise the connected flag alone decides.
    if (!ping.empty() && connection_->Connected()) {
        try {
            TDBQuery q(connection_.get());
            q.SetSQL(ping);
            q.Execute();
            q.Close();
            alive = true;
        } catch (const std::exception&) {
            // Any exception from the ping counts as a dead connection.
            alive = false;
        }
    } else {
        alive = connection_->Connected();
    }
    if (alive) return true;
    try {
        // There is one reconnect attempt. Its error is shown, not raised, and the caller gets the
        // connected state.
        connection_->Connect();
    } catch (const std::exception& e) {
        Prompter().ShowError(e.what());
    }
    return connection_->Connected();
}

}  // namespace lw
