/*
 * Builds the ODBC connection text for a DB2 database from a connection's fields. It uses a
 * data-source form when no host name is set, and otherwise a driver form that names the CLI driver
 * library under a configured folder. The one-argument overload reads that folder from the settings
 * store and passes it on. The other checks the folder and the library before building, so either
 * one being missing is reported before any connect attempt. Every field value goes through
 * OdbcValue, so separators inside a value are braced.
 */
#include "db/DB2ConnectionText.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"

namespace lw {

std::string DB2DriverLibrary(const std::string& cliDriverFolder) {
    std::string folder = Trim(cliDriverFolder);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder + "/lib/libdb2o.so";
}

std::string DB2ConnectionText(const TDBConnection& connection, bool maskPassword) {
    return DB2ConnectionText(connection, TSettingsStore::ReadValue(kDB2SettingsKey, kCLIDriverFolderValue), maskPassword);
}

std::string DB2ConnectionText(const TDBConnection& c, const std::string& cliDriverFolder, bool maskPassword) {
    std::string pwd = maskPassword ? "***" : OdbcValue(c.Password());
    std::string credentials = "UID=" + OdbcValue(c.Username()) + ";PWD=" + pwd + ";";
    // The data-source form needs no driver folder, so it is returned before the folder checks.
    if (Trim(c.Server()).empty()) return "DSN=" + OdbcValue(c.Database()) + ";" + credentials;
    if (Trim(cliDriverFolder).empty())
        throw DatabaseError(
            "The DB2 CLI driver folder is not set. Install IBM's DB2 CLI driver (the Data Server Driver for ODBC and "
            "CLI) and set its folder as \"CLIDriverFolder\" in the logon dialog (settings key "
            "\"Software\\Kestrova\\DB2List\"), or catalog the database as an ODBC data source and log on without a "
            "host name.");
    std::string library = DB2DriverLibrary(cliDriverFolder);
    if (!FileExists(library))
        throw DatabaseError("The DB2 CLI driver was not found: \"" + library +
                            "\" does not exist. Install IBM's DB2 CLI driver (the Data Server Driver for ODBC and "
                            "CLI) in that folder or set \"CLIDriverFolder\" to the folder it is installed in.");
    // The port is always written, PROTOCOL is fixed to TCPIP, and the credentials come last, as in
    // the data-source form.
    std::string text = "DRIVER=" + OdbcValue(library) + ";DATABASE=" + OdbcValue(c.Database()) +
                       ";HOSTNAME=" + OdbcValue(c.Server()) + ";PORT=" + std::to_string(c.Port()) +
                       ";PROTOCOL=TCPIP;" + credentials;
    return text;
}

}  // namespace lw
