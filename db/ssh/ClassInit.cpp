#include "db/ssh/ClassInit.h"

#include "app/RttiUtil.h"
#include "db/ssh/SSHConnection.h"

namespace lw {

void RegisterTunnelClasses() { TRttiUtil::RegisterClass<TSSHConnection>(); }

}  // namespace lw
