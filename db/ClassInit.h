// Registers the database classes of every supported type with the class
// registry, so that they are found by type + role ("DB2" + "DBHelper").
// Safe to call more than once.
#pragma once

namespace lw {

void RegisterDBClasses();

}  // namespace lw
