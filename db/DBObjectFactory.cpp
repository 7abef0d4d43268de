/*
 * Holds one database side's logon, a SQL executor bound to the logon's connection, and a
 * dictionary matched to that connection's provider. The static creators build dialect objects by
 * registered class name, made from the type and a suffix. The constructor creates the logon first
 * because the executor and dictionary take its connection, and the destructor releases them in
 * reverse order. Use and TryUse hand out connection uses tagged with a holder name.
 */
#include "db/DBObjectFactory.h"

#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/LogonOption.h"
#include "db/SqlExecutor.h"
#include "db/TableCreator.h"

namespace lw {

TDBObjectFactory::TDBObjectFactory(const std::string& dbType) : dbType_(dbType) {
    logon_ = CreateDBLogon(dbType);
    executor_ = std::make_unique<TUniSqlExecutor>();
    executor_->SetConnection(&logon_->Connection());
    // The dictionary is built eagerly, so a provider without a registered dictionary class makes
    // the constructor raise.
    GetDBDictionary();
}

TDBObjectFactory::~TDBObjectFactory() {
    // The executor and dictionary hold pointers to the logon's connection, so they are released
    // before the logon that owns it.
    executor_.reset();
    dictionary_.reset();
    logon_.reset();
}

std::string TDBObjectFactory::GetDBType() const { return logon_->DBType(); }

TDBDictionary* TDBObjectFactory::GetDBDictionary() {
    const std::string& provider = logon_->Connection().ProviderName();
    // The dictionary is rebuilt when the provider has changed since it was made, for instance
    // after SetDBType. The assignment destroys the old dictionary, so pointers returned earlier no
    // longer hold.
    if (!dictionary_ || dictionaryProvider_ != provider) {
        dictionary_ = TRttiUtil::CreateInstanceAs<TDBDictionary>(DBClassName(provider, "DBDictionary"));
        dictionary_->SetConnection(&logon_->Connection());
        dictionaryProvider_ = provider;
    }
    return dictionary_.get();
}

TDBLogon* TDBObjectFactory::GetDBLogon() { return logon_.get(); }

TSqlExecutor* TDBObjectFactory::GetSqlExecutor() { return executor_.get(); }

TConnectionUse TDBObjectFactory::Use(std::string holder) { return TConnectionUse(&logon_->Connection(), std::move(holder)); }

TConnectionUse TDBObjectFactory::TryUse(std::string holder) {
    return TConnectionUse(&logon_->Connection(), std::move(holder), std::try_to_lock);
}

const TDBConnection& TDBObjectFactory::Settings() const { return logon_->Connection(); }

// No connection use is taken here.
void TDBObjectFactory::Interrupt() noexcept { logon_->Connection().Interrupt(); }

// Unlike Use and TryUse, this registers no holder.
TDBConnection* TDBObjectFactory::UnlockedConnection() { return &logon_->Connection(); }

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& dbType) {
    return TRttiUtil::CreateInstanceAs<TDBHelper>(DBClassName(dbType, "DBHelper"));
}

std::unique_ptr<TObject> TDBObjectFactory::CreateLogonForm(const std::string& dbType) {
    return TRttiUtil::CreateComponent(DBClassName(dbType, "LogonForm"), nullptr);
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateDBLogonOption(const std::string& dbType) {
    return TRttiUtil::CreateInstanceAs<TDBLogonOption>(DBClassName(dbType, "DBLogonOption"));
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& dbType) {
    return TRttiUtil::CreateInstanceAs<TTableCreator>(DBClassName(dbType, "TableCreator"));
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateDBLogon(const std::string& dbType) {
    return std::make_unique<TDBLogon>(dbType);
}

std::unique_ptr<TDBConnection> TDBObjectFactory::CreateConnection(const std::string& dbType) {
    auto c = std::make_unique<TDBConnection>();
    // The login prompt is switched off, and the provider comes from the normalised type, as in
    // SetDBType.
    c->SetLoginPrompt(false);
    c->SetProviderName(ProviderName(NormalizeDBType(dbType)));
    return c;
}

}  // namespace lw
