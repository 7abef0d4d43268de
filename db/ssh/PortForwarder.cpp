/*
 * Runs the tunnel's worker loop. One thread polls the listener, the SSH session socket and every
 * accepted client socket, and uses only non-blocking libssh2 calls to move bytes between each
 * client and its direct-tcpip channel. Accepted sockets queue in waiting until a channel opens for
 * the front one; each then becomes a Link, which pump advances one buffered chunk per direction
 * while carrying half-closes both ways. Dead links pass their channel to closing, where it is
 * freed without blocking. A pipe wakes poll when Stop sets stop_, and on exit the thread puts the
 * session back in blocking mode so that teardown is bounded by a time-out.
 */
#include "db/ssh/PortForwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

#include "base/Error.h"
#include "base/Log.h"

namespace lw {

namespace {

// Each side is read one chunk at a time, and a buffer is refilled only once it is empty, so a link
// holds at most this much in each direction.
constexpr size_t kChunk = 32768;
constexpr int kKeepAliveSeconds = 30;
constexpr long kShutdownTimeoutMs = 2000;

// Errors after which the session itself is unusable, not just one channel.
bool SessionBroken(int rc) {
    // Any other code ends only the link that received it; fail records just these codes to end the
    // whole loop.
    switch (rc) {
        case LIBSSH2_ERROR_SOCKET_SEND:
        case LIBSSH2_ERROR_SOCKET_RECV:
        case LIBSSH2_ERROR_SOCKET_DISCONNECT:
        case LIBSSH2_ERROR_SOCKET_TIMEOUT:
        case LIBSSH2_ERROR_TIMEOUT:
        case LIBSSH2_ERROR_DECRYPT:
        case LIBSSH2_ERROR_ENCRYPT:
        case LIBSSH2_ERROR_INVALID_MAC:
        case LIBSSH2_ERROR_BAD_SOCKET:
        case LIBSSH2_ERROR_PROTO:
            return true;
        default:
            return false;
    }
}

std::string SessionError(LIBSSH2_SESSION* s) {
    char* msg = nullptr;
    int len = 0;
    // The final 0 asks libssh2 for its own message buffer rather than a copy, which is why the
    // text is copied out here using the reported length.
    libssh2_session_last_error(s, &msg, &len, 0);
    return msg ? std::string(msg, size_t(len)) : std::string("unknown error");
}

// One forwarded connection: the accepted local socket and its channel, with
// the bytes read from one side and not yet written to the other.
struct Link {
    TFd sock;
    TSSHChannel channel;
    std::string toChannel, toClient;
    bool clientEof = false;   // the local side sent FIN
    bool eofSent = false;     // ... and the channel was told
    bool channelEof = false;  // the remote side sent EOF or closed
    bool clientShut = false;  // ... and the local side was told
    bool hup = false;         // the local socket is gone both ways: not polled any more
    // Set on any I/O error or when both directions have finished; Run then moves the channel to
    // closing and erases the link.
    bool dead = false;

    // The channel is read again only after the previous chunk has fully reached the client, so a
    // slow client holds back the remote side.
    bool WantsChannelRead() const { return toClient.empty() && !channelEof; }
    // Both half-closes have been delivered, so nothing more can flow in either direction.
    bool Done() const { return eofSent && clientShut; }
};

}  // namespace

TPortForwarder::TPortForwarder(LIBSSH2_SESSION* session, int sshSocket, TFd listener, std::string destHost,
                               int destPort)
    : session_(session), sshSocket_(sshSocket), listener_(std::move(listener)), destHost_(std::move(destHost)),
      destPort_(destPort) {
    int fds[2];
    // Run polls the pipe's read end, and Stop writes a byte to end a poll wait at once; the
    // non-blocking write end means a full pipe never stalls Stop.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw Error(std::string("Can not use SSH tunneling: ") + std::strerror(errno));
    wakeRead_ = TFd(fds[0]);
    wakeWrite_ = TFd(fds[1]);
    // Keepalives need no reply and are due every kKeepAliveSeconds; Run sends them and uses the
    // remaining delay as its poll timeout.
    libssh2_keepalive_config(session_, 0, kKeepAliveSeconds);
    // Non-blocking mode is set before the thread starts, so every libssh2 call in Run returns
    // EAGAIN instead of waiting.
    libssh2_session_set_blocking(session_, 0);
    thread_ = std::thread([this] { Run(); });
}

void TPortForwarder::Stop() {
    // When the thread is no longer joinable, Stop has already run, so a second call does nothing.
    if (!thread_.joinable()) return;
    stop_ = true;
    char b = 1;
    // The byte's value does not matter; its arrival wakes the poll so the loop sees stop_.
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_.Get(), &b, 1);
    thread_.join();
    running_ = false;
}

void TPortForwarder::Run() {
    TLogger& log = TLog::Global();
    std::deque<TFd> waiting;  // accepted, waiting for their channel (libssh2 opens one at a time)
    std::list<Link> links;
    std::vector<TSSHChannel> closing;  // channels being freed without blocking
    std::string broken;                // why the session failed
    char buf[kChunk];

    // Only the first session-level failure is recorded. Errors that affect a single channel leave
    // broken empty, so the loop keeps serving the other links.
    auto fail = [&](int rc) {
        if (SessionBroken(rc) && broken.empty()) broken = SessionError(session_);
    };

    // Moves what can be moved for one link without waiting; true on progress.
    auto pump = [&](Link& l) {
        bool progress = false;
        LIBSSH2_CHANNEL* ch = l.channel.Get();
        if (l.toChannel.empty() && !l.clientEof) {
            ssize_t n = ::recv(l.sock.Get(), buf, sizeof buf, 0);
            if (n > 0) l.toChannel.assign(buf, size_t(n)), progress = true;
            else if (n == 0) l.clientEof = true, progress = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) l.dead = true;
        }
        if (!l.toChannel.empty() && !l.dead) {
            ssize_t n = libssh2_channel_write(ch, l.toChannel.data(), l.toChannel.size());
            if (n > 0) l.toChannel.erase(0, size_t(n)), progress = true;
            else if (n < 0 && n != LIBSSH2_ERROR_EAGAIN) l.dead = true, fail(int(n));
        }
        // EOF is passed on only after the buffered bytes have reached the channel, so no data is
        // cut off.
        if (l.clientEof && l.toChannel.empty() && !l.eofSent && !l.dead) {
            int rc = libssh2_channel_send_eof(ch);
            if (rc == 0) l.eofSent = true, progress = true;
            else if (rc != LIBSSH2_ERROR_EAGAIN) l.dead = true, fail(rc);
        }
        if (l.WantsChannelRead() && !l.dead) {
            ssize_t n = libssh2_channel_read(ch, buf, sizeof buf);
            if (n > 0) l.toClient.assign(buf, size_t(n)), progress = true;
            else if (n == 0 || (n == LIBSSH2_ERROR_EAGAIN && libssh2_channel_eof(ch))) {
                if (libssh2_channel_eof(ch)) l.channelEof = true, progress = true;
            } else if (n != LIBSSH2_ERROR_EAGAIN) l.dead = true, fail(int(n));
        }
        if (!l.toClient.empty() && !l.dead) {
            ssize_t n = ::send(l.sock.Get(), l.toClient.data(), l.toClient.size(), MSG_NOSIGNAL);
            if (n > 0) l.toClient.erase(0, size_t(n)), progress = true;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) l.dead = true;
        }
        // SHUT_WR delivers the remote EOF to the client as a FIN while still letting the client
        // send.
        if (l.channelEof && l.toClient.empty() && !l.clientShut && !l.dead) {
            ::shutdown(l.sock.Get(), SHUT_WR);
            l.clientShut = true;
            progress = true;
        }
        // Once the client is gone both ways and its EOF has reached the channel, the rest cannot
        // be delivered, so the link ends without waiting for the remote EOF.
        if (l.Done() || (l.hup && l.eofSent)) l.dead = true;
        return progress;
    };

    while (!stop_ && broken.empty()) {
        bool progress = false;

        if (!waiting.empty()) {
            sockaddr_in peer{};
            socklen_t plen = sizeof peer;
            ::getpeername(waiting.front().Get(), reinterpret_cast<sockaddr*>(&peer), &plen);
            // At most one channel is opened per pass. While the call returns null with EAGAIN, the
            // front socket stays queued and the call is retried on the next pass. The originator
            // port is the client's own port, taken from getpeername.
            LIBSSH2_CHANNEL* c = libssh2_channel_direct_tcpip_ex(session_, destHost_.c_str(), destPort_, "127.0.0.1",
                                                                 ntohs(peer.sin_port));
            if (c) {
                Link& l = links.emplace_back();
                l.sock = std::move(waiting.front());
                l.channel = TSSHChannel(c);
                waiting.pop_front();
                progress = true;
            } else if (int rc = libssh2_session_last_errno(session_); rc != LIBSSH2_ERROR_EAGAIN) {
                log.Error("SSH tunnel: can not open a channel to " + destHost_ + ":" + std::to_string(destPort_) +
                          ": " + SessionError(session_));
                // A channel that cannot be opened drops only that client's socket; fail ends the
                // loop only when the cause is a session error.
                waiting.pop_front();
                fail(rc);
                progress = true;
            }
        }

        for (Link& l : links) progress |= pump(l);
        for (auto it = links.begin(); it != links.end();) {
            if (!it->dead) {
                ++it;
                continue;
            }
            // Freeing a channel can need traffic with the server, so it is retried without
            // blocking from closing instead of being done here.
            closing.push_back(std::move(it->channel));
            it = links.erase(it);
            progress = true;
        }
        for (auto it = closing.begin(); it != closing.end();) {
            if (it->TryFree()) it = closing.erase(it), progress = true;
            else ++it;
        }
        int nextKeepAlive = kKeepAliveSeconds;
        // nextKeepAlive comes back as the number of seconds until the next keepalive is due, which
        // bounds the poll below.
        if (int rc = libssh2_keepalive_send(session_, &nextKeepAlive); rc != 0 && rc != LIBSSH2_ERROR_EAGAIN) fail(rc);
        if (!broken.empty() || stop_) break;
        // A pass that made progress loops again at once without polling, until a pass moves
        // nothing.
        if (progress) continue;

        // Packets for one channel may have been queued while reading another:
        // do not sleep while some link has work waiting inside libssh2.
        bool queued = false;
        for (Link& l : links) {
            LIBSSH2_CHANNEL* ch = l.channel.Get();
            if ((l.WantsChannelRead() && (libssh2_poll_channel_read(ch, 0) || libssh2_channel_eof(ch))) ||
                (!l.toChannel.empty() && libssh2_channel_window_write(ch) > 0))
                queued = true;
        }
        if (queued) continue;

        std::vector<pollfd> fds;
        fds.push_back({wakeRead_.Get(), POLLIN, 0});
        fds.push_back({listener_.Get(), POLLIN, 0});
        // The session's socket is watched only when some call below will read
        // it, otherwise unread data would wake the loop for ever.
        bool readsSession = !waiting.empty() || !closing.empty();
        for (Link& l : links)
            if (l.WantsChannelRead() || !l.toChannel.empty() || (l.clientEof && !l.eofSent)) readsSession = true;
        short sshEvents = readsSession ? POLLIN : 0;
        // When libssh2 stalled partway through a send, POLLOUT wakes the loop as soon as the
        // socket can take the rest.
        if (libssh2_session_block_directions(session_) & LIBSSH2_SESSION_BLOCK_OUTBOUND) sshEvents |= POLLOUT;
        fds.push_back({sshSocket_, sshEvents, 0});
        for (Link& l : links) {
            short ev = 0;
            if (l.toChannel.empty() && !l.clientEof) ev |= POLLIN;
            if (!l.toClient.empty()) ev |= POLLOUT;
            // A negative fd makes poll skip the entry while keeping the indices aligned with links
            // for the revents loop below.
            fds.push_back({l.hup ? -1 : l.sock.Get(), ev, 0});
        }
        // Example: a nextKeepAlive of 12 gives a 12000 ms wait, and 0 or less falls back to 30000
        // ms.
        int n = ::poll(fds.data(), fds.size(), nextKeepAlive > 0 ? nextKeepAlive * 1000 : kKeepAliveSeconds * 1000);
        if (n < 0 && errno != EINTR) {
            broken = std::string("poll: ") + std::strerror(errno);
            break;
        }
        // fds[2] is the SSH socket, so an error or hang-up there ends the whole tunnel, not just
        // one link.
        if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            broken = "the connection to the SSH server was lost";
            break;
        }
        // Client entries start at index 3, in the same order as links, which has not changed since
        // the vector was built.
        size_t i = 3;
        for (Link& l : links) {
            short rev = fds[i++].revents;
            if (rev & (POLLERR | POLLNVAL)) l.dead = true;
            else if (rev & POLLHUP) l.hup = true;
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                // Accepts until the backlog is empty; the non-blocking listener then fails with
                // EAGAIN. Each new socket waits for its channel from the next pass on.
                int c = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (c < 0) break;
                int on = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                waiting.emplace_back(c);
                log.Debug("SSH tunnel: connection accepted, forwarding to " + destHost_ + ":" + std::to_string(destPort_));
            }
        }
    }

    if (!broken.empty()) log.Error("SSH tunnel: the SSH connection failed: " + broken);
    // Cleared before the handles are released, so Running turns false as soon as the loop ends.
    running_ = false;
    // Closing the listener refuses new clients, and sockets still waiting are closed without ever
    // receiving a channel.
    listener_.Reset();
    waiting.clear();
    // Closing the local sockets first tells the clients at once; the channels
    // are then closed with the server in blocking mode, bounded by a time-out.
    for (Link& l : links) l.sock.Reset();
    libssh2_session_set_blocking(session_, 1);
    libssh2_session_set_timeout(session_, kShutdownTimeoutMs);
    links.clear();
    closing.clear();
}

}  // namespace lw
