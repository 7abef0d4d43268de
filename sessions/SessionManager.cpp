/*
 * Decides whether a session needs saving and carries out Save As. IsChanged compares the session
 * with a fresh load through the factory, and both questions are asked only when it reports a
 * change. SaveAs loops between the dialog and CheckSaveName until a usable name or a cancel. It
 * then saves the session, adds the destination logon section, and may hand the file to the batch
 * file callback.
 */
#include "sessions/SessionManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Log.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/StrUtil.h"
#include "db/LogonOption.h"

namespace lw {

bool TSessionManager::IsChanged(TConvertSession& session) {
    // An unsaved session counts as changed. A file that fails to load also counts, with the error
    // logged at debug level.
    if (session.FileName.empty()) return true;
    try {
        auto saved = factory_.LoadSession(session.FileName);
        return !session.IsEqual(*saved);
    } catch (const std::exception& e) {
        TLog::Global().Debug("TSessionManager.IsChanged: " + std::string(e.what()));
        return true;
    }
}

bool TSessionManager::AskSave(TConvertSession& session) {
    // Blank and unchanged sessions return without a question. Each call reloads the session file
    // through IsChanged.
    if (session.IsBlank() || !IsChanged(session)) return false;
    std::string name = session.FileName.empty() ? session.Description() : session.FileName;
    return Prompter().Confirm("Save changed session now?\r\n" + name);
}

TSaveAnswer TSessionManager::AskSaveOrCancel(TConvertSession& session) {
    if (session.IsBlank() || !IsChanged(session)) return TSaveAnswer::Discard;
    std::string name = session.FileName.empty() ? session.Description() : session.FileName;
    return Prompter().AskSave("Save changed session now?\r\n" + name);
}

TSessionManager::TNameCheck TSessionManager::CheckSaveName(const std::string& given, const std::string& defaultExt) const {
    TNameCheck check;
    std::string name = Trim(given);
    if (name.empty()) {
        check.Message = "Please choose/enter Sessoin file.";
        return check;
    }
    // Example: "my session" with defaultExt "rif" becomes DocumentsDir() +
    // "/Loamwick/my_session.rif". Spaces are replaced only in bare names; a name with a folder is
    // kept as given.
    if (ExtractFileDir(name).empty()) {
        std::string folder = DocumentsDir() + "/Loamwick";
        if (!DirectoryExists(folder)) ForceDirectories(folder);
        name = folder + "/" + ReplaceAll(name, " ", "_");
    }
    if (ExtractFileExt(name).empty()) name += "." + defaultExt;
    if (!FileExists(name)) {
        FILE* f = std::fopen(name.c_str(), "wb");
        bool ok = f && std::fputs("\n", f) >= 0;
        // errno is taken right after fopen or fputs, before fclose can change it. A close failure
        // replaces it only when the write had succeeded. An existing file is never probed or
        // touched.
        std::string failure = ok ? std::string() : std::strerror(errno);
        if (f && std::fclose(f) != 0 && ok) {
            ok = false;
            failure = std::strerror(errno);
        }
        if (!ok) {
            check.Message = "Can not create Session file \"" + name + "\": " + failure + ", please select another file.";
            return check;
        }
        // The probe only proves the name usable; the save writes the file anew.
        std::remove(name.c_str());
    }
    check.Ok = true;
    check.FileName = name;
    return check;
}

bool TSessionManager::SaveAs(TConvertSession& session, TSessionSaveDialog& dialog) {
    TSaveDialogRequest request;
    request.FileName = session.FileName;
    request.Filter = session.Setting.Filter;
    request.DefaultExt = session.Setting.DefaultExt;
    request.Label = "Save Session (" + ReplaceAll(session.Description(), "\r\n", "  ") + ")";
    // request.FileName keeps what the user entered, not the completed name, so after a rejected
    // name the dialog reopens with the user's own text.
    for (;;) {
        TSaveChoice choice = dialog.Execute(request);
        if (choice == TSaveChoice::Cancel) return false;
        TNameCheck check = CheckSaveName(request.FileName, request.DefaultExt);
        if (!check.Ok) {
            Prompter().ShowMessage(check.Message);
            continue;
        }
        session.SaveToFile(check.FileName);
        if (DestLogon) DestLogon->SaveToFile(check.FileName, "TargetDB");
        // The result depends on the file existing after both writes. The batch file callback runs
        // only then, only for the batch choice, and only when a callback is set.
        bool exists = FileExists(check.FileName);
        if (exists && choice == TSaveChoice::OkAndMakeBatchFile && OnMakeBatchFile) OnMakeBatchFile(check.FileName);
        return exists;
    }
}

}  // namespace lw
