// Forwards the connections accepted on a local listening socket through an
// authenticated SSH session: each connection gets its own "direct-tcpip"
// channel to the destination, and one worker thread moves the bytes of all
// of them (a libssh2 session must not be used by two threads at once, so the
// thread owns the session from Start to Stop).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "db/ssh/SSHHandles.h"

namespace lw {

class TPortForwarder {
public:
    // session: authenticated, switched to non-blocking by the forwarder;
    // sshSocket: the session's socket; listener: a listening socket. Starts
    // the worker thread. The session and its socket are not owned and must
    // outlive the forwarder; nothing else may use the session until Stop.
    TPortForwarder(LIBSSH2_SESSION* session, int sshSocket, TFd listener, std::string destHost, int destPort);
    ~TPortForwarder() { Stop(); }
    TPortForwarder(const TPortForwarder&) = delete;
    TPortForwarder& operator=(const TPortForwarder&) = delete;

    // Closes the listener and every forwarded connection, frees the
    // channels (waiting at most two seconds for the server per channel),
    // and joins the thread. The session is left in blocking mode. Safe to
    // call twice.
    void Stop();
    // False once the SSH session failed (the listener is closed then) or
    // after Stop.
    bool Running() const { return running_; }

private:
    void Run();

    LIBSSH2_SESSION* session_;
    int sshSocket_;
    TFd listener_;
    std::string destHost_;
    int destPort_;
    TFd wakeRead_, wakeWrite_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace lw
