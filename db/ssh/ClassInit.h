// Registers the tunnel's classes with the class registry ("TSSHConnection",
// which the logon creates by name when its options ask for SSH). Safe to
// call more than once.
#pragma once

namespace lw {

void RegisterTunnelClasses();

}  // namespace lw
