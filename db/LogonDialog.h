// The logon window's contract as the logon sees it. The window itself belongs
// to the desktop program, which registers it as "TDBLogonForm"; without a
// desktop (command line, servers) no such class exists and LogonByDialog
// raises "Can not find class type: UDBLogonForm.TDBLogonForm".
#pragma once

#include <string>
#include <vector>

#include "base/RttiUtil.h"

namespace lw {

class TDBLogon;

// How the window is used: only single logon (connect, then close) serves the
// program; the others keep the window open after connecting.
enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

class TLogonDialog : public TObject {
    LW_CLASS(TLogonDialog)
public:
    // Binds the window to the logon whose options it edits and whose
    // connection it opens (fills the recent-database list).
    virtual void SetLogon(TDBLogon& logon) = 0;
    virtual void SetFormUseMode(TFormUseMode mode) = 0;
    // Shows the window modally; returns when it closes.
    virtual void Execute() = 0;
};

inline constexpr const char* kLogonFormClass = "TDBLogonForm";

// The database types that have logon options registered ("DB2", "SQLite",
// ...), as their options name them, in registry order: what a logon window
// offers to choose from.
std::vector<std::string> LogonDBTypes();

}  // namespace lw
