// What the desktop program needs of the application object: its factories,
// its system information and its handling of unhandled exceptions. The
// application (main/) implements it; the desktop library (ui/) only sees this
// interface, so no library below the program imports upwards.
#pragma once

#include <string>

namespace lw {

class TConvertSessionObjectFactory;
class TDBConvertObjectFactory;
class TDBObjectFactory;

class TDesktopHost {
public:
    virtual ~TDesktopHost();

    // The destination database's objects: logon, catalogue, SQL executor.
    virtual TDBObjectFactory& DestFactory() = 0;
    // Readers, writers and date parsers of the destination connection.
    virtual TDBConvertObjectFactory& DestConvertFactory() = 0;
    // Creates sessions, option models and their agents by composed names.
    virtual TConvertSessionObjectFactory& SessionObjectFactory() = 0;
    // The program's name ("Loamwick") as captions show it.
    virtual std::string AppName() const = 0;
    // Operating system, language and decimal separator, then database versions.
    virtual std::string SystemInfo() const = 0;
    // Logs an exception nothing else caught and shows the error report.
    virtual void HandleException(const std::string& message) = 0;

    // The information texts of the two sides for the "Database Information"
    // window: "DB Type: " + type + "\r\n" + "Version: " + server version
    // while that side is connected, otherwise empty. The source side is empty
    // in this product (its sources are RDF files).
    virtual std::string SourceDBInfo() const { return {}; }
    virtual std::string DestDBInfo() const { return {}; }
    // The interactive error log ("exception.log" in the per-user data folder).
    virtual std::string ExceptionLogFile() const { return {}; }
    // The program's version text ("0.1.0").
    virtual std::string Version() const { return {}; }
};

}  // namespace lw
