#include "db/ssh/SSHConnection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/Error.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Prompter.h"
#include "app/StrUtil.h"
#include "db/ssh/HostKey.h"
#include "db/ssh/ListenSocket.h"
#include "db/ssh/PortForwarder.h"

namespace lw {

namespace {

// Answers every keyboard-interactive prompt with the password; the session's
// abstract pointer is the connection.
void AnswerWithPassword(const char*, int, const char*, int, int numPrompts, const LIBSSH2_USERAUTH_KBDINT_PROMPT*,
                        LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract) {
    const auto* self = static_cast<const TSSHConnection*>(*abstract);
    const std::string& pw = self->SSHPassword();
    for (int i = 0; i < numPrompts; ++i) {
        // libssh2 frees the answers with free().
        char* text = static_cast<char*>(std::malloc(pw.size() + 1));
        if (text) std::memcpy(text, pw.c_str(), pw.size() + 1);
        responses[i].text = text;
        responses[i].length = text ? unsigned(pw.size()) : 0;
    }
}

bool HasMethod(const std::string& methods, const std::string& method) {
    for (const std::string& m : Split(methods, ','))
        if (m == method) return true;
    return false;
}

// The host-key algorithms that sign with a key of the stored type.
std::vector<std::string> AlgorithmsFor(const std::string& keyType) {
    if (keyType == "ssh-rsa") return {"rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"};
    return {keyType};
}

// The logger the user reads: the command line's when it has a log file.
TLogger& UserLog() {
    TLogger& cmdline = TLog::GetLogger("cmdline");
    return cmdline.AppenderCount() ? cmdline : TLog::Global();
}

}  // namespace

TSSHConnection::TSSHConnection() : TSSHConnection(TSSHKeyStore::ForUser()) {}

TSSHConnection::TSSHConnection(TSSHKeyStore keyStore) : keyStore_(std::move(keyStore)) {}

TSSHConnection::~TSSHConnection() { Close(); }

std::string TSSHConnection::Where() const { return host_ + ":" + std::to_string(port_); }

bool TSSHConnection::IsConnected() const { return forwarder_ && forwarder_->Running(); }

void TSSHConnection::Open() {
    Close();
    TLog::Global().Debug("TSSHConnection.Open " + user_ + "@" + Where() + ", authentication " + authKind_ +
                         ", destination port " + std::to_string(destPort_));
    try {
        socket_ = ConnectTcp(host_, port_, kTimeoutMs);
        session_ = TSSHSession(this);
        LIBSSH2_SESSION* s = session_.Get();
        libssh2_session_set_blocking(s, 1);
        libssh2_session_set_timeout(s, kTimeoutMs);
        std::string hostKeyName = TSSHKeyStore::HostKeyName(host_, port_);
        PreferKnownHostKeyTypes(hostKeyName);
        if (libssh2_session_handshake(s, socket_.Get()) != 0)
            throw Error("SSH handshake with " + Where() + " failed: " + session_.LastError());
        VerifyHostKey(hostKeyName);
        Authenticate();

        int port = listenPort_;
        TFd listener = ListenOnFreePort(port);
        listenPort_ = port;
        std::string destHost = destHost_.empty() ? host_ : destHost_;
        forwarder_ = std::make_unique<TPortForwarder>(s, socket_.Get(), std::move(listener), destHost, destPort_);
        TLog::Global().Debug("TSSHConnection.Open forwarding 127.0.0.1:" + std::to_string(listenPort_) + " to " +
                             destHost + ":" + std::to_string(destPort_) + " through " + Where());
    } catch (...) {
        Close();
        throw;
    }
}

void TSSHConnection::Close() {
    if (forwarder_) {
        forwarder_->Stop();
        forwarder_.reset();
    }
    if (session_) {
        libssh2_session_set_blocking(session_.Get(), 1);
        libssh2_session_set_timeout(session_.Get(), 2000);
        session_.Disconnect("closed by the client");
        session_.Reset();
        TLog::Global().Debug("TSSHConnection.Close " + Where());
    }
    socket_.Reset();
}

void TSSHConnection::PreferKnownHostKeyTypes(const std::string& hostKeyName) {
    std::vector<std::string> known = keyStore_.KnownTypes(hostKeyName);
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
    libssh2_session_method_pref(s, LIBSSH2_METHOD_HOSTKEY, Join(order, ",").c_str());
}

void TSSHConnection::VerifyHostKey(const std::string& hostKeyName) {
    size_t len = 0;
    int type = 0;
    const char* raw = libssh2_session_hostkey(session_.Get(), &len, &type);
    if (!raw) throw Error("SSH server " + Where() + " sent no host key.");
    THostKey key = THostKey::FromBlob(std::string(raw, len));
    std::string fingerprint = key.Fingerprint();
    const std::string store = keyStore_.KnownHostsFile();

    switch (keyStore_.Check(hostKeyName, key)) {
        case TSSHKeyStore::TCheck::Known:
            return;
        case TSSHKeyStore::TCheck::Changed:
            UserLog().Error("The host key of " + hostKeyName + " differs from the one in \"" + store +
                            "\". If the server's key was replaced on purpose, remove the old line of " +
                            hostKeyName + " from that file and connect again.");
            throw Error("The host key of server " + hostKeyName + " has changed (fingerprint of the key received: " +
                        fingerprint + "). The connection is refused.");
        case TSSHKeyStore::TCheck::Revoked:
            throw Error("The host key of server " + hostKeyName + " (" + fingerprint +
                        ") is marked as revoked in \"" + store + "\". The connection is refused.");
        case TSSHKeyStore::TCheck::Unknown:
            break;
    }

    TPrompter& prompter = Prompter();
    if (!prompter.CanAsk()) {
        UserLog().Info("To accept the host key of " + hostKeyName + " (" + fingerprint +
                       "), connect once from the desktop window and confirm the key, or, after checking the "
                       "fingerprint with the server's administrator, add this line to \"" + store + "\": " +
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
    keyStore_.Add(hostKeyName, key);
    TLog::Global().Info("The host key of " + hostKeyName + " (" + fingerprint + ") was added to \"" + store + "\".");
}

void TSSHConnection::Authenticate() {
    LIBSSH2_SESSION* s = session_.Get();
    char* list = libssh2_userauth_list(s, user_.c_str(), unsigned(user_.size()));
    if (!list) {
        if (libssh2_userauth_authenticated(s)) return;
        throw Error("SSH authentication of user \"" + user_ + "\" at " + Where() + " failed: " + session_.LastError());
    }
    std::string methods = list;
    if (authKind_ == kPasswordAuth) AuthenticateByPassword(methods);
    else AuthenticateByKey();
}

void TSSHConnection::AuthenticateByPassword(const std::string& methods) {
    LIBSSH2_SESSION* s = session_.Get();
    int rc;
    if (HasMethod(methods, "password"))
        rc = libssh2_userauth_password_ex(s, user_.c_str(), unsigned(user_.size()), password_.c_str(),
                                          unsigned(password_.size()), nullptr);
    else if (HasMethod(methods, "keyboard-interactive"))
        rc = libssh2_userauth_keyboard_interactive_ex(s, user_.c_str(), unsigned(user_.size()), AnswerWithPassword);
    else
        throw Error("SSH server " + Where() + " does not accept password authentication (it offers: " + methods + ").");
    if (rc != 0)
        throw Error("SSH authentication of user \"" + user_ + "\" at " + Where() + " failed: " + session_.LastError());
}

void TSSHConnection::AuthenticateByKey() {
    std::vector<std::string> files = keyFile_.empty() ? keyStore_.DefaultKeyFiles() : std::vector{keyFile_};
    if (files.empty())
        throw Error("SSH public-key authentication of user \"" + user_ + "\" at " + Where() +
                    " failed: no private key (id_ed25519, id_ecdsa or id_rsa) in \"" + keyStore_.Folder() + "\".");
    const std::string& passphrase = passphrase_.empty() ? password_ : passphrase_;
    std::string reason;
    for (const std::string& file : files) {
        std::string pub = file + ".pub";
        bool hasPub = FileExists(pub);
        int rc = libssh2_userauth_publickey_fromfile_ex(session_.Get(), user_.c_str(), unsigned(user_.size()),
                                                        hasPub ? pub.c_str() : nullptr, file.c_str(),
                                                        passphrase.c_str());
        if (rc == 0) return;
        reason = "\"" + file + "\": " + session_.LastError();
        TLog::Global().Debug("TSSHConnection.Open key " + reason);
    }
    throw Error("SSH public-key authentication of user \"" + user_ + "\" at " + Where() + " failed: " + reason);
}

}  // namespace lw
