// Registers the database classes of every supported type with the class
// registry, so that they are found by type + role ("DB2" + "DBHelper").
// Safe to call more than once.
#pragma once

#include <string>
#include <vector>

namespace lw {

void RegisterDBClasses();

// The database types a destination logon offers, in this order: "DB2",
// "SQLite", "PostgreSQL" (each has its type + "DBLogonOption" class).
const std::vector<std::string>& DestinationDBTypes();

}  // namespace lw
