// The seam between the logon and the SSH tunnel. Header-only, so that the
// tunnel library (db/ssh, built before db) implements it without linking db:
// it registers its class "TSSHConnection" (derived from TSSHTunnel) with the
// class registry, and TDBLogon creates it by that name when the logon
// options ask for SSH.
#pragma once

#include <string>

#include "base/RttiUtil.h"

namespace lw {

// The SSH part of the logon options; passwords are plain in memory only.
struct TSSHConnectionOption {
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    bool SSHSavePassword = false;
    bool SSHPasswordEnciphered = false;  // as read
    std::string SSHPassword;
};

class TSSHTunnel : public TObject {
    LW_CLASS(TSSHTunnel)
public:
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUser;
    std::string SSHPassword;
    std::string AuthKind = "Password";  // "Password", else public-key authentication
    int ListenPort = 4217;              // the local port; the port found is kept
    int DestPort = 0;                   // the database port on the SSH host

    // Connects and starts forwarding ListenPort to DestPort on the SSH host.
    // Raises lw::Error with the reason.
    virtual void Open() = 0;
    // Closes the channel, then the client. Safe to call when closed.
    virtual void Close() noexcept = 0;
    virtual bool Connected() const = 0;
};

// The class name the tunnel library registers.
inline constexpr const char* kSSHTunnelClass = "TSSHConnection";

}  // namespace lw
