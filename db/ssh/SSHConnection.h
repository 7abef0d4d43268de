// The SSH tunnel of a database logon: connects to an SSH server, checks its
// host key against the key store (asking the user about an unknown key),
// authenticates by password or public key, and forwards a local port on the
// loopback address to the database port on the SSH host.
//
// Use: set the host, port, user, authentication kind and secret, and the
// destination port; Open(); point the database connection at 127.0.0.1 and
// ListenPort(); Close() (or destroy) when logging off.
//
// Open() raises lw::Error with a text for the user when the server cannot be
// reached, its host key is not accepted, the authentication fails, or no
// local port is free ("Can not use SSH tunneling: bing listen port error.").
// Passwords and passphrases are never logged.
#pragma once

#include <memory>
#include <string>

#include "db/ssh/SSHHandles.h"
#include "db/ssh/SSHKeyStore.h"

namespace lw {

class TPortForwarder;

class TSSHConnection {
public:
    static constexpr const char* kPasswordAuth = "Password";
    static constexpr const char* kPublicKeyAuth = "PublicKey";
    static constexpr int kFirstListenPort = 4217;
    static constexpr int kTimeoutMs = 15000;

    // The key store is the user's (TSSHKeyStore::ForUser()).
    TSSHConnection();
    explicit TSSHConnection(TSSHKeyStore keyStore);
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    const std::string& SSHHost() const { return host_; }
    void SetSSHHost(const std::string& host) { host_ = host; }
    int SSHPort() const { return port_; }
    void SetSSHPort(int port) { port_ = port; }
    const std::string& SSHUser() const { return user_; }
    void SetSSHUser(const std::string& user) { user_ = user; }
    const std::string& SSHPassword() const { return password_; }
    void SetSSHPassword(const std::string& password) { password_ = password; }

    // "Password" (at creation): password authentication, falling back to
    // keyboard-interactive answered with the password when the server offers
    // only that. Any other text: public-key authentication.
    const std::string& AuthenticationKind() const { return authKind_; }
    void SetAuthenticationKind(const std::string& kind) { authKind_ = kind; }
    // Public-key authentication: the private key file (its public half is
    // read from file + ".pub" when present). Empty (at creation): the keys of
    // the key store, tried in order. The passphrase unlocks the key; when it
    // is empty the SSH password is used as the passphrase, since the stored
    // logon options carry one SSH secret only.
    const std::string& KeyFile() const { return keyFile_; }
    void SetKeyFile(const std::string& file) { keyFile_ = file; }
    void SetPassphrase(const std::string& passphrase) { passphrase_ = passphrase; }

    // The port forwarded to, on the destination host.
    int DestinationPort() const { return destPort_; }
    void SetDestinationPort(int port) { destPort_ = port; }
    // The host the SSH server connects to; empty (at creation) means the
    // SSH host itself.
    const std::string& DestinationHost() const { return destHost_; }
    void SetDestinationHost(const std::string& host) { destHost_ = host; }

    // The local port: where the search for a free port starts (4217 at
    // creation); after Open the port listened on, kept for later openings.
    int ListenPort() const { return listenPort_; }
    void SetListenPort(int port) { listenPort_ = port; }

    // Closes what is open, then connects, validates the host key,
    // authenticates, binds the first free local port on 127.0.0.1 from
    // ListenPort() upwards, and starts forwarding. On failure nothing stays
    // open and lw::Error carries the reason.
    void Open();
    // Stops forwarding (closing every forwarded connection), says goodbye
    // to the server and closes the socket; joins the forwarding thread.
    void Close();
    // The tunnel forwards: opened and the SSH session has not failed.
    bool IsConnected() const;

    const TSSHKeyStore& KeyStore() const { return keyStore_; }

private:
    std::string Where() const;
    void PreferKnownHostKeyTypes(const std::string& hostKeyName);
    void VerifyHostKey(const std::string& hostKeyName);
    void Authenticate();
    void AuthenticateByPassword(const std::string& methods);
    void AuthenticateByKey();

    TSSHKeyStore keyStore_;
    std::string host_;
    int port_ = 22;
    std::string user_;
    std::string password_;
    std::string authKind_ = kPasswordAuth;
    std::string keyFile_;
    std::string passphrase_;
    int destPort_ = 0;
    std::string destHost_;
    int listenPort_ = kFirstListenPort;

    TFd socket_;
    TSSHSession session_;
    std::unique_ptr<TPortForwarder> forwarder_;
};

}  // namespace lw
