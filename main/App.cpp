/*
 * Implements the application object chain declared in App.h. TApp keeps the arguments and the
 * executable's base name, and Run picks a branch: with any argument it runs RunCommandLine and
 * turns an escaping exception into a message on stderr and status 1; otherwise it attaches two
 * error-level appenders around RunGUI. TConvertApp::Construct registers the object as the single
 * instance, then builds the session factory and the database objects, undoing the registration if
 * either throws; TConvertApp::Run frees both after the branch returns. TDestDBApp splits the
 * conversion name at "To" into source and destination database types, builds a factory per side
 * plus the convert-object factories, and publishes the destination pair. TLoamframe fixes the
 * types (no source, "DB2") and TLoamwick::Instance creates the one object on the first call.
 */
#include "main/App.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "main/AppDesktopHost.h"
#include "main/CmdLineProcessor.h"
#include "main/CommandLine.h"
#include "db/DBConnection.h"
#include "db/DBObjectFactory.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DestFactories.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "engine/RunContext.h"
#include "sessions/LoamframeSessionObjectFactory.h"
#ifdef LOAMWICK_WITH_GUI
#include "ui/Desktop.h"
#endif

namespace lw {

// The one live application object: set by Construct, cleared by a failed Construct or by that
// object's destructor, and read by every Instance accessor.
TApp* TApp::instance_ = nullptr;

namespace {

// Folder and a trailing ".exe" are dropped, e.g. "/opt/bin/loamwick.exe" gives "loamwick"; a path
// that leaves nothing falls back to "loamwick".
std::string BaseName(const std::string& exePath) {
    std::string name = ExtractFileName(exePath);
    if (EndsText(".exe", name)) name.resize(name.size() - 4);
    return name.empty() ? "loamwick" : name;
}

// When several PRETTY_NAME lines match, the last one wins. A missing file leaves only the uname
// text, and if uname fails too the result is empty.
std::string OperatingSystemText() {
    std::string pretty;
    std::ifstream os("/etc/os-release");
    for (std::string line; std::getline(os, line);)
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            pretty = line.substr(12);
            // Only a value wrapped in a pair of double quotes is unwrapped; a single quote
            // character or unquoted text is kept as it is.
            if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"') pretty = pretty.substr(1, pretty.size() - 2);
        }
    struct utsname u;
    std::string kernel;
    if (::uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    if (pretty.empty()) return kernel;
    return pretty + " (" + kernel + ")";
}

// The locale the user asked for: LC_ALL, then LC_MESSAGES, then LANG.
std::string UserLocaleName(const char* category) {
    // The category given by the caller sits between LC_ALL and LANG; variables that are set but
    // empty are skipped, and "C" is the answer when none is set.
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}

std::string LanguageDisplayName(const std::string& locale) {
    static const std::pair<const char*, const char*> languages[] = {
        {"en", "English"}, {"de", "German"}, {"fr", "French"}, {"es", "Spanish"}, {"it", "Italian"},
        {"nl", "Dutch"}, {"pt", "Portuguese"}, {"sv", "Swedish"}, {"da", "Danish"}, {"nb", "Norwegian"},
        {"fi", "Finnish"}, {"pl", "Polish"}, {"cs", "Czech"}, {"ru", "Russian"}, {"ja", "Japanese"},
        {"zh", "Chinese"}, {"ko", "Korean"}, {"tr", "Turkish"}, {"el", "Greek"}, {"hu", "Hungarian"}};
    static const std::pair<const char*, const char*> regions[] = {
        {"US", "United States"}, {"GB", "United Kingdom"}, {"DE", "Germany"}, {"AT", "Austria"},
        {"CH", "Switzerland"}, {"FR", "France"}, {"CA", "Canada"}, {"ES", "Spain"}, {"IT", "Italy"},
        {"NL", "Netherlands"}, {"BE", "Belgium"}, {"BR", "Brazil"}, {"PT", "Portugal"}, {"AU", "Australia"},
        {"IN", "India"}, {"JP", "Japan"}, {"CN", "China"}};
    // Worked example: "de_AT.UTF-8@euro" gives code "de_AT", language "de" and region "AT", so the
    // result is "German (Austria)"; "en_NZ" gives "English (NZ)" because the region is not in the
    // table; "fr" gives "French".
    if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "English (POSIX)";
    std::string code = locale.substr(0, locale.find_first_of(".@"));
    std::string lang = code.substr(0, code.find('_'));
    std::string region = code.find('_') == std::string::npos ? "" : code.substr(code.find('_') + 1);
    std::string name = code;
    for (auto& [k, v] : languages)
        if (lang == k) name = v;
    // The name still equals the code only when the language is not in the table, so an unknown
    // locale such as "xx_YY" comes back as its raw code, region included.
    if (name == code) return code;
    for (auto& [k, v] : regions)
        if (region == k) return name + " (" + v + ")";
    return region.empty() ? name : name + " (" + region + ")";
}

std::string DecimalSeparator() {
    // An empty locale name takes the numeric locale from the environment; "." is the answer when
    // that locale cannot be created or reports no radix character.
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (!loc) return ".";
    // The text is copied into a std::string before freelocale, because nl_langinfo_l may return
    // storage that belongs to the locale object.
    std::string sep = ::nl_langinfo_l(RADIXCHAR, loc);
    ::freelocale(loc);
    return sep.empty() ? "." : sep;
}

}  // namespace

// The constructor does not set instance_; only Construct registers the object.
TApp::TApp(std::vector<std::string> args, const std::string& exePath) : AppName(BaseName(exePath)), args_(std::move(args)) {}

TApp::~TApp() {
    // The pointer is cleared only when this object is the registered one, so destroying another
    // object leaves the live instance reachable.
    if (instance_ == this) instance_ = nullptr;
}

TApp& TApp::Instance() {
    if (!instance_) throw Error("TApp not create.");
    return *instance_;
}

bool TApp::Exists() { return instance_ != nullptr; }

// Any argument at all selects the command-line branch, even one that later fails validation.
bool TApp::IsCommandLineMode() const { return !args_.empty(); }

// The base class has no command line and reports success; TDestDBApp overrides this.
int TApp::RunCommandLine() { return 0; }

int TApp::Run() {
    TLog::Global().Debug("Start " + AppName);
    if (IsCommandLineMode()) {
        try {
            return RunCommandLine();
        } catch (const std::exception& e) {
            // The run failed: the log gets the message, and so does the user.
            TLog::Global().Debug(e.what());
            std::fprintf(stderr, "loamwick: %s\n", e.what());
            return 1;
        }
    }
    // InteractiveMode is set only here, which is what lets HandleException show a report in the
    // window branch only.
    InteractiveMode = true;
    // The desktop program: interactive runs write the "recent." session dump.
    TRunContext::SetCommandLine(false);
    // Both appenders take only error-level entries: one to exception.log in the application's data
    // folder, one kept in memory for CheckErrorLog.
    errorLogFile_ = std::make_unique<TFileLogAppender>(AppDataDir(AppName) + "exception.log");
    errorLogFile_->Threshold = llError;
    errorMemoryLog_ = std::make_unique<TMemoryLogAppender>(1024);
    errorMemoryLog_->Threshold = llError;
    TLog::Global().AddAppender(errorLogFile_.get());
    TLog::Global().AddAppender(errorMemoryLog_.get());
    int status = RunGUI();
    // The appenders are removed from the global log before they are destroyed, so the log never
    // keeps a pointer to a freed appender.
    TLog::Global().RemoveAppender(errorLogFile_.get());
    TLog::Global().RemoveAppender(errorMemoryLog_.get());
    errorLogFile_.reset();
    errorMemoryLog_.reset();
    return status;
}

// Three lines joined with CRLF; TDestDBApp appends database versions after them.
std::string TApp::GetSystemInfo() const {
    return OperatingSystemText() + "\r\n" + "System Language: " + LanguageDisplayName(UserLocaleName("LC_MESSAGES")) +
           "\r\n" + "System Decimal Separator: " + DecimalSeparator();
}

void TApp::HandleException(const std::string& message) {
    // Logging at error level also puts the message into the memory appender; clearing it
    // afterwards keeps CheckErrorLog from showing the same error a second time.
    TLog::Global().Error(message);
    if (InteractiveMode) Prompter().ShowErrorReport("Exception: " + message + "\r\n\r\n" + "System Info: " + GetSystemInfo());
    if (errorMemoryLog_) errorMemoryLog_->Clear();
}

void TApp::CheckErrorLog(const std::string& caption) {
    // Outside the window branch errorMemoryLog_ is null, so this returns at once.
    if (!errorMemoryLog_ || !errorMemoryLog_->HasText()) return;
    Prompter().ShowError(caption + "\r\n" + errorMemoryLog_->GetText());
    errorMemoryLog_->Clear();
}

TConvertApp::TConvertApp(std::vector<std::string> args, const std::string& exePath) : TApp(std::move(args), exePath) {}

TConvertApp& TConvertApp::Instance() {
    auto* app = dynamic_cast<TConvertApp*>(instance_);
    if (!app) throw Error("TConvertApp not create.");
    return *app;
}

bool TConvertApp::Construct() {
    // The instance is registered before the factories are built, so Instance() already answers
    // while they are being created.
    instance_ = this;
    try {
        CreateSessionObjectFactory();
        CreateDBObjects();
        return true;
    } catch (const std::exception& e) {
        TLog::Global().Error(e.what());
        Prompter().ShowError(e.what());
        // On failure the registration is undone after the error has been logged and shown;
        // TLoamwick::Instance then deletes the object.
        instance_ = nullptr;
        return false;
    }
}

int TConvertApp::Run() {
    int status = TApp::Run();
    // The database objects go first, then the session factory.
    FreeDBObjects();
    sessionFactory_.reset();
    return status;
}

TDestDBApp& TDestDBApp::Instance() {
    auto* app = dynamic_cast<TDestDBApp*>(instance_);
    if (!app) throw Error("TDBConvertApp not create.");
    return *app;
}

// The name is cut at the first "To", case-sensitive: "RdfToDB2" gives source prefix "Rdf". A name
// without "To" is taken whole as the source prefix.
void TDestDBApp::InitSourceDBType() {
    std::string name = ConversionName();
    size_t to = name.find("To");
    SourceDBType = DBTypeFromConversionPrefix(to == std::string::npos ? name : name.substr(0, to));
}

void TDestDBApp::InitDestDBType() {
    std::string name = ConversionName();
    size_t to = name.find("To");
    // Everything after "To" is the destination prefix, "DB2" for "RdfToDB2"; without "To" the
    // prefix is empty.
    DestDBType = DBTypeFromConversionPrefix(to == std::string::npos ? "" : name.substr(to + 2));
}

TDestDBApp::TDestDBApp(std::vector<std::string> args, const std::string& exePath)
    : TConvertApp(std::move(args), exePath) {}

// Freeing also withdraws the published destination pair.
TDestDBApp::~TDestDBApp() { FreeDBObjects(); }

// A database factory is created only for a non-empty type, and with IsSameDB the destination
// shares the source factory. The convert-object factories are always created, given a null
// connection when their side has no factory.
void TDestDBApp::CreateDBObjects() {
    InitSourceDBType();
    InitDestDBType();
    if (!SourceDBType.empty()) sourceFactory_ = std::make_unique<TDBObjectFactory>(SourceDBType);
    if (!IsSameDB() && !DestDBType.empty()) destFactory_ = std::make_unique<TDBObjectFactory>(DestDBType);
    TDBObjectFactory* dest = IsSameDB() ? sourceFactory_.get() : destFactory_.get();
    sourceConvert_ = std::make_unique<TDBConvertObjectFactory>(sourceFactory_ ? sourceFactory_->UnlockedConnection() : nullptr);
    destConvert_ = std::make_unique<TDBConvertObjectFactory>(dest ? dest->UnlockedConnection() : nullptr);
    TDestFactories::Publish(dest, destConvert_.get());
}

void TDestDBApp::FreeDBObjects() {
    // Withdrawing the published pair first means nothing published points into objects being
    // destroyed; the convert factories go before the database factories whose connections they
    // were given.
    TDestFactories::Publish(nullptr, nullptr);
    destConvert_.reset();
    sourceConvert_.reset();
    destFactory_.reset();
    sourceFactory_.reset();
}

int TDestDBApp::RunCommandLine() {
    return RunCommandLineArgs(args_, AppName, [this](const std::vector<std::string>& params) {
        // The destination is chosen the same way as in CreateDBObjects, at the moment the
        // parameters are run.
        TDBObjectFactory* dest = IsSameDB() ? sourceFactory_.get() : destFactory_.get();
        return RunSessionCommandLine(params, dest, destConvert_.get(), sessionFactory_.get());
    });
}

std::string TDestDBApp::GetSystemInfo() const {
    std::string info = TApp::GetSystemInfo();
    // A side is asked for its version only when its factory exists and its settings report a
    // connection.
    if (sourceFactory_ && sourceFactory_->Settings().Connected())
        info += "\r\nSource DB Version: " + ServerVersion(*sourceFactory_->Use("system information"));
    if (destFactory_ && destFactory_->Settings().Connected())
        info += "\r\nDest DB Version: " + ServerVersion(*destFactory_->Use("system information"));
    return info;
}

int TLoamframe::RunGUI() {
#ifdef LOAMWICK_WITH_GUI
    TAppDesktopHost host(*this);
    return RunDesktop(host);
#else
    // A headless build has no desktop program: without parameters it
    // explains how to use the command line.
    std::fputs(UsageText(AppName).c_str(), stderr);
    // Status 2 marks a headless start without parameters as a usage error.
    return 2;
#endif
}

void TLoamframe::CreateSessionObjectFactory() { sessionFactory_ = std::make_unique<TLoamframeSessionObjectFactory>(); }

void TLoamframe::InitSourceDBType() { SourceDBType.clear(); }

void TLoamframe::InitDestDBType() { DestDBType = "DB2"; }

// A later call ignores its arguments and returns the existing object. When Construct fails it has
// already reported the error, so the object is only deleted here.
TLoamwick* TLoamwick::Instance(const std::vector<std::string>& args, const std::string& exePath) {
    if (instance_) return dynamic_cast<TLoamwick*>(instance_);
    auto* app = new TLoamwick(args, exePath);
    if (!app->Construct()) {
        delete app;
        return nullptr;
    }
    return app;
}

TLoamwick& TLoamwick::Instance() {
    auto* app = dynamic_cast<TLoamwick*>(instance_);
    if (!app) throw Error("TApp not create.");
    return *app;
}

}  // namespace lw
