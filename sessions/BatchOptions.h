// Batch files: a saved session turned into a small script that replays it
// from the command line with a log file. On Linux the script is a POSIX
// shell script (".sh", executable); on Windows it would be a ".bat" line.
#pragma once

#include <string>

namespace lw {

// The logon parameter text with the password masked: the first
// password="..." becomes password="******"; the rest is unchanged.
std::string MaskPasswordParams(const std::string& params);

// A text quoted for a POSIX shell inside double quotes: "\", "\"", "$" and
// "`" are escaped, so a path never runs anything of its own.
std::string ShellDoubleQuoted(const std::string& text);

class TBatchOptions {
public:
    TBatchOptions();
    virtual ~TBatchOptions() = default;

    // The session file, and from it the log file (extension ".log") and the
    // batch file (extension BatchExtension()).
    void PresetFromSessionFile(const std::string& sessionFile);

    // The first failing check sets Message and returns false.
    virtual bool Validate();
    // Writes the batch file (replacing an earlier one) and makes it executable.
    // Raises IoError naming the file.
    virtual void Create();

    // The one command line: the quoted program, two blanks, then
    // session="<session file>" logfile="<log file>".
    std::string CommandLine() const;
    // The whole content of the batch file.
    std::string BatchText() const;
    // What scheduling shows here: a crontab entry that runs the batch file
    // every day at 03:00 (edit the time fields to taste).
    std::string CrontabLine() const;

    // ".sh" here.
    static std::string BatchExtension();

    std::string Type = "session";
    std::string SessionFile;
    std::string LogFile;
    std::string BatchFile;
    std::string Message;
    // The program the batch file starts; the running executable by default.
    std::string ProgramPath;
};

// The path of the running executable (/proc/self/exe); empty when unknown.
std::string CurrentExecutablePath();

}  // namespace lw
