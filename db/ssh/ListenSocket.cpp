/*
 * Creates the two TCP sockets the tunnel needs: a loopback listener found by scanning upwards for
 * a free port, and an outgoing connection to the SSH server. Both sockets are created
 * close-on-exec and non-blocking. The outgoing connection uses a non-blocking connect plus poll to
 * bound the wait for each resolved address. It is then switched back to blocking mode with Nagle's
 * algorithm turned off before the TFd is returned.
 */
#include "db/ssh/ListenSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "base/Error.h"

namespace lw {

TFd ListenOnFreePort(int& port) {
    const std::string busy = "Can not use SSH tunneling: bing listen port error.";
    int inUse = 0;
    for (int candidate = port;; ++candidate) {
        // Checked inside the loop, so a start port of 0 or below fails at once and the scan stops
        // past 65535.
        if (candidate <= 0 || candidate > 65535) throw Error(busy);
        TFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.Valid()) throw Error(std::string("Can not use SSH tunneling: ") + std::strerror(errno));
        int on = 1;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(candidate));
        if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd.Get(), 16) == 0) {
            port = candidate;
            return fd;
        }
        // Only EADDRINUSE moves the scan to the next port. Example: starting at 5000 with ports
        // 5000 to 5019 all taken, the twentieth busy port raises the busy error.
        if (errno != EADDRINUSE) throw Error(std::string("Can not use SSH tunneling: ") + std::strerror(errno));
        if (++inUse == kListenPortTries) throw Error(busy);
    }
}

TFd ConnectTcp(const std::string& host, int port, int timeoutMs) {
    std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0) throw Error("Can not connect to SSH server " + where + ": " + ::gai_strerror(rc));
    std::string reason = "no address";
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        TFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol));
        if (!fd.Valid()) {
            reason = std::strerror(errno);
            continue;
        }
        int err = 0;
        if (::connect(fd.Get(), ai->ai_addr, ai->ai_addrlen) != 0) {
            err = errno;
            // EINPROGRESS is the normal reply on a non-blocking socket. Once the socket becomes
            // writable the attempt has finished, and SO_ERROR gives its outcome; zero means
            // connected.
            if (err == EINPROGRESS) {
                pollfd p{fd.Get(), POLLOUT, 0};
                int n = ::poll(&p, 1, timeoutMs);
                socklen_t len = sizeof err;
                if (n == 0) err = ETIMEDOUT;
                else if (n < 0) err = errno;
                else ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &err, &len);
            }
        }
        if (err != 0) {
            reason = std::strerror(err);
            continue;
        }
        // The non-blocking flag is cleared again, so the caller receives a blocking socket.
        int flags = ::fcntl(fd.Get(), F_GETFL);
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
        int on = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::freeaddrinfo(list);
        return fd;
    }
    ::freeaddrinfo(list);
    throw Error("Can not connect to SSH server " + where + ": " + reason);
}

}  // namespace lw
