// A real OpenSSH server for the tunnel tests: started on a free loopback port
// with a host key, a client key pair and a configuration of its own, in the
// foreground as a child process, and stopped when the object goes. Plus a
// throw-away account for password logons (created only when running as root)
// and a loopback TCP echo service to forward to.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lw::test {

inline std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs a shell command quietly; true on exit status 0. Its output goes to
// `log` (appended) so failures can be shown.
inline bool Shell(const std::string& cmd, const std::string& log = "/dev/null") {
    std::string full = "(" + cmd + ") >>'" + log + "' 2>&1";
    int st = std::system(full.c_str());
    return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// A port that nobody listens on at the moment (the kernel picks it).
inline int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A blocking TCP client socket to 127.0.0.1:port, -1 when refused.
inline int ConnectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{10, 0};  // a test never waits longer than this for data
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

inline bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads exactly n bytes (less when the peer closes or 10 s pass).
inline std::string RecvN(int fd, size_t n) {
    std::string out;
    char buf[65536];
    while (out.size() < n) {
        ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.append(buf, size_t(r));
    }
    return out;
}

class TestSshd {
public:
    // dir: an existing folder for the server's files. hostKeyType: an
    // ssh-keygen -t value ("ed25519", "rsa", "ecdsa"), with bits for rsa and
    // ecdsa (0: ssh-keygen's default).
    explicit TestSshd(std::string dir, std::string hostKeyType = "ed25519", int hostKeyBits = 0)
        : dir_(std::move(dir)), type_(std::move(hostKeyType)), bits_(hostKeyBits) {}

    // Extra configuration lines, in force from Start (sshd takes the first
    // value it reads for a keyword, so these win over the defaults).
    std::string ExtraConfig;
    ~TestSshd() { Stop(); }
    TestSshd(const TestSshd&) = delete;
    TestSshd& operator=(const TestSshd&) = delete;

    static constexpr const char* kPassphrase = "client key passphrase";

    // Starts the server; false with the reason in `why` when this machine
    // cannot run one (the caller skips then).
    bool Start(std::string& why) {
        const char* sshd = "/usr/sbin/sshd";
        if (::access(sshd, X_OK) != 0 || !Shell("command -v ssh-keygen")) {
            why = "openssh-server / ssh-keygen are not installed (scripts/install-deps installs them)";
            return false;
        }
        std::string bits = bits_ ? " -b " + std::to_string(bits_) : "";
        if (!Shell("ssh-keygen -q -t " + type_ + bits + " -N '' -C test-host -f '" + HostKey() + "'", Log()) ||
            !Shell("ssh-keygen -q -t ed25519 -N '" + std::string(kPassphrase) + "' -C test-client -f '" + ClientKey() + "'",
                   Log())) {
            why = "ssh-keygen failed: " + Slurp(Log());
            return false;
        }
        std::filesystem::copy_file(ClientKey() + ".pub", dir_ + "/authorized_keys");
        // sshd run by root wants its privilege separation folder.
        if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);
        port_ = FreeLoopbackPort();
        std::ofstream cfg(dir_ + "/sshd_config");
        cfg << ExtraConfig << "Port " << port_ << "\n"
            << "ListenAddress 127.0.0.1\n"
            << "HostKey " << HostKey() << "\n"
            << "PidFile " << dir_ << "/sshd.pid\n"
            << "AuthorizedKeysFile " << dir_ << "/authorized_keys\n"
            << "UsePAM no\nStrictModes no\nPubkeyAuthentication yes\nPasswordAuthentication yes\n"
            << "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\nAllowTcpForwarding yes\n"
            << "X11Forwarding no\nPrintMotd no\nLogLevel VERBOSE\n";
        cfg.close();

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, Log().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        std::string cfgPath = dir_ + "/sshd_config";
        std::vector<char*> argv{const_cast<char*>(sshd), const_cast<char*>("-D"), const_cast<char*>("-e"),
                                const_cast<char*>("-f"), cfgPath.data(), nullptr};
        int rc = posix_spawn(&pid_, sshd, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            pid_ = -1;
            why = "cannot start sshd";
            return false;
        }
        // Ready when it answers with its banner.
        for (int i = 0; i < 200; ++i) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                why = "sshd exited: " + Slurp(Log());
                return false;
            }
            int fd = ConnectLoopback(port_);
            if (fd >= 0) {
                std::string banner = RecvN(fd, 4);
                ::close(fd);
                if (banner == "SSH-") return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why = "sshd did not answer: " + Slurp(Log());
        Stop();
        return false;
    }

    // Stops the server and the session processes it forked (they outlive
    // the listening process otherwise).
    void Stop() {
        if (pid_ <= 0) return;
        std::vector<pid_t> sessions = Descendants(pid_);
        for (pid_t p : sessions) ::kill(p, SIGKILL);
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }

    int Port() const { return port_; }
    std::string HostKey() const { return dir_ + "/host_key"; }
    std::string ClientKey() const { return dir_ + "/client_key"; }
    std::string Log() const { return dir_ + "/sshd.log"; }
    // "<type> <base64>" of the host key.
    std::string HostKeyField() const {
        std::istringstream in(Slurp(HostKey() + ".pub"));
        std::string type, b64;
        in >> type >> b64;
        return type + " " + b64;
    }
    // ssh-keygen's own view of the host key: bits and "SHA256:..." fingerprint.
    bool HostKeyFacts(int& bits, std::string& fingerprint) const {
        std::string out = dir_ + "/fingerprint.txt";
        if (!Shell("ssh-keygen -l -E sha256 -f '" + HostKey() + ".pub' > '" + out + "'")) return false;
        std::istringstream in(Slurp(out));
        return bool(in >> bits >> fingerprint);
    }

private:
    static std::vector<pid_t> Descendants(pid_t root) {
        std::vector<std::pair<pid_t, pid_t>> parentOf;  // (pid, ppid)
        for (auto& e : std::filesystem::directory_iterator("/proc")) {
            std::string name = e.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string stat = Slurp("/proc/" + name + "/stat");
            size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 1));
            std::string state;
            pid_t ppid = 0;
            if (rest >> state >> ppid) parentOf.emplace_back(pid_t(std::stol(name)), ppid);
        }
        std::vector<pid_t> found{root};
        for (size_t i = 0; i < found.size(); ++i)
            for (auto [pid, ppid] : parentOf)
                if (ppid == found[i]) found.push_back(pid);
        found.erase(found.begin());
        return found;
    }

    std::string dir_, type_;
    int bits_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A local account with a password, for password logons; exists while the
// object lives. Needs root (useradd, chpasswd).
class TestAccount {
public:
    TestAccount() {
        static int serial = 0;
        name_ = "lwtun" + std::to_string(::getpid()) + "x" + std::to_string(++serial);
    }
    ~TestAccount() {
        if (created_) Shell("userdel -f " + name_);
    }
    TestAccount(const TestAccount&) = delete;
    TestAccount& operator=(const TestAccount&) = delete;

    bool Create(const std::string& password, std::string& why) {
        if (::geteuid() != 0) {
            why = "creating a password account for the SSH test needs root";
            return false;
        }
        Shell("userdel -f " + name_);
        if (!Shell("useradd -M -N -s /bin/sh " + name_)) {
            why = "useradd failed";
            return false;
        }
        created_ = true;
        if (!Shell("echo '" + name_ + ":" + password + "' | chpasswd")) {
            why = "chpasswd failed";
            return false;
        }
        return true;
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    bool created_ = false;
};

// A loopback TCP service that sends back every byte it receives and closes
// its side after the client closes its own.
class EchoServer {
public:
    EchoServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~EchoServer() {
        ::shutdown(listen_, SHUT_RDWR);
        acceptor_.join();
        ::close(listen_);
        {
            std::lock_guard<std::mutex> g(mutex_);
            for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : workers_) t.join();
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int Port() const { return port_; }
    int Active() const { return active_; }
    int Accepted() const { return accepted_; }
    // Waits until no connection is open and joins the threads that served
    // them, so a caller counting the process's threads sees none of ours;
    // false after 10 s.
    bool WaitIdle() {
        for (int i = 0; i < 1000 && active_ > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (active_ != 0) return false;
        std::vector<std::thread> done;
        {
            std::lock_guard<std::mutex> g(mutex_);
            done.swap(workers_);
        }
        for (auto& t : done) t.join();
        return true;
    }

private:
    void AcceptLoop() {
        for (;;) {
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            ++accepted_;
            ++active_;
            std::lock_guard<std::mutex> g(mutex_);
            fds_.push_back(fd);
            workers_.emplace_back([this, fd] { Echo(fd); });
        }
    }
    void Echo(int fd) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0 || !SendAll(fd, std::string(buf, size_t(n)))) break;
        }
        ::shutdown(fd, SHUT_WR);
        {
            std::lock_guard<std::mutex> g(mutex_);
            std::erase(fds_, fd);
        }
        ::close(fd);
        --active_;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<int> active_{0}, accepted_{0};
    std::mutex mutex_;
    std::vector<int> fds_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace lw::test
