// Questions and messages to the user go through one prompter, so that the
// engine and controllers run headless (command line, tests) and the desktop
// window installs a prompter that shows dialogs.
#pragma once

#include <string>

namespace lw {

// The answers to a question about unsaved work.
enum class TSaveAnswer { Save, Discard, Cancel };

class TPrompter {
public:
    virtual ~TPrompter() = default;
    // A yes/no (OK/Cancel) question; true for yes/OK.
    virtual bool Confirm(const std::string& question) = 0;
    // A question about unsaved work with three answers: save it, discard it,
    // or cancel (go back to the work). Without an answer of its own, a
    // prompter asks Confirm: yes saves, no discards.
    virtual TSaveAnswer AskSave(const std::string& question) {
        return Confirm(question) ? TSaveAnswer::Save : TSaveAnswer::Discard;
    }
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // The report of an exception nothing else caught (message and system
    // information); a desktop shows it in a window of its own.
    virtual void ShowErrorReport(const std::string& report) { ShowError(report); }
    // False when nobody can be asked (command line): callers refuse what
    // would need a confirmation.
    virtual bool CanAsk() const = 0;
};

// The prompter in use; by default a headless one that answers no and writes
// messages to standard error. Not owned.
TPrompter& Prompter();
void SetPrompter(TPrompter* prompter);  // nullptr restores the headless one

}  // namespace lw
