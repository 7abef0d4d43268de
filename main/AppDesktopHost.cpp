/*
 * Adapts the application object to the desktop program's host interface; most members forward to
 * the TLoamframe it holds by reference, and the factory accessors dereference the app's pointers,
 * so they need those factories to exist. ServerVersion runs a provider-specific query and answers
 * with the first column of the first row, or empty text. DestDBInfo builds the About box's
 * database lines without waiting for a busy connection.
 */
#include "main/AppDesktopHost.h"

#include "main/App.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "base/Version.h"
#include "db/DBConnection.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"

namespace lw {

// Dereferences the app's destination factory, so it needs the app to have built one.
TDBObjectFactory& TAppDesktopHost::DestFactory() { return *app_.DestFactory(); }

TDBConvertObjectFactory& TAppDesktopHost::DestConvertFactory() { return *app_.DestConvertFactory(); }

TConvertSessionObjectFactory& TAppDesktopHost::SessionObjectFactory() { return *app_.SessionObjectFactory(); }

std::string TAppDesktopHost::AppName() const { return "Loamwick"; }

std::string TAppDesktopHost::SystemInfo() const { return app_.GetSystemInfo(); }

void TAppDesktopHost::HandleException(const std::string& message) { app_.HandleException(message); }

std::string ServerVersion(TDBConnection& connection) {
    std::string sql;
    // Only DB2, SQLite and PostgreSQL have a version query; any other provider gets empty text
    // without a query being run.
    if (connection.ProviderName() == "DB2") sql = "select VERSIONNUMBER from sysibm.sysversions";
    else if (connection.ProviderName() == "SQLite") sql = "select sqlite_version()";
    else if (connection.ProviderName() == "PostgreSQL") sql = "select version()";
    if (sql.empty()) return {};
    try {
        TDBQuery q(&connection);
        q.SetSQL(sql);
        q.Open();
        // An empty result or a query error (caught below) both give empty text rather than an
        // exception.
        return !q.Eof() && q.FieldCount() > 0 ? q.Field(0).AsString() : std::string();
    } catch (const Error&) {
        return {};
    }
}

// Empty when there is no destination factory or it is not connected.
std::string TAppDesktopHost::DestDBInfo() const {
    TDBObjectFactory* factory = app_.DestFactory();
    if (!factory || !factory->Settings().Connected()) return {};
    // The About box does not wait for an import to end.
    TConnectionUse use = factory->TryUse("About");
    return "DB Type: " + factory->GetDBLogon()->LogonOption().DBType() + "\r\n" + "Version: " +
           (use.Held() ? ServerVersion(*use) : "(busy: " + TConnectionLock::Holder(&factory->Settings()) + ")");
}

// The same path the window branch's error appender writes to.
std::string TAppDesktopHost::ExceptionLogFile() const { return AppDataDir(app_.AppName) + "exception.log"; }

std::string TAppDesktopHost::Version() const { return LOAMWICK_VERSION; }

}  // namespace lw
