// Runs a text of SQL statements on a connection through the script runner and
// reports whether all of them ran. The first failing statement stops the
// script; its error (carrying the database's message) leaves Execute, and
// statements before it keep their effect.
#pragma once

#include <string>

#include "db/DBScript.h"

namespace lw {

class TDBConnection;

class TSqlExecutor {
public:
    virtual ~TSqlExecutor() = default;
    virtual bool Execute(const std::string& script) = 0;
};

class TUniSqlExecutor : public TSqlExecutor {
public:
    TUniSqlExecutor();
    void SetConnection(TDBConnection* connection);
    TDBConnection* Connection() const { return connection_; }
    // Logs the script at debug level on "Global", then runs it. True when
    // every statement ran (an empty script runs nothing and is true).
    bool Execute(const std::string& script) override;

private:
    TDBConnection* connection_ = nullptr;
    TDBScript script_;
    bool success_ = true;
};

}  // namespace lw
