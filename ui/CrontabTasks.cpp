/*
 * Finds the crontab lines that run the program and rewrites the crontab through the crontab
 * command. Load runs "crontab -l" and hands the text to SetText, which splits it into lines and
 * keeps each line RunsLoamwick accepts, together with its index. Add and Remove build a new text
 * from text_, pipe it to "crontab -", and call SetText only after that succeeds, so text_ and
 * tasks_ always match what was last read or written. Remove and TextWithout rely on a task's
 * LineIndex coming from the same text_.
 */
#include "ui/CrontabTasks.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <sstream>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "sessions/BatchOptions.h"

namespace lw {

namespace {
// The program's name as a word of its own or the last part of a path, not
// inside another name ("/data/loamwick-backup/run.sh" does not count).
// The running program's own path counts too (an installation under another name).
bool MentionsProgram(const QString& text) {
    // The name must follow the line start, whitespace, a slash, a quote or '=' and must be
    // followed by the end, whitespace, a quote, ';', '&' or '|', so "/usr/bin/loamwick --batch"
    // matches but "loamwick-backup" does not, because '-' follows.
    static const QRegularExpression program(R"re((^|[\s/"'=])loamwick($|[\s"';&|]))re",
                                            QRegularExpression::CaseInsensitiveOption);
    // Computed once per process; the isEmpty test matters because contains() with an empty string
    // matches any text.
    static const QString self = QString::fromStdString(CurrentExecutablePath());
    return program.match(text).hasMatch() || (!self.isEmpty() && text.contains(self));
}

// The file a command runs: its first word, unquoted.
QString FirstWord(const QString& command) {
    QString c = command.trimmed();
    if (c.startsWith('"')) {
        int end = c.indexOf('"', 1);
        // Inside double quotes an escaped \" is turned back into a quote; with no closing quote,
        // everything after the opening one is taken.
        return end > 0 ? c.mid(1, end - 1).replace("\\\"", "\"") : c.mid(1);
    }
    if (c.startsWith('\'')) {
        int end = c.indexOf('\'', 1);
        return end > 0 ? c.mid(1, end - 1) : c.mid(1);
    }
    // Unquoted: everything up to the first space, or the whole command when it has none.
    return c.section(' ', 0, 0);
}

bool ScriptRunsProgram(const QString& path) {
    QFile f(path);
    // Only files of at most 64 KiB are read; a missing file has size 0 and then fails to open, so
    // it counts as not running the program.
    if (path.isEmpty() || f.size() > 65536 || !f.open(QIODevice::ReadOnly)) return false;
    return MentionsProgram(QString::fromUtf8(f.readAll()));
}

// Returns the trimmed stderr text; ok is true only for a normal exit with code 0, and output
// receives stdout.
QString RunCrontab(const QStringList& args, const QByteArray& input, bool& ok, QByteArray& output) {
    QProcess p;
    const QString program = QString::fromStdString(TCrontabTasks::Program());
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        ok = false;
        return "The crontab command \"" + program + "\" could not be started.";
    }
    // A null array means no input (the "-l" case); for "-" the new text is written and the channel
    // closed, so crontab sees the end of its input.
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(10000);
    output = p.readAllStandardOutput();
    ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
}
}  // namespace

bool TCrontabTasks::RunsLoamwick(const std::string& line, TCrontabTask& task) {
    QString l = QString::fromStdString(line).trimmed();
    if (l.isEmpty() || l.startsWith('#')) return false;
    // Variable settings ("MAILTO=...") are not jobs.
    static const QRegularExpression assignment(R"(^[A-Za-z_][A-Za-z0-9_]*\s*=)");
    if (assignment.match(l).hasMatch()) return false;
    QString schedule, command;
    // "@daily /x/run.sh" gives the schedule "@daily" and the command "/x/run.sh".
    if (l.startsWith('@')) {
        schedule = l.section(QRegularExpression("\\s+"), 0, 0);
        command = l.section(QRegularExpression("\\s+"), 1);
    } else {
        // Five time fields, then the command: "0 3 * * 1 /home/u/run.sh" gives the schedule "0 3 *
        // * 1" and the command "/home/u/run.sh"; a line with fewer than six words is not a job.
        static const QRegularExpression fields(R"(^(\S+\s+\S+\s+\S+\s+\S+\s+\S+)\s+(.*)$)");
        auto m = fields.match(l);
        if (!m.hasMatch()) return false;
        schedule = m.captured(1);
        command = m.captured(2);
    }
    // A job counts when its command names the program, or when its first word is a script file
    // whose contents do.
    if (!MentionsProgram(command) && !ScriptRunsProgram(FirstWord(command))) return false;
    task.Line = line;
    task.Schedule = schedule.toStdString();
    task.Command = command.toStdString();
    return true;
}

void TCrontabTasks::SetText(std::string text) {
    text_ = std::move(text);
    tasks_.clear();
    std::istringstream in(text_);
    std::string line;
    int index = 0;
    // index counts every line, including blanks and comments, so LineIndex uses the same numbering
    // that TextWithout walks.
    while (std::getline(in, line)) {
        TCrontabTask task;
        if (RunsLoamwick(line, task)) {
            task.LineIndex = index;
            tasks_.push_back(task);
        }
        ++index;
    }
}

void TCrontabTasks::Load() {
    bool ok = false;
    QByteArray out;
    QString err = RunCrontab({"-l"}, QByteArray(), ok, out);
    // "no crontab for <user>" is an empty crontab, not a failure.
    if (!ok && !err.contains("no crontab", Qt::CaseInsensitive)) throw Error(err.toStdString());
    // In the "no crontab" case the text is empty, so there are no tasks.
    SetText(ok ? out.toStdString() : std::string());
}

std::string TCrontabTasks::TextWithout(const TCrontabTask& task) const {
    std::string result;
    size_t pos = 0;
    int index = 0;
    // Each line is copied with its own '\n', except the task's; a last line without a newline is
    // copied as it is, and an index that matches no line leaves the text unchanged.
    while (pos < text_.size()) {
        size_t end = text_.find('\n', pos);
        size_t next = end == std::string::npos ? text_.size() : end + 1;
        if (index != task.LineIndex) result.append(text_, pos, next - pos);
        pos = next;
        ++index;
    }
    return result;
}

std::string TCrontabTasks::Program() {
    const char* program = std::getenv("LOAMWICK_CRONTAB");
    // An unset or empty variable falls back to "crontab".
    return program && *program ? program : "crontab";
}

int TCrontabTasks::IndexOfCommand(const std::string& line) const {
    TCrontabTask wanted;
    // A line that is not a job of the program is compared as a whole command; only trimmed
    // commands are compared, so the same command with another schedule counts as already there.
    if (!RunsLoamwick(line, wanted)) wanted.Command = line;
    for (size_t i = 0; i < tasks_.size(); ++i)
        if (Trim(tasks_[i].Command) == Trim(wanted.Command)) return static_cast<int>(i);
    return -1;
}

bool TCrontabTasks::Add(const std::string& line) {
    // Reads the crontab first, so lines changed since the last load are kept; Load may throw.
    Load();
    if (IndexOfCommand(line) >= 0) return false;
    std::string text = text_;
    // The existing last line gets its newline before the new line is appended.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line + "\n";
    bool ok = false;
    QByteArray out;
    QString err = RunCrontab({"-"}, QByteArray::fromStdString(text), ok, out);
    if (!ok) throw Error(err.isEmpty() ? "The crontab could not be written." : err.toStdString());
    SetText(text);
    return true;
}

void TCrontabTasks::Remove(const TCrontabTask& task) {
    // Works from the text last loaded and does not read the crontab again, so the task must come
    // from Tasks() of that same text.
    std::string text = TextWithout(task);
    bool ok = false;
    QByteArray out;
    QString err = RunCrontab({"-"}, QByteArray::fromStdString(text), ok, out);
    if (!ok) throw Error(err.isEmpty() ? "The crontab could not be written." : err.toStdString());
    SetText(text);
}

}  // namespace lw
