/*
 * Defines the out-of-line members of the handle owners: closing a descriptor, and creating,
 * querying, disconnecting and freeing a libssh2 session, with the library initialised once before
 * any session is created.
 */
#include "db/ssh/SSHHandles.h"

#include <unistd.h>

#include <mutex>

#include "base/Error.h"

namespace lw {

void TFd::Reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void EnsureLibssh2Initialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (libssh2_init(0) != 0) throw Error("Can not initialise the SSH library.");
    });
}

TSSHSession::TSSHSession(void* abstract) {
    EnsureLibssh2Initialised();
    s_ = libssh2_session_init_ex(nullptr, nullptr, nullptr, abstract);
    if (!s_) throw Error("Can not create an SSH session.");
}

std::string TSSHSession::LastError() const {
    if (!s_) return {};
    char* msg = nullptr;
    int len = 0;
    libssh2_session_last_error(s_, &msg, &len, 0);
    // The message is copied by the length libssh2 reports, and a null message gives an empty
    // string.
    return msg ? std::string(msg, size_t(len)) : std::string();
}

void TSSHSession::Disconnect(const char* reason) noexcept {
    if (s_) libssh2_session_disconnect(s_, reason);
}

void TSSHSession::Reset() noexcept {
    if (s_) libssh2_session_free(s_);
    s_ = nullptr;
}

}  // namespace lw
