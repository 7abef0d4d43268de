/*
 * Adds the source and destination logons to the batch options. Each present logon must validate
 * before the base checks run. Create stores their sections in the session file before writing the
 * script, and the dialog gets masked descriptions.
 */
#include "sessions/LogonBatchOptions.h"

#include "db/LogonOption.h"

namespace lw {

bool TLogonBatchOptions::Validate() {
    // Source comes before destination. An absent logon is skipped, and the first failing logon's
    // message is copied.
    for (TDBLogonOption* logon : {SourceLogon, DestLogon}) {
        if (logon && !logon->Validate()) {
            Message = logon->Message;
            return false;
        }
    }
    return TBatchOptions::Validate();
}

void TLogonBatchOptions::Create() {
    if (SourceLogon) SourceLogon->SaveToFile(SessionFile, "SourceDB");
    if (DestLogon) DestLogon->SaveToFile(SessionFile, "TargetDB");
    TBatchOptions::Create();
}

// Entries come in pairs, type then masked parameters, so the list holds zero, two or four texts.
std::vector<std::string> TLogonBatchOptions::LogonDescriptions() const {
    std::vector<std::string> out;
    if (SourceLogon) {
        out.push_back(SourceLogon->LogonType() + " (Source DB)");
        out.push_back(MaskPasswordParams(SourceLogon->ToParams()));
    }
    if (DestLogon) {
        out.push_back(DestLogon->LogonType() + " (Target DB)");
        out.push_back(MaskPasswordParams(DestLogon->ToParams()));
    }
    return out;
}

}  // namespace lw
