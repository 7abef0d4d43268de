/*
 * Runs a conversion from the command line. TCmdLineProcessor checks that every parameter is
 * name=value, proves the optional log file writable, attaches it to the "cmdline" and commits
 * loggers, then calls Process and keeps an exit status. TDBConvertCmdLineProcessor logs on to the
 * destination and then runs a workspace, one session or an SQL file, refusing any log file that is
 * also a file the run reads or writes. TConvertSessionCmdHandler runs one loaded session, choosing
 * between one executor and a pool of workers, each on its own connection. TCmdConvertOutputer
 * draws a progress line on a terminal and adds up the records and errors that the summary reports.
 */
#include "main/CmdLineProcessor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "base/Codec.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "db/ClassInit.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/SqlExecutor.h"
#include "dbwrite/ClassInit.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DestFactories.h"
#include "dbwrite/TableDestOptions.h"
#include "engine/ConvertMiscOptions.h"
#include "engine/ConvertSession.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "engine/ProgressMonitor.h"
#include "engine/SessionWorkers.h"
#include "engine/RunContext.h"
#include "main/CommandLine.h"
#include "rdf/ClassInit.h"
#include "rdf/source/ClassInit.h"
#include "rdf/source/RdfSourceOptions.h"
#include "sessions/LoamframeSessionObjectFactory.h"
#include "values/BooleanText.h"
#include "values/ClassInit.h"

namespace lw {

namespace {

// Every message to the user goes to stderr with the "loamwick: " prefix.
void TellUser(const std::string& text) { std::fprintf(stderr, "loamwick: %s\n", text.c_str()); }

std::string SessionDisplayName(const std::string& path) { return ExtractFileName(path); }

}  // namespace

// ------------------------------------------------------------------ outputer

TCmdConvertOutputer::TCmdConvertOutputer(const std::string& logFile) : terminal_(::isatty(STDERR_FILENO) == 1) {
    // terminal_, set when stderr is a terminal, decides whether OnProgress draws anything.
    LogFile = logFile;
}

// Removes a progress line still on screen, so later output starts on a clean line.
TCmdConvertOutputer::~TCmdConvertOutputer() { ClearLine(); }

void TCmdConvertOutputer::OnStart(TConvertStatus& status) {
    TLogConvertOutputer::OnStart(status);
    // lastShown_ is reset so the new item's first progress is drawn at once; running_ tells
    // OnItemFailed whether the item had started.
    lastShown_ = 0;
    running_ = true;
}

void TCmdConvertOutputer::Output(const std::string& text) {
    try {
        TLogConvertOutputer::Output(text);
    } catch (const std::exception& e) {
        // The log cannot say it any more: the terminal does.
        TellUser(std::string("the run stops: ") + e.what());
        // The exception is rethrown after the terminal has been told, so the run still stops.
        throw;
    }
}

void TCmdConvertOutputer::OnItemFailed(const std::string& message) {
    // The reason reaches the terminal too: without logfile= it would be lost.
    ClearLine();
    TellUser(message);
    // Example: an item that fails after 500 rows counts those 500 records and prints "500 records
    // written before the failure."; an item that had not started prints 0. Clearing running_ here
    // means the counts are added at most once.
    int64_t written = 0;
    if (running_ && status_) {
        // The item had started: what it wrote stays and is counted.
        running_ = false;
        written = status_->ConvertedRows;
        records_ += written;
        errors_ += status_->ErrorCount;
    }
    Output(std::to_string(written) + " records written before the failure.");
}

void TCmdConvertOutputer::OnProgress(TConvertStatus& status) {
    // Drawn only on a terminal, and at most once every 200 TickCount units, the unit ElapsedMs is
    // also measured in.
    if (!terminal_) return;
    int64_t now = TickCount();
    if (now - lastShown_ < 200) return;
    lastShown_ = now;
    int64_t elapsed = status.Elapsed();
    std::string line = std::to_string(status.ConvertedRows) + " records";
    if (status.TotalRows > 0 && status.ConvertedRows > 0) {
        double fraction = static_cast<double>(status.ConvertedRows) / static_cast<double>(status.TotalRows);
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.0f%%", fraction * 100.0);
        // Worked numbers: 250 of 1000 rows after 4000 elapsed gives fraction 0.25, "25%", and
        // remaining 4000/0.25 - 4000 = 12000. When more rows than TotalRows have been converted
        // the fraction exceeds 1, the remaining time goes negative and is shown as 0.
        int64_t remaining = fraction > 0 ? static_cast<int64_t>(elapsed / fraction) - elapsed : 0;
        line += " (" + std::string(percent) + ")    Elapsed: " + ElapsedText(elapsed) +
                "    Remaining: " + ElapsedText(remaining < 0 ? 0 : remaining);
    } else {
        // Without a known total only the count and the elapsed time are shown.
        line += "    Elapsed: " + ElapsedText(elapsed);
    }
    // "\r" returns to the line start and "\033[K" erases it, so each progress line overwrites the
    // previous one; shown_ records that one is on screen.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void TCmdConvertOutputer::OnEnd(TConvertStatus& status) {
    running_ = false;
    // The progress line is cleared before the base class writes the end text, so that text does
    // not follow the progress line on the same row.
    ClearLine();
    TLogConvertOutputer::OnEnd(status);
    records_ += status.ConvertedRows;
    errors_ += status.ErrorCount;
}

void TCmdConvertOutputer::ClearLine() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

// ---------------------------------------------------------------- processor

TCmdLineProcessor::TCmdLineProcessor() : logger_(TLog::GetLogger("cmdline")) {}

TCmdLineProcessor::~TCmdLineProcessor() {
    // The appender is detached from both loggers it was added to before unique_ptr destroys it.
    if (appender_) logger_.RemoveAppender(appender_.get());
    if (appender_) TLog::GetLogger(kCommitsLogger).RemoveAppender(appender_.get());
}

std::string TCmdLineProcessor::Param(const std::string& name) const { return ParamValue(params_, name); }

bool TCmdLineProcessor::Validate(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        size_t eq = a.find('=');
        // The first parameter without "=" or with a blank name stops the run with the usage
        // status: "session" and "=x" are refused, "x=" passes.
        if (eq == std::string::npos || Trim(a.substr(0, eq)).empty()) {
            TellUser("unusable parameter '" + a + "': parameters are name=value (see --help)");
            exitStatus_ = kExitUsage;
            return false;
        }
    }
    return true;
}

bool TCmdLineProcessor::Init(const std::vector<std::string>& args) {
    // Without parameters there is nothing to run; Execute maps this to the usage status.
    if (args.empty()) return false;
    params_ = args;
    logFile_ = Param("logfile");
    if (!logFile_.empty()) {
        // The log file is the run's record: a run that cannot keep it does not start.
        FILE* f = std::fopen(logFile_.c_str(), "a");
        if (!f) {
            TellUser("cannot write the log file \"" + logFile_ + "\": " + std::strerror(errno));
            return false;
        }
        std::fclose(f);
    }
    // Each file parameter the run reads is compared with the log file before anything is logged
    // into it.
    for (const char* own : {"session", "workspace", "sql", "source_sql", "dest_sql"})
        if (RefuseLogFileOver(Param(own), std::string(own) + " file")) return false;
    // A previous appender is detached first, so calling Init again does not leave a stale one
    // attached.
    if (appender_) logger_.RemoveAppender(appender_.get());
    if (appender_) TLog::GetLogger(kCommitsLogger).RemoveAppender(appender_.get());
    appender_ = std::make_unique<TFileLogAppender>(logFile_);
    appender_->Threshold = llInfo;
    logger_.AddAppender(appender_.get());
    // The database writers note their commits in the run's log.
    TLog::GetLogger(kCommitsLogger).AddAppender(appender_.get());
    return true;
}

bool TCmdLineProcessor::RefuseLogFileOver(const std::string& file, const std::string& what) {
    // Refuses only when a log file is set, the other file is not blank and both paths name the
    // same file.
    if (logFile_.empty() || Trim(file).empty() || !SameFilePath(logFile_, file)) return false;
    if (appender_) logger_.RemoveAppender(appender_.get());
    appender_.reset();
    TellUser("the log file \"" + logFile_ + "\" is the " + what + " \"" + file +
             "\"; the run would write into it: give logfile= another file");
    // logFile_ is cleared so nothing later writes the log into the file it would damage; the
    // caller stops with the usage status.
    logFile_.clear();
    exitStatus_ = kExitUsage;
    return true;
}

void TCmdLineProcessor::Fail(const std::string& text) {
    // A failing log write is swallowed, so the user is still told and the status is still set.
    try {
        logger_.Error(text);
    } catch (const std::exception&) {
        // The user is told below; the log file's own failure is the text.
    }
    TellUser(text);
    exitStatus_ = kExitFailed;
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& args) {
    // The status is reset on every call; Validate sets the usage status itself, Init's failure is
    // mapped to it here.
    exitStatus_ = kExitOk;
    if (!Validate(args)) return false;
    if (!Init(args)) {
        exitStatus_ = kExitUsage;
        return false;
    }
    try {
        bool result = Process();
        // A false Process that set no status of its own counts as a failed run.
        if (!result && exitStatus_ == kExitOk) exitStatus_ = kExitFailed;
        return result;
    } catch (const std::exception& e) {
        Fail(e.what());
        return false;
    }
}

// ------------------------------------------------------------ session handler

bool TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
    // The session is loaded by the factory, then run by the overload below.
    return Run(factory_.LoadSession(sessionFile), logFile);
}

TWorkerSession::TWorkerSession() = default;

TWorkerSession::~TWorkerSession() {
    // Released in the reverse of the order NewWorker builds them, so the session goes before the
    // factories it was loaded against.
    Session.reset();
    ConvertObjects.reset();
    DBObjects.reset();
}

void TConvertSessionCmdHandler::ApplyOverrides(TConvertSession& session) const {
    // Each override applies only when it was given and the session has the matching options type;
    // otherwise it is ignored without a message.
    if (Atomic)
        if (auto* table = dynamic_cast<TTableDestOptions*>(&session.DestSet().DestOptions()))
            table->TableOptions().Atomic = *Atomic;
    if (MultiValues)
        if (auto* rdf = dynamic_cast<TRdfSourceOptions*>(&session.SourceSet().SourceOptions()))
            rdf->MultiValues = *MultiValues;
}

bool TConvertSessionCmdHandler::Run(std::unique_ptr<TConvertSession> session, const std::string& logFile) {
    int64_t start = TickCount();
    ApplyOverrides(*session);
    auto* table = dynamic_cast<TTableDestOptions*>(&session->DestSet().DestOptions());
    // A file's rows can commit on their own unless the run is one unit
    // ("Replace", all-or-nothing) or goes into an SQL file.
    const bool itemsAlone = table && table->TableOptions().LoadType != "Replace" && !table->TableOptions().Atomic &&
                            Trim(table->TableOptions().SqlFile).empty();
    const bool folder = session->TypeOptions().IsNToOne();
    // Loaders that share a folder load each file exactly once: a file's rows
    // are one unit, committed before the file moves on, or none of them stay
    // and the file goes back for the next run (a loader killed mid-file too).
    FileUnits = itemsAlone && folder && session->SourceSet().ClaimsItems();
    if (FileUnits) table->TableOptions().Atomic = true;
    // A workers= parameter wins over the session's own setting.
    const long long asked = Workers ? *Workers : session->Misc().Workers;
    // Only a folder session (IsNToOne) can use several workers; any other runs with one.
    int workers = folder ? ResolveWorkers(asked) : 1;
    TCmdConvertOutputer outputer(logFile);
    // Several workers with a session that must run as one unit is an error, raised before any
    // executor is made.
    if (workers > 1 && !itemsAlone)
        throw Error("Workers=" + std::to_string(asked) +
                    " loads the files of a folder into a table with \"Append\", \"Update\" or \"Upsert\"; this session "
                    "runs as one unit (\"Replace\", Atomic or an SQL file): give workers=1.");
    bool readAhead = false;
    // With a single writer, or no way to make worker sessions, the run falls back to one worker
    // that reads the next file while the current one is written.
    if (workers > 1 && (SingleWriter || !NewWorker)) {
        outputer.Output("Workers=" + std::to_string(asked) +
                        ": the destination takes one writer at a time: the next file is read while one is written.");
        workers = 1;
        readAhead = true;
    }
    // With fewer than two items there is nothing to share out, so no pool is started.
    if (workers > 1 && session->ItemCount() < 2) workers = 1;
    std::unique_ptr<TConvertSessionExecutor> executor = factory_.CreateExecutor();
    executor->SetSession(session.get());
    executor->SetConvertOutputer(&outputer);
    // Files that several loaders share move on as soon as their rows are committed.
    executor->ItemsCommitAlone = itemsAlone && folder && (workers > 1 || session->SourceSet().ClaimsItems());
    executor->ReadAhead = readAhead;
    bool ran = workers > 1 ? RunWorkers(*session, *executor, outputer, workers, itemsAlone, logFile) : executor->Execute();
    // Files another loader claimed are its items, not this run's.
    Items = session->ItemCount() - (workers > 1 ? skipped_ : executor->Tally().Skipped);
    if (workers <= 1) {  // RunWorkers adds the workers' counts up itself
        FailedItems = static_cast<int>(executor->FailedItems().size());
        Records = outputer.Records();
        Errors = outputer.Errors();
    }
    ElapsedMs = TickCount() - start;
    // The executor and the session (with its writer, which commits what it
    // wrote) go before the outputer.
    executor.reset();
    session.reset();
    // Success needs the executor to have run, no failed item and no stop request.
    return ran && FailedItems == 0 && !TRunContext::StopRequested();
}

bool TConvertSessionCmdHandler::RunWorkers(TConvertSession& session, TConvertSessionExecutor& first,
                                           TCmdConvertOutputer& outputer, int workers, bool itemsAlone,
                                           const std::string& logFile) {
    // Stale claims go back before the other workers list the folder.
    session.SourceSet().ReturnStaleClaims();
    std::vector<std::unique_ptr<TWorkerSession>> others;
    std::vector<std::unique_ptr<TCmdConvertOutputer>> outputers;
    std::vector<std::unique_ptr<TConvertSessionExecutor>> executors;
    std::vector<TConvertSessionExecutor*> all{&first};
    for (int w = 1; w < workers; ++w) {
        // NewWorker throws when a worker cannot log on; the exception leaves RunWorkers before the
        // pool starts.
        std::unique_ptr<TWorkerSession> worker = NewWorker();
        ApplyOverrides(*worker->Session);
        // File units force Atomic on every worker's session, as Run did for the first.
        if (FileUnits)
            if (auto* table = dynamic_cast<TTableDestOptions*>(&worker->Session->DestSet().DestOptions()))
                table->TableOptions().Atomic = true;
        outputers.push_back(std::make_unique<TCmdConvertOutputer>(logFile));
        executors.push_back(factory_.CreateExecutor());
        executors.back()->SetSession(worker->Session.get());
        executors.back()->SetConvertOutputer(outputers.back().get());
        executors.back()->ItemsCommitAlone = itemsAlone;
        all.push_back(executors.back().get());
        others.push_back(std::move(worker));
    }
    first.ItemsCommitAlone = itemsAlone;
    outputer.Output("Workers: " + std::to_string(workers) + " files at a time, each on its own connection.");
    TSessionWorkers pool;
    bool ran = pool.Run(all);
    const TRunTally& tally = pool.Tally();
    FailedItems = static_cast<int>(tally.Failed.size());
    skipped_ = tally.Skipped;
    // Records and errors are the sum of the first outputer and every worker's outputer.
    Records = outputer.Records();
    Errors = outputer.Errors();
    for (const auto& o : outputers) {
        Records += o->Records();
        Errors += o->Errors();
    }
    // Each worker's writer commits what it wrote before its outputer goes.
    executors.clear();
    others.clear();
    return ran;
}

// ---------------------------------------------------------- database processor

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor(TDBObjectFactory* destFactory,
                                                       TDBConvertObjectFactory* destConvert,
                                                       TConvertSessionObjectFactory* sessionFactory)
    : destFactory_(destFactory), destConvert_(destConvert), sessionFactory_(sessionFactory) {}

bool TDBConvertCmdLineProcessor::Process() {
    // A workspace wins over a session; without either, the SQL parameters are tried in the order
    // source_sql, dest_sql, sql.
    sessionPath_ = Param("session");
    workspacePath_ = Param("workspace");
    // A session file that is missing or no session fails before the
    // destination is opened (a SQLite file would be created for nothing).
    const bool oneSession = workspacePath_.empty() && !sessionPath_.empty();
    if (oneSession && !CheckSessionFile(sessionPath_)) return false;
    if (!Logon()) {
        MarkFailed();
        return false;
    }
    // The database-file check can only run after logon, when the destination's settings are known;
    // ODBC destinations have no file to compare.
    if (destFactory_ && !destFactory_->Settings().UsesOdbc() &&
        RefuseLogFileOver(destFactory_->Settings().Database(), "database file"))
        return false;
    if (!workspacePath_.empty()) {
        RunWorkspace();
    } else if (oneSession) {
        // checked is true because the session file was checked before logon.
        RunSession(sessionPath_, true);
    } else if (!(sqlPath_ = Param("source_sql")).empty()) {
        RunSql("source");
    } else if (!(sqlPath_ = Param("dest_sql")).empty()) {
        RunSql("dest");
    } else if (!(sqlPath_ = Param("sql")).empty()) {
        RunSql("check");
    } else {
        TellUser("logged on; nothing to run (give session=, workspace= or sql=)");
    }
    // The result follows the exit status that Fail and MarkFailed set along the way.
    return ExitStatus() == kExitOk;
}

bool TDBConvertCmdLineProcessor::HasLogonParams() const {
    for (const auto& p : Params()) {
        // Any parameter whose lowercased name contains "database" or "server" counts, e.g.
        // "DB2_Database=x" or "servername=y".
        std::string name = LowerCase(p.substr(0, p.find('=')));
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
    if (sessionPath_.empty() || !FileExists(sessionPath_)) return false;
    return TIniFile(sessionPath_).SectionExists(section);
}

std::vector<std::string> TDBConvertCmdLineProcessor::LogonParams() const {
    std::vector<std::string> params = Params();
    const char* secret = std::getenv(kPasswordEnvironment);
    // The password from the environment is appended as db2_password only when neither db2_password
    // nor password was given; it goes into a copy, never into the stored parameters.
    if (secret && *secret && Param("db2_password").empty() && Param("password").empty())
        params.push_back(std::string("db2_password=") + secret);
    return params;
}

bool TDBConvertCmdLineProcessor::LogonSide(TDBObjectFactory* factory, const std::vector<std::string>& sections,
                                           const std::string& missingText) {
    TDBLogon& logon = *factory->GetDBLogon();
    // Parameters win over the session file; otherwise the first listed section present in the
    // session file is used, with the environment's password or an empty one.
    if (HasLogonParams()) return logon.LogonFromParams(LogonParams());
    const char* secret = std::getenv(kPasswordEnvironment);
    for (const auto& section : sections)
        if (SessionHasSection(section)) return logon.LogonFromFile(sessionPath_, section, secret ? secret : "");
    Fail(missingText);
    return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
    // Without a destination factory there is nothing to log on to, which counts as success.
    if (!destFactory_) return true;
    try {
        return LogonSide(destFactory_, {"TargetDB"}, "Can not logon Target DB, no cmd params, no ini values.");
    } catch (const std::exception& e) {
        Fail(e.what());
        return false;
    }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
    if (!FileExists(workspacePath_)) {
        Fail("workspace file: " + workspacePath_ + " not exists.");
        return;
    }
    Info(workspacePath_);
    const std::string folder = ExtractFileDir(workspacePath_);
    std::string text = DecodeUtf8OrAnsi(ReadFileBytes(workspacePath_));
    // One session path per line; blank lines are skipped and a stop request ends the loop before
    // the next session.
    for (std::string line : Split(text, '\n')) {
        if (TRunContext::StopRequested()) break;
        line = Trim(line);
        if (line.empty()) continue;
        // A relative path that does not exist from here is taken from the
        // workspace file's folder.
        if (!std::filesystem::path(line).is_absolute() && !FileExists(line) && !folder.empty() &&
            FileExists(folder + "/" + line))
            line = folder + "/" + line;
        // Passed unchecked, so each listed session goes through CheckSessionFile itself.
        RunSession(line, false);
    }
}

bool TDBConvertCmdLineProcessor::CheckSessionFile(const std::string& sessionPath) {
    // Checked in order: the file exists, the log file is not the session file, and the factory
    // recognises it as a session.
    if (!FileExists(sessionPath)) {
        Fail("session file: " + sessionPath + " not exists.");
        return false;
    }
    if (RefuseLogFileOver(sessionPath, "session file")) return false;
    if (!sessionFactory_ || !sessionFactory_->IsSessionFile(sessionPath)) {
        Info(sessionPath);
        Fail("invalid session file: " + sessionPath);
        return false;
    }
    return true;
}

void TDBConvertCmdLineProcessor::ForgetCreatedDatabaseFile() {
    if (!destFactory_) return;
    TConnectionUse c = destFactory_->Use("command line");
    // Only a file database that this connection created is considered, never an ODBC one.
    if (c->UsesOdbc() || !c->CreatedDatabaseFile()) return;
    std::string file = c->Database();
    std::error_code ec;
    // A file with any content, or one whose size cannot be read, is kept; an empty one is removed
    // after disconnecting, and a failed removal is ignored.
    if (std::filesystem::file_size(file, ec) != 0 || ec) return;
    c->Disconnect();
    std::filesystem::remove(file, ec);
}

void TDBConvertCmdLineProcessor::RunSession(const std::string& sessionPath, bool checked) {
    // A session from a workspace is checked here; a single session was checked in Process.
    if (!checked && !CheckSessionFile(sessionPath)) return;
    // Loaded once: a session's source download runs once per run.
    std::unique_ptr<TConvertSession> session;
    try {
        session = sessionFactory_->LoadSession(sessionPath);
    } catch (...) {
        Info(sessionPath);
        MarkFailed();
        // The logon opened the destination; an empty file it created goes again.
        ForgetCreatedDatabaseFile();
        throw;
    }
    // Nothing is logged before the log file is known not to be a source file.
    if (RefuseLogFileOverSources(*session)) return;
    Info(sessionPath);
    TConvertSessionCmdHandler handler(*sessionFactory_);
    const std::string atomic = Trim(Param("atomic"));
    if (!atomic.empty()) {
        std::optional<bool> on = ParseBooleanText(atomic);
        // Any text ParseBooleanText does not recognise stops the session with a message before it
        // runs.
        if (!on) {
            Fail("atomic=" + atomic + ": give atomic=1 (all-or-nothing) or atomic=0");
            return;
        }
        handler.Atomic = *on;
    }
    if (const std::string multiValues = Trim(Param("multivalues")); !multiValues.empty()) {
        try {
            handler.MultiValues = ParseMultiValues(multiValues, "multivalues=");
        } catch (const std::exception& e) {
            Fail(e.what());
            return;
        }
    }
    if (const std::string workers = Trim(Param("workers")); !workers.empty()) {
        long long n = 0;
        // The count must be a whole number from 0 to kMaxWorkers; anything else stops the session
        // before it runs.
        if (!TryStrToInt64(workers, n) || n < 0 || n > TConvertMiscOptions::kMaxWorkers) {
            Fail("workers=" + workers + ": give the number of files to load at once (0 = one per core, at most " +
                 std::to_string(TConvertMiscOptions::kMaxWorkers) + ")");
            return;
        }
        handler.Workers = n;
    }
    const TDBConnection* destination = destFactory_ ? &destFactory_->Settings() : nullptr;
    // One writer at a time when there is no destination or it is a SQLite file reached without
    // ODBC.
    handler.SingleWriter = !destination || (!destination->UsesOdbc() && destination->ProviderName() == "SQLite");
    // The lambda is called only when the handler needs extra workers; each gets its own "DB2"
    // factory, logged on as the run was.
    handler.NewWorker = [this, sessionPath] {
        // Logged on as the run was, on a connection of its own; the session's
        // table destination is bound to it while it is loaded.
        auto worker = std::make_unique<TWorkerSession>();
        worker->DBObjects = std::make_unique<TDBObjectFactory>("DB2");
        if (!LogonSide(worker->DBObjects.get(), {"TargetDB"}, "A worker can not log on to the Target DB."))
            throw Error("A worker can not log on to the Target DB.");
        worker->ConvertObjects = std::make_unique<TDBConvertObjectFactory>(worker->DBObjects->UnlockedConnection());
        TScopedDestFactories published(worker->DBObjects.get(), worker->ConvertObjects.get());
        worker->Session = sessionFactory_->LoadSession(sessionPath);
        return worker;
    };
    bool ok = false;
    try {
        // The run's writer takes the destination connection's lock each time
        // it talks; the run does not hold it throughout, because with
        // Workers the other workers read the table's structure through it
        // while the run waits for them.
        ok = handler.Run(std::move(session), LogFile());
    } catch (...) {
        MarkFailed();
        throw;
    }
    // Example: "s.ini: 1 item, 200 records, 0 errors, elapsed ..."; the word switches to "items"
    // for any count other than one.
    std::string summary = SessionDisplayName(sessionPath) + ": " + std::to_string(handler.Items) +
                          (handler.Items == 1 ? " item, " : " items, ") + std::to_string(handler.Records) +
                          " records, " + std::to_string(handler.Errors) + " errors, elapsed " +
                          ElapsedText(handler.ElapsedMs);
    if (handler.FailedItems > 0) summary += "; " + std::to_string(handler.FailedItems) + " failed or partly failed";
    TellUser(summary);
    // A run that returned false without throwing still marks the session failed.
    if (!ok) MarkFailed();
}

bool TDBConvertCmdLineProcessor::RefuseLogFileOverSources(TConvertSession& session) {
    // Without a log file there is nothing to clash with.
    if (LogFile().empty()) return false;
    for (int i = 0; i < session.ItemCount(); ++i) {
        // A folder's files are known without reading each one.
        if (std::string file = session.SourceSet().ItemFile(i); !file.empty()) {
            if (RefuseLogFileOver(file, "source file")) return true;
            continue;
        }
        try {
            // An item whose file is not known up front is configured first so its source options
            // name the file; an item that cannot be configured is left to the run.
            session.ConfigOne(i);
        } catch (const std::exception&) {
            continue;  // The run itself reports it.
        }
        TSourceOptions& source = session.SourceSet().SourceOptions();
        if (source.IsFileSource() && RefuseLogFileOver(source.GetSourceFile(), "source file")) return true;
    }
    return false;
}

void TDBConvertCmdLineProcessor::RunSql(const std::string& target) {
    // source_sql names a source database, which a run from files never has.
    TDBObjectFactory* factory = target == "source" ? nullptr : destFactory_;
    if (!factory) {
        Fail("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
        return;
    }
    Info("start execute sql.");
    try {
        // The destination connection is held for the whole script; the script text is logged
        // before it is executed.
        TConnectionUse use = factory->Use("SQL file");
        TUniSqlExecutor executor;
        executor.SetConnection(use.Get());
        std::string script = DecodeUtf8OrAnsi(ReadFileBytes(sqlPath_));
        Info(script);
        if (!executor.Execute(script)) Fail("exception: the script did not run to its end.");
    } catch (const std::exception& e) {
        Fail(std::string("exception: ") + e.what());
    }
    Info("end execute sql.");
}

// ------------------------------------------------------------------- entry

int RunSessionCommandLine(const std::vector<std::string>& args, TDBObjectFactory* destFactory,
                          TDBConvertObjectFactory* destConvert, TConvertSessionObjectFactory* sessionFactory) {
    // Marks the run as command-line, clears any earlier stop request, lets signals request a stop
    // for this scope, and publishes the destination pair while the processor runs.
    TRunContext::SetCommandLine(true);
    TRunContext::ResetStop();
    TStopOnSignals stopOnSignals;
    TScopedDestFactories published(destFactory, destConvert);
    TDBConvertCmdLineProcessor processor(destFactory, destConvert, sessionFactory);
    processor.Execute(args);
    // The status is whatever Execute left, including the usage and failure statuses.
    return processor.ExitStatus();
}

int RunSessionCommandLine(const std::vector<std::string>& args) {
    // Registration is safe to repeat; the program's start-up may have done it.
    RegisterValuesClasses();
    RegisterRdfClasses();
    RegisterRdfSourceClasses();
    RegisterDBClasses();
    RegisterDBWriteClasses();
    // This overload builds its own "DB2" destination, convert factory and session factory; they
    // live in this scope and so outlive the run.
    auto destFactory = std::make_unique<TDBObjectFactory>("DB2");
    auto destConvert = std::make_unique<TDBConvertObjectFactory>(destFactory->UnlockedConnection());
    TLoamframeSessionObjectFactory sessionFactory;
    return RunSessionCommandLine(args, destFactory.get(), destConvert.get(), &sessionFactory);
}

}  // namespace lw
