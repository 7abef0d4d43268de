// A desktop host logged on to one SQLite file, with the program's session
// factory and the destination factories published as the program does after
// a logon: what the offscreen tests, the screenshot programs and the GUI
// benchmarks run the windows against. Unexpected exceptions go to stderr.
#pragma once

#include <cstdio>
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

class TSqliteDesktopHost : public TDesktopHost {
public:
    explicit TSqliteDesktopHost(const std::string& db) : dest_("DB2") {
        if (!dest_.GetDBLogon()->LogonFromParams({"dbtype=SQLite", "database=" + db}))
            throw std::runtime_error("logon failed: " + db);
        convert_ = std::make_unique<TDBConvertObjectFactory>(dest_.UnlockedConnection());
        published_ = std::make_unique<TScopedDestFactories>(&dest_, convert_.get());
    }
    TDBObjectFactory& DestFactory() override { return dest_; }
    TDBConvertObjectFactory& DestConvertFactory() override { return *convert_; }
    TConvertSessionObjectFactory& SessionObjectFactory() override { return sessions_; }
    std::string AppName() const override { return "Loamwick"; }
    std::string SystemInfo() const override { return ""; }
    void HandleException(const std::string& m) override { std::fprintf(stderr, "error: %s\n", m.c_str()); }
    void Exec(const std::string& sql) { dest_.GetSqlExecutor()->Execute(sql); }

private:
    TDBObjectFactory dest_;
    std::unique_ptr<TDBConvertObjectFactory> convert_;
    std::unique_ptr<TScopedDestFactories> published_;
    TLoamframeSessionObjectFactory sessions_;
};

}  // namespace lw::uitest
