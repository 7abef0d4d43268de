// Move-only owners of the C handles of the tunnel: a socket descriptor, a
// libssh2 session and a libssh2 channel. Each frees its handle in a noexcept
// destructor; raw handles never leave db/ssh.
#pragma once

#include <libssh2.h>

#include <string>
#include <utility>

namespace lw {

// A file descriptor (socket, pipe end); closed on destruction.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    TFd& operator=(TFd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset() noexcept;

private:
    int fd_ = -1;
};

// Calls libssh2_init once per process (it is not thread-safe on its own).
void EnsureLibssh2Initialised();

// A libssh2 session; freed (without a disconnect message) on destruction.
// Disconnect() says goodbye to the server first.
class TSSHSession {
public:
    TSSHSession() = default;
    // Creates a session whose abstract pointer is `abstract`; raises lw::Error
    // when libssh2 cannot allocate one.
    explicit TSSHSession(void* abstract);
    ~TSSHSession() { Reset(); }
    TSSHSession(TSSHSession&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    TSSHSession& operator=(TSSHSession&& o) noexcept {
        if (this != &o) {
            Reset();
            s_ = std::exchange(o.s_, nullptr);
        }
        return *this;
    }
    TSSHSession(const TSSHSession&) = delete;
    TSSHSession& operator=(const TSSHSession&) = delete;

    LIBSSH2_SESSION* Get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    // The session's last error text ("" when none).
    std::string LastError() const;
    void Disconnect(const char* reason) noexcept;
    void Reset() noexcept;

private:
    LIBSSH2_SESSION* s_ = nullptr;
};

// A libssh2 channel. The destructor frees it in whatever blocking mode the
// session is in; in non-blocking mode TryFree() is called until it is done.
class TSSHChannel {
public:
    TSSHChannel() = default;
    explicit TSSHChannel(LIBSSH2_CHANNEL* c) : c_(c) {}
    ~TSSHChannel() {
        if (c_) libssh2_channel_free(c_);
    }
    TSSHChannel(TSSHChannel&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    TSSHChannel& operator=(TSSHChannel&& o) noexcept {
        if (this != &o) {
            if (c_) libssh2_channel_free(c_);
            c_ = std::exchange(o.c_, nullptr);
        }
        return *this;
    }
    TSSHChannel(const TSSHChannel&) = delete;
    TSSHChannel& operator=(const TSSHChannel&) = delete;

    LIBSSH2_CHANNEL* Get() const { return c_; }
    explicit operator bool() const { return c_ != nullptr; }
    // One non-blocking step of freeing: true once the channel is gone.
    bool TryFree() noexcept {
        if (!c_) return true;
        if (libssh2_channel_free(c_) == LIBSSH2_ERROR_EAGAIN) return false;
        c_ = nullptr;
        return true;
    }

private:
    LIBSSH2_CHANNEL* c_ = nullptr;
};

}  // namespace lw
