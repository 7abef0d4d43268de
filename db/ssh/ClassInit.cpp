/*
 * Makes TSSHConnection known to the class registry through TRttiUtil.
 */
#include "db/ssh/ClassInit.h"

#include "base/RttiUtil.h"
#include "db/ssh/SSHConnection.h"

namespace lw {

void RegisterTunnelClasses() { TRttiUtil::RegisterClass<TSSHConnection>(); }

}  // namespace lw
