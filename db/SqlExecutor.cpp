/*
 * Adapts TDBScript to the TSqlExecutor interface. The error handler set in the constructor is the
 * only place that clears success_, and Execute resets the flag and rebinds the connection before
 * each run.
 */
#include "db/SqlExecutor.h"

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"

namespace lw {

TUniSqlExecutor::TUniSqlExecutor() {
    script_.SetOnError([this](const DatabaseError&, const TScriptStatement&, TErrorAction& action) {
        success_ = false;
        script_.BreakExec();
        action = TErrorAction::Fail;  // the database's error leaves Execute
    });
}

void TUniSqlExecutor::SetConnection(TDBConnection* connection) {
    connection_ = connection;
    script_.SetConnection(connection);
}

bool TUniSqlExecutor::Execute(const std::string& script) {
    TLog::Global().Debug(script);
    success_ = true;
    script_.SetConnection(connection_);
    script_.SetSQL(script);
    script_.Execute();
    // A dBASE-file connection sees the changes only after reopening.
    if (connection_ && SameText(connection_->ProviderName(), "DBF") && connection_->Connected()) connection_->Connect();
    return success_;
}

}  // namespace lw
