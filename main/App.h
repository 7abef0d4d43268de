// The application object chain: TApp (process, logging, branch choice),
// TConvertApp (sessions), TDestDBApp (the destination database's factories;
// its typed accessor keeps the message "TDBConvertApp not create."),
// TLoamframe (RDF sources), TLoamwick (the product; the singleton the entry
// creates).
// Exactly one object exists per process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"

namespace lw {

class TConvertSessionObjectFactory;
class TDBConvertObjectFactory;
class TDBObjectFactory;

class TApp {
public:
    virtual ~TApp();
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    // The existing object; raises "TApp not create." when there is none.
    static TApp& Instance();
    static bool Exists();

    // True when the process received at least one command-line parameter.
    virtual bool IsCommandLineMode() const;
    // Runs the branch chosen by IsCommandLineMode; returns the exit status.
    virtual int Run();
    // The command-line branch; returns the exit status (0: everything succeeded).
    virtual int RunCommandLine();
    // The window branch; returns the exit status.
    virtual int RunGUI() = 0;
    // Operating system, system language, decimal separator (three lines),
    // then the versions of connected databases.
    virtual std::string GetSystemInfo() const;
    // Logs an exception nothing else caught at error level on "Global" (and,
    // in the window branch, shows it); then clears the error memory log.
    void HandleException(const std::string& message);
    // Shows and clears the error memory log when it holds text (window branch only).
    void CheckErrorLog(const std::string& caption);

    std::string AppName;
    bool InteractiveMode = false;
    const std::vector<std::string>& Args() const { return args_; }

protected:
    TApp(std::vector<std::string> args, const std::string& exePath);

    std::vector<std::string> args_;
    std::unique_ptr<TFileLogAppender> errorLogFile_;
    std::unique_ptr<TMemoryLogAppender> errorMemoryLog_;
    static TApp* instance_;
};

class TConvertApp : public TApp {
public:
    // Raises "TConvertApp not create." when there is no object.
    static TConvertApp& Instance();
    int Run() override;
    virtual bool GetDateTextFlag() const { return false; }
    TConvertSessionObjectFactory* SessionObjectFactory() const { return sessionFactory_.get(); }

protected:
    TConvertApp(std::vector<std::string> args, const std::string& exePath);
    // Builds the factories and the session manager; false when that failed
    // (the failure was reported).
    bool Construct();
    virtual void CreateSessionObjectFactory() = 0;
    virtual void CreateDBObjects() = 0;
    virtual void FreeDBObjects() = 0;

    std::unique_ptr<TConvertSessionObjectFactory> sessionFactory_;
};

class TDestDBApp : public TConvertApp {
public:
    // Raises "TDBConvertApp not create." when there is no object.
    static TDestDBApp& Instance();
    int RunCommandLine() override;
    std::string GetSystemInfo() const override;

    ~TDestDBApp() override;

    std::string SourceDBType;
    std::string DestDBType;
    // The database objects of each side; the source side is absent when the
    // source is not a database. The convert-object factories always exist.
    TDBObjectFactory* SourceFactory() const { return sourceFactory_.get(); }
    TDBObjectFactory* DestFactory() const { return destFactory_.get(); }
    TDBConvertObjectFactory* SourceConvertFactory() const { return sourceConvert_.get(); }
    TDBConvertObjectFactory* DestConvertFactory() const { return destConvert_.get(); }

protected:
    TDestDBApp(std::vector<std::string> args, const std::string& exePath);
    void CreateDBObjects() override;
    void FreeDBObjects() override;
    virtual void InitSourceDBType();
    virtual void InitDestDBType();
    virtual bool IsSameDB() const { return false; }
    // The conversion name, source kind + "To" + destination kind.
    virtual std::string ConversionName() const = 0;

private:
    std::unique_ptr<TDBObjectFactory> sourceFactory_;
    std::unique_ptr<TDBObjectFactory> destFactory_;
    std::unique_ptr<TDBConvertObjectFactory> sourceConvert_;
    std::unique_ptr<TDBConvertObjectFactory> destConvert_;
};

class TLoamframe : public TDestDBApp {
public:
    int RunGUI() override;

protected:
    using TDestDBApp::TDestDBApp;
    void CreateSessionObjectFactory() override;
    void InitSourceDBType() override;  // empty: the source is RDF files
    void InitDestDBType() override;    // "DB2"
    std::string ConversionName() const override { return "RdfToDB2"; }
};

class TLoamwick : public TLoamframe {
public:
    // Creates the object on the first call, returns it thereafter. Returns
    // nullptr when the construction failed (the failure was reported).
    static TLoamwick* Instance(const std::vector<std::string>& args, const std::string& exePath);
    static TLoamwick& Instance();

private:
    using TLoamframe::TLoamframe;
};

}  // namespace lw
