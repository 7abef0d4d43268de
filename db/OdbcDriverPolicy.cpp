/*
 * Decides whether a session file may name a given ODBC driver. A driver is accepted when its name
 * or library text matches a driver registered with the driver manager. A driver given as a path is
 * also accepted when its canonical form matches a registered library's canonical path or lies
 * under one of the canonical allowed folders; any other driver gets a refusal message. Paths are
 * compared only after canonicalization, so ".." parts or links are judged by where they lead.
 */
#include "db/OdbcDriverPolicy.h"

#include <filesystem>
#include <system_error>

#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "db/DB2ConnectionText.h"
#include "db/DBBackend.h"

namespace lw {

namespace {
// Gives the empty string when canonicalization fails; every caller treats empty as matching
// nothing.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? std::string() : p.string();
}

bool IsUnder(const std::string& path, const std::string& folder) {
    // The path must be longer than the folder and continue with a separator after it. So
    // "/usr/lib64/x.so" is not under "/usr/lib", and a folder is not under itself.
    if (folder.empty() || path.size() <= folder.size()) return false;
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

std::vector<std::string> SessionOdbcDriverFolders() {
    std::vector<std::string> folders;
    // An unset or blank CLI folder gives an empty entry, which the loop skips.
    std::string cli = Trim(TSettingsStore::ReadValue(kDB2SettingsKey, kCLIDriverFolderValue));
    for (const std::string& folder :
         {cli, std::string("/lib"), std::string("/lib64"), std::string("/usr/lib"), std::string("/usr/lib64"),
          std::string("/usr/local/lib")}) {
        if (folder.empty()) continue;
        std::string canonical = Canonical(folder);
        // The root is dropped because every absolute path would lie under it.
        if (!canonical.empty() && canonical != "/") folders.push_back(canonical);
    }
    return folders;
}

std::string SessionOdbcDriverRefusal(const std::string& given) {
    std::string driver = Trim(given);
    if (driver.empty()) return {};
    auto registered = dbi::OdbcRegisteredDrivers();
    for (const auto& [name, library] : registered)
        if (SameText(name, driver) || (!library.empty() && library == driver)) return {};
    // A name without a folder is looked up by the driver manager, never as a file here.
    if (driver.find('/') != std::string::npos) {
        std::string path = Canonical(driver);
        for (const auto& [name, library] : registered)
            if (!library.empty() && library.find('/') != std::string::npos && Canonical(library) == path) return {};
        // A path whose canonicalization failed is empty and never counts as under a folder.
        for (const std::string& folder : SessionOdbcDriverFolders())
            if (!path.empty() && IsUnder(path, folder)) return {};
    }
    return "The session file names the ODBC driver \"" + driver +
           "\" (OdbcDriver), which is neither registered with unixODBC (odbcinst.ini) nor a library under the DB2 "
           "CLI driver folder (CLIDriverFolder) or a system library folder; a session file may not load other "
           "libraries. To use it, give it on the command line as odbcdriver=\"" + driver + "\".";
}

}  // namespace lw
