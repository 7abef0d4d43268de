// Batch files of a program that logs on to databases: creating the batch file
// also writes the current logon options into the session file (section
// "TargetDB", and "SourceDB" for a source database), because the command
// line logs on without a dialog. The batch file itself carries no logon.
#pragma once

#include <string>
#include <vector>

#include "sessions/BatchOptions.h"

namespace lw {

class TDBLogonOption;

class TLogonBatchOptions : public TBatchOptions {
public:
    // The application's logon options (not owned); either may be absent.
    TDBLogonOption* SourceLogon = nullptr;
    TDBLogonOption* DestLogon = nullptr;

    // A logon option that does not validate gives its own message first.
    bool Validate() override;
    // The logon sections, then the batch file.
    void Create() override;

    // What the dialog shows for each present logon: its type with
    // " (Source DB)" or " (Target DB)", and its parameter text with the
    // password masked.
    std::vector<std::string> LogonDescriptions() const;
};

}  // namespace lw
