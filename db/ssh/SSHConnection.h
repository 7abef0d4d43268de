// The SSH tunnel of a database logon: connects to an SSH server, checks its
// host key against the key store (asking the user about an unknown key),
// authenticates by password or public key, and forwards a local port on the
// loopback address to the database port on the SSH host.
//
// Use: set SSHHost, SSHPort, SSHUser, AuthKind and SSHPassword, and DestPort;
// Open(); point the database connection at 127.0.0.1 and ListenPort;
// Close() (or destroy) when logging off. Registered with the class registry
// as "TSSHConnection" (RegisterTunnelClasses), the logon creates it by name.
//
// Open() raises lw::Error with a text for the user when the server cannot be
// reached, its host key is not accepted, the authentication fails, or no
// local port is free ("Can not use SSH tunneling: bing listen port error.").
// Passwords and passphrases are never logged.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db/SSHTunnel.h"
#include "db/ssh/SSHHandles.h"
#include "db/ssh/SSHKeyStore.h"

namespace lw {

class TPortForwarder;

class TSSHConnection : public TSSHTunnel {
    LW_CLASS(TSSHConnection)
public:
    static constexpr const char* kPasswordAuth = "Password";
    static constexpr const char* kPublicKeyAuth = "PublicKey";
    static constexpr int kTimeoutMs = 15000;

    // Inherited settings: SSHHost, SSHPort (22), SSHUser, SSHPassword,
    // AuthKind ("Password"), ListenPort (4217), DestPort.
    //
    // AuthKind "Password": password authentication, falling back to
    // keyboard-interactive answered with the password when the server offers
    // only that. Any other text: public-key authentication with KeyFile.

    // Public-key authentication: the private key file (its public half is
    // read from file + ".pub" when present). Empty: the keys of the key
    // store, tried in order (see TSSHKeyStore).
    std::string KeyFile;
    // Unlocks the private key; when empty the SSH password is used, since the
    // stored logon options carry one SSH secret only.
    std::string Passphrase;
    // The host the SSH server connects to; empty means the SSH host itself.
    std::string DestHost;

    // The key store is the user's (TSSHKeyStore::ForUser(), found at Open).
    TSSHConnection();
    explicit TSSHConnection(TSSHKeyStore keyStore);
    ~TSSHConnection() override;
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    // Closes what is open, then connects, validates the host key,
    // authenticates, binds the first free local port on 127.0.0.1 from
    // ListenPort upwards (ListenPort then holds it, for later openings too),
    // and starts forwarding. On failure nothing stays open, ListenPort is
    // unchanged, and lw::Error carries the reason.
    void Open() override;
    // Stops forwarding (closing every forwarded connection), says goodbye
    // to the server and closes the socket; joins the forwarding thread.
    void Close() noexcept override;
    // The tunnel forwards: opened and the SSH session has not failed.
    bool Connected() const override;

private:
    std::string Where() const;
    void PreferKnownHostKeyTypes(const TSSHKeyStore& store, const std::string& hostKeyName);
    void VerifyHostKey(TSSHKeyStore& store, const std::string& hostKeyName);
    void Authenticate(const TSSHKeyStore& store);
    void AuthenticateByPassword(const std::string& methods);
    void AuthenticateByKey(const TSSHKeyStore& store);

    std::optional<TSSHKeyStore> keyStore_;
    TFd socket_;
    TSSHSession session_;
    std::unique_ptr<TPortForwarder> forwarder_;
};

}  // namespace lw
