// Named loggers with appenders, five levels with fixed tags, a file appender
// that opens and closes its file for every line, and a capped memory log.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lw {

enum LogLevel : uint8_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// The tag that starts a formatted message: "[info]\t" and so on; any value
// outside 1..4 is "[debug]\t".
std::string LevelTag(uint8_t level);

// Local time as "yyyy-mm-dd hh:mm:ss:zzz".
std::string LogTimestamp();

// Appends "[" + timestamp + "] " + text + "\n" to the file, creating it when
// missing, under one process-wide lock. Does nothing for an empty file name;
// raises IoError when the file cannot be written.
void WriteLogLine(const std::string& fileName, const std::string& text);

class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    virtual void Append(const std::string& line) = 0;
    uint8_t Threshold = llDebug;
};

class TFileLogAppender : public TLogAppender {
public:
    explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
    void Append(const std::string& line) override;
    std::string FileName;
};

class TMemoryLogAppender : public TLogAppender {
public:
    explicit TMemoryLogAppender(size_t maxChars = 0) : MaxChars(maxChars) {}
    void Append(const std::string& line) override;
    std::string GetText() const;
    void Clear();
    bool HasText() const;
    size_t MaxChars = 0;  // 0: no cap

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int counter_ = 0;
};

// A logger does not own its appenders; whoever attaches one detaches and frees it.
class TLogger {
public:
    void AddAppender(TLogAppender* appender);
    void RemoveAppender(TLogAppender* appender);
    void Log(uint8_t level, const std::string& text);
    void Debug(const std::string& text) { Log(llDebug, text); }
    void Info(const std::string& text) { Log(llInfo, text); }
    void Warn(const std::string& text) { Log(llWarn, text); }
    void Error(const std::string& text) { Log(llError, text); }
    size_t AppenderCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<TLogAppender*> appenders_;
};

// The logger of the database writers' "Committed N rows to TABLE." lines.
inline constexpr const char* kCommitsLogger = "Commits";

// The logger registry: names compared without regard to case.
class TLog {
public:
    static TLogger& GetLogger(const std::string& name);
    static TLogger& Global() { return GetLogger("Global"); }
};

// The diagnostic memory log (cap 524288 characters) and the set of source
// files whose details were already logged.
class TDebugHelper {
public:
    static constexpr size_t kDiagnosticCap = 524288;
    static TMemoryLogAppender& DiagnosticLog();
    // Attaches the diagnostic log to "Global" (once).
    static void Attach();
    static std::string GetLog();
    static void Clear();
    static void AddLogged(const std::string& name);
    static bool IsLogged(const std::string& name);
};

// RAII attachment of an appender to a logger.
class ScopedAppender {
public:
    ScopedAppender(TLogger& logger, TLogAppender& appender) : logger_(logger), appender_(appender) {
        logger_.AddAppender(&appender_);
    }
    ~ScopedAppender() { logger_.RemoveAppender(&appender_); }
    ScopedAppender(const ScopedAppender&) = delete;
    ScopedAppender& operator=(const ScopedAppender&) = delete;

private:
    TLogger& logger_;
    TLogAppender& appender_;
};

}  // namespace lw
