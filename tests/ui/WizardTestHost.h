// A desktop host for the wizard tests: logged on to an SQLite file, with the
// program's session factory and the destination factories published, as the
// program does after a logon.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DestFactories.h"
#include "sessions/DesktopHost.h"
#include "sessions/LoamframeSessionObjectFactory.h"

namespace lw::uitest {

class TWizardTestHost : public TDesktopHost {
public:
    explicit TWizardTestHost(const std::string& db) : dest_("DB2") {
        if (!dest_.GetDBLogon()->LogonFromParams({"dbtype=SQLite", "database=" + db}))
            throw std::runtime_error("logon failed");
        convert_ = std::make_unique<TDBConvertObjectFactory>(dest_.Connection());
        published_ = std::make_unique<TScopedDestFactories>(&dest_, convert_.get());
    }
    TDBObjectFactory& DestFactory() override { return dest_; }
    TDBConvertObjectFactory& DestConvertFactory() override { return *convert_; }
    TConvertSessionObjectFactory& SessionObjectFactory() override { return sessions_; }
    std::string AppName() const override { return "Loamwick"; }
    std::string SystemInfo() const override { return "test"; }
    void HandleException(const std::string& m) override { ADD_FAILURE() << m; }
    void Exec(const std::string& sql) { dest_.GetSqlExecutor()->Execute(sql); }

private:
    TDBObjectFactory dest_;
    std::unique_ptr<TDBConvertObjectFactory> convert_;
    std::unique_ptr<TScopedDestFactories> published_;
    TLoamframeSessionObjectFactory sessions_;
};

}  // namespace lw::uitest
