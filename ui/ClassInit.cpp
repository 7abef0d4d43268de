#include "ui/ClassInit.h"

#include "base/RttiUtil.h"
#include "ui/LogonForm.h"

namespace lw {

void RegisterUIClasses() { TRttiUtil::RegisterClass<TDBLogonForm>(); }

}  // namespace lw
