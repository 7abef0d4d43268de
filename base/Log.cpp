/*
 * Formats log lines and routes them to their destinations. A TLogger copies its appender list
 * under its lock and passes each message, prefixed by its level tag, to every appender whose
 * Threshold the level reaches. File appenders hand the line to WriteLogLine, which adds a
 * timestamp and appends it to the file, while memory appenders keep lines in a vector that is
 * trimmed to its cap. Loggers live in a name-keyed registry for the life of the process, and the
 * diagnostic log and the set of logged names are process-wide statics reached through
 * TDebugHelper.
 */
#include "base/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "base/Error.h"
#include "base/StrUtil.h"

namespace lw {

std::string LevelTag(uint8_t level) {
    switch (level) {
        case llInfo: return "[info]\t";
        case llWarn: return "[warn]\t";
        case llError: return "[error]\t";
        case llFatal: return "[fatal]\t";
        default: return "[debug]\t";
    }
}

std::string LogTimestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Seconds come from the local time below; milliseconds are the remainder of the epoch count,
    // so 5123 ms gives 123.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    // localtime_r fills this local tm rather than shared static storage, so concurrent callers do
    // not overwrite each other.
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

namespace {
std::mutex& LogFileLock() {
    static std::mutex m;
    return m;
}
}  // namespace

void WriteLogLine(const std::string& fileName, const std::string& text) {
    if (fileName.empty()) return;
    // The line is built before taking the lock so formatting does not lengthen the time other
    // writers wait.
    std::string line = "[" + LogTimestamp() + "] " + text + "\n";
    // One mutex for all files serializes every write made through this function, so lines from
    // different threads of the process do not interleave.
    std::lock_guard<std::mutex> lock(LogFileLock());
    // Opening in append mode for each line creates a missing file and lets the file be moved or
    // deleted between lines.
    FILE* f = std::fopen(fileName.c_str(), "ab");
    if (!f) throw IoError("Cannot open log file \"" + fileName + "\": " + std::strerror(errno));
    size_t written = std::fwrite(line.data(), 1, line.size(), f);
    // fclose is checked too, since buffered bytes are written out there and a full disk may only
    // show at that point.
    int closed = std::fclose(f);
    if (written != line.size() || closed != 0)
        throw IoError("Cannot write log file \"" + fileName + "\": " + std::strerror(errno));
}

void TFileLogAppender::Append(const std::string& line) {
    if (FileName.empty()) return;
    WriteLogLine(FileName, line);
}

void TMemoryLogAppender::Append(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(LogTimestamp() + "\t" + line);
    if (MaxChars == 0) return;
    // The cap is checked on every 1001st append: counter_ climbs to 1000, the next call checks and
    // resets it, so between checks the text may exceed MaxChars. MaxChars 0 returns before the
    // counter is touched.
    if (counter_ > 999) {
        counter_ = 0;
        std::string text = Join(lines_, "\n");
        size_t chars = Utf8Length(text);
        if (chars > MaxChars) {
            // Keep the last MaxChars - 6 characters (code points).
            size_t skip = chars - (MaxChars - 6), from = 0;
            // Each pass steps over one lead byte and then its continuation bytes (10xxxxxx), so
            // from advances one code point at a time and never splits a character.
            for (size_t n = 0; n < skip; ++n) {
                ++from;
                while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
            }
            text = "......" + text.substr(from);
            // The first line after the dots is usually the cut-off tail of an older line.
            lines_ = Split(text, '\n');
        }
    } else {
        ++counter_;
    }
}

std::string TMemoryLogAppender::GetText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Join(lines_, "\n");
}

void TMemoryLogAppender::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

bool TMemoryLogAppender::HasText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& l : lines_)
        if (!l.empty()) return true;
    return false;
}

void TLogger::AddAppender(TLogAppender* appender) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding the same appender again does nothing, which keeps repeated Attach calls to one
    // attachment.
    if (std::find(appenders_.begin(), appenders_.end(), appender) == appenders_.end())
        appenders_.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
    std::lock_guard<std::mutex> lock(mutex_);
    appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

size_t TLogger::AppenderCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appenders_.size();
}

void TLogger::Log(uint8_t level, const std::string& text) {
    std::vector<TLogAppender*> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Appenders are called on a copy, outside the lock, so an appender may itself log or take
        // long without blocking AddAppender and RemoveAppender.
        targets = appenders_;
    }
    // Threshold is a minimum: an appender set to llWarn receives warn, error and fatal messages.
    for (TLogAppender* a : targets)
        if (level >= a->Threshold) a->Append(LevelTag(level) + text);
}

TLogger& TLog::GetLogger(const std::string& name) {
    static std::mutex m;
    // Each logger is held by unique_ptr and never removed, so returned references stay valid
    // across later inserts for the rest of the process.
    static std::map<std::string, std::unique_ptr<TLogger>, TextLess> loggers;
    std::lock_guard<std::mutex> lock(m);
    auto it = loggers.find(name);
    if (it != loggers.end()) return *it->second;
    auto& slot = loggers[name];
    slot = std::make_unique<TLogger>();
    return *slot;
}

namespace {
std::mutex& LoggedLock() {
    static std::mutex m;
    return m;
}
std::set<std::string>& LoggedSet() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

TMemoryLogAppender& TDebugHelper::DiagnosticLog() {
    // Built on first use; every TDebugHelper method reaches this one instance.
    static TMemoryLogAppender log(kDiagnosticCap);
    return log;
}

void TDebugHelper::Attach() { TLog::Global().AddAppender(&DiagnosticLog()); }

std::string TDebugHelper::GetLog() { return DiagnosticLog().GetText(); }

// Clears both the memory log and the name set, so IsLogged is false for every name afterwards.
void TDebugHelper::Clear() {
    DiagnosticLog().Clear();
    std::lock_guard<std::mutex> lock(LoggedLock());
    LoggedSet().clear();
}

void TDebugHelper::AddLogged(const std::string& name) {
    std::lock_guard<std::mutex> lock(LoggedLock());
    LoggedSet().insert(name);
}

bool TDebugHelper::IsLogged(const std::string& name) {
    std::lock_guard<std::mutex> lock(LoggedLock());
    // Names compare exactly, with case.
    return LoggedSet().count(name) != 0;
}

}  // namespace lw
