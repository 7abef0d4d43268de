/*
 * Builds and writes the shell script that replays a saved session. PresetFromSessionFile derives
 * the log and script paths from the session file, and Validate checks that none of the three is
 * blank. Create writes BatchText, which is the shebang line plus CommandLine, and then marks the
 * file executable. Every path placed in the script or in the crontab entry passes through
 * ShellDoubleQuoted.
 */
#include "sessions/BatchOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

// Only the first password=" is masked, and its value ends at the next double quote. For example,
// user="a" password="x" db="d" becomes user="a" password="******" db="d". Without a closing quote,
// everything after the key is dropped. A text without the key comes back unchanged.
std::string MaskPasswordParams(const std::string& params) {
    static const std::string kKey = "password=\"";
    size_t start = params.find(kKey);
    if (start == std::string::npos) return params;
    size_t valueStart = start + kKey.size();
    size_t end = params.find('"', valueStart);
    std::string rest = end == std::string::npos ? std::string() : params.substr(end + 1);
    return params.substr(0, start) + "password=\"******\"" + rest;
}

// Inside double quotes a POSIX shell still interprets backslash, double quote, dollar and
// backquote, so only these four get a backslash. For example, a$b becomes "a\$b", and an empty
// text gives "".
std::string ShellDoubleQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string CurrentExecutablePath() {
    std::error_code ec;
    // Any read error gives an empty path, and CommandLine then starts with the empty quoted
    // program "".
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

TBatchOptions::TBatchOptions() : ProgramPath(CurrentExecutablePath()) {}

std::string TBatchOptions::BatchExtension() { return ".sh"; }

void TBatchOptions::PresetFromSessionFile(const std::string& sessionFile) {
    SessionFile = sessionFile;
    LogFile = ChangeFileExt(sessionFile, ".log");
    BatchFile = ChangeFileExt(sessionFile, BatchExtension());
}

bool TBatchOptions::Validate() {
    // Cleared first so that a message from an earlier failed check does not survive a later pass.
    // The checks ignore surrounding blanks.
    Message.clear();
    if (Trim(SessionFile).empty())
        Message = "Please enter sessoin file name.";
    else if (Trim(LogFile).empty())
        Message = "Please enter log file name.";
    else if (Trim(BatchFile).empty())
        Message = "Please enter batch file name.";
    return Message.empty();
}

// Example: ProgramPath /opt/lw, SessionFile /s/a.rif and LogFile /s/a.log give "/opt/lw"
// session="/s/a.rif" logfile="/s/a.log". Type supplies the word before the first equals sign.
std::string TBatchOptions::CommandLine() const {
    return ShellDoubleQuoted(ProgramPath) + "  " + Type + "=" + ShellDoubleQuoted(SessionFile) +
           " logfile=" + ShellDoubleQuoted(LogFile);
}

std::string TBatchOptions::BatchText() const { return "#!/bin/sh\n" + CommandLine() + "\n"; }

std::string TBatchOptions::CrontabLine() const { return "0 3 * * * " + ShellDoubleQuoted(BatchFile); }

// The file is written before chmod, which needs it to exist. A chmod failure leaves the script in
// place but raises IoError with the system's error text.
void TBatchOptions::Create() {
    WriteFileAtomic(BatchFile, BatchText());
    if (::chmod(BatchFile.c_str(), 0755) != 0)
        throw IoError("Cannot make \"" + BatchFile + "\" executable: " + std::strerror(errno));
}

}  // namespace lw
