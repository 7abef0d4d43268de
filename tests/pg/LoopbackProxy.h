// TCP helpers on loopback for the network faults of a database connection:
// a listener that takes connections and never says a word, and a proxy to
// a real server that can be told to go silent (it keeps every connection
// open and stops forwarding in both directions, as a dead link or a hung
// middlebox does).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace lw::test {

// A socket listening on a free port of 127.0.0.1; -1 on failure.
inline int ListenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// Takes TCP connections (the kernel completes them) and never answers.
class MuteServer {
public:
    MuteServer() { fd_ = ListenOnLoopback(port_); }
    ~MuteServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1, port_ = 0;
};

class LoopbackProxy {
public:
    explicit LoopbackProxy(int upstreamPort) : upstream_(upstreamPort) {
        listen_ = ListenOnLoopback(port_);
        if (listen_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackProxy() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
        for (int fd : fds_) ::close(fd);
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int Port() const { return port_; }
    // From now on nothing passes, and nothing is closed.
    void GoSilent() { silent_ = true; }

private:
    void Run() {
        std::vector<std::pair<int, int>> pairs;  // client, server
        std::set<int> ended;  // read to its end
        char buf[65536];
        while (!quit_) {
            std::vector<pollfd> polls{{listen_, POLLIN, 0}};
            if (!silent_)
                for (auto [c, s] : pairs) {
                    polls.push_back({ended.count(c) ? -1 : c, POLLIN, 0});
                    polls.push_back({ended.count(s) ? -1 : s, POLLIN, 0});
                }
            if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
            if (polls[0].revents & POLLIN) {
                int c = ::accept(listen_, nullptr, nullptr);
                if (c >= 0) {
                    int s = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(static_cast<uint16_t>(upstream_));
                    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                        pairs.emplace_back(c, s);
                    } else {
                        ::close(s);
                        ::close(c);
                        continue;
                    }
                    fds_.push_back(c);
                    fds_.push_back(s);
                }
            }
            for (size_t i = 1; i < polls.size() && !silent_; ++i) {
                if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP))) continue;
                const auto& pair = pairs[(i - 1) / 2];
                int from = polls[i].fd, to = from == pair.first ? pair.second : pair.first;
                ssize_t n = ::read(from, buf, sizeof buf);
                if (n <= 0) {
                    ended.insert(from);
                    ::shutdown(to, SHUT_WR);
                    continue;
                }
                for (ssize_t off = 0; off < n;) {
                    ssize_t w = ::write(to, buf + off, n - off);
                    if (w <= 0) break;
                    off += w;
                }
            }
        }
    }

    int upstream_, listen_ = -1, port_ = 0;
    std::atomic<bool> quit_{false}, silent_{false};
    std::thread thread_;
    std::vector<int> fds_;
};

}  // namespace lw::test
