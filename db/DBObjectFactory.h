// The database objects of one side, per database type: the logon (with its
// connection), the catalogue reader of the connection's provider and the SQL
// executor, plus the static creators that compose a class name from the
// normalised type and a role ("DB2" + "DBHelper" -> TDB2DBHelper) and create
// it through the class registry (failing with "Can not find class type: ..."
// or the "Cast Error: ..." text).
#pragma once

#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "db/ConnectionLock.h"

namespace lw {

class TDBConnection;
class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonOption;
class TSqlExecutor;
class TUniSqlExecutor;
class TTableCreator;

class TDBObjectFactory {
public:
    explicit TDBObjectFactory(const std::string& dbType);
    virtual ~TDBObjectFactory();
    TDBObjectFactory(const TDBObjectFactory&) = delete;
    TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

    // The logon's current type ("DB2", or "SQLite" after a logon that chose it).
    virtual std::string GetDBType() const;
    // The catalogue reader of the connection's provider (re-created when a
    // logon changed the provider).
    virtual TDBDictionary* GetDBDictionary();
    virtual TDBLogon* GetDBLogon();
    virtual TSqlExecutor* GetSqlExecutor();
    // The connection in holder's hands: waits while another party holds it.
    // Talking to the database goes through a use, or (for a part that keeps
    // the connection) through a TConnectionLock each time it talks.
    TConnectionUse Use(std::string holder);
    // As Use, without waiting: not Held() while another party has it.
    TConnectionUse TryUse(std::string holder);
    // The connection's settings (database, provider, connected): reading
    // them does not talk to the database and needs no lock.
    const TDBConnection& Settings() const;
    // Asks the statement running on the connection to end; from any thread,
    // without the lock (the holder is the one running it).
    void Interrupt() noexcept;
    // The connection for a part that keeps it and takes its lock each time
    // it talks (the import run's writer, the SQL window's worker).
    TDBConnection* UnlockedConnection();

    static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& dbType);
    // The logon window class (type + "LogonForm"), created with no owner.
    static std::unique_ptr<TObject> CreateLogonForm(const std::string& dbType);
    static std::unique_ptr<TDBLogonOption> CreateDBLogonOption(const std::string& dbType);
    static std::unique_ptr<TTableCreator> CreateTableCreator(const std::string& dbType);
    static std::unique_ptr<TDBLogon> CreateDBLogon(const std::string& dbType);
    // A closed connection with the login prompt off and the provider name of
    // the normalised type ("SQLite" for "sqlite").
    static std::unique_ptr<TDBConnection> CreateConnection(const std::string& dbType);

private:
    std::string dbType_;
    std::unique_ptr<TDBLogon> logon_;
    std::unique_ptr<TDBDictionary> dictionary_;
    std::string dictionaryProvider_;
    std::unique_ptr<TUniSqlExecutor> executor_;
};

}  // namespace lw
