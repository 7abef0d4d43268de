// The unattended run: name=value parameters log on to the destination
// database (from the parameters, or from the session file's "TargetDB"
// section), then replay one session file, every session file of a workspace,
// or one SQL script, writing the run's record to the log file. The outcome
// also reaches the user: a one-line summary per session on standard error,
// a progress line when standard error is a terminal, and the exit status
// (0 when everything succeeded, 1 when the logon, a session or an item
// failed or partly failed, 2 for unusable parameters).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/ConvertOutputer.h"
#include "main/CommandLine.h"

namespace lw {

class TConvertSession;
class TConvertSessionExecutor;
class TConvertSessionObjectFactory;
class TDBConvertObjectFactory;
class TDBObjectFactory;

// The environment value that supplies the logon password when the
// parameters carry none, so that it need not appear in a process list.
inline constexpr const char* kPasswordEnvironment = "LOAMWICK_DB2_PASSWORD";

// The log outputer of the command line. Besides the log file it keeps the
// counts for the summary line and, when standard error is a terminal, shows
// a progress line that is rewritten in place. An item that ends with an
// exception gets no end summary, yet the rows it wrote stay in the table
// (the writer commits them): they are counted and said in the log, so the
// log and the summary agree with the table.
class TCmdConvertOutputer : public TLogConvertOutputer {
public:
    explicit TCmdConvertOutputer(const std::string& logFile);
    ~TCmdConvertOutputer() override;

    void OnStart(TConvertStatus& status) override;
    void Output(const std::string& text) override;
    // Counts the rows the failed item wrote and says how many they were.
    void OnItemFailed(const std::string& message) override;
    void OnProgress(TConvertStatus& status) override;
    void OnEnd(TConvertStatus& status) override;
    // None of the records counted so far stays.
    void OnRolledBack() override { records_ = 0; }

    int64_t Records() const { return records_; }
    int64_t Errors() const { return errors_; }

private:
    void ClearLine();

    bool terminal_;
    bool shown_ = false;
    bool running_ = false;
    int64_t lastShown_ = 0;
    int64_t records_ = 0;
    int64_t errors_ = 0;
};

class TCmdLineProcessor {
public:
    TCmdLineProcessor();
    virtual ~TCmdLineProcessor();
    TCmdLineProcessor(const TCmdLineProcessor&) = delete;
    TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

    // Validate and Init, then Process; an exception escaping Process is
    // logged at error level on "cmdline". Returns Process's result, false
    // on an exception or when Init found no parameters.
    bool Execute(const std::vector<std::string>& args);
    // The exit status of the last Execute.
    int ExitStatus() const { return exitStatus_; }

    // The trimmed value of the parameter (names compare without regard to case).
    std::string Param(const std::string& name) const;
    const std::vector<std::string>& Params() const { return params_; }

protected:
    // Every argument must be name=value with a name; otherwise the usage
    // problem is reported and the status is 2.
    virtual bool Validate(const std::vector<std::string>& args);
    // Copies the parameters and attaches the log file (threshold info) to "cmdline".
    virtual bool Init(const std::vector<std::string>& args);
    virtual bool Process() = 0;

    // Logs at error level on "cmdline", tells the user on standard error,
    // and marks the run as failed.
    void Fail(const std::string& text);
    void Info(const std::string& text) { logger_.Info(text); }
    void MarkFailed() { exitStatus_ = kExitFailed; }
    const std::string& LogFile() const { return logFile_; }
    // True (and the run refused, with the log detached before a line reaches
    // it) when the log file is the given file of the run: appending to a
    // source, session, workspace or database file would corrupt it.
    bool RefuseLogFileOver(const std::string& file, const std::string& what);

private:
    std::vector<std::string> params_;
    std::string logFile_;
    TLogger& logger_;
    std::unique_ptr<TFileLogAppender> appender_;
    int exitStatus_ = 0;
};

// One more worker of a session: the session loaded again on a destination
// connection of its own. The session (with its writer) goes first.
struct TWorkerSession {
    std::unique_ptr<TDBObjectFactory> DBObjects;
    std::unique_ptr<TDBConvertObjectFactory> ConvertObjects;
    std::unique_ptr<TConvertSession> Session;
    TWorkerSession();
    ~TWorkerSession();
};

// Replays one session through the executor with a log outputer.
class TConvertSessionCmdHandler {
public:
    explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory& factory) : factory_(factory) {}
    // True when every item succeeded. Failures to load or run propagate.
    bool Run(const std::string& sessionFile, const std::string& logFile);
    // Runs a session already loaded.
    bool Run(std::unique_ptr<TConvertSession> session, const std::string& logFile);

    // The parameter atomic=1 (or 0): the session's table destination runs
    // all-or-nothing (or not), whatever the session says.
    std::optional<bool> Atomic;
    // The parameter multivalues=: overrides the session's "MultiValues".
    std::optional<std::string> MultiValues;
    // The parameter workers=: overrides the session's "Workers".
    std::optional<long long> Workers;
    // Makes one more worker for an "N To 1" run with Workers above 1; without
    // it the files load one at a time.
    std::function<std::unique_ptr<TWorkerSession>()> NewWorker;
    // The destination takes one writer at a time (a SQLite file): the files
    // load one after another whatever Workers says.
    bool SingleWriter = false;
    // Set by Run: each file of the folder is one unit of work (claimed files).
    bool FileUnits = false;

    // What the run did, for the summary line.
    int Items = 0;
    int FailedItems = 0;
    int64_t Records = 0;
    int64_t Errors = 0;
    int64_t ElapsedMs = 0;

private:
    // The parameters that override the session's keys.
    void ApplyOverrides(TConvertSession& session) const;
    // Runs the session's items on several workers (the first one the
    // session itself); false when a run raised.
    bool RunWorkers(TConvertSession& session, TConvertSessionExecutor& first, TCmdConvertOutputer& outputer,
                    int workers, bool itemsAlone, const std::string& logFile);

    TConvertSessionObjectFactory& factory_;
    int skipped_ = 0;  // items other loaders had claimed (workers' run)
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    // The factories are the application's (not owned): the destination's;
    // the sources are files, never a database.
    TDBConvertCmdLineProcessor(TDBObjectFactory* destFactory, TDBConvertObjectFactory* destConvert,
                               TConvertSessionObjectFactory* sessionFactory);

protected:
    bool Process() override;
    bool Logon();
    // The parameters, with the password from the environment when none is given.
    std::vector<std::string> LogonParams() const;
    void RunWorkspace();
    // False after reporting a session file that is missing, is the log file
    // or is no session file.
    bool CheckSessionFile(const std::string& sessionPath);
    // Loads the session once (its source downloaded once) and runs it;
    // checked: CheckSessionFile has passed.
    void RunSession(const std::string& sessionPath, bool checked);
    // Removes the destination's SQLite file when this run's logon created
    // it and nothing was written to it.
    void ForgetCreatedDatabaseFile();
    void RunSql(const std::string& target);

private:
    bool HasLogonParams() const;
    // The log file refused when it is the source file of one of the session's items.
    bool RefuseLogFileOverSources(TConvertSession& session);
    bool SessionHasSection(const std::string& section) const;
    bool LogonSide(TDBObjectFactory* factory, const std::vector<std::string>& sections, const std::string& missingText);

    TDBObjectFactory* destFactory_;
    TDBConvertObjectFactory* destConvert_;
    TConvertSessionObjectFactory* sessionFactory_;
    std::string sessionPath_;
    std::string workspacePath_;
    std::string sqlPath_;
};

// The whole unattended run for name=value arguments: registers the classes,
// builds the destination factories and the session object factory, runs the
// processor and returns the exit status.
int RunSessionCommandLine(const std::vector<std::string>& args);
// The same with the application's factories (not owned); the destination
// factories are published for the table destination while the run lasts.
int RunSessionCommandLine(const std::vector<std::string>& args, TDBObjectFactory* destFactory,
                          TDBConvertObjectFactory* destConvert, TConvertSessionObjectFactory* sessionFactory);

}  // namespace lw
