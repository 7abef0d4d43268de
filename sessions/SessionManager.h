// Saving sessions: whether a session changed since it was saved, the
// question before closing one, the save dialog's name checks and the save
// itself. Questions and messages go through the prompter; the dialog is an
// interface the desktop window implements.
#pragma once

#include <functional>
#include <string>

#include "engine/ConvertSession.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "base/Prompter.h"

namespace lw {

class TDBLogonOption;

struct TSaveDialogRequest {
    std::string Caption = "Save Session";
    std::string FileName;    // preset, and the name chosen
    std::string Filter;
    std::string DefaultExt;
    std::string Label;       // "Save Session (" + description + ")"
};

enum class TSaveChoice { Cancel, Ok, OkAndMakeBatchFile };

// The save dialog: "OK" and "Save && Make Batch File" confirm.
class TSessionSaveDialog {
public:
    virtual ~TSessionSaveDialog() = default;
    virtual TSaveChoice Execute(TSaveDialogRequest& request) = 0;
};

class TSessionManager {
public:
    // The factory (not owned) loads the saved copy a session is compared with.
    explicit TSessionManager(TConvertSessionObjectFactory& factory) : factory_(factory) {}

    // True without a file name; otherwise true when the session differs from
    // a fresh load of its file (or that file no longer loads).
    bool IsChanged(TConvertSession& session);
    // True when the session is not blank, has changed, and the user answers
    // yes to "Save changed session now?\r\n" + file name (or description).
    bool AskSave(TConvertSession& session);
    // The same question with three answers (Save / Discard / Cancel);
    // Discard without a question when there is nothing to save.
    TSaveAnswer AskSaveOrCancel(TConvertSession& session);

    struct TNameCheck {
        bool Ok = false;
        std::string FileName;  // the name to save under
        std::string Message;   // shown when not Ok
    };
    // The dialog's name rules: not empty; a bare name goes (spaces as "_")
    // into the documents folder's "Loamwick" sub-folder; the default
    // extension is added when missing; a new file must be creatable.
    TNameCheck CheckSaveName(const std::string& name, const std::string& defaultExt) const;
    // Shows the dialog until a valid name is chosen or it is cancelled,
    // saves, and with "Save && Make Batch File" calls OnMakeBatchFile.
    // Returns whether the session file exists.
    bool SaveAs(TConvertSession& session, TSessionSaveDialog& dialog);

    // Opens the batch file dialog for a saved session file.
    std::function<void(const std::string&)> OnMakeBatchFile;
    // The destination logon (not owned): every save writes it into the
    // session's "TargetDB" section, so that the command line replays the
    // file alone. The password goes in only as the logon's own rules allow.
    TDBLogonOption* DestLogon = nullptr;

private:
    TConvertSessionObjectFactory& factory_;
};

}  // namespace lw
