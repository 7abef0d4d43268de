// The contract between the connection and query classes and a database
// backend (native SQLite, ODBC, native PostgreSQL). Internal to db/: callers use TDBConnection,
// TDBQuery, TDBMetaData and TDBScript.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/DBMetaData.h"
#include "db/DBParam.h"
#include "engine/FieldType.h"

namespace lw {
class TParamArray;
}

namespace lw::dbi {

struct TColumnInfo {
    std::string Name;
    TFieldType Type = ftUnknown;
    int64_t Size = 0;
};

using TRow = std::vector<std::optional<std::string>>;

// A database error as data: message, SQLSTATE and native code.
struct DatabaseErrorInfo {
    std::string Message;
    std::string SqlState;
    int64_t NativeCode = 0;
};

// A prepared statement with positional "?" parameters.
class TStatement {
public:
    virtual ~TStatement() = default;
    // Binds every parameter (one per "?", in order) and runs the statement.
    virtual void Execute(const std::vector<const TDBParam*>& params) = 0;
    // Runs the statement once for each of count rows of rows from first, in
    // one call; placeholder i takes the array's column columnOf[i]. Raises
    // DatabaseError when a row fails, with failedAt set to the row (counted
    // from first) the driver names as the first that failed, or -1 when it
    // does not tell. Rows before the failure may have run: a caller that
    // must not keep them rolls back (to a savepoint). The default raises:
    // only the ODBC backend has parameter arrays.
    virtual void ExecuteArray(const TParamArray& rows, const std::vector<size_t>& columnOf, size_t first, size_t count,
                              int64_t& failedAt);
    // Runs the statement once with count rows of rows from first bound to
    // its placeholders: the statement's placeholders are one row's,
    // repeated count times (a multi-row INSERT), and placeholder i takes
    // column columnOf[i] of row first + i / (columnOf.size() / count).
    // Raises DatabaseError when the statement fails. The default raises:
    // only the ODBC backend binds arrays' rows this way.
    virtual void ExecuteRowsAsOne(const TParamArray& rows, const std::vector<size_t>& columnOf, size_t first,
                                  size_t count);
    virtual int64_t RowsAffected() = 0;
    // The columns of the result of the last Execute (empty when none).
    virtual const std::vector<TColumnInfo>& Columns() = 0;
    // Next row of the result; false at its end.
    virtual bool Fetch(TRow& row) = 0;
    // Ends the result; the statement stays prepared.
    virtual void Close() = 0;
};

// An open connection.
class TSession {
public:
    virtual ~TSession() = default;
    virtual std::unique_ptr<TStatement> Prepare(const std::string& positionalSql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    virtual std::vector<std::string> Schemas() = 0;
    virtual std::vector<std::string> Tables(const std::string& schema, const std::string& tableType) = 0;
    virtual std::vector<TColumnMeta> Columns(const std::string& schema, const std::string& table) = 0;
    virtual std::vector<TIndexMeta> Indexes(const std::string& schema, const std::string& table) = 0;
    virtual std::vector<std::string> PrimaryKey(const std::string& schema, const std::string& table) = 0;
    // Asks the statement running now (on another thread) to end with an
    // error as soon as it can; nothing when the backend cannot.
    virtual void Interrupt() noexcept {}

    // Bulk work, for backends that have it (PostgreSQL); the defaults raise
    // DatabaseError. See db/BulkLoad.h for the contract.
    virtual void CopyStart(const std::string& copySql);
    virtual void CopySend(std::string_view data);
    virtual int64_t CopyFinish();
    virtual void CopyCancel() noexcept {}
    virtual size_t ExecuteBatch(const std::string& positionalSql, const std::vector<TRow>& rows, size_t& failedRow,
                                std::optional<DatabaseErrorInfo>& error, std::vector<int64_t>* affected = nullptr);
    virtual void ExecDirect(const std::string& sql);
    virtual bool Alive() { return true; }
    // The ODBC driver's own name (SQLGetInfo SQL_DRIVER_NAME); empty for
    // the native backends.
    virtual std::string DriverName() { return {}; }
};

// Opens a SQLite database file, creating it when it does not exist. A
// statement that meets another connection's lock waits up to busyTimeoutMs
// for it before it fails with "database is locked".
std::unique_ptr<TSession> OpenSqliteSession(const std::string& fileName, int busyTimeoutMs = 60000);
// Opens an ODBC connection with a full connection text. secret (the password)
// is replaced by "***" in every error text.
std::unique_ptr<TSession> OpenOdbcSession(const std::string& connectionText, const std::string& secret);
// The drivers registered with the ODBC driver manager (odbcinst.ini): each
// driver's name and its "Driver" library path (empty when not given).
std::vector<std::pair<std::string, std::string>> OdbcRegisteredDrivers();

// Opens a PostgreSQL connection through libpq. keywords and values are
// libpq's connection keywords in order ("dbname" may hold a whole connection
// string or URI, later keywords override what it gives); every statement of
// setup runs once after the connection is made (SET lock_timeout ...).
// stallSeconds (0: none) bounds how long the bulk work (COPY, batches,
// transaction commands, ExecDirect) may wait on the server without a word
// from it: then the connection is shut and the work fails as a lost
// connection that says so. While bulk work waits, a stop request (a
// signal, TRunContext::RequestStop) cancels the running statement.
std::unique_ptr<TSession> OpenPostgresSession(const std::vector<std::pair<std::string, std::string>>& keywords,
                                              const std::vector<std::string>& setup, int stallSeconds = 0);

// Splits "decimal(10,2)" into the type name and its figures.
void ParseDeclaredType(const std::string& declared, std::string& name, int64_t& first, int64_t& second, int& count);

}  // namespace lw::dbi
