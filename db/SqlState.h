// What a database failure means to the program, read from its SQLSTATE: the
// one table every backend and every writer consults (ODBC diagnostics,
// libpq results, the batch writers), so that a code is classified once.
//
// The kinds decide two things:
// - RefusesRow: the failure belongs to one row (its data, a constraint, a
//   value beyond a limit); a batching writer isolates that row and goes on.
// - StopsRun: nothing more can be written on the connection (it is lost, the
//   database rolled the transaction back, it ran out of a resource).
// A failure without a SQLSTATE (SQLite's own codes) is Other.
#pragma once

#include <string_view>

namespace lw {

enum class TSqlErrorKind {
    Other,
    BadValue,               // class 22: a data exception
    ConstraintViolated,     // class 23: an integrity constraint
    ValueBeyondLimit,       // 54000: a value beyond a limit of the server
    ConnectionLost,         // class 08, and 57P (the server shut down)
    TransactionRolledBack,  // class 40: deadlock, serialization failure
    ResourceUnavailable,    // class 57: operator intervention, a resource gone
    SystemError,            // class 58: a failure outside the database (a full table space)
    OutOfMemory,            // HY001: the driver ran out of memory
    LockTimeout,            // 55P03: a wait for a lock outlasted the lock time-out
};

// The SQLSTATE a backend gives a lost connection that names no code.
inline constexpr const char* kConnectionLostState = "08006";

// The kind of a SQLSTATE: the entry of the table with the longest prefix of it.
TSqlErrorKind SqlErrorKind(std::string_view sqlState);

// The failure belongs to one row: the row is refused, the others go on.
bool RefusesRow(TSqlErrorKind kind);
// Nothing more can be written after this failure.
bool StopsRun(TSqlErrorKind kind);

}  // namespace lw
