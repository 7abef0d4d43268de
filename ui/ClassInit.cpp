/*
 * Registers the logon form class with TRttiUtil, then the import wizards.
 */
#include "ui/ClassInit.h"

#include "base/RttiUtil.h"
#include "ui/LogonForm.h"
#include "ui/wizard/ImportWizard.h"

namespace lw {

void RegisterUIClasses() {
    TRttiUtil::RegisterClass<TDBLogonForm>();
    RegisterImportWizards();
}

}  // namespace lw
