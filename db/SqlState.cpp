/*
 * Classifies a SQLSTATE by the longest table prefix that matches it. The resulting kinds are then
 * grouped for writers: RefusesRow for failures of one row, StopsRun for failures of the
 * connection.
 */
#include "db/SqlState.h"

namespace lw {

namespace {

struct TSqlStateEntry {
    std::string_view Prefix;
    TSqlErrorKind Kind;
};

// A full code or a class (its first two characters), or a class with a
// subclass letter, as PostgreSQL's "57P" (the server is shutting down).
constexpr TSqlStateEntry kSqlStates[] = {
    {"08", TSqlErrorKind::ConnectionLost},
    {"22", TSqlErrorKind::BadValue},
    {"23", TSqlErrorKind::ConstraintViolated},
    {"40", TSqlErrorKind::TransactionRolledBack},
    {"54000", TSqlErrorKind::ValueBeyondLimit},
    {"55P03", TSqlErrorKind::LockTimeout},
    {"57", TSqlErrorKind::ResourceUnavailable},
    {"57P", TSqlErrorKind::ConnectionLost},
    {"58", TSqlErrorKind::SystemError},
    {"HY001", TSqlErrorKind::OutOfMemory},
};

}  // namespace

TSqlErrorKind SqlErrorKind(std::string_view sqlState) {
    TSqlErrorKind kind = TSqlErrorKind::Other;
    size_t matched = 0;
    for (const auto& entry : kSqlStates) {
        // The longest match wins whatever the table order. "57P01" matches both "57" and "57P" and
        // gets ConnectionLost, while "57014" matches only "57". An empty or unknown code stays
        // Other.
        if (entry.Prefix.size() > matched && sqlState.substr(0, entry.Prefix.size()) == entry.Prefix) {
            kind = entry.Kind;
            matched = entry.Prefix.size();
        }
    }
    return kind;
}

// LockTimeout and Other are in neither group, so such a failure neither isolates a row nor ends
// the run.
bool RefusesRow(TSqlErrorKind kind) {
    return kind == TSqlErrorKind::BadValue || kind == TSqlErrorKind::ConstraintViolated ||
           kind == TSqlErrorKind::ValueBeyondLimit;
}

bool StopsRun(TSqlErrorKind kind) {
    switch (kind) {
        case TSqlErrorKind::ConnectionLost:
        case TSqlErrorKind::TransactionRolledBack:
        case TSqlErrorKind::ResourceUnavailable:
        case TSqlErrorKind::SystemError:
        case TSqlErrorKind::OutOfMemory:
            return true;
        default:
            return false;
    }
}

}  // namespace lw
