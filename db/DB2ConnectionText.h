// How a DB2 connection is reached through IBM's CLI driver, which is an ODBC
// driver. With a host name: "DRIVER=<folder>/lib/libdb2o.so;DATABASE=..;
// HOSTNAME=..;PORT=..;PROTOCOL=TCPIP;UID=..;PWD=..;" where the folder is the
// settings value "CLIDriverFolder" of "Software\Kestrova\DB2List". Without
// one, the database is a cataloged alias, an ODBC data source:
// "DSN=..;UID=..;PWD=..;".
#pragma once

#include <string>

namespace lw {

class TDBConnection;

inline constexpr const char* kDB2SettingsKey = "Software\\Kestrova\\DB2List";
inline constexpr const char* kCLIDriverFolderValue = "CLIDriverFolder";

// The driver library under a CLI driver folder.
std::string DB2DriverLibrary(const std::string& cliDriverFolder);

// The connection text. With a host name and a driver library that does not
// exist, raises DatabaseError with what to install and configure.
// maskPassword puts "***" in place of the password.
std::string DB2ConnectionText(const TDBConnection& connection, bool maskPassword);
std::string DB2ConnectionText(const TDBConnection& connection, const std::string& cliDriverFolder, bool maskPassword);

}  // namespace lw
