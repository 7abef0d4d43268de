// The user's scheduled runs of the program: the lines of the user's crontab
// that run Loamwick, either naming the program or running a batch file that
// does (the batch files the program creates are shell scripts). The crontab
// is read and written with the system's "crontab" command, or the program
// the environment variable LOAMWICK_CRONTAB names.
#pragma once

#include <string>
#include <vector>

namespace lw {

struct TCrontabTask {
    int LineIndex = 0;     // in the whole crontab text, from 0
    std::string Line;      // as written
    std::string Schedule;  // the five time fields, or the "@daily"-style word
    std::string Command;
};

class TCrontabTasks {
public:
    // Reads the crontab ("crontab -l"); no crontab is an empty one. Raises
    // Error with the command's message when it fails otherwise.
    void Load();
    // The same from a text (tests, and Load itself).
    void SetText(std::string text);
    const std::vector<TCrontabTask>& Tasks() const { return tasks_; }
    const std::string& Text() const { return text_; }
    // Removes the task's line and writes the crontab back ("crontab -").
    // Raises Error with the command's message when that fails.
    void Remove(const TCrontabTask& task);
    // The text without the task's line; everything else byte for byte.
    std::string TextWithout(const TCrontabTask& task) const;
    // Reads the crontab again and installs the line at its end, keeping
    // every other line byte for byte ("crontab -l", then "crontab -").
    // A job with the same command already there is kept as it is and no
    // line is added; returns false then. Raises Error as Load and Remove.
    bool Add(const std::string& line);
    // The index in Tasks() of the job with this line's command, or -1.
    int IndexOfCommand(const std::string& line) const;

    // "crontab", or the program LOAMWICK_CRONTAB names.
    static std::string Program();

    // True when the line is a job that runs the program.
    static bool RunsLoamwick(const std::string& line, TCrontabTask& task);

private:
    std::string text_;
    std::vector<TCrontabTask> tasks_;
};

}  // namespace lw
