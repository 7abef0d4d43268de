// Which ODBC drivers a session file may name. A session file is data that
// may come from anyone, and naming a driver loads and runs that library; so
// a session may name only a driver registered with unixODBC (odbcinst.ini)
// or a library under the DB2 CLI driver folder or a system library folder.
// Any other library needs the command-line parameter "odbcdriver=", which
// is the user's own act.
#pragma once

#include <string>
#include <vector>

namespace lw {

// The folders a session's driver library may lie under (made canonical):
// the DB2 CLI driver folder (setting "CLIDriverFolder") and the system
// library folders.
std::vector<std::string> SessionOdbcDriverFolders();

// "" when a session file may name the driver; otherwise the refusal, which
// names the session key "OdbcDriver" and the parameter "odbcdriver=".
std::string SessionOdbcDriverRefusal(const std::string& driver);

}  // namespace lw
