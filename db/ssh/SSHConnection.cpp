/*
 * Sets up the SSH tunnel and tears it down. Open connects over TCP to the SSH server and starts a
 * blocking libssh2 session whose host-key algorithms favour the types already stored. It then
 * performs the handshake, checks the server key against the known-hosts store (asking the user
 * when the key is new), and authenticates by password or by private key. Finally it hands the
 * session to a TPortForwarder listening on a local port. The session, its socket and the forwarder
 * are released together by Close, which runs at the start of Open, on any failure inside it, and
 * in the destructor.
 */
#include "db/ssh/SSHConnection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/StrUtil.h"
#include "db/ssh/HostKey.h"
#include "db/ssh/ListenSocket.h"
#include "db/ssh/PortForwarder.h"

namespace lw {

namespace {

// Answers every keyboard-interactive prompt with the password; the session's
// abstract pointer is the connection.
void AnswerWithPassword(const char*, int, const char*, int, int numPrompts, const LIBSSH2_USERAUTH_KBDINT_PROMPT*,
                        LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract) {
    // Open creates the session with this connection as its abstract pointer, which is how the
    // callback reaches the password.
    const auto* self = static_cast<const TSSHConnection*>(*abstract);
    const std::string& pw = self->SSHPassword;
    // Each prompt receives the password; when malloc fails, the answer is left null with length 0.
    for (int i = 0; i < numPrompts; ++i) {
        // libssh2 frees the answers with free().
        char* text = static_cast<char*>(std::malloc(pw.size() + 1));
        if (text) std::memcpy(text, pw.c_str(), pw.size() + 1);
        responses[i].text = text;
        responses[i].length = text ? unsigned(pw.size()) : 0;
    }
}

bool HasMethod(const std::string& methods, const std::string& method) {
    // Each comma-separated item must match exactly, so "password" does not match
    // "keyboard-interactive".
    for (const std::string& m : Split(methods, ','))
        if (m == method) return true;
    return false;
}

// The host-key algorithms that sign with a key of the stored type.
std::vector<std::string> AlgorithmsFor(const std::string& keyType) {
    // A stored ssh-rsa key can sign with either SHA-2 variant or with plain ssh-rsa, so all three
    // names are preferred for it.
    if (keyType == "ssh-rsa") return {"rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"};
    return {keyType};
}

// The logger the user reads: the command line's when it has a log file.
TLogger& UserLog() {
    TLogger& cmdline = TLog::GetLogger("cmdline");
    return cmdline.AppenderCount() ? cmdline : TLog::Global();
}

}  // namespace

TSSHConnection::TSSHConnection() = default;

TSSHConnection::TSSHConnection(TSSHKeyStore keyStore) : keyStore_(std::move(keyStore)) {}

TSSHConnection::~TSSHConnection() { Close(); }

std::string TSSHConnection::Where() const { return SSHHost + ":" + std::to_string(SSHPort); }

// False before Open, after Close, and once the forwarder's session has failed.
bool TSSHConnection::Connected() const { return forwarder_ && forwarder_->Running(); }

void TSSHConnection::Open() {
    // Closing first means a second Open releases the previous tunnel before it reconnects.
    Close();
    TLog::Global().Debug("TSSHConnection.Open " + SSHUser + "@" + Where() + ", authentication " + AuthKind +
                         ", destination port " + std::to_string(DestPort));
    try {
        // A store given to the constructor is copied for each Open; otherwise the current user's
        // store is used.
        TSSHKeyStore store = keyStore_ ? *keyStore_ : TSSHKeyStore::ForUser();
        socket_ = ConnectTcp(SSHHost, SSHPort, kTimeoutMs);
        session_ = TSSHSession(this);
        LIBSSH2_SESSION* s = session_.Get();
        // Blocking mode with a kTimeoutMs timeout bounds each setup call; the forwarder switches
        // the session to non-blocking later.
        libssh2_session_set_blocking(s, 1);
        libssh2_session_set_timeout(s, kTimeoutMs);
        std::string hostKeyName = TSSHKeyStore::HostKeyName(SSHHost, SSHPort);
        // Must come before the handshake, because the host-key preference takes effect during key
        // exchange.
        PreferKnownHostKeyTypes(store, hostKeyName);
        if (libssh2_session_handshake(s, socket_.Get()) != 0)
            throw Error("SSH handshake with " + Where() + " failed: " + session_.LastError());
        VerifyHostKey(store, hostKeyName);
        Authenticate(store);

        // ListenPort is both the start of the free-port search and, afterwards, the port actually
        // bound; for example, 5000 becomes 5001 when 5000 is in use.
        int port = ListenPort;
        TFd listener = ListenOnFreePort(port);
        ListenPort = port;
        // With DestHost empty, the forwarded connections go to the SSH host name, which the server
        // resolves.
        std::string destHost = DestHost.empty() ? SSHHost : DestHost;
        forwarder_ = std::make_unique<TPortForwarder>(s, socket_.Get(), std::move(listener), destHost, DestPort);
        TLog::Global().Debug("TSSHConnection.Open forwarding 127.0.0.1:" + std::to_string(ListenPort) + " to " +
                             destHost + ":" + std::to_string(DestPort) + " through " + Where());
    } catch (...) {
        // Close copes with a partly built state because it checks each handle before releasing it.
        Close();
        throw;
    }
}

void TSSHConnection::Close() noexcept {
    try {
        if (forwarder_) {
            forwarder_->Stop();
            forwarder_.reset();
        }
        if (session_) {
            libssh2_session_set_blocking(session_.Get(), 1);
            // The disconnect message is sent in blocking mode but waits at most 2000 ms, so Close
            // cannot hang on a dead server.
            libssh2_session_set_timeout(session_.Get(), 2000);
            session_.Disconnect("closed by the client");
            session_.Reset();
            TLog::Global().Debug("TSSHConnection.Close " + Where());
        }
    } catch (...) {
        // Logging or joining failed; the handles below are released anyway.
    }
    // Reset again outside the try block, so the session and socket are released even when Stop or
    // logging threw; the session is freed before its socket is closed.
    session_.Reset();
    socket_.Reset();
}

void TSSHConnection::PreferKnownHostKeyTypes(const TSSHKeyStore& store, const std::string& hostKeyName) {
    std::vector<std::string> known = store.KnownTypes(hostKeyName);
    // With no stored key for this host, the library's default order is kept.
    if (known.empty()) return;
    LIBSSH2_SESSION* s = session_.Get();
    const char** algs = nullptr;
    int n = libssh2_session_supported_algs(s, LIBSSH2_METHOD_HOSTKEY, &algs);
    if (n <= 0) return;
    std::vector<std::string> supported(algs, algs + n);
    libssh2_free(s, algs);
    // The algorithms of the stored keys first, so that a server with keys of
    // several types shows the one stored, as OpenSSH does.
    std::vector<std::string> order;
    auto add = [&](const std::string& a) {
        if (std::find(supported.begin(), supported.end(), a) != supported.end() &&
            std::find(order.begin(), order.end(), a) == order.end())
            order.push_back(a);
    };
    for (const std::string& type : known)
        for (const std::string& a : AlgorithmsFor(type)) add(a);
    for (const std::string& a : supported) add(a);
    // Example: a stored ssh-rsa key and the supported set {ssh-ed25519, rsa-sha2-256, ssh-rsa}
    // give "rsa-sha2-256,ssh-rsa,ssh-ed25519". rsa-sha2-512 is dropped as unsupported, and add
    // skips names already placed.
    libssh2_session_method_pref(s, LIBSSH2_METHOD_HOSTKEY, Join(order, ",").c_str());
}

void TSSHConnection::VerifyHostKey(TSSHKeyStore& store, const std::string& hostKeyName) {
    size_t len = 0;
    int type = 0;
    // The session owns the returned bytes; they are copied into a THostKey before any use.
    const char* raw = libssh2_session_hostkey(session_.Get(), &len, &type);
    if (!raw) throw Error("SSH server " + Where() + " sent no host key.");
    THostKey key = THostKey::FromBlob(std::string(raw, len));
    std::string fingerprint = key.Fingerprint();
    const std::string file = store.KnownHostsFile();

    // Known continues, Changed and Revoked refuse the connection, and only Unknown goes on to ask
    // the user.
    switch (store.Check(hostKeyName, key)) {
        case TSSHKeyStore::TCheck::Known:
            return;
        case TSSHKeyStore::TCheck::Changed:
            UserLog().Error("The host key of " + hostKeyName + " differs from the one in \"" + file +
                            "\". If the server's key was replaced on purpose, remove the old line of " +
                            hostKeyName + " from that file and connect again.");
            throw Error("The host key of server " + hostKeyName + " has changed (fingerprint of the key received: " +
                        fingerprint + "). The connection is refused.");
        case TSSHKeyStore::TCheck::Revoked:
            throw Error("The host key of server " + hostKeyName + " (" + fingerprint +
                        ") is marked as revoked in \"" + file + "\". The connection is refused.");
        case TSSHKeyStore::TCheck::Unknown:
            break;
    }

    TPrompter& prompter = Prompter();
    // With nobody to ask, an unknown key is refused; the log line shows the exact known-hosts line
    // to add by hand.
    if (!prompter.CanAsk()) {
        UserLog().Info("To accept the host key of " + hostKeyName + " (" + fingerprint +
                       "), connect once from the desktop window and confirm the key, or, after checking the "
                       "fingerprint with the server's administrator, add this line to \"" + file + "\": " +
                       TSSHKeyStore::KnownHostsLine(hostKeyName, key));
        throw Error("The host key of server " + hostKeyName + " is unknown (fingerprint " + fingerprint +
                    ") and nobody can confirm it here. The connection is refused.");
    }
    std::string question = "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: " +
                           fingerprint + ".\r\n" + "Key length: " + std::to_string(key.Bits()) + " bits.\r\n" +
                           "Are you sure you want to continue connecting?";
    if (!prompter.Confirm(question))
        throw Error("The host key of server " + hostKeyName + " (" + fingerprint +
                    ") was not accepted. The connection is refused.");
    // The key is stored only after the user confirms it, and Open starts authentication only after
    // this returns.
    store.Add(hostKeyName, key);
    TLog::Global().Info("The host key of " + hostKeyName + " (" + fingerprint + ") was added to \"" + file + "\".");
}

void TSSHConnection::Authenticate(const TSSHKeyStore& store) {
    LIBSSH2_SESSION* s = session_.Get();
    // Asking for the list sends a "none" request, which a server can accept outright; a null list
    // together with an authenticated session means the user is already logged in.
    char* list = libssh2_userauth_list(s, SSHUser.c_str(), unsigned(SSHUser.size()));
    if (!list) {
        if (libssh2_userauth_authenticated(s)) return;
        throw Error("SSH authentication of user \"" + SSHUser + "\" at " + Where() + " failed: " + session_.LastError());
    }
    std::string methods = list;
    // Any AuthKind other than kPasswordAuth uses key files.
    if (AuthKind == kPasswordAuth) AuthenticateByPassword(methods);
    else AuthenticateByKey(store);
}

void TSSHConnection::AuthenticateByPassword(const std::string& methods) {
    LIBSSH2_SESSION* s = session_.Get();
    int rc;
    // Plain password authentication is preferred; keyboard-interactive is used only when the
    // server does not offer password.
    if (HasMethod(methods, "password"))
        rc = libssh2_userauth_password_ex(s, SSHUser.c_str(), unsigned(SSHUser.size()), SSHPassword.c_str(),
                                          unsigned(SSHPassword.size()), nullptr);
    else if (HasMethod(methods, "keyboard-interactive"))
        rc = libssh2_userauth_keyboard_interactive_ex(s, SSHUser.c_str(), unsigned(SSHUser.size()), AnswerWithPassword);
    else
        throw Error("SSH server " + Where() + " does not accept password authentication (it offers: " + methods + ").");
    if (rc != 0)
        throw Error("SSH authentication of user \"" + SSHUser + "\" at " + Where() + " failed: " + session_.LastError());
}

void TSSHConnection::AuthenticateByKey(const TSSHKeyStore& store) {
    // An explicit KeyFile is the only file tried; otherwise every default key file the store lists
    // is tried, in the store's order.
    std::vector<std::string> files = KeyFile.empty() ? store.DefaultKeyFiles() : std::vector{KeyFile};
    if (files.empty())
        throw Error("SSH public-key authentication of user \"" + SSHUser + "\" at " + Where() +
                    " failed: no private key (id_ed25519, id_ecdsa or id_rsa) in \"" + store.Folder() + "\".");
    // An empty Passphrase falls back to the SSH password, so one secret can unlock the key.
    const std::string& passphrase = Passphrase.empty() ? SSHPassword : Passphrase;
    std::string reason;
    for (const std::string& file : files) {
        std::string pub = file + ".pub";
        // The .pub file is passed only when it exists; given null, libssh2 derives the public key
        // from the private key file.
        bool hasPub = FileExists(pub);
        int rc = libssh2_userauth_publickey_fromfile_ex(session_.Get(), SSHUser.c_str(), unsigned(SSHUser.size()),
                                                        hasPub ? pub.c_str() : nullptr, file.c_str(),
                                                        passphrase.c_str());
        if (rc == 0) return;
        // Only the last file's error reaches the final message; the earlier errors go to the debug
        // log.
        reason = "\"" + file + "\": " + session_.LastError();
        TLog::Global().Debug("TSSHConnection.Open key " + reason);
    }
    throw Error("SSH public-key authentication of user \"" + SSHUser + "\" at " + Where() + " failed: " + reason);
}

}  // namespace lw
